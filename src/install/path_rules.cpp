/*
 * Derives local paths from the product record and from folders the user picks. Text from the
 * record is reduced by safePathComponent before it is joined to a folder, and an empty
 * packageFileName is the signal on which initDefaultPaths and packagePath give up. The ending of
 * Extra_download_url decides the extension and the folder alike, so those tests have to agree. No
 * state is kept between calls; the one disk change is the private folder that initDefaultPaths
 * asks for.
 */
#include "install/path_rules.h"

#include <algorithm>

#include "base/funtion_impl.h"
#include "config/configure.h"
#include "platform/private_folder.h"

namespace install {
namespace {

constexpr std::size_t kMaxComponentBytes = 128;
// The longest UTF-8 sequence; a cut never walks back further, so that
// bytes that are not UTF-8 at all still leave a name.
constexpr std::size_t kMaxSequenceBytes = 4;

bool isContinuationByte(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so only the top two bits are compared.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isUnsafeByte(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; without
    // the cast every non-ASCII letter would become "_".
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string safePathComponent(std::string_view name) {
    std::string safe(name);
    std::replace_if(safe.begin(), safe.end(), isUnsafeByte, '_');
    if (safe.size() > kMaxComponentBytes) {
        std::size_t cut = kMaxComponentBytes;
        // safe[cut] is the first byte dropped. If it continues a character, that character began
        // earlier and must go whole: with a three-byte character at 126 to 128, cut goes 128, 127,
        // 126 and stops on the lead byte. The bound ends the walk at 125.
        while (cut > kMaxComponentBytes - kMaxSequenceBytes + 1 && isContinuationByte(safe[cut])) {
            --cut;
        }
        safe.resize(cut);
    }
    // ".", ".." and longer runs of dots name no file of their own.
    if (!safe.empty() && safe.find_first_not_of('.') == std::string::npos) safe = "_";
    return safe;
}

std::string packageBaseName(const CConfigure& config) {
    const std::string& url = config.Download_url;
    const auto slash = url.rfind('/');
    // The search starts at the last slash, so dots in the host name don't count:
    // "host/dl/tool.1.exe" gives "tool".
    const auto dot = slash == std::string::npos ? std::string::npos : url.find('.', slash);
    const std::string base =
        dot == std::string::npos ? config.Software_name : url.substr(slash + 1, dot - slash - 1);
    std::string safe = safePathComponent(base);
    return safe.empty() ? std::string(kInstallFolderName) : safe;
}

std::string packageFileName(const CConfigure& config) {
    if (config.state != ConfigState::Loaded || !config::namesAProduct(config)) return "";
    const std::string& url = config.Download_url;
    const auto slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    // Unlike packageBaseName this cuts at the last dot: "tool.1.exe" with version "2.0" becomes
    // "tool.12.0" before the extension.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    name += config.Software_version;
    // Cut before the extension is added: the launch looks at the ending.
    const std::string stem = safePathComponent(name);
    if (stem.empty()) return "";
    return stem + (FuntionImpl::EndsWithExe(config.Extra_download_url) ? ".exe" : ".apk");
}

std::string productFolderName(const CConfigure& config) {
    return safePathComponent(config.Software_name);
}

std::filesystem::path defaultInstallRoot(const platform::UserFolders& folders) {
    const std::filesystem::path programFiles = folders.programFiles();
    // Joining onto an empty path would give a relative folder, which depends on the working
    // directory.
    if (programFiles.empty()) return {};
    return programFiles / kInstallFolderName;
}

std::string pickedInstallPath(std::string_view picked) {
    std::string path(picked);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.find(kInstallFolderName) != std::string::npos) return path;
    if (!path.ends_with('/')) path += '/';
    return path + kInstallFolderName;
}

std::optional<DefaultPaths> initDefaultPaths(const CConfigure& config,
                                             const platform::UserFolders& folders,
                                             const std::filesystem::path& workFolder) {
    // The folder and the files in it are named after the package: without
    // a package name nothing goes anywhere, least of all onto the desktop.
    if (packageFileName(config).empty()) return std::nullopt;
    std::filesystem::path downloadDir = workFolder;
    if (!FuntionImpl::EndsWithExe(config.Extra_download_url)) {
        // The desktop folder replaces the work folder only once it has been made private, so an
        // empty workFolder is no failure as long as the desktop can be used.
        const std::filesystem::path desktop = folders.desktop();
        if (!desktop.empty() && platform::ensurePrivateFolder(desktop / packageBaseName(config)))
            downloadDir = desktop / packageBaseName(config);
    }
    if (downloadDir.empty()) return std::nullopt;
    return DefaultPaths{downloadDir};
}

std::string packagePath(const CConfigure& config, const std::string& workFolder,
                        const std::string& downloadDir) {
    const std::string file = packageFileName(config);
    if (file.empty()) return "";
    const bool installer = FuntionImpl::EndsWithExe(config.Extra_download_url);
    // The parts are simply concatenated: workFolder must bring its own "/", while downloadDir
    // comes without one and gets it here.
    const std::string folder = installer || downloadDir.empty() ? workFolder : downloadDir + "/";
    return folder + file;
}

}  // namespace install
