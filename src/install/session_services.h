// What a Setup session needs from the rest of the process besides what its
// runs use. The program wires the real services; tests replace single ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config/configure.h"
#include "install/install_run.h"
#include "install/pre_install_checks.h"
#include "platform/invoking_user.h"

namespace install {

struct SessionServices {
    // What runs use; its event sink, folders and stores are the session's too.
    RunServices run;
    std::function<std::unique_ptr<CConfigure>(std::int32_t downloaderId, std::int32_t languageId,
                                              std::int32_t siteId)>
        makeConfigure;
    // CUsageReporter::SetProductInfo.
    std::function<void(std::int32_t siteId, const std::string& productName,
                       const std::string& downloadUrl)>
        setProductInfo;
    // Stops a background service of the product in one scope.
    ServiceStopper stopService;
    // The user's locale as the machine facts name it.
    std::function<std::string()> uiLocaleName;
    // Where the running processes are listed.
    std::filesystem::path processRoot = "/proc";
    // The user a root run acts for (sudo, pkexec): what Setup starts on the
    // desktop runs as them. Null otherwise.
    std::shared_ptr<const platform::InvokingUser> runAs;
};

}  // namespace install
