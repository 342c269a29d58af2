// The stale-download marker beside a package ("<package>.db"): one line of
// "<version>###<md5>". A package of another version or digest is removed
// with its resume file before the download, and the marker with them.
#pragma once

#include <optional>
#include <string>

namespace install {

struct StaleMarker {
    std::string version;  // text before the first "###"
    std::string md5;      // the rest of the line, its line feed included
};

// The marker's first line (at most 259 characters); nothing when the file
// cannot be read.
std::optional<StaleMarker> readStaleMarker(const std::string& markerPath);

// Applies the marker of packagePath, if there is one: a version other than
// softwareVersion, or an MD5 (lower-cased) equal to neither expected digest,
// removes the package and its resume file; the marker goes in every case.
void cleanStaleDownload(const std::string& packagePath, const std::string& softwareVersion,
                        const std::string& md5, const std::string& md5Extra);

}  // namespace install
