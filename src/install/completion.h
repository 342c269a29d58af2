// After the installer: the language recorded for the installed product,
// where its executable is, whether its .NET check will show a window of its
// own, and starting it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "install/installer_kind.h"
#include "platform/invoking_user.h"
#include "platform/registry.h"
#include "report/usage_event.h"

namespace install {

// The configuration label holding the product page for a UI language;
// empty outside 0..19.
std::string productPageLabel(int language);

// Records the UI language for the installed product: in the user store for
// the downloader ids 104 and 113 to 115, else as the installer's language
// value in the product's uninstall key of the machine store (created when
// the installer did not make it). True when the value was written.
bool saveInstalledLanguage(const platform::Registry& machineStore,
                           const platform::Registry& userStore, std::int32_t downloaderId,
                           int language, const std::string& softwareName, InstallerKind kind);

// The product's executable: installDir (blanks around it dropped) +
// processName, or the first file of that name found below installDir;
// empty when there is none. processName is used as one file name.
std::string productExePath(const std::string& installDir, const std::string& processName);

// The .NET version asked for by "<folder>/NetFrameCheck.db" (NetFrameworkVersion
// of its [Settings] section, the rest of the line as it stands); empty when
// the file or the key is missing.
std::string readNeededNetVersion(const std::filesystem::path& folder);

// True when the product's .NET check program will ask for a newer .NET than
// the machine store records (SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Client,
// "Version"). Logs both versions when the product asks for one.
bool willShowNetFrameCheck(const std::filesystem::path& installDir,
                           const platform::Registry& machineStore);

// Starts the program named by a quoted command line ("\"<path>\"") in the
// folder of that path: 0, or -1 after logging "CreateProcess failed (<errno>)"
// and reporting ("Other", "StartWindowError", errno). runAs: the user a root
// run acts for, who the product then runs as.
int startTargetMainExe(const std::string& commandLine, const EventSink& report,
                       const platform::InvokingUser* runAs = nullptr);

}  // namespace install
