// Package files below the served folder, with byte ranges.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "demo/answer.h"

namespace demo {

// The regular file a decoded request path names below root; nothing when the
// path (or a link on the way) leads outside root or names no regular file.
std::optional<std::filesystem::path> resolveServedFile(const std::filesystem::path& root,
                                                       std::string_view requestPath);

// 200, 206 or 416 with Accept-Ranges and Content-Range as fits; 404 when
// resolveServedFile finds nothing or the file cannot be opened.
Answer fileAnswer(const std::filesystem::path& root, std::string_view requestPath,
                  std::string_view rangeHeader);

}  // namespace demo
