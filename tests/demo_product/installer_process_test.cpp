// The built installer, run as Setup runs it, against a registry store, data
// folder and home inside a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "demo/product/product_identity.h"
#include "demo_product/entry_keys.h"
#include "demo_product/limited_run.h"
#include "platform/registry.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;
using demoproducttest::entryKeys;
using testsupport::fileText;

// The key name ends in _is1, the suffix Inno Setup gives its uninstall keys.
constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Quornhaven Oskra}_is1";
constexpr const char* kProgram = "quornhaven-oskra";
constexpr const char* kSample = "data/sample-library.dat";
constexpr const char* kFailurePrefix = "Installation failed: ";
// Room for every payload file but the sample content.
constexpr rlim_t kRoomBesideProgram = 1024 * 1024;

struct PayloadFile {
    std::string name;
    std::string bytes;
};

// The files the installer carries, in its order, read from the zip the build
// linked into it.
const std::vector<PayloadFile>& payloadFiles() {
    // The lambda runs on the first call only, so the zip is read once per process and the
    // references handed out stay valid. A zip that does not open gives an empty list, which the
    // fresh install test refuses.
    static const std::vector<PayloadFile> files = [] {
        std::vector<PayloadFile> read;
        int error = 0;
        zip_t* archive = zip_open(QH_DEMO_PAYLOAD_ZIP, ZIP_RDONLY, &error);
        if (archive == nullptr) return read;
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            zip_stat_t stat;
            zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
            // The buffer gets its full size beforehand, since zip_fread writes into it and does
            // not make it grow.
            PayloadFile file{stat.name, std::string(stat.size, '\0')};
            zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
            if (entry != nullptr) {
                zip_fread(entry, file.bytes.data(), file.bytes.size());
                zip_fclose(entry);
            }
            read.push_back(std::move(file));
        }
        // Frees the archive without writing anything back, which is enough for one that was only
        // read.
        zip_discard(archive);
        return read;
    }();
    return files;
}

// Gives 0 for a name the payload does not have; the failure test relies on that when it checks its
// limit.
std::size_t payloadSize(const std::string& name) {
    for (const auto& file : payloadFiles()) {
        if (file.name == name) return file.bytes.size();
    }
    return 0;
}

