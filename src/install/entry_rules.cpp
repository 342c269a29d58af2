/*
 * Two stateless helpers for start-up: one recognises the debug command line, the other builds the
 * instance lock's name.
 */
#include "install/entry_rules.h"

#include <string_view>

namespace install {

bool isDebugCommandLine(int argc, const char* const* argv) {
    // argc counts the program name, so 2 means exactly one argument.
    return argc == 2 && argv != nullptr && argv[1] != nullptr &&
           std::string_view(argv[1]) == "debug";
}

std::string instanceLockName(std::int32_t downloaderId) {
    return "KLD_Downloader_" + std::to_string(downloaderId);
}

}  // namespace install
