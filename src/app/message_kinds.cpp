/*
 * Maps each kind of message box to its icon and to the keys of its texts, held in one constant
 * table. The entries carry keys, not wording: MessageBoxWnd looks them up in the "message_page"
 * group of the current language. The cancel question is also handed out in a variant that depends
 * on whether a run has started.
 */
#include "app/message_kinds.h"

#include <array>

namespace app {
namespace {

using install::MessageKind;

constexpr const char* kHelpIcon = "skin/message_help.png";
constexpr const char* kWarningIcon = "skin/message_exclamation.png";
constexpr const char* kNotInstalledKey = "CancelNotInstalledDesText";

constexpr std::array kBoxes{
    BoxContent{MessageKind::CancelQuestion, kHelpIcon, "CancelDesText", "CancelQueText", "YesText",
               "NoText"},
    BoxContent{MessageKind::ProductRunning, kHelpIcon, "AppExistDesText", "AppExistQueText",
               "OkButtonText", "NoText"},
    BoxContent{MessageKind::PathError, kWarningIcon, "PathErrorDesText", "", "OkButtonText", ""},
    BoxContent{MessageKind::InstallTimedOut, kWarningIcon, "InstallRunTimeOutDesText",
               "InstallRunTimeOutQueText", "KeepWaitingText", "StopWaitingText"},
    BoxContent{MessageKind::VerificationFailed, kWarningIcon, "MD5FailDesText", "MD5FailQueText",
               "ConfirmText", "CancelText"},
    BoxContent{MessageKind::AddressFailed, kWarningIcon, "UrlFailDexText", "UrlFailQueText",
               "ConfirmText", "CancelText"},
    BoxContent{MessageKind::NoInternet, kWarningIcon, "InternetFailDesText", "InternetFailQueText",
               "ConfirmText", "CancelText"},
    BoxContent{MessageKind::NetworkTimedOut, kWarningIcon, "InternetTimeoutDesText",
               "InternetTimeoutQueText", "ConfirmText", "CancelText"},
    BoxContent{MessageKind::NoEnoughSpace, kWarningIcon, "NoEnoughSpaceDesText", "", "OkButtonText",
               ""},
    BoxContent{MessageKind::InstallFailed, kWarningIcon, "InstallFailDesText", "", "OkButtonText",
               ""},
};

}  // namespace

// Returns a copy, so a caller may alter it without touching the table. For a kind without an
// entry, MessageBoxWnd leaves the skin's own icon and texts.
std::optional<BoxContent> boxContent(MessageKind kind) {
    for (const BoxContent& entry : kBoxes) {
        if (entry.kind == kind) return entry;
    }
    return std::nullopt;
}

BoxContent cancelQuestion(bool runStarted) {
    // Dereferenced unchecked: the table must keep its CancelQuestion entry.
    BoxContent content = *boxContent(MessageKind::CancelQuestion);
    // Before a run just the description changes, from "CancelDesText" to
    // "CancelNotInstalledDesText"; the question and both button keys stay.
    if (!runStarted) content.describeKey = kNotInstalledKey;
    return content;
}

}  // namespace app
