/*
 * Stores a tree of named keys, each with string and string-list values, in SQLite tables. A key
 * object holds just a database path and a normalized key path, so each operation opens a
 * connection, starts a transaction through readStore or writeStore, and walks the tree again from
 * the root row to find the key's id. The bodies passed to those two helpers do the SQL work and
 * signal failure by their result, which for a write decides between commit and rollback. Key
 * creation is the one operation that makes the file and its tables, so it has to precede other
 * writes to a new store.
 */
#include "platform/registry.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/paths.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

using KeyId = sqlite3_int64;

// The root key always has this id; the schema inserts it.
constexpr KeyId kRootId = 1;
// A statement that meets another process's lock retries for up to 5 seconds, then fails; callers
// see that as a false or empty result.
constexpr int kBusyTimeoutMs = 5000;

// Same numbers as the Windows value kinds, which makes dumps easier to read.
enum class ValueType : int { String = 1, MultiString = 7 };

// Run on each key creation, so every statement must be harmless when repeated. UNIQUE treats NULL
// parents as distinct, so the fixed id with OR IGNORE is what prevents a second root. No foreign
// key ties the tables together: deleting a key does not delete its values, and deleteSubtree has
// to do both.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS key_values(
    key INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, name)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');
)sql";

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Finalizing also ends a query that stopped at a row, so one-row readers such as rootExists need
// no reset before the transaction ends.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Runs of separators and those at either end yield no component: "/a\\b//" gives "a" and "b", and
// a path of separators alone gives an empty list, which means the root.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> components;
    std::string current;
    for (const char c : path) {
        if (c != '\\' && c != '/') {
            current += c;
        } else if (!current.empty()) {
            components.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next
            // component is gathered.
            current.clear();
        }
    }
    // The last component has no separator after it to push it.
    if (!current.empty()) components.push_back(std::move(current));
    return components;
}

Connection openConnection(const fs::path& file, int flags) {
    // An empty name would make SQLite open a private temporary database.
    if (file.empty()) return {};
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Connection db(raw);  // a failed open still allocates a handle to close
    if (rc != SQLITE_OK) return {};
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return db;
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// On a failed prepare SQLite sets the pointer to null, so callers test the returned Statement
// instead of an error code. A missing table shows up here too.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw);
}