// A file that cannot be looked up gives 0, which matches neither 0644 nor 0755, so a missing file
// fails the mode check.
mode_t modeOf(const fs::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Where one run reads and writes. The failure cases get this rather than the whole process, so
// they can put obstacles in place before the start.
struct InstallPaths {
    fs::path folder;
    fs::path registry;
    fs::path data;
    fs::path home;
    fs::path log;
    fs::path errors;
};

// One installer setup with its own temporary folder. Creating it starts nothing: run() does, as
// often as a test likes, and the other methods then look at what the run left on disk.
class InstallerProcess {
  public:
    InstallerProcess()
        : m_paths{m_dir / "Programs/Quornhaven Oskra",
                  m_dir / "registry",
                  m_dir / "data",
                  m_dir / "home",
                  m_dir / "setup.log",
                  m_dir / "installer.err"} {}

    const InstallPaths& paths() const { return m_paths; }

    // The switches Setup gives.
    std::vector<std::string> setupSwitches(const std::string& language) const {
        // /LOG has to stay last, because the test without a log file removes it with pop_back. The
        // slash after the folder must be dropped by the installer.
        return {"/VERYSILENT",       "/SP-",
                "/NORESTART",        "/DIR=" + m_paths.folder.string() + "/",
                "/LANG=" + language, "/LOG=" + m_paths.log.string()};
    }

    demoproducttest::LimitedEnd run(const std::vector<std::string>& switches,
                                    std::optional<rlim_t> fileSizeLimit = std::nullopt) const {
        // runLimited starts the first argument as the program, so the installer's path goes in
        // front of the switches. The three variables keep the registry store, data folder and home
        // away from the user's own.
        std::vector<std::string> arguments{QH_DEMO_INSTALLER};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        return demoproducttest::runLimited({arguments,
                                            {{"QH_REGISTRY_DIR", m_paths.registry.string()},
                                             {"XDG_DATA_HOME", m_paths.data.string()},
                                             {"HOME", m_paths.home.string()}},
                                            m_paths.errors,
                                            fileSizeLimit});
    }

    // The log's texts without their time stamps; every line must have one.
    std::vector<std::string> logTexts() const {
        // regex_match has to cover the whole line; the group takes what follows the stamp and its
        // three blanks.
        static const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}   (.*))");
        std::vector<std::string> texts;
        std::istringstream in(fileText(m_paths.log));
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
            // A line without a stamp leaves match empty. It is then kept whole, so later
            // comparisons show it instead of losing it.
            texts.push_back(match.size() > 1 ? match[1].str() : line);
        }
        return texts;
    }

    // Opens the store anew on each call, so it sees what the latest run wrote. A missing key and a
    // missing value both give nothing, which equals no expected text.
    std::optional<std::string> uninstallValue(const std::string& name) const {
        const platform::Registry store(m_paths.registry / "machine.db");
        const auto key = store.openKey(kUninstallKey);
        return key ? key->readString(name) : std::nullopt;
    }

    fs::path desktopEntry() const { return m_paths.data / "applications/quornhaven-oskra.desktop"; }

    void expectInstalledAsPayload() const {
        for (const auto& file : payloadFiles()) {
            SCOPED_TRACE(file.name);
            const fs::path installed = m_paths.folder / file.name;
            // EXPECT_TRUE on the comparison keeps a mismatch from printing both files' bytes; the
            // trace above names the file.
            EXPECT_TRUE(fileText(installed) == file.bytes);
            EXPECT_EQ(modeOf(installed), file.name == kProgram ? 0755u : 0644u);
        }
    }

    // Every payload file is either missing or whole, and no temporary file
    // was left behind.
    void expectNoPartialFiles() const {
        for (const auto& file : payloadFiles()) {
            const fs::path installed = m_paths.folder / file.name;
            if (fs::is_regular_file(installed)) {
                EXPECT_TRUE(fileText(installed) == file.bytes) << installed;
            }
        }
        std::error_code error;
        // With an error code the iterator starts at its end when the folder is missing or is a
        // file, so those failure cases pass through here without an exception. A name starting
        // with a dot is taken for a temporary file.
        for (fs::recursive_directory_iterator it(m_paths.folder, error), end; it != end; ++it) {
            EXPECT_FALSE(it->path().filename().string().starts_with(".")) << it->path();
        }
    }

  private:
    // Must be declared before m_paths, which is built from it: members are initialised in the
    // order of declaration, not in that of the initialiser list.
    testsupport::TempDir m_dir;
    InstallPaths m_paths;
};

