/*
 * Decides from a one-line marker beside a package whether an earlier download still fits the
 * expected version and digest, and deletes it when it does not. Without a readable marker, package
 * and resume file are left alone.
 */
#include "install/stale_download.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace install {
namespace {

constexpr std::size_t kMaxLineChars = 259;
constexpr std::string_view kSeparator = "###";

void removeIfPresent(const std::string& path) {
    // The error_code overload does not throw for file system errors, so a file that cannot be
    // removed does not stop the cleaning.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

std::optional<StaleMarker> readStaleMarker(const std::string& markerPath) {
    std::FILE* file = std::fopen(markerPath.c_str(), "r");
    if (file == nullptr) return std::nullopt;
    char buffer[kMaxLineChars + 1] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    const std::string line = read ? buffer : "";
    const auto separator = line.find(kSeparator);
    // A line without a separator, or an empty file, still counts as a marker, with both fields
    // empty.
    if (separator == std::string::npos) return StaleMarker{};
    return StaleMarker{line.substr(0, separator), line.substr(separator + kSeparator.size())};
}

void cleanStaleDownload(const std::string& packagePath, const std::string& softwareVersion,
                        const std::string& md5, const std::string& md5Extra) {
    const std::string markerPath = packagePath + ".db";
    const auto marker = readStaleMarker(markerPath);
    if (!marker) return;
    std::string digest = marker->md5;
    // Only the marker's digest is lower-cased, so callers must pass the expected ones in lower
    // case.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool stale = marker->version != softwareVersion || (digest != md5 && digest != md5Extra);
    if (stale) {
        removeIfPresent(packagePath);
        removeIfPresent(packagePath + ".xml");
    }
    // Removed last, so that a cleaning cut short before this point finds the marker again next
    // time.
    removeIfPresent(markerPath);
}

}  // namespace install
