// The kinds of skinned message box, by the numbers the installer has
// always given them, and how the user can answer one.
#pragma once

namespace install {

enum class MessageKind : int {
    CancelQuestion = 2,
    ProductRunning = 3,
    PathError = 4,
    InstallTimedOut = 6,
    VerificationFailed = 7,
    AddressFailed = 8,
    NoInternet = 9,
    NetworkTimedOut = 10,
    NoEnoughSpace = 11,
    InstallFailed = 12,
};

enum class BoxAnswer {
    Yes,          // "btn_yes"; "keep waiting" for InstallTimedOut
    No,           // "btn_no"; "stop waiting" for InstallTimedOut
    CloseButton,  // the box's own close button
    Dismissed,    // closed by the window manager (Alt+F4)
};

// A package that failed its check (and so never ran) goes once the user
// answers its box with a button; a box closed by the window manager leaves
// it. Any other package verified and stays for a retry: one whose installer
// may still be running above all.
constexpr bool answerRemovesPackage(MessageKind kind, BoxAnswer answer) {
    return kind == MessageKind::VerificationFailed &&
           (answer == BoxAnswer::Yes || answer == BoxAnswer::CloseButton);
}

}  // namespace install
