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
    const char* noKey;  // shown only for the cancel question
};

// Nothing for a kind no box is made for.
std::optional<BoxContent> boxContent(install::MessageKind kind);

}  // namespace app
