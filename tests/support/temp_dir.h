// A fresh folder under the system temp folder, removed with its contents.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// Owns its folder alone: a copy would remove the same folder a second time, so copying is
// disabled.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qhtest.XXXXXX").string();
        // mkdtemp() replaces the six X in place, so pattern holds the real name only after this
        // call.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken away its own rights to the folder; without them the contents could
        // not be removed. Only the top folder is changed.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // An absolute name replaces the folder instead of being appended to it, so names must be
    // relative.
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes bytes to a file below the folder, creating its parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        return writeFile(m_path / relative, bytes);
    }
    static std::filesystem::path writeFile(const std::filesystem::path& file,
                                           const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        // An existing file is replaced, not appended to.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }

  private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
