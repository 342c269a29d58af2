/*
 * Picks the folder for menu entries, composes the entry's text and puts it on disk. The text
 * passes through two layers of escaping: execArgument quotes the program for the Exec key, then
 * escapedValue applies the escapes of a string value. Writing goes through ReplacingFile in the
 * order open, write, commit, and the first failure ends it.
 */
#include "demo/product/installer/desktop_entry.h"

#include "demo/product/installer/folder_creation.h"
#include "demo/product/installer/replacing_file.h"
#include "demo/product/product_identity.h"
#include "platform/paths.h"

namespace demo::installer {
namespace {

constexpr mode_t kEntryMode = 0644;
constexpr const char* kSystemApplications = "/usr/local/share/applications";

// The escapes of a string value: \\ \n \t \r.
std::string escapedValue(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::filesystem::path applicationsFolder(const platform::EnvironmentLookup& env, bool isRoot) {
    const auto dataHome = env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as not set here: with "data" in it, root still gets the
    // system folder.
    const bool ownDataHome = dataHome && std::filesystem::path(*dataHome).is_absolute();
    if (isRoot && !ownDataHome) return kSystemApplications;
    const std::filesystem::path data = platform::UserFolders(env).data();
    // An empty path has to stay empty. Appending to it would give the relative path
    // "applications", which the check in writeDesktopEntry would not catch.
    return data.empty() ? data : data / "applications";
}

std::string execArgument(std::string_view program) {
    // Inside the quotes ", `, $ and \ take a backslash; % doubles so it is no
    // field code. The string escapes then apply on top.
    std::string quoted = "\"";
    for (const char c : program) {
        // Traced for a$b: this loop gives "a\$b" with its quotes, and escapedValue then doubles
        // the backslash to "a\\$b". One backslash in the program's path therefore ends up as four,
        // and 50% as 50%%.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escapedValue(quoted);
}

std::string desktopEntryText(const std::filesystem::path& folder) {
    const std::string program = (folder / product::kProgramName).string();
    // Exec gets the quoted form, while Path is a plain string value and takes the string escapes
    // alone: quotes or a doubled % would become part of the folder's name.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=" +
           std::string(product::kProductName) +
           "\n"
           "Comment=Demo product of the Quornhaven Oskra web installer\n"
           "Exec=" +
           execArgument(program) +
           "\n"
           "Path=" +
           escapedValue(folder.string()) +
           "\n"
           "Terminal=false\n"
           "Categories=Utility;\n";
}

StepResult writeDesktopEntry(const std::filesystem::path& applications,
                             const std::filesystem::path& folder, std::filesystem::path& written) {
    if (applications.empty()) {
        return InstallFailure{"Cannot write the desktop entry", "no applications folder is known"};
    }
    if (auto failure = createFolders(applications)) return failure;
    const std::filesystem::path file =
        applications / (std::string(product::kProgramName) + ".desktop");
    ReplacingFile out(file);
    if (auto failure = out.open(kEntryMode)) return failure;
    if (auto failure = out.write(desktopEntryText(folder))) return failure;
    if (auto failure = out.commit()) return failure;
    // Set after the commit, so on failure the caller's path keeps its old value.
    written = file;
    return std::nullopt;
}

}  // namespace demo::installer
