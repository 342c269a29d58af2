// The kinds of skinned message box: which texts, icon and buttons each has.
#pragma once

#include <optional>

#include "install/message_kind.h"

namespace app {

struct BoxContent {
    install::MessageKind kind;
    const char* icon;
    const char* describeKey;
    const char* questionKey;  // empty: no question text
    const char* yesKey;
    const char* noKey;  // shown only for the boxes that ask (hasNoButton)
};

// Nothing for a kind no box is made for.
std::optional<BoxContent> boxContent(install::MessageKind kind);
// The close button's question: before any run it asks only whether to leave,
// since nothing has been installed yet.
BoxContent cancelQuestion(bool runStarted);

// The boxes that ask a question with two answers: the cancel question, and
// whether to keep waiting for an installer still running.
constexpr bool hasNoButton(install::MessageKind kind) {
    return kind == install::MessageKind::CancelQuestion ||
           kind == install::MessageKind::InstallTimedOut;
}

}  // namespace app
