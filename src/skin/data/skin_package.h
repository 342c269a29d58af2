// The skin package: a zip archive of layouts, language files and pictures.
// Plain C++ so that UI-free code (language texts) can read it too.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

// The key a path is stored under: "\" becomes "/", a leading "./" or "/" is
// dropped and ASCII letters are lower-cased, as file names on the platform
// the skins were written for compare without case.
std::string normalizeSkinPath(std::string_view path);

class SkinPackage {
  public:
    // Reads every file of the archive; null with `error` set when the bytes
    // are not a readable zip archive.
    static std::shared_ptr<const SkinPackage> fromArchive(std::span<const std::uint8_t> archive,
                                                          std::string& error);
    // A package of the given files (tests and tools).
    static std::shared_ptr<const SkinPackage> fromFiles(std::map<std::string, std::string> files);

    // The file's bytes; null when the package has no such file.
    const std::string* find(std::string_view path) const;
    std::vector<std::string> paths() const;

  private:
    std::map<std::string, std::string> m_files;
};

}  // namespace skin
