// Rules of the program's entry.
#pragma once

#include <cstdint>
#include <string>

namespace install {

// The command line, without the program name, is exactly the word "debug".
bool isDebugCommandLine(int argc, const char* const* argv);

// "KLD_Downloader_<id>": one instance per downloader id.
std::string instanceLockName(std::int32_t downloaderId);

}  // namespace install
