// Running the verified package as a silent installer: its language code,
// log file and switches, and the wait for it with the progress it shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "install/installer_kind.h"
#include "platform/child_process.h"

namespace install {

// The /LANG= code for a UI language index: index 1 is "jp" for the
// downloader ids 117 to 125 except 121, else "ja"; 20 and above are "en".
std::string installerLanguageCode(int language, std::int32_t downloaderId);

// "<name>_Setup_YYYYMMDDhhmmss.log" of the given local time.
std::string installerLogFileName(const std::string& softwareName, const std::tm& local);

struct InstallerCommand {
    std::vector<std::string> arguments;  // one per switch, the program not included
    std::string text;                    // as the log shows it: " /VERYSILENT ..."
};

// Inno Setup: /VERYSILENT /SP- /NORESTART /DIR=<folder>/ /LANG=<code>
// [/LOG=<log file>]; NSIS: /S /NORESTART /D=<folder>/. An empty logFile
// leaves /LOG= out.
InstallerCommand installerCommand(InstallerKind kind, const std::string& installDir,
                                  const std::string& languageCode,
                                  const std::filesystem::path& logFile);

// How a wait for the installer ended.
struct InstallerOutcome {
    enum class End { Exited, TimedOut, NotStarted } end = End::NotStarted;
    int steps = 0;                // progress steps taken
    platform::ExitStatus status;  // when Exited
    int startError = 0;           // errno, when NotStarted
};

// Starts program with the command and waits for it: each step waits up to
// stepWait for its end, then moves the shown percent (91, 92 ... 99 and on
// towards 100) through showPercent. After maxSteps steps it gives up
// (the installer is left running).
InstallerOutcome runInstaller(const std::filesystem::path& program, const InstallerCommand& command,
                              int maxSteps, std::chrono::milliseconds stepWait,
                              const std::function<void(float percent)>& showPercent);

// The percent shown after a step, given the value p carried between steps:
// p grows by 1 up to 9, then by a tenth of what is left to 10.
float nextInstallerProgress(float& p);

}  // namespace install
