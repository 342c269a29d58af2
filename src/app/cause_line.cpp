/*
 * Turns a failure into one translated line. A network cause, a folder refusal or an errno is
 * mapped to a text key, while a full disk and an installer already running have fixed keys. The
 * key's text is fetched from its group in the skin package, and the issuer, status, folder or
 * error number is filled in where the chosen text takes one. No state is kept between calls.
 */
#include "app/cause_line.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "base/printf_template.h"
#include "install/language_texts.h"

namespace app {
namespace {

using base::NetworkCause;

constexpr const char* kGroup = "network_cause";
constexpr const char* kFolderGroup = "folder_cause";
// With the issuer's name; without it, the cause's own text.
constexpr const char* kIssuerKey = "CertificateIssuerText";

// A cause without an entry here makes causeLine return an empty line, so a new cause needs one to
// be explained.
constexpr struct {
    NetworkCause cause;
    const char* key;
} kCauseKeys[] = {
    {NetworkCause::ProxyRefused, "ProxyRefusedText"},
    {NetworkCause::ProxySignIn, "ProxySignInText"},
    {NetworkCause::NameNotFound, "NameNotFoundText"},
    {NetworkCause::CertificateUntrusted, "CertificateUntrustedText"},
    {NetworkCause::ServerError, "ServerErrorText"},
    {NetworkCause::NoAnswer, "NoAnswerText"},
    {NetworkCause::NoNetwork, "NoNetworkText"},
    {NetworkCause::WebPage, "WebPageText"},
    {NetworkCause::ShortAnswer, "ShortAnswerText"},
};

// Null stands for no refusal. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a new reason.
const char* folderKey(platform::FolderRefusal reason) {
    using platform::FolderRefusal;
    switch (reason) {
        case FolderRefusal::OtherOwner:
            return "FolderOwnerText";
        case FolderRefusal::OpenToOthers:
            return "FolderOpenText";
        case FolderRefusal::NoPrograms:
            return "FolderNoProgramsText";
        case FolderRefusal::NotAFolder:
            return "FolderNotAFolderText";
        case FolderRefusal::Denied:
            return "FolderDeniedText";
        case FolderRefusal::NameTooLong:
            return "FolderNameTooLongText";
        case FolderRefusal::ReadOnly:
            return "FolderReadOnlyText";
        case FolderRefusal::CannotCreate:
            return "FolderCreateText";
        case FolderRefusal::None:
            break;
    }
    return nullptr;
}

std::string text(const skin::SkinPackage& package, const char* key, int language) {
    return install::languageText(package, kGroup, key, language);
}

}  // namespace

QString causeLine(const skin::SkinPackage& package, const base::NetworkFailure& failure,
                  int language) {
    const auto* found =
        std::find_if(std::begin(kCauseKeys), std::end(kCauseKeys),
                     [&failure](const auto& entry) { return entry.cause == failure.cause; });
    if (found == std::end(kCauseKeys)) return {};
    std::string line;
    if (failure.cause == NetworkCause::CertificateUntrusted && !failure.issuer.empty()) {
        line = base::formatWithString(text(package, kIssuerKey, language), failure.issuer);
    } else if (failure.cause == NetworkCause::ServerError) {
        // The status is a long, which can be wider than the int the formatter takes. Clamping
        // keeps the cast in range: 503 stays 503, while 3000000000 becomes 2147483647 with a
        // 32-bit int.
        const long status = std::clamp<long>(failure.status, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max());
        line = base::formatWithInt(text(package, found->key, language), static_cast<int>(status));
    } else {
        line = text(package, found->key, language);
    }
    return QString::fromStdString(line);
}

QString folderLine(const skin::SkinPackage& package, const std::string& folder,
                   platform::FolderRefusal reason, int language) {
    const char* key = folderKey(reason);
    // FolderRefusal::None ends here, before any text is looked up.
    if (key == nullptr) return {};
    const std::string pattern = install::languageText(package, kFolderGroup, key, language);
    return QString::fromStdString(base::formatWithString(pattern, folder));
}

// Takes no reason, because a full disk is not among the refusals folderKey maps.
QString spaceLine(const skin::SkinPackage& package, const std::string& folder, int language) {
    const std::string pattern =
        install::languageText(package, kFolderGroup, "FolderNoSpaceText", language);
    return QString::fromStdString(base::formatWithString(pattern, folder));
}

namespace {

constexpr const char* kInstallerGroup = "installer_cause";
constexpr const char* kOtherStartKey = "OtherText";

// Error numbers that call for the same explanation share a key, such as EACCES and EPERM. Unlisted
// ones get the text that takes the number.
const char* installerStartKey(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "NotAllowedText";
        case ENOENT:
            return "MissingText";
        case ENOEXEC:
            return "NotRunnableText";
        case ENOMEM:
        case EAGAIN:
            return "NoResourcesText";
        default:
            return kOtherStartKey;
    }
}

}  // namespace

QString installerStartLine(const skin::SkinPackage& package, int error, int language) {
    const char* key = installerStartKey(error);
    const std::string line = install::languageText(package, kInstallerGroup, key, language);
    // Compares pointers, not characters: installerStartKey hands back kOtherStartKey itself for
    // unlisted errors. EIO therefore has its number put into the text, while ENOENT gets its text
    // unformatted.
    return QString::fromStdString(key == kOtherStartKey ? base::formatWithInt(line, error) : line);
}

QString installerAlreadyRunningLine(const skin::SkinPackage& package, int language) {
    return QString::fromStdString(
        install::languageText(package, kInstallerGroup, "AlreadyRunningText", language));
}

}  // namespace app
