/*
 * Does the work around the end of an installation: it records the chosen language in the registry,
 * finds the product's executable, compares the .NET version the product needs with the installed
 * one, and starts the program. The functions share no mutable state; the registry stores, folders
 * and event sink come from the caller. Language numbers index several tables, here and in the
 * language table, so their orders must agree.
 */
#include "install/completion.h"

#include <easylogging++.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "base/funtion_impl.h"
#include "config/configure.h"
#include "install/installer_invocation.h"
#include "install/path_rules.h"
#include "platform/child_process.h"
#include "skin/data/language_table.h"

namespace install {
namespace {

// Indexed by the language number, so the order is fixed: 1 is Japanese and 2 simplified Chinese,
// matching kJapanese and kSimplifiedChinese below.
constexpr std::array<const char*, 20> kProductPageLabels{
    "product_url_english",    "product_url_japanese",    "product_url_chinesesimp",
    "product_url_spanish",    "product_url_german",      "product_url_french",
    "product_url_russian",    "product_url_portuguese",  "product_url_arabic",
    "product_url_italiano",   "product_url_chinesetrad", "product_url_korean",
    "product_url_nederlands", "product_url_indonesian",  "product_url_turkish",
    "product_url_hindi",      "product_url_thai",        "product_url_malay",
    "product_url_swedish",    "product_url_czech",
};

constexpr int kJapanese = 1;
constexpr int kSimplifiedChinese = 2;

constexpr const char* kWowUninstall =
    "SoftWare\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kUninstall = "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kNetFrameworkKey =
    "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";
constexpr std::size_t kMaxNetLine = 1023;
constexpr int kVersionParts = 4;

struct UserLanguageRecord {
    const char* key;
    const char* value;
};

// Gandrelle's locale names by UI language; the rest are "en_US".
std::string gandrelleLocale(int language) {
    // The "en_US" entries at 8 and 9 keep "zh_TW" at index 10, the number traditional Chinese has
    // in kProductPageLabels.
    static constexpr std::array<const char*, 11> kLocales{"en_US", "ja_JP", "zh_CN", "es_ES",
                                                          "de_DE", "fr_FR", "ru_RU", "pt_BR",
                                                          "en_US", "en_US", "zh_TW"};
    if (language < 0 || language >= static_cast<int>(kLocales.size())) return "en_US";
    return kLocales[static_cast<std::size_t>(language)];
}

bool writeUserValue(const platform::Registry& userStore, const char* key, const char* name,
                    const std::string& text) {
    auto opened = userStore.createKey(key);
    if (!opened) return false;
    opened->writeString(name, text);  // only the key decides, as the installer always did
    return true;
}

// The uninstall key the installer kind uses below whichever parent exists.
std::optional<std::string> productUninstallKey(const platform::Registry& machineStore,
                                               const std::string& softwareName,
                                               InstallerKind kind) {
    // One key below the parent, whatever separators the name holds.
    const std::string product = safePathComponent(softwareName);
    // For a product "Foo", Inno Setup gets "{Foo}_is1" and the other kinds get "Foo".
    const std::string name = kind == InstallerKind::InnoSetup ? "{" + product + "}_is1" : product;
    // The parent is opened only to see whether it exists. The WOW6432Node one is tried first, so
    // it wins where both exist.
    if (machineStore.openKey(kWowUninstall)) {
        return "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    }
    if (machineStore.openKey(kUninstall)) {
        return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    }
    return std::nullopt;
}

std::string installedLanguageValue(int language, InstallerKind kind) {
    if (kind == InstallerKind::Nsis) {
        // Guards the index into kLanguages. The empty string returned outside the range is still
        // written by saveInstalledLanguage.
        if (language < 0 || language >= skin::kLanguageCount) return "";
        return std::string(skin::kLanguages[static_cast<std::size_t>(language)].nsisLanguageId);
    }
    // Unlike the installer's switch, the recorded Japanese code is always "ja".
    return language == kJapanese ? "ja" : installerLanguageCode(language, 0);
}

std::array<long, kVersionParts> versionParts(const std::string& text) {
    std::array<long, kVersionParts> parts{};
    std::size_t start = 0;
    // Parts that are missing stay 0, so "4.8" gives 4, 8, 0, 0; whatever follows a fourth dot is
    // ignored.
    for (int i = 0; i < kVersionParts && start <= text.size(); ++i) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
        parts[static_cast<std::size_t>(i)] = config::parseLong32(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string productPageLabel(int language) {
    if (language < 0 || language >= static_cast<int>(kProductPageLabels.size())) return "";
    return kProductPageLabels[static_cast<std::size_t>(language)];
}

bool saveInstalledLanguage(const platform::Registry& machineStore,
                           const platform::Registry& userStore, std::int32_t downloaderId,
                           int language, const std::string& softwareName, InstallerKind kind) {
    // This id and the range below keep their language in the user's store and return before the
    // uninstall key is looked up.
    if (downloaderId == 104) {
        return writeUserValue(userStore, "Software\\Fennowick\\Vellum Framer", "kCurrentLanguage",
                              language == kSimplifiedChinese ? "Chinese" : "English");
    }
    if (downloaderId >= 113 && downloaderId <= 115) {
        return writeUserValue(userStore, "Software\\Quornhaven\\Gandrelle", "Lang",
                              gandrelleLocale(language));
    }
    const auto keyPath = productUninstallKey(machineStore, softwareName, kind);
    // With neither uninstall parent present there is nowhere to record the language, and no parent
    // is created for it.
    if (!keyPath) return false;
    auto key = machineStore.createKey(*keyPath);
    if (!key) return false;
    const char* valueName =
        kind == InstallerKind::InnoSetup ? "Inno Setup: Language" : "NSIS:Language";
    // Here the result of the write itself is returned, while writeUserValue reports only whether
    // the key could be created.
    return key->writeString(valueName, installedLanguageValue(language, kind));
}

std::string productExePath(const std::string& installDir, const std::string& processName) {
    const std::string name = safePathComponent(processName);
    // An empty name would make candidate the folder itself and start a tree search for nothing.
    if (name.empty()) return "";
    const std::string folder = trimmedBlanks(installDir) + "/";
    const std::string candidate = folder + name;
    // With an error code, a path that can't be examined gives false instead of an exception, and
    // the tree search takes over.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    return FuntionImpl::FindFileInTree(folder, name);
}

std::string readNeededNetVersion(const std::filesystem::path& folder) {
    std::ifstream in(folder / "NetFrameCheck.db");
    if (!in) return "";
    bool inSettings = false;
    std::string line;
    while (std::getline(in, line)) {
        // getline drops the line feed the value keeps.
        if (!in.eof()) line += '\n';
        // The restored line feed counts toward the limit, so a line that is cut here loses it.
        if (line.size() > kMaxNetLine) line.resize(kMaxNetLine);
        // The line feed counts here too: "a=" with its line feed has three characters and passes,
        // while a blank line doesn't.
        if (line.size() < 3) continue;
        if (line.find("[Settings]") != std::string::npos) {
            inSettings = true;
            continue;
        }
        // This section ends the search even when no [Settings] line came before it.
        if (line.find("[Text]") != std::string::npos) return "";
        const auto equals = line.find('=');
        // inSettings is not reset by other section headings, so key lines under them count as well
        // until [Text] is met.
        if (!inSettings || equals == std::string::npos || equals == 0) continue;
        // The name must match exactly, with no blanks around it. "NetFrameworkVersion=4.8" yields
        // "4.8" plus the line feed, if the line had one.
        if (line.substr(0, equals) == "NetFrameworkVersion") return line.substr(equals + 1);
    }
    return "";
}

bool willShowNetFrameCheck(const std::filesystem::path& installDir,
                           const platform::Registry& machineStore) {
    const std::string need = readNeededNetVersion(installDir);
    // A missing file or entry means the product states no need, so the registry isn't read.
    if (need.empty()) return false;
    std::string local;
    if (const auto key = machineStore.openKey(kNetFrameworkKey)) {
        // A missing key or value leaves local empty; the comparison below still goes ahead with
        // it.
        local = key->readString("Version").value_or("");
    }
    LOG(INFO) << " LocalNetFrame: " << local << ", NeedNetFrame: " << need;
    const auto have = versionParts(local);
    const auto wanted = versionParts(need);
    for (int i = 0; i < kVersionParts; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The first differing part decides: 4.5.1 against a needed 4.8 stops at 5 and 8 and gives
        // true. Equal versions run through the loop and give false.
        if (have[index] != wanted[index]) return have[index] < wanted[index];
    }
    return false;
}

int startTargetMainExe(const std::string& commandLine, const EventSink& report,
                       const platform::InvokingUser* runAs) {
    // "\"<path>\"": the path between the quotation marks, run in its own folder.
    std::string path = commandLine;
    // The size check keeps a lone quotation mark from counting as both ends, and front() and
    // back() from being called on an empty string.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        path = path.substr(1, path.size() - 2);
    }
    const auto slash = path.rfind('/');
    // "/opt/app/run" gives "/opt/app/", with the slash kept; a bare name gives an empty work
    // folder.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    platform::SpawnOptions options;
    options.workFolder = folder;
    options.runAs = runAs;
    int error = 0;
    // The whole remaining text is the path and the argument list is empty, so blanks in the path
    // don't split it.
    if (!path.empty() && platform::ChildProcess::start(path, {}, options, error)) return 0;
    // Nothing was started for an empty path, so no error was set; ENOENT gives the log and the
    // event a meaningful number.
    if (path.empty()) error = ENOENT;
    char text[64];
    std::snprintf(text, sizeof text, "CreateProcess failed (%d)", error);
    LOG(INFO) << text;
    report({"Other", "StartWindowError", std::to_string(error)});
    return -1;
}

}  // namespace install
