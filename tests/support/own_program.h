// The name this test program runs under, as the process list shows it: a
// stand-in for a product that is running.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string ownProgramName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

}  // namespace testsupport
