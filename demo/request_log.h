// The requests file: one JSON object per request and line, so that a test or
// the demo run can read back what the clients sent.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "demo/demo_services.h"

namespace demo {

// {"method":…,"target":…,"body":…,"range":…} and a newline (range only
// when the request had one). Bytes that are not UTF-8
// are written as \u00XX so the line stays valid JSON whatever was received.
std::string requestJsonLine(const RecordedRequest& request);

// Appends text with a single write so lines from concurrent writers stay whole.
bool appendToFile(const std::filesystem::path& file, std::string_view text);

}  // namespace demo
