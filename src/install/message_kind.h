// The kinds of skinned message box, by the numbers the installer has
// always given them.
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

}  // namespace install
