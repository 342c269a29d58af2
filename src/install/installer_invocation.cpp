/*
 * Builds the command line of a silent installer, starts it as a child process and paces the
 * percent shown while it works. The language code and the log file name are made first and feed
 * installerCommand, whose arguments startInstaller passes on. StepWait then polls for the end
 * through a callback and moves the percent with nextInstallerProgress.
 */
#include "install/installer_invocation.h"

#include <array>
#include <cstdio>
#include <utility>

namespace install {
namespace {

// The position is the UI language index, so a new code goes at the end, and kJapanese must keep
// naming the place of "ja".
constexpr std::array<const char*, 20> kLanguageCodes{
    "en",   "ja", "zhcn", "es", "de", "fr", "ru", "pt", "ar", "it",
    "zhtw", "ko", "nl",   "id", "tr", "hi", "th", "my", "se", "cz",
};
constexpr int kJapanese = 1;
constexpr float kProgressBase = 90.0f;
constexpr float kLinearSteps = 9.0f;
constexpr float kProgressEnd = 10.0f;

bool usesOldJapaneseCode(std::int32_t downloaderId) {
    return downloaderId >= 117 && downloaderId <= 125 && downloaderId != 121;
}

}  // namespace

std::string installerLanguageCode(int language, std::int32_t downloaderId) {
    // A negative index gives English too, which keeps the array access below in range.
    if (language < 0 || language >= static_cast<int>(kLanguageCodes.size())) return "en";
    if (language == kJapanese) return usesOldJapaneseCode(downloaderId) ? "jp" : "ja";
    return kLanguageCodes[static_cast<std::size_t>(language)];
}

std::string installerLogFileName(const std::string& softwareName, const std::tm& local) {
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give "20240305". The precisions pad
    // with zeros, so names sort by time.
    std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return softwareName + "_Setup_" + stamp + ".log";
}

InstallerCommand installerCommand(InstallerKind kind, const std::string& installDir,
                                  const std::string& languageCode,
                                  const std::filesystem::path& logFile) {
    InstallerCommand command;
    if (kind == InstallerKind::Nsis) {
        // NSIS accepts /D= only as the last switch and without quotes, even for a folder with
        // spaces, so append nothing after it.
        command.arguments = {"/S", "/NORESTART", "/D=" + installDir + "/"};
        command.text = " /S /NORESTART /D=" + installDir + "/";
        return command;
    }
    command.arguments = {"/VERYSILENT", "/SP-", "/NORESTART", "/DIR=" + installDir + "/",
                         "/LANG=" + languageCode};
    command.text =
        " /VERYSILENT /SP- /NORESTART /DIR=\"" + installDir + "/\" /LANG=" + languageCode;
    if (!logFile.empty()) {
        command.arguments.push_back("/LOG=" + logFile.string());
        command.text += " /LOG=\"" + logFile.string() + "\"";
    }
    return command;
}

float nextInstallerProgress(float& p) {
    // From 0, p climbs to 9 and shows 91 to 99. Then it goes to 9.1 and 9.19, and the cast drops
    // the fraction, so the label holds at 99.
    p = p >= kLinearSteps ? p + (kProgressEnd - p) / kProgressEnd : p + 1.0f;
    return static_cast<float>(static_cast<int>(kProgressBase + p));
}

std::optional<platform::ChildProcess> startInstaller(const std::filesystem::path& program,
                                                     const InstallerCommand& command,
                                                     int keptDescriptor, int& error) {
    platform::SpawnOptions options;
    options.keptDescriptor = keptDescriptor;
    options.ownProcessGroup = true;
    return platform::ChildProcess::start(program, command.arguments, options, error);
}

StepWait::StepWait(int maxSteps, std::function<void(float percent)> showPercent)
    : m_maxSteps(maxSteps), m_showPercent(std::move(showPercent)) {}

bool StepWait::round(const std::function<bool()>& stepDone) {
    // taken restarts with each round while m_p and m_steps carry on. The end is checked before the
    // limit: with m_maxSteps 3, stepDone is asked up to four times and the percent moves three
    // times.
    for (int taken = 0;; ++taken) {
        if (stepDone()) return true;
        if (taken >= m_maxSteps) return false;
        m_showPercent(nextInstallerProgress(m_p));
        ++m_steps;
    }
}

}  // namespace install