TEST(InstallerProcess, FreshInstallPutsFilesKeyAndMenuEntryInPlace) {
    const InstallerProcess installer;
    const InstallPaths& paths = installer.paths();
    ASSERT_FALSE(payloadFiles().empty());

    const auto end = installer.run(installer.setupSwitches("de"));

    // exitCode is an optional, so a run that was killed or timed out holds nothing and fails this
    // check as well.
    EXPECT_EQ(end.exitCode, 0) << end.errorOutput;
    EXPECT_EQ(end.errorOutput, "");
    installer.expectInstalledAsPayload();
    EXPECT_EQ(installer.uninstallValue("DisplayName"), "Quornhaven Oskra");
    EXPECT_EQ(installer.uninstallValue("DisplayVersion"), demo::product::kProductVersion);
    EXPECT_EQ(installer.uninstallValue("InstallLocation"), paths.folder.string());
    EXPECT_EQ(installer.uninstallValue("Inno Setup: Language"), "de");
    EXPECT_EQ(installer.uninstallValue("Publisher"), "Quornhaven");

    const auto entry = entryKeys(fileText(installer.desktopEntry()));
    EXPECT_EQ(entry.at("Exec"), "\"" + (paths.folder / kProgram).string() + "\"");
    EXPECT_EQ(entry.at("Path"), paths.folder.string());

    // The log is compared whole, so both its texts and their order are fixed: files in payload
    // order, then the uninstall key, then the menu entry. /DIR appears in quotes because the
    // folder's name has a blank.
    std::vector<std::string> expected{
        "Log opened.",
        "Setup command line: /VERYSILENT /SP- /NORESTART \"/DIR=" + paths.folder.string() +
            "/\" /LANG=de /LOG=" + paths.log.string(),
        "Installation folder: " + paths.folder.string()};
    for (const auto& file : payloadFiles())
        expected.push_back("Extracted file: " + (paths.folder / file.name).string());
    expected.push_back(std::string("Uninstall key written: ") + kUninstallKey + " in " +
                       (paths.registry / "machine.db").string());
    expected.push_back("Desktop entry written: " + installer.desktopEntry().string());
    expected.push_back("Installation process succeeded.");
    EXPECT_EQ(installer.logTexts(), expected);
}

TEST(InstallerProcess, ReinstallRestoresChangedFilesAndKeepsOthers) {
    const InstallerProcess installer;
    const InstallPaths& paths = installer.paths();
    ASSERT_EQ(installer.run(installer.setupSwitches("de")).exitCode, 0);
    // The damage differs from file to file: other text, content cut short, and below a program
    // without its execute bits. The second run must mend each, while notes.txt, which is the
    // user's, must stay.
    testsupport::TempDir::writeFile(paths.folder / "README.txt", "changed by the user");
    testsupport::TempDir::writeFile(paths.folder / kSample, "cut short");
    fs::permissions(paths.folder / kProgram, fs::perms::owner_read | fs::perms::owner_write);
    testsupport::TempDir::writeFile(paths.folder / "notes.txt", "mine");

    // Another language than in the first run shows that the key's values are written again and not
    // just left.
    const auto end = installer.run(installer.setupSwitches("fr"));

    EXPECT_EQ(end.exitCode, 0) << end.errorOutput;
    installer.expectInstalledAsPayload();
    installer.expectNoPartialFiles();
    EXPECT_EQ(fileText(paths.folder / "notes.txt"), "mine");
    EXPECT_EQ(installer.uninstallValue("Inno Setup: Language"), "fr");
    const auto texts = installer.logTexts();
    // Two runs used the same log, so a count of 2 would mean the second one appended to it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Log opened."), 1) << "log not truncated";
    EXPECT_EQ(texts.back(), "Installation process succeeded.");
}

TEST(InstallerProcess, UnknownSwitchesAreLoggedAndDefaultsApply) {
    const InstallerProcess installer;
    const InstallPaths& paths = installer.paths();

    // No /LANG is given, so the key must show "en"; the lower-case names must still be understood.
    const auto end = installer.run({"/verysilent", "/dir=" + paths.folder.string(),
                                    "/log=" + paths.log.string(), "/SUPPRESSMSGBOXES"});

    EXPECT_EQ(end.exitCode, 0) << end.errorOutput;
    EXPECT_EQ(installer.uninstallValue("Inno Setup: Language"), "en");
    EXPECT_EQ(installer.uninstallValue("InstallLocation"), paths.folder.string());
    const auto texts = installer.logTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Unknown switch ignored: /SUPPRESSMSGBOXES"),
              texts.end());
}

TEST(InstallerProcess, RunsWithoutLogFile) {
    const InstallerProcess installer;
    auto switches = installer.setupSwitches("en");
    switches.pop_back();  // /LOG

    const auto end = installer.run(switches);

    EXPECT_EQ(end.exitCode, 0) << end.errorOutput;
    EXPECT_EQ(end.errorOutput, "");
    EXPECT_FALSE(fs::exists(installer.paths().log));
    installer.expectInstalledAsPayload();
}

