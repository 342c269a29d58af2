// What a short program of the desktop prints, for settings only it can read.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's standard output (at most 64 KiB kept) once it has ended
// with status 0 within timeout; nothing when it cannot start, fails, or
// takes longer (it is ended then).
std::optional<std::string> programOutput(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds timeout);

}  // namespace platform
