#include "app/message_kinds.h"

#include <array>

namespace app {
namespace {

constexpr const char* kHelpIcon = "skin/message_help.png";
constexpr const char* kWarningIcon = "skin/message_exclamation.png";

constexpr std::array kKinds{
    MessageKind{2, kHelpIcon, "CancelDesText", "CancelQueText", "YesText", "NoText"},
    MessageKind{3, kHelpIcon, "AppExistDesText", "AppExistQueText", "OkButtonText", "NoText"},
    MessageKind{4, kWarningIcon, "PathErrorDesText", "", "OkButtonText", ""},
    MessageKind{6, kWarningIcon, "InstallRunTimeOutDesText", "InstallRunTimeOutQueText",
                "ConfirmText", "CancelText"},
    MessageKind{7, kWarningIcon, "MD5FailDesText", "MD5FailQueText", "ConfirmText", "CancelText"},
    MessageKind{8, kWarningIcon, "UrlFailDexText", "UrlFailQueText", "ConfirmText", "CancelText"},
    MessageKind{9, kWarningIcon, "InternetFailDesText", "InternetFailQueText", "ConfirmText",
                "CancelText"},
    MessageKind{10, kWarningIcon, "InternetTimeoutDesText", "InternetTimeoutQueText", "ConfirmText",
                "CancelText"},
    MessageKind{11, kWarningIcon, "NoEnoughSpaceDesText", "", "OkButtonText", ""},
};

}  // namespace

std::optional<MessageKind> messageKind(int kind) {
    for (const MessageKind& entry : kKinds) {
        if (entry.kind == kind) return entry;
    }
    return std::nullopt;
}

bool deletesPackage(int kind) {
    return kind == 6 || kind == 7;
}

}  // namespace app
