// Running the verified package as a silent installer: its language code,
// log file and switches, its start, and the wait for it with the progress it
// shows.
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

// Starts program with the command; it keeps keptDescriptor (-1: none) as
// its descriptor 3. Nothing when it cannot start; error then holds the errno.
std::optional<platform::ChildProcess> startInstaller(const std::filesystem::path& program,
                                                     const InstallerCommand& command,
                                                     int keptDescriptor, int& error);

// The wait for an installer, in rounds of steps. A step waits for its end
// (through stepDone, which waits up to one step itself) and, while it has not
// come, moves the shown percent: 91, 92 ... 99 and on towards 100, carried
// from one round to the next.
class StepWait {
  public:
    StepWait(int maxSteps, std::function<void(float percent)> showPercent);
    // True once stepDone says the end came; false after maxSteps steps
    // without it (whatever is waited on is left alone).
    bool round(const std::function<bool()>& stepDone);
    // The steps taken in every round so far.
    int steps() const { return m_steps; }

  private:
    int m_maxSteps;
    std::function<void(float percent)> m_showPercent;
    float m_p = 0;
    int m_steps = 0;
};

// The percent shown after a step, given the value p carried between steps:
// p grows by 1 up to 9, then by a tenth of what is left to 10.
float nextInstallerProgress(float& p);

}  // namespace install
