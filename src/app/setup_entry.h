// The program's entry: debug output, the firewall entry, the main window,
// one instance per downloader id, and the message loop.
#pragma once

namespace app {

// Never returns: every way out ends the process with code 0.
[[noreturn]] void runSetup(int argc, char** argv);

}  // namespace app
