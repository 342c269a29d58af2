// Hierarchical key/value store standing in for the system registry.
//
// One SQLite database per root. Key paths use "\" (or "/") between their
// components and are compared case-insensitively (ASCII). Values are strings
// or lists of strings. Every operation opens its own connection, so a store
// may be used from any thread and by several processes at once; writes run in
// immediate transactions and wait for a busy database.
//
// A missing or damaged database reads as "absent"; a write that cannot be
// made returns false. Nothing here throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { Machine, User };

class Registry;

// A key that existed (or was created) when it was opened. If the key is
// deleted afterwards, reads give nothing and writes fail.
class RegistryKey {
public:
    const std::string& path() const { return m_path; }

    std::optional<std::string> readString(std::string_view name) const;
    std::optional<std::vector<std::string>> readMultiString(std::string_view name) const;
    bool writeString(std::string_view name, std::string_view value);
    bool writeMultiString(std::string_view name, const std::vector<std::string>& values);
    bool deleteValue(std::string_view name);
    std::vector<std::string> valueNames() const;
    std::vector<std::string> subKeyNames() const;

private:
    friend class Registry;
    RegistryKey(const Registry& store, std::string path);

    std::filesystem::path m_database;
    std::string m_path;
};

class Registry {
public:
    explicit Registry(std::filesystem::path databaseFile);

    // The standard store of a root. A non-empty directoryOverride holds both
    // roots ("machine.db", "user.db"); otherwise the machine root lives in
    // /var/lib/quornhaven when that is writable, else beside the user root in
    // the user's state folder (quornhaven below $XDG_STATE_HOME, or below
    // ~/.local/state). Without any such folder the store reads as empty and
    // refuses writes.
    static Registry forRoot(RegistryRoot root, const std::string& directoryOverride);

    const std::filesystem::path& databaseFile() const { return m_database; }

    std::optional<RegistryKey> openKey(std::string_view path) const;
    // Creates the key and its missing ancestors.
    std::optional<RegistryKey> createKey(std::string_view path) const;
    // Deletes the key, its values and its whole subtree.
    bool deleteKey(std::string_view path) const;

private:
    std::filesystem::path m_database;
};

// "a\\b//c/" -> "a\\b\\c"; empty components are dropped.
std::string normalizeRegistryPath(std::string_view path);

}  // namespace platform
