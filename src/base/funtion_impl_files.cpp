/*
 * Searches a folder tree for a file and formats a file's version as text. File system errors are
 * taken as nothing found, so callers only need to test for an empty string.
 */
#include <algorithm>
#include <system_error>
#include <vector>

#include "base/funtion_impl.h"
#include "platform/file_version.h"

namespace FuntionImpl {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> subFolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An unreadable folder gives an empty list; an error midway keeps the names read so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // A linked folder could lead back up the tree; only real folders count.
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
            names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the search result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string FindFileInTree(const std::string& folder, const std::string& name) {
    // An empty name would match the first sub-folder itself.
    if (name.empty()) return {};
    for (const auto& entry : subFolderNames(folder)) {
        const std::string subFolder = folder + entry + "/";
        const std::string candidate = subFolder + name;
        std::error_code error;
        if (fs::exists(candidate, error)) return candidate;
        // A branch is searched to its end before its neighbour: a match deep under "a/" wins over
        // one directly in "b/". Files directly in the starting folder are not looked at.
        std::string found = FindFileInTree(subFolder, name);
        if (!found.empty()) return found;
    }
    return {};
}

std::string GetFileVersionText(const std::string& path) {
    const auto version = platform::readFileVersion(path);
    if (!version) return {};
    const auto& v = *version;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace FuntionImpl
