/*
 * Hands web addresses and files to the desktop by two routes: a D-Bus call to the file manager and
 * xdg-open started as a child process. A web address goes through xdg-open alone. A file tries the
 * bus first when no other user is named, and otherwise, or when the call fails, has its parent
 * folder opened instead. No state is kept between calls.
 */
#include "platform/desktop_shell.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "platform/child_process.h"

namespace platform {
namespace {

// xdg-open hands the address to the browser and returns; one that lingers
// is left to itself.
constexpr auto kOpenerWait = std::chrono::seconds(2);
constexpr const char* kHexDigits = "0123456789ABCDEF";

std::filesystem::path findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry would mean the current folder, so it is passed over rather than searched.
        if (folder.empty()) continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool xdgOpen(const std::string& target, const InvokingUser* runAs) {
    const std::filesystem::path opener = findOnPath("xdg-open");
    if (opener.empty()) return false;
    int error = 0;
    SpawnOptions options;
    options.runAs = runAs;
    auto child = ChildProcess::start(opener, {target}, options, error);
    if (!child) return false;
    const auto status = child->waitFor(kOpenerWait);
    // No status means the opener was still running after the wait, which counts as success; one
    // that ended in time must also report success.
    return !status || status->success();
}

bool showItemsOverDBus(const std::filesystem::path& file) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const std::string uri = fileUri(file);
    // The types "ass" stand for an array of strings, passed as its count 1 and the one URI,
    // followed by a single string, the startup id.
    const int result = sd_bus_call_method(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", &error, nullptr, "ass", 1, uri.c_str(), "");
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
}

}  // namespace

std::string fileUri(const std::filesystem::path& path) {
    std::string uri = "file://";
    // Taken as unsigned because a negative char would be out of range for isalnum and would index
    // before kHexDigits.
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // High half first: a space, 0x20, becomes %20.
            uri += kHexDigits[c >> 4];
            uri += kHexDigits[c & 0x0F];
        }
    }
    return uri;
}

bool openWebAddress(const std::string& address, const InvokingUser* runAs) {
    if (!address.starts_with("http://") && !address.starts_with("https://")) return false;
    return xdgOpen(address, runAs);
}

bool showInFileManager(const std::filesystem::path& file, const InvokingUser* runAs) {
    if (runAs == nullptr && showItemsOverDBus(file)) return true;
    return xdgOpen(file.parent_path().string(), runAs);
}

}  // namespace platform
