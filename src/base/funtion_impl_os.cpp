#include <charconv>
#include <cmath>

#include "base/funtion_impl.h"
#include "base/registry_roots.h"
#include "platform/os_info.h"

namespace FuntionImpl {
namespace {

using Platform = WindowsVersionFacts::Platform;

std::string reportedVersionName(const WindowsVersionFacts& f) {
    const unsigned major = f.reportedMajor, minor = f.reportedMinor;
    if (major < 4 || major > 6) return "Error";
    if (major == 4 && minor == 0) {
        if (f.platform == Platform::NT) return "Windows NT 4.0";
        if (f.platform == Platform::Win9x) return "Windows 95";
        return {};
    }
    if (major == 4 && minor == 10) return "Windows 98";
    if (major == 4 && minor == 90) return "Microsoft Windows Me";
    if (major == 5 && minor == 0) return "Windows 2000";
    if (major == 5 && minor == 1) return "Windows XP";
    if (major == 5 && minor == 2) {
        if (f.workstation && f.x64Processor) return "Windows XP Professional x64 Edition";
        return f.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
    }
    if (major == 6 && minor == 0) return f.workstation ? "Windows Vista" : "Windows Server 2008";
    if (major == 6 && minor == 1) return f.workstation ? "Windows 7" : "Windows Server 2008 R2";
    if (major == 6 && minor == 2) return f.workstation ? "Windows 8" : "Windows Server 2012";
    return {};
}

// Like the C runtime's atof: leading blanks skipped, the longest numeric
// prefix parsed, 0 when there is none.
double leadingNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) return 0;
    if (text[start] == '+') ++start;
    double value = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), value);
    return value;
}

std::optional<std::string> readBuildNumber(const platform::Registry& store) {
    constexpr const char* kKeys[] = {"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion",
                                     "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"};
    for (const char* path : kKeys) {
        const auto key = store.openKey(path);
        if (!key) continue;
        // The first key that opens decides, as on the host.
        for (const char* name : {"CurrentBuild", "CurrentBuildNumber"}) {
            auto value = key->readString(name);
            if (value && value->size() < 260) return value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string OsNameFromVersionFacts(const WindowsVersionFacts& facts) {
    if (facts.isWindows11) return "Windows 11";
    if (facts.kernelVersion == std::pair(6u, 3u)) return "Windows 8.1";
    if (facts.kernelVersion == std::pair(10u, 0u)) return "Windows 10";
    if (!facts.reportedAvailable) return {};
    return reportedVersionName(facts);
}

std::string GetOSName() {
    return platform::osDescription();
}

bool IsWindows11(const platform::Registry& machineStore) {
    const auto build = readBuildNumber(machineStore);
    if (!build) return false;
    return std::trunc(leadingNumber(*build)) > 21999;
}

bool IsWindows11() {
    return IsWindows11(base::registryStore(platform::RegistryRoot::Machine));
}

bool IsWow64() {
    return platform::isOs64Bit();
}

}  // namespace FuntionImpl
