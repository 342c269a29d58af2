// The kinds of skinned message box: which texts, icon and buttons each has.
#pragma once

#include <optional>

namespace app {

struct MessageKind {
    int kind;
    const char* icon;
    const char* describeKey;
    const char* questionKey;  // empty: no question text
    const char* yesKey;
    const char* noKey;
};

inline constexpr int kCancelQuestion = 2;

// Nothing for a kind no box is made for.
std::optional<MessageKind> messageKind(int kind);

// "btn_yes" and "closebtn" of these kinds ask the owner to delete the
// downloaded package.
bool deletesPackage(int kind);

}  // namespace app
