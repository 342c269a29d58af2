/*
 * Exercises a registry of keys and values stored in an SQLite file: round trips, path spelling,
 * deletion, damaged files and several processes at once. Tests on the RegistryTest fixture get an
 * empty store in their own temporary folder, create keys through it, and read back through the
 * same handle or one reopened by path. The damage tests fill a store, spoil it with one entry of a
 * table, and check that reads find nothing or the old value while writes fail. The last tests fork
 * children that work on the same file and report through their exit status.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;
using Strings = std::vector<std::string>;

class RegistryTest : public ::testing::Test {
  protected:
    // value() throws on failure, which fails the test with a message.
    RegistryKey create(const std::string& path) { return store.createKey(path).value(); }

    // Declared before store, whose path is built from it.
    testsupport::TempDir dir;
    // Constructing a store does not create the file; the first createKey does.
    Registry store{dir / "registry.db"};
};

TEST_F(RegistryTest, StringValuesRoundTrip) {
    // Values are bytes, not text: an embedded NUL and invalid UTF-8 must come back unchanged. The
    // explicit length 12 (8 + 1 + 3) keeps the constructor from stopping at the NUL.
    const Strings cases = {
        "",
        "plain",
        "Grüße, 日本語, emoji \xF0\x9F\x98\x80",
        std::string("embedded\0nul", 12),
        std::string("\xFF\xFE not utf-8"),
        std::string(200000, 'x'),
    };
    RegistryKey key = create("Software\\Test");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string name = "value" + std::to_string(i);
        ASSERT_TRUE(key.writeString(name, cases[i]));
        EXPECT_EQ(key.readString(name), cases[i]);
    }
}

TEST_F(RegistryTest, MultiStringValuesRoundTrip) {
    // No list, one empty string and two empty strings must stay distinct. Storage that joins items
    // with a separator or ends at an empty item would mix them up, and items may hold NUL bytes
    // themselves.
    const std::vector<Strings> cases = {
        {},
        {""},
        {"", ""},
        {"a", "", "b", ""},
        {"one"},
        {"Grüße", "日本語"},
        {std::string("nul\0inside", 10), std::string("\x00\x01\x02\x03", 4)},
        {std::string(70000, 'y'), "tail"},
    };
    RegistryKey key = create("Software\\Test");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string name = "list" + std::to_string(i);
        ASSERT_TRUE(key.writeMultiString(name, cases[i]));
        EXPECT_EQ(key.readMultiString(name), cases[i]);
    }
}

TEST_F(RegistryTest, OverwriteReplacesValueAndTypeButKeepsStoredNameCase) {
    RegistryKey key = create("App");
    ASSERT_TRUE(key.writeString("InstallDir", "/opt/old"));
    // Names match without regard to case, so this replaces the first value instead of adding a
    // second. The listing keeps the spelling of the first write.
    ASSERT_TRUE(key.writeString("INSTALLDIR", "/opt/new"));
    EXPECT_EQ(key.readString("installdir"), "/opt/new");
    EXPECT_EQ(key.valueNames(), Strings{"InstallDir"});

    // A value has one type at a time: after this write the string reading is absent, not a
    // leftover "/opt/new".
    ASSERT_TRUE(key.writeMultiString("installDir", {"a", "b"}));
    EXPECT_EQ(key.readString("InstallDir"), std::nullopt);
    EXPECT_EQ(key.readMultiString("InstallDir"), (Strings{"a", "b"}));

    ASSERT_TRUE(key.writeString("InstallDir", "back"));
    EXPECT_EQ(key.readMultiString("InstallDir"), std::nullopt);
    EXPECT_EQ(key.readString("InstallDir"), "back");
}

TEST_F(RegistryTest, MissingValuesAndDefaultValue) {
    RegistryKey key = create("App");
    // The empty name is the key's default value. It is absent until written, like any other name.
    EXPECT_EQ(key.readString(""), std::nullopt);
    EXPECT_EQ(key.readString("absent"), std::nullopt);
    EXPECT_EQ(key.readMultiString("absent"), std::nullopt);

    ASSERT_TRUE(key.writeString("", "default"));
    ASSERT_TRUE(key.writeString("named", "other"));
    EXPECT_EQ(key.readString(""), "default");
    // A default-constructed string_view has a null data pointer, unlike "", and must still name
    // the default value.
    EXPECT_EQ(key.readString(std::string_view()), "default");
    EXPECT_EQ(key.valueNames(), (Strings{"", "named"}));
}

TEST_F(RegistryTest, DeleteValueIsCaseInsensitiveAndReportsAbsence) {
    RegistryKey key = create("App");
    ASSERT_TRUE(key.writeString("Version", "1"));
    ASSERT_TRUE(key.writeString("Other", "2"));
    EXPECT_TRUE(key.deleteValue("VERSION"));
    EXPECT_EQ(key.readString("Version"), std::nullopt);
    // The value went with the call before, so a second delete has nothing to remove and says so.
    EXPECT_FALSE(key.deleteValue("Version"));
    EXPECT_EQ(key.readString("Other"), "2");
}

TEST_F(RegistryTest, KeyPathsIgnoreCaseAndSeparatorButKeepStoredCase) {
    RegistryKey created = create("Software\\Vendor");
    ASSERT_TRUE(created.writeString("Name", "value"));
    EXPECT_EQ(created.path(), "Software\\Vendor");

    // The spellings vary the case, then the separator, then add leading, doubled and trailing
    // separators.
    for (const char* alias : {"SOFTWARE\\VENDOR", "software/vendor", "/Software//Vendor/"}) {
        SCOPED_TRACE(alias);
        const auto opened = store.openKey(alias);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->readString("NAME"), "value");
    }

    // Creating through another spelling must reuse the keys, not add look-alikes.
    create("software/VENDOR/Product");
    // The empty path is the root. Each level must list one child in the spelling of its first
    // creation, although the last create used "software/VENDOR".
    EXPECT_EQ(store.openKey("")->subKeyNames(), Strings{"Software"});
    EXPECT_EQ(store.openKey("Software")->subKeyNames(), Strings{"Vendor"});
    EXPECT_EQ(store.openKey("Software\\Vendor")->subKeyNames(), Strings{"Product"});
}

TEST_F(RegistryTest, CreateKeyCreatesAncestorsAndRoot) {
    // Before the first createKey not even the root exists.
    EXPECT_FALSE(store.openKey("").has_value());
    create("a\\b\\c");
    for (const char* path : {"", "a", "a\\b", "a\\b\\c"}) {
        EXPECT_TRUE(store.openKey(path).has_value()) << path;
    }
    // There is a key named "c", but under a\b: a lookup has to follow the parents, not just find
    // the last name.
    EXPECT_FALSE(store.openKey("a\\c").has_value());
    EXPECT_FALSE(store.openKey("a\\b\\c\\d").has_value());
}

TEST_F(RegistryTest, ListingsShowDirectChildrenSortedIgnoringCase) {
    // "Alpha" is created only as the parent of "deep". It must be listed under root, and "deep"
    // must not.
    for (const char* path : {"root\\beta", "root\\Gamma", "root\\ALPHA2", "root\\Alpha\\deep"}) {
        create(path);
    }
    RegistryKey key = create("root");
    for (const char* name : {"zeta", "Beta", "alpha"}) ASSERT_TRUE(key.writeString(name, "x"));
    // An empty list is still a value, so its name has to show up in the listing.
    ASSERT_TRUE(key.writeMultiString("Delta", {}));

    // Plain byte order would give "ALPHA2", "Alpha", "Gamma", "beta"; ignoring case puts "Alpha"
    // before its longer neighbour and "beta" before "Gamma".
    EXPECT_EQ(key.subKeyNames(), (Strings{"Alpha", "ALPHA2", "beta", "Gamma"}));
    EXPECT_EQ(key.valueNames(), (Strings{"alpha", "Beta", "Delta", "zeta"}));
    EXPECT_TRUE(store.openKey("root\\beta")->subKeyNames().empty());
    EXPECT_TRUE(store.openKey("root\\beta")->valueNames().empty());
}

TEST_F(RegistryTest, DeleteKeyRemovesSubtreeAndItsValues) {
    // The deleted keys are the newest, so keys created again may reuse their row ids.
    ASSERT_TRUE(create("a\\x").writeString("sibling", "3"));
    ASSERT_TRUE(create("a\\b\\c").writeString("deep", "1"));
    ASSERT_TRUE(create("a\\b").writeString("mid", "2"));

    // The other spelling checks that deletion resolves paths the same way as opening does.
    EXPECT_TRUE(store.deleteKey("A/B"));
    EXPECT_FALSE(store.openKey("a\\b").has_value());
    EXPECT_FALSE(store.openKey("a\\b\\c").has_value());
    EXPECT_EQ(store.openKey("a")->subKeyNames(), Strings{"x"});
    EXPECT_EQ(store.openKey("a\\x")->readString("sibling"), "3");

    // Keys created again at the same place start empty.
    RegistryKey again = create("a\\b\\c");
    // A delete that dropped the keys but left "deep" or "mid" in the value table could show them
    // here.
    EXPECT_TRUE(again.valueNames().empty());
    EXPECT_TRUE(store.openKey("a\\b")->valueNames().empty());
}

TEST_F(RegistryTest, DeleteKeyRefusesRootAndMissingKeys) {
    create("a");
    // The first three paths all normalize to the root, which cannot be deleted. The last has an
    // existing parent, which must survive the failed call.
    for (const char* path : {"", "/", "\\\\", "missing", "a\\missing"}) {
        EXPECT_FALSE(store.deleteKey(path)) << path;
    }
    EXPECT_TRUE(store.openKey("a").has_value());
}

TEST_F(RegistryTest, HandleOfDeletedKeyReadsNothingAndCannotWrite) {
    RegistryKey key = create("App\\Settings");
    ASSERT_TRUE(key.writeString("s", "1"));
    ASSERT_TRUE(key.writeMultiString("m", {"1"}));
    create("App\\Settings\\Child");
    // Deletes the parent, so the open handle loses its key as part of a subtree, not by a direct
    // delete.
    ASSERT_TRUE(store.deleteKey("App"));

    EXPECT_EQ(key.readString("s"), std::nullopt);
    EXPECT_EQ(key.readMultiString("m"), std::nullopt);
    EXPECT_TRUE(key.valueNames().empty());
    EXPECT_TRUE(key.subKeyNames().empty());
    // Writing through a stale handle must fail, neither bringing the key back nor leaving values
    // that belong to no key.
    EXPECT_FALSE(key.writeString("s", "2"));
    EXPECT_FALSE(key.writeMultiString("m", {"2"}));
    EXPECT_FALSE(key.deleteValue("s"));
    EXPECT_FALSE(store.openKey("App\\Settings").has_value());
}

TEST_F(RegistryTest, MissingDatabaseReadsAbsentAndIsNotCreated) {
    const fs::path file = dir / "sub/folder/registry.db";
    Registry missing(file);
    EXPECT_FALSE(missing.openKey("").has_value());
    EXPECT_FALSE(missing.openKey("Software").has_value());
    EXPECT_FALSE(missing.deleteKey("Software"));
    // Looking and deleting must leave no trace on disk, not even the parent folders.
    EXPECT_FALSE(fs::exists(dir / "sub"));

    // Creating the root is enough to make the missing folders, the file and the root key.
    ASSERT_TRUE(missing.createKey("").has_value());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(missing.openKey("").has_value());
}

TEST_F(RegistryTest, HandleOfRemovedDatabaseDoesNotRecreateIt) {
    RegistryKey key = create("App");
    ASSERT_TRUE(fs::remove(store.databaseFile()));
    EXPECT_EQ(key.readString("x"), std::nullopt);
    // Opening the file with permission to create it would succeed here and leave a new, empty
    // database; a handle must report failure instead.
    EXPECT_FALSE(key.writeString("x", "1"));
    EXPECT_FALSE(fs::exists(store.databaseFile()));
}

TEST(RegistryRootTest, OverrideFolderHoldsSeparateStoresPerRoot) {
    testsupport::TempDir dir;
    // Neither folder level exists yet; they are made by the first createKey below.
    const std::string folder = (dir / "override/nested").string();
    const Registry machine = Registry::forRoot(RegistryRoot::Machine, folder);
    const Registry user = Registry::forRoot(RegistryRoot::User, folder);
    EXPECT_EQ(machine.databaseFile(), fs::path(folder) / "machine.db");
    EXPECT_EQ(user.databaseFile(), fs::path(folder) / "user.db");

    ASSERT_TRUE(machine.createKey("Software")->writeString("where", "machine"));
    EXPECT_FALSE(user.openKey("Software").has_value());
    // A second Registry object for the same root has to see the value, which shows that it went to
    // the file and is not held by the first object.
    EXPECT_EQ(
        Registry::forRoot(RegistryRoot::Machine, folder).openKey("Software")->readString("where"),
        "machine");
}

TEST(RegistryPathTest, NormalizeDropsEmptyComponentsAndUsesBackslashes) {
    // Only separators change; case and spaces stay. "a\b//c/" splits into a, b, an empty part, c
    // and an empty part, and the empty ones are dropped, which leaves "a\b\c".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"\\", ""},
        {"//\\/", ""},
        {"a", "a"},
        {"a\\b//c/", "a\\b\\c"},
        {"/Lead/Trail\\", "Lead\\Trail"},
        {"Mixed Case\\with space", "Mixed Case\\with space"},
        {"a\\\\\\b", "a\\b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(platform::normalizeRegistryPath(input), expected) << input;
    }
}

// Damaged or inaccessible stores: reads see nothing, writes fail, and the file is left as it was.
struct DamageCase {
    const char* name;
    bool needsNonRoot;  // root ignores file permissions
    // If set, the old value must still be read in full after the damage; otherwise not even the
    // root may open.
    bool valueStillReadable;
    // Gets the path of a filled database and may change the file itself or its parent folder.
    std::function<void(const fs::path& file)> damage;
};

const std::vector<DamageCase>& damageCases() {
    static const std::vector<DamageCase> cases = {
        {"random bytes", false, false,
         [](const fs::path& file) {
             std::string bytes;
             // A fixed formula gives the same bytes on each run, starting 13, 151, 38, which is
             // not how an SQLite file begins.
             for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
             fs::remove(file);
             std::ofstream(file, std::ios::binary) << bytes;
         }},
        // Only the first page (header and schema) survives; the tables are cut off.
        {"truncated", false, false, [](const fs::path& file) { fs::resize_file(file, 4096); }},
        {"directory in place of the file", false, false,
         [](const fs::path& file) {
             // The file has to go first, because the folder takes its name.
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"unreadable file", true, false,
         [](const fs::path& file) { fs::permissions(file, fs::perms::none); }},
        // Readers still work, but no journal can be made next to the file.
        {"read-only folder", true, true,
         [](const fs::path& file) {
             fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    return cases;
}

// Runs the rows of one kind only, so a run as root can skip the permission cases and still do the
// others.
void checkDamagedStores(bool permissionCases) {
    for (const auto& c : damageCases()) {
        if (c.needsNonRoot != permissionCases) continue;
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir / "store/registry.db";
        Registry store(file);
        // Large enough to spill past the first page of the file.
        const std::string value(20000, 'v');
        // The store is filled while it is intact, so that whatever fails later is due to the
        // damage.
        ASSERT_TRUE(store.createKey("Software\\App")->writeString("v0", value));
        c.damage(file);
        const std::string before =
            fs::is_regular_file(file) ? testsupport::fileText(file) : std::string();

        const auto key = store.openKey("Software\\App");
        if (c.valueStillReadable) {
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(key->readString("v0"), value);
        } else {
            EXPECT_FALSE(key.has_value());
            EXPECT_FALSE(store.openKey("").has_value());
        }

        // Must fail rather than start a new store over the damaged one, which would destroy what
        // might still be recovered.
        EXPECT_FALSE(store.createKey("Software\\Other").has_value());
        EXPECT_FALSE(store.deleteKey("Software\\App"));
        if (key) {
            // The key is const here, so the writes go through a copy of the handle. This part is
            // reached only in the case whose value stays readable.
            EXPECT_FALSE(RegistryKey(*key).writeString("v0", "changed"));
            EXPECT_FALSE(RegistryKey(*key).deleteValue("v0"));
        }

        if (fs::is_regular_file(file)) {
            EXPECT_EQ(testsupport::fileText(file), before);
        } else {
            // The folder put in the file's place must not have been replaced by a database.
            EXPECT_TRUE(fs::is_directory(file));
        }
        // TempDir only restores access to its top folder.
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(RegistryDamageTest, DamagedStoresReadAbsentAndRefuseWrites) {
    checkDamagedStores(false);
}

TEST(RegistryDamageTest, InaccessibleStoresReadAbsentAndRefuseWrites) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    checkDamagedStores(true);
}

// Several processes writing the same store at once must not lose any write.
// A writer that dies mid-transaction leaves a journal behind; the next reader
// must roll it back instead of seeing an empty store.
TEST(RegistryRecoveryTest, WriterKilledMidTransactionLeavesTheStoreReadable) {
    testsupport::TempDir dir;
    const fs::path file = dir / "registry.db";
    Registry store(file);
    ASSERT_TRUE(store.createKey("Software\\App")->writeString("v", "hello"));

    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        // The child talks to SQLite directly, which lets it stop in the middle of a transaction.
        sqlite3* db = nullptr;
        // The statements below insert 500 rows of 4000 bytes, about 2 MB, so a one-page cache has
        // to spill long before the end.
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A tiny cache makes the uncommitted pages spill into the database file.
        const int rc =
            sqlite3_exec(db,
                         "PRAGMA cache_size=1; BEGIN IMMEDIATE; CREATE TABLE filler(x);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                         "WHERE i < 500) INSERT INTO filler SELECT randomblob(4000) FROM n;",
                         nullptr, nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 1);  // dies without COMMIT or close
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Status 0 means that the insert went through, so the child died with real uncommitted
    // changes.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // SQLite deletes this rollback journal on commit by default. Finding it proves that the
    // transaction was left open; without the check the test could pass with nothing to recover.
    ASSERT_TRUE(fs::exists(fs::path(file.string() + "-journal")));

    // Rolling back writes the saved pages to the database file, so even this read needs a
    // connection that may write.
    const auto key = store.openKey("Software\\App");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->readString("v"), "hello");
}

// "c<child>v<i>", appended piece by piece: "c" + ... is falsely reported by
// GCC 12 at -O3 (-Wrestrict).
std::string valueName(int child, int i) {
    // Child 2 and number 7 give "c2v7". The "v" keeps pairs apart that would otherwise run
    // together: 1 and 12 give "c1v12", 11 and 2 give "c11v2".
    std::string name = "c";
    name += std::to_string(child);
    name += 'v';
    name += std::to_string(i);
    return name;
}

TEST(RegistryConcurrencyTest, ConcurrentProcessesLoseNoWrites) {
    constexpr int kChildren = 4;
    constexpr int kValuesPerChild = 50;
    constexpr int kSharedKeys = 10;
    testsupport::TempDir dir;
    // The file does not exist when the children start, so they also race to create the database.
    const Registry store(dir / "registry.db");

    std::vector<pid_t> children;
    for (int child = 0; child < kChildren; ++child) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid != 0) {
            children.push_back(pid);
            continue;
        }
        // Every child creates the same keys and its own values in one shared key.
        auto shared = store.createKey("Shared");
        // The first failure ends both the loop and the child, with status 1; an error such as a
        // busy database is not tried again here.
        bool ok = shared.has_value();
        for (int i = 0; ok && i < kValuesPerChild; ++i) {
            const std::string name = valueName(child, i);
            // The value repeats its name, so a value stored under the wrong name shows up in the
            // check below.
            ok = shared->writeString(name, name);
            if (ok && i < kSharedKeys) {
                // All four children create Common0 to Common9, so most of these calls find the key
                // already there or being made.
                ok = store.createKey("Shared\\Common" + std::to_string(i)).has_value();
            }
        }
        // Leaves without running destructors: the child's copy of dir would otherwise delete the
        // folder the others are using. It also keeps the child from going on to the parent's
        // checks.
        _exit(ok ? 0 : 1);
    }

    for (const pid_t pid : children) {
        int status = 0;
        // All writers must be finished before the store is inspected.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }

    const auto shared = store.openKey("Shared");
    ASSERT_TRUE(shared.has_value());
    // 4 children with 50 values each make 200; a smaller number means that a write was lost.
    EXPECT_EQ(shared->valueNames().size(), static_cast<size_t>(kChildren * kValuesPerChild));
    for (int child = 0; child < kChildren; ++child) {
        for (int i = 0; i < kValuesPerChild; ++i) {
            const std::string name = valueName(child, i);
            EXPECT_EQ(shared->readString(name), name);
        }
    }
    const Strings keys = shared->subKeyNames();
    EXPECT_EQ(keys.size(), static_cast<size_t>(kSharedKeys));
    // The set drops repeated names, so equal sizes show that no two children added the same key
    // twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
}

}  // namespace