// The callbacks take the paths as an argument because these exist only once the test has made its
// temporary folder. Lambdas without captures turn into such plain function pointers.
struct FailureCase {
    const char* name;
    void (*prepare)(const InstallPaths& paths);
    bool fullDisk;
    // Parts the failure line must hold.
    std::vector<std::string> (*expected)(const InstallPaths& paths);
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& failureCase, std::ostream* out) {
    *out << failureCase.name;
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

const FailureCase kFailureCases[] = {
    {"FileWhereTheFolderGoes",
     [](const InstallPaths& paths) { testsupport::TempDir::writeFile(paths.folder, "a file"); },
     false,
     [](const InstallPaths& paths) {
         // The folder's own path is a file, so creating the folder fails with ENOTDIR.
         return std::vector<std::string>{"Cannot create the folder " + quoted(paths.folder),
                                         std::strerror(ENOTDIR)};
     }},
    {"FolderWhereTheProgramGoes",
     [](const InstallPaths& paths) { fs::create_directories(paths.folder / kProgram / "keep"); },
     false,
     [](const InstallPaths& paths) {
         // A file cannot be renamed onto a folder: the system answers EISDIR. The entry inside
         // keeps that folder from being an empty one.
         return std::vector<std::string>{"Cannot put " + quoted(paths.folder / kProgram),
                                         std::strerror(EISDIR)};
     }},
    {"DiskFullWhileWritingTheSampleContent", [](const InstallPaths&) {}, true,
     [](const InstallPaths& paths) {
         // Writing past a file-size limit gives EFBIG, not the ENOSPC of a really full disk. It
         // also raises SIGXFSZ, which ends a process by default, so the installer can report the
         // error only if that signal does not stop it.
         return std::vector<std::string>{"Cannot write " + quoted(paths.folder / kSample),
                                         std::strerror(EFBIG)};
     }},
    {"RegistryStoreCannotBeCreated",
     [](const InstallPaths& paths) { testsupport::TempDir::writeFile(paths.registry, "a file"); },
     false,
     [](const InstallPaths& paths) {
         // The store's folder is a file here. This step comes after extraction, so whole payload
         // files may already be in place.
         return std::vector<std::string>{
             std::string("Cannot write the uninstall key ") + kUninstallKey, quoted(paths.registry),
             std::strerror(ENOTDIR)};
     }},
};

class InstallerFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(InstallerFailure, ExitsWithOneAndLogsWhatFailed) {
    const FailureCase& failureCase = GetParam();
    const InstallerProcess installer;
    failureCase.prepare(installer.paths());
    std::optional<rlim_t> limit;
    // The limit holds for each file by itself, not for their sum. With a program of 5 MiB it is 6
    // MiB: the program fits, and a sample file of more than 6 MiB does not.
    if (failureCase.fullDisk) limit = payloadSize(kProgram) + kRoomBesideProgram;
    // Guards the case itself: were the sample missing (size 0) or too small, the limit would never
    // be reached and the run would succeed.
    ASSERT_TRUE(!limit || *limit < payloadSize(kSample));

    const auto end = installer.run(installer.setupSwitches("en"), limit);

    EXPECT_EQ(end.exitCode, 1);
    const auto texts = installer.logTexts();
    ASSERT_FALSE(texts.empty());
    // The failure must be the last thing logged, so nothing may follow it, not even a closing
    // line.
    const std::string& failure = texts.back();
    EXPECT_TRUE(failure.starts_with(kFailurePrefix)) << failure;
    for (const auto& part : failureCase.expected(installer.paths()))
        EXPECT_NE(failure.find(part), std::string::npos) << failure << "\nlacks: " << part;
    // The same text has to reach standard error, where it is found without a log file.
    EXPECT_NE(end.errorOutput.find(failure), std::string::npos) << end.errorOutput;
    installer.expectNoPartialFiles();
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallerFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             // GoogleTest makes this part of the test's name, so each case name
                             // must be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