// A null pointer would bind NULL rather than an empty string or blob.
const char* nonNull(std::string_view bytes) {
    return bytes.empty() ? "" : bytes.data();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive it.
// The length is explicit, so no terminator is needed.
bool bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, nonNull(text), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

bool bindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
    return sqlite3_bind_blob64(statement, index, nonNull(bytes), bytes.size(), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    // The text has to be fetched before its byte count, because the fetch may convert the value
    // and change its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, sqlite3_column_bytes(statement, column)) : std::string();
}

// SQLite returns a null pointer for a zero-length blob, so a stored empty value correctly reads
// back as an empty string.
std::string columnBlob(sqlite3_stmt* statement, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return data ? std::string(data, sqlite3_column_bytes(statement, column)) : std::string();
}

// Runs a statement that returns no rows.
bool run(sqlite3_stmt* statement) {
    // A null statement counts as failure, so a failed prepare can be passed straight in. A
    // returned row is a failure as well.
    return statement && sqlite3_step(statement) == SQLITE_DONE;
}

// Each item is a 4-byte little-endian length and its bytes, so empty items and any
// byte survive. Items of 4 GiB or more cannot occur: SQLite refuses blobs that large.
std::string encodeList(const std::vector<std::string>& items) {
    // For example, the items "ab" and "" become 02 00 00 00 61 62 00 00 00 00. An empty list
    // becomes an empty blob.
    std::string out;
    for (const auto& item : items) {
        const auto size = static_cast<std::uint32_t>(item.size());
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((size >> shift) & 0xff);
        out += item;
    }
    return out;
}

// Reverses encodeList. Empty input is a valid empty list, while a cut-off length or item rejects
// the whole list, so no partial result gets out.
std::optional<std::vector<std::string>> decodeList(std::string_view bytes) {
    std::vector<std::string> items;
    while (!bytes.empty()) {
        if (bytes.size() < 4) return std::nullopt;
        std::uint32_t size = 0;
        // Goes from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258.
        // Without the unsigned cast, bytes from 0x80 up could be sign-extended and spoil the
        // higher bits.
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(bytes[i]);
        bytes.remove_prefix(4);
        // Checked before cutting, since substr would silently shorten the item and remove_prefix
        // past the end is undefined.
        if (size > bytes.size()) return std::nullopt;
        items.emplace_back(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
    return items;
}

// Also tells whether the file has the schema at all: without a keys table the prepare fails and
// the answer is false.
bool rootExists(sqlite3* db) {
    Statement statement = prepare(db, "SELECT 1 FROM keys WHERE id = ?1 AND parent IS NULL");
    return statement && sqlite3_bind_int64(statement.get(), 1, kRootId) == SQLITE_OK &&
           sqlite3_step(statement.get()) == SQLITE_ROW;
}

// Looks up a direct child; false on a database error, which is not the same as "absent".
bool findChild(sqlite3_stmt* lookup, KeyId parent, std::string_view name,
               std::optional<KeyId>& child) {
    child.reset();
    // A statement that has been stepped refuses new bindings until it is reset. The reset's result
    // only repeats an error of the previous step, so it is ignored.
    sqlite3_reset(lookup);
    if (sqlite3_bind_int64(lookup, 1, parent) != SQLITE_OK || !bindText(lookup, 2, name)) {
        return false;
    }
    const int rc = sqlite3_step(lookup);
    if (rc == SQLITE_ROW) child = sqlite3_column_int64(lookup, 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Walks one component at a time, each id found becoming the parent of the next lookup. An empty
// path gives the root's id. Nothing is returned both for an absent key and for a database error.
std::optional<KeyId> findKey(sqlite3* db, std::string_view path) {
    if (!rootExists(db)) return std::nullopt;
    Statement lookup = prepare(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    if (!lookup) return std::nullopt;
    KeyId id = kRootId;
    std::optional<KeyId> child;
    for (const auto& component : splitPath(path)) {
        if (!findChild(lookup.get(), id, component, child) || !child) return std::nullopt;
        id = *child;
    }
    return id;
}

// Reuses the components that exist and inserts the rest, so an existing path succeeds unchanged
// and keeps its stored case. A failure midway may leave some ancestors inserted; the caller's
// rollback removes them.
bool createKeyPath(sqlite3* db, std::string_view path) {
    Statement lookup = prepare(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    Statement insert = prepare(db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
    if (!lookup || !insert || !rootExists(db)) return false;
    KeyId id = kRootId;
    std::optional<KeyId> child;
    for (const auto& component : splitPath(path)) {
        // An error must stop here: taken as "absent", it would lead to an insert based on a failed
        // lookup.
        if (!findChild(lookup.get(), id, component, child)) return false;
        if (child) {
            id = *child;
            continue;
        }
        sqlite3_reset(insert.get());
        if (sqlite3_bind_int64(insert.get(), 1, id) != SQLITE_OK ||
            !bindText(insert.get(), 2, component) || !run(insert.get())) {
            return false;
        }
        // The id column is an INTEGER PRIMARY KEY and therefore the rowid, so this is the new
        // key's id and the parent for the next component.
        id = sqlite3_last_insert_rowid(db);
    }
    return true;
}

bool deleteSubtree(sqlite3* db, KeyId id) {
    // UNION rather than UNION ALL so a damaged file with a parent cycle cannot loop forever.
    static constexpr const char* kStatements[] = {
        "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION SELECT keys.id FROM keys "
        "JOIN subtree ON keys.parent = subtree.id) "
        "DELETE FROM key_values WHERE key IN (SELECT id FROM subtree)",
        "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION SELECT keys.id FROM keys "
        "JOIN subtree ON keys.parent = subtree.id) "
        "DELETE FROM keys WHERE id IN (SELECT id FROM subtree)",
    };
    // Values go first: both statements find the subtree through the rows in keys, which the second
    // one deletes. In the other order the descendants' values would stay behind.
    for (const char* sql : kStatements) {
        Statement statement = prepare(db, sql);
        if (!statement || sqlite3_bind_int64(statement.get(), 1, id) != SQLITE_OK ||
            !run(statement.get())) {
            return false;
        }
    }
    return true;
}

// A value stored under another type is treated as absent, so a list is never handed out as raw
// bytes to a string reader.
std::optional<std::string> readValue(sqlite3* db, KeyId key, std::string_view name,
                                     ValueType type) {
    Statement statement =
        prepare(db, "SELECT type, data FROM key_values WHERE key = ?1 AND name = ?2");
    if (!statement || sqlite3_bind_int64(statement.get(), 1, key) != SQLITE_OK ||
        !bindText(statement.get(), 2, name) || sqlite3_step(statement.get()) != SQLITE_ROW ||
        sqlite3_column_int(statement.get(), 0) != static_cast<int>(type)) {
        return std::nullopt;
    }
    return columnBlob(statement.get(), 1);
}

// Overwriting may also change the type: a string written over a list makes the value a string.
bool writeValue(sqlite3* db, KeyId key, std::string_view name, ValueType type,
                std::string_view data) {
    // The upsert keeps the name's stored case when a value is overwritten.
    Statement statement = prepare(db,
                                  "INSERT INTO key_values(key, name, type, data) "
                                  "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key, name) "
                                  "DO UPDATE SET type = excluded.type, data = excluded.data");
    return statement && sqlite3_bind_int64(statement.get(), 1, key) == SQLITE_OK &&
           bindText(statement.get(), 2, name) &&
           sqlite3_bind_int(statement.get(), 3, static_cast<int>(type)) == SQLITE_OK &&
           bindBlob(statement.get(), 4, data) && run(statement.get());
}

// A DELETE that matches nothing still completes normally, so the change count is what tells a
// removed value from one that was not there.
bool removeValue(sqlite3* db, KeyId key, std::string_view name) {
    Statement statement = prepare(db, "DELETE FROM key_values WHERE key = ?1 AND name = ?2");
    return statement && sqlite3_bind_int64(statement.get(), 1, key) == SQLITE_OK &&
           bindText(statement.get(), 2, name) && run(statement.get()) && sqlite3_changes(db) > 0;
}

// The SQL must take the key id as its only parameter and give the name in its first column.
std::vector<std::string> listNames(sqlite3* db, const char* sql, KeyId key) {
    std::vector<std::string> names;
    Statement statement = prepare(db, sql);
    if (!statement || sqlite3_bind_int64(statement.get(), 1, key) != SQLITE_OK) return names;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        names.push_back(columnText(statement.get(), 0));
    }
    if (rc != SQLITE_DONE) names.clear();  // a damaged page: report nothing rather than part
    return names;
}

// A bare file name has no parent and needs no folder. The error code is tested because
// create_directories also returns false when the folder already exists.
bool createParentFolder(const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (folder.empty()) return true;
    std::error_code error;
    fs::create_directories(folder, error);
    return !error;
}

// Runs body(db) in a read transaction; a missing or unreadable file gives fallback.
// Reading never creates the file. It opens for writing where allowed: a journal
// left by a writer that died can only be rolled back by a connection that may write,
// and until then a read-only one sees nothing.
template <typename Result, typename Body>
Result readStore(const fs::path& file, Result fallback, Body&& body) {
    Connection db = openConnection(file, SQLITE_OPEN_READWRITE);
    if (!db) db = openConnection(file, SQLITE_OPEN_READONLY);
    // A plain BEGIN takes no lock until the first query. The transaction makes the path walk and
    // the value read see the same state, even while another process writes.
    if (!db || !execute(db.get(), "BEGIN")) return fallback;
    Result result = body(db.get());
    execute(db.get(), "COMMIT");
    return result;
}

// Runs body(db) in an immediate transaction and commits when it returns true. Only
// creating a key may create the file: other writes need an existing key anyway.
template <typename Body>
bool writeStore(const fs::path& file, bool mayCreate, Body&& body) {
    if (mayCreate && !createParentFolder(file)) return false;
    const int flags = SQLITE_OPEN_READWRITE | (mayCreate ? SQLITE_OPEN_CREATE : 0);
    Connection db = openConnection(file, flags);
    // Takes the write lock before the body looks anything up, so what it finds cannot be changed
    // by another writer before its own changes commit.
    if (!db || !execute(db.get(), "BEGIN IMMEDIATE")) return false;
    // The schema runs inside the transaction, so a failed creation leaves no half-made tables.
    if ((!mayCreate || execute(db.get(), kSchema)) && body(db.get()) &&
        execute(db.get(), "COMMIT")) {
        return true;
    }
    // Also reached when COMMIT itself fails, which can leave the transaction open.
    execute(db.get(), "ROLLBACK");
    return false;
}

// The key is looked up inside the write transaction, so it cannot be deleted between the lookup
// and the write. A missing key makes the whole write return false.
template <typename Body>
bool writeExistingKey(const fs::path& file, std::string_view path, Body&& body) {
    return writeStore(file, false, [&](sqlite3* db) {
        const auto key = findKey(db, path);
        return key && body(db, *key);
    });
}

// Without XDG variables the account's home folder from the user database
// stands in; a shared folder such as /tmp could be prepared by another user.
fs::path stateFolder() {
    fs::path state = UserFolders().state();
    if (state.empty()) {
        const passwd* account = getpwuid(getuid());
        // A relative home would make the store's place depend on the working directory.
        if (account == nullptr || account->pw_dir == nullptr || account->pw_dir[0] != '/')
            return {};
        state = fs::path(account->pw_dir) / ".local/state";
    }
    return state / "quornhaven";
}

// When the folder does not exist yet, its parent decides, because key creation will have to make
// the folder there. An error while checking existence counts as not writable.
bool machineFolderWritable(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(folder, error)) return access(folder.c_str(), W_OK) == 0;
    return !error && access(folder.parent_path().c_str(), W_OK) == 0;
}

}  // namespace

// Letter case is kept, since the database does the case-insensitive comparison. The root becomes
// the empty string, which deleteKey relies on.
std::string normalizeRegistryPath(std::string_view path) {
    std::string joined;
    for (const auto& component : splitPath(path)) {
        if (!joined.empty()) joined += '\\';
        joined += component;
    }
    return joined;
}

// Copies the database path, so the key may outlive the Registry it came from.
RegistryKey::RegistryKey(const Registry& store, std::string path)
    : m_database(store.databaseFile()), m_path(std::move(path)) {}

std::optional<std::string> RegistryKey::readString(std::string_view name) const {
    return readStore(m_database, std::optional<std::string>(), [&](sqlite3* db) {
        const auto key = findKey(db, m_path);
        return key ? readValue(db, *key, name, ValueType::String) : std::nullopt;
    });
}

std::optional<std::vector<std::string>> RegistryKey::readMultiString(std::string_view name) const {
    using Result = std::optional<std::vector<std::string>>;
    return readStore(m_database, Result(), [&](sqlite3* db) -> Result {
        const auto key = findKey(db, m_path);
        // A missing key, a missing value, a string under this name and a damaged list all give
        // nothing; a stored empty list gives an empty vector.
        const auto data = key ? readValue(db, *key, name, ValueType::MultiString) : std::nullopt;
        return data ? decodeList(*data) : std::nullopt;
    });
}

bool RegistryKey::writeString(std::string_view name, std::string_view value) {
    return writeExistingKey(m_database, m_path, [&](sqlite3* db, KeyId key) {
        return writeValue(db, key, name, ValueType::String, value);
    });
}

bool RegistryKey::writeMultiString(std::string_view name, const std::vector<std::string>& values) {
    // Encoded before the transaction starts, so other writers are not kept waiting for it.
    const std::string data = encodeList(values);
    return writeExistingKey(m_database, m_path, [&](sqlite3* db, KeyId key) {
        return writeValue(db, key, name, ValueType::MultiString, data);
    });
}

bool RegistryKey::deleteValue(std::string_view name) {
    return writeExistingKey(m_database, m_path,
                            [&](sqlite3* db, KeyId key) { return removeValue(db, key, name); });
}

std::vector<std::string> RegistryKey::valueNames() const {
    return readStore(m_database, std::vector<std::string>(), [&](sqlite3* db) {
        const auto key = findKey(db, m_path);
        return key ? listNames(db, "SELECT name FROM key_values WHERE key = ?1 ORDER BY name", *key)
                   : std::vector<std::string>();
    });
}

// Lists direct children only, sorted by the column's case-insensitive collation. A missing key and
// a key without children both give an empty list.
std::vector<std::string> RegistryKey::subKeyNames() const {
    return readStore(m_database, std::vector<std::string>(), [&](sqlite3* db) {
        const auto key = findKey(db, m_path);
        return key ? listNames(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name", *key)
                   : std::vector<std::string>();
    });
}

Registry::Registry(std::filesystem::path databaseFile) : m_database(std::move(databaseFile)) {}

Registry Registry::forRoot(RegistryRoot root, const std::string& directoryOverride) {
    const char* fileName = root == RegistryRoot::Machine ? "machine.db" : "user.db";
    if (!directoryOverride.empty()) return Registry(fs::path(directoryOverride) / fileName);
    const fs::path systemFolder = "/var/lib/quornhaven";
    // The choice depends on the calling user's rights, so two users can get different machine
    // stores.
    if (root == RegistryRoot::Machine && machineFolderWritable(systemFolder)) {
        return Registry(systemFolder / fileName);
    }
    const fs::path folder = stateFolder();
    // An empty folder must stay an empty path: joined with the file name it would become a
    // relative path in the working directory. openConnection rejects the empty path.
    return Registry(folder.empty() ? fs::path() : folder / fileName);
}

std::optional<RegistryKey> Registry::openKey(std::string_view path) const {
    std::string normalized = normalizeRegistryPath(path);
    const bool exists = readStore(m_database, false,
                                  [&](sqlite3* db) { return findKey(db, normalized).has_value(); });
    if (!exists) return std::nullopt;
    return RegistryKey(*this, std::move(normalized));
}

// Succeeds for a key that already exists. An empty path creates just the store with its root.
std::optional<RegistryKey> Registry::createKey(std::string_view path) const {
    std::string normalized = normalizeRegistryPath(path);
    if (!writeStore(m_database, true, [&](sqlite3* db) { return createKeyPath(db, normalized); })) {
        return std::nullopt;
    }
    return RegistryKey(*this, std::move(normalized));
}

bool Registry::deleteKey(std::string_view path) const {
    const std::string normalized = normalizeRegistryPath(path);
    if (normalized.empty()) return false;  // the root key stays
    return writeStore(m_database, false, [&](sqlite3* db) {
        // A key that does not exist gives false, not success.
        const auto key = findKey(db, normalized);
        return key && deleteSubtree(db, *key);
    });
}

}  // namespace platform
