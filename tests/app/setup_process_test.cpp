// The real Setup program, started as a user starts it, without a display:
// one instance per downloader id and user, the "debug" word, and a start
// against the demo services. QH_SCREENSHOT makes each run close itself after
// 3 s. Nothing a Setup started may run on after the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_services.h"
#include "platform/instance_lock.h"
#include "platform/user_lock_folder.h"
#include "support/marked_processes.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the Setup program as a child process and judges it from outside: by its exit code, its
// screenshot, its standard output, its log files and the requests that reached the demo services.
// environment() points a run's folders and service addresses at the test's own temporary folder
// and a given origin, which is either a running demo service or one from deadOrigin(). Runs in one
// test share that folder, so what one run leaves there is seen by the next unless the test removes
// it. TearDown then ends what is still running and fails the test for it.
constexpr auto kRunLimit = 60s;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long occurrences(const std::string& text, const std::string& part) {
    long count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Width and height from a PNG file's header.
std::optional<std::pair<int, int>> pngSize(const fs::path& file) {
    const std::string bytes = fileText(file);
    // The size sits at bytes 16 to 23, after the 8-byte signature and the length and type of the
    // first chunk, so 24 bytes are the least needed. The length is tested first, which keeps the
    // reads below in range.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return std::nullopt;
    // PNG numbers are four bytes, highest first. A width of 650 is stored as 00 00 02 8A, and 2 *
    // 256 + 138 = 650. The cast to unsigned char matters: 8A as a signed char would be negative
    // and spoil the higher bits.
    const auto word = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return std::pair{word(16), word(20)};
}

// Each test has its own temporary folder, whose path also serves as the mark by which its
// processes are found again.
class SetupProgram : public testing::Test {
  protected:
    std::map<std::string, std::string> environment(const std::string& origin,
                                                   const std::string& screenshot) const {
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "run");
        fs::create_directories(dir / "locks");
        // An empty LC_ALL or LC_MESSAGES counts as unset, so LANG settles the language. The value
        // under kMarkVariable must stay the same string that TearDown passes to endLeftovers.
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"QH_SCREENSHOT", (dir / screenshot).string()},
                {"QH_USERLOG_ORIGIN", origin},
                {"QH_WEBSITE_ORIGIN", origin},
                {"QH_GEO_URL", origin + "/geo.csv"},
                {"QH_COLLECT_URL", origin + "/collect"},
                {"QH_TRACKING_ID", "UA-42424242-4"},
                {"QH_REGISTRY_DIR", (dir / "registry").string()},
                {"TMPDIR", (dir / "tmp").string()},
                {"HOME", (dir / "home").string()},
                {"XDG_STATE_HOME", (dir / "state").string()},
                {"XDG_DATA_HOME", (dir / "data").string()},
                {"XDG_RUNTIME_DIR", (dir / "run").string()},
                // Tests beside each other keep their Setups apart.
                {"QH_LOCK_DIR", (dir / "locks").string()},
                {testsupport::kMarkVariable, dir.path().string()},
                {"LANG", "en_US.UTF-8"},
                {"LC_ALL", ""},
                {"LC_MESSAGES", ""}};
    }
    fs::path logFile() const {
        return dir / "tmp" / "Brevantio_oskra" / "Brevantio_oskra1.0.0.0.exe.log";
    }

    // GoogleTest calls this even when an ASSERT has ended the test early, and the temporary folder
    // still exists then, as members are destroyed afterwards.
    void TearDown() override {
        for (const std::string& left : testsupport::endLeftovers(dir.path().string()))
            ADD_FAILURE() << "still running after the test: " << left;
    }

    // Whether some process holds the flock of the lock file; read from
    // /proc/locks so that looking never takes the lock.
    static bool lockHeld(const fs::path& lockFile) {
        struct stat file {};
        if (stat(lockFile.c_str(), &file) != 0) return false;
        std::ifstream locks("/proc/locks");
        // A line in /proc/locks names the file as major:minor:inode and a space. The colon and the
        // space keep inode 123 from matching 4123 or 1234.
        const std::string inode = ":" + std::to_string(file.st_ino) + " ";
        for (std::string line; std::getline(locks, line);) {
            if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
                return true;
        }
        return false;
    }

    testsupport::TempDir dir;
};

// Nothing listens on this origin.
std::string deadOrigin() {
    // A service is started only to obtain an address, then stopped before the address is handed
    // out. If it cannot start, a fixed local port is used.
    demo::DemoServices probe{demo::Options{}};
    if (!probe.start()) return "http://127.0.0.1:9";
    const std::string origin = probe.origin();
    probe.stop();
    return origin;
}

TEST_F(SetupProgram, StartsAgainstTheServicesAndReportsItsStart) {
    demo::Options options;
    // Only the path is set here. The answer contains the services' own address, which is known
    // after start(), so the file is written after that.
    options.configAnswerFile = dir / "answer.xml";
    demo::DemoServices services(options);
    ASSERT_TRUE(services.start());
    std::ofstream(dir / "answer.xml")
        << "<Downloader><Software_name>Quornhaven Oskra</Software_name>"
           "<Software_version>1.0.0.0</Software_version>"
           "<Download_url>"
        << services.origin()
        << "/Brevantio_oskra.exe</Download_url>"
           "<Extra_download_url>"
        << services.origin()
        << "/downloads/extra/Brevantio_oskra.exe</Extra_download_url></Downloader>";

    // Another downloader id's instance does not stop this one.
    platform::InstanceLock other("KLD_Downloader_136", dir / "locks");
    testsupport::ProgramProcess setup(QH_SETUP_PATH, {}, environment(services.origin(), "shot.png"),
                                      dir / "stdout.txt");
    ASSERT_TRUE(setup.started());
    EXPECT_EQ(setup.wait(kRunLimit), 0);

    EXPECT_EQ(pngSize(dir / "shot.png"), (std::pair{650, 360}));
    EXPECT_EQ(fileText(dir / "stdout.txt"), "") << "standard output without \"debug\"";
    const std::string log = fileText(logFile());
    EXPECT_EQ(occurrences(log, " Configure Load From XML! "), 1) << log;
    EXPECT_EQ(occurrences(log,
                          " Request For Product Config -- [Downloader Id]: 135 [Site Id]: 124 "
                          "[Language Id]: 1033"),
              1);

    std::vector<std::string> targets, hits;
    for (const auto& request : services.requests()) {
        targets.push_back(request.target);
        if (request.target == "/collect") hits.push_back(request.body);
    }
    // The ids are padded with zeros to eight digits in the request, so 135 becomes 00000135, while
    // the log line above has them plain.
    EXPECT_EQ(
        std::count(targets.begin(), targets.end(),
                   "/QueryDownloader?LanguageId=00001033&SoftWareID=00000135&SiteID=00000124"),
        1);
    // Counts the hits that contain a part. The & at both ends of the parts pins whole values:
    // ea=Start& does not match a longer word such as Started.
    const auto hit = [&hits](const std::string& part) {
        return std::count_if(hits.begin(), hits.end(), [&](const std::string& body) {
            return body.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(hit("&ec=CrashRate&ea=Start&"), 1);
    EXPECT_EQ(hit("&ec=Download&ea=1.Launch&"), 1);
    EXPECT_EQ(hit("&ec=DownloaderInfo00&ea=Country&el=America&"), 1);
    EXPECT_EQ(hit("&ec=PC&ea=SysOS&"), 1);
    EXPECT_EQ(hit("&ec=CrashRate&ea=Close&"), 1);
    for (const auto& body : hits) {
        for (const char* dimension : {"&cd1=", "&cd2=SEO", "&cd3=oskra", "&cd4=Quornhaven+Oskra",
                                      "&cd5=", "&cd6=", "&cd7="})
            EXPECT_NE(body.find(dimension), std::string::npos) << dimension << " in " << body;
    }

    // The machine facts go out once per machine.
    services.clearRequests();
    // Runs with the same folders as the first, so a note left there that the facts were sent is
    // still in place; the cleared request list holds this run's requests alone.
    testsupport::ProgramProcess again(
        QH_SETUP_PATH, {}, environment(services.origin(), "shot2.png"), dir / "stdout2.txt");
    EXPECT_EQ(again.wait(kRunLimit), 0);
    for (const auto& request : services.requests())
        EXPECT_EQ(request.body.find("&ec=PC&"), std::string::npos) << request.body;
}

// With no listener, Setup must still end with 0 and log once that it took the configuration from
// the file. The trace shows three attempts, each with its own result of -1.
TEST_F(SetupProgram, WithoutTheServiceTheSkinConfigurationIsUsed) {
    testsupport::ProgramProcess setup(QH_SETUP_PATH, {}, environment(deadOrigin(), "shot.png"),
                                      dir / "stdout.txt");
    EXPECT_EQ(setup.wait(kRunLimit), 0);
    EXPECT_EQ(occurrences(fileText(logFile()), " Configure Load From File! "), 1);
    const std::string trace = fileText(dir / "tmp" / "QH_GetDownloaderInfo.log");
    EXPECT_EQ(occurrences(trace, " GetDownloaderInfo...\n"), 3) << trace;
    EXPECT_EQ(occurrences(trace, " GetDownloaderInfo return -1\n"), 3) << trace;
}

// A portal's sign-in page (XHTML, well-formed) or an answer without the
// product's address is no configuration: the skin's record is used, and
// nothing is named after an empty record, on the desktop least of all.
TEST_F(SetupProgram, AnAnswerThatNamesNoProductGivesWayToTheSkinConfiguration) {
    const struct {
        const char* what;
        const char* body;
        const char* type;
    } cases[] = {
        {"a sign-in page",
         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<title>Sign in</title></head><body><form action=\"/login\"><input name=\"user\"/>"
         "</form></body></html>",
         "application/xhtml+xml"},
        {"no address", "<Downloader><Software_name>Quornhaven Oskra</Software_name></Downloader>",
         "text/xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The logs of the case before would be counted too, and its desktop files would be found,
        // so both folders go; environment() creates tmp again.
        fs::remove_all(dir / "tmp");
        fs::remove_all(dir / "home");
        demo::DemoServices services{demo::Options{}};
        ASSERT_TRUE(services.start());
        services.script("/QueryDownloader",
                        std::vector<demo::ScriptedResponse>(3, {200, c.body, c.type}));
        testsupport::ProgramProcess setup(
            QH_SETUP_PATH, {}, environment(services.origin(), "shot.png"), dir / "stdout.txt");
        EXPECT_EQ(setup.wait(kRunLimit), 0);

        EXPECT_EQ(occurrences(fileText(logFile()), " Configure Load From File! "), 1);
        const std::string trace = fileText(dir / "tmp" / "QH_GetDownloaderInfo.log");
        // The result is 0 here, not the -1 of a dead address: the request itself went through, and
        // it is the content that is turned down.
        EXPECT_EQ(occurrences(trace, " GetDownloaderInfo return 0\n"), 3) << trace;
        const fs::path desktop = dir / "home" / "Desktop";
        EXPECT_TRUE(!fs::exists(desktop) || fs::is_empty(desktop));
    }
}

// Two starts by one user exclude each other whatever their environments
// say: the lock lies in the user's own lock folder, found from the uid (the
// only test here without a lock folder of its own).
TEST_F(SetupProgram, ASecondInstanceOfTheSameDownloaderEndsAtOnce) {
    const std::string origin = deadOrigin();
    // Both runs of a case lose QH_LOCK_DIR below, so they meet at this file outside the test's
    // folder. The three cases change only the second run's runtime folder.
    const fs::path lockFile = platform::userLockFolder() / "KLD_Downloader_135.lock";
    fs::create_directories(dir / "run2");
    const struct {
        const char* name;
        std::map<std::string, std::string> secondDiffers;
    } cases[] = {
        {"the same environment", {}},
        {"another runtime folder", {{"XDG_RUNTIME_DIR", (dir / "run2").string()}}},
        {"no runtime folder", {{"XDG_RUNTIME_DIR", ""}}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::to_string(++run);
        auto firstEnvironment = environment(origin, "first" + name + ".png");
        firstEnvironment.erase("QH_LOCK_DIR");
        testsupport::ProgramProcess first(QH_SETUP_PATH, {}, firstEnvironment,
                                          dir / ("first" + name + ".txt"));
        ASSERT_TRUE(first.started());
        const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
        // The second must not start before the first holds the lock, or it could win. The loop
        // also stops when the first has ended or time is up, hence the check after it.
        while (!lockHeld(lockFile) && first.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(lockHeld(lockFile));

        auto secondEnvironment = environment(origin, "second" + name + ".png");
        secondEnvironment.erase("QH_LOCK_DIR");
        for (const auto& [variable, value] : c.secondDiffers) secondEnvironment[variable] = value;
        const fs::path secondOutput = dir / ("second" + name + ".txt");
        // Both runs end with 0, so the exit code cannot tell them apart. The word debug keeps the
        // second's standard output, where its message is read.
        testsupport::ProgramProcess second(QH_SETUP_PATH, {"debug"}, secondEnvironment,
                                           secondOutput);
        EXPECT_EQ(second.wait(kRunLimit), 0);
        EXPECT_TRUE(first.running()) << "the second instance must end before the first";
        const std::string output = fileText(secondOutput);
        EXPECT_NE(output.find(" Already exist instance, id is: 135\n"), std::string::npos)
            << output;
        EXPECT_FALSE(fs::exists(dir / ("second" + name + ".png")));
        EXPECT_EQ(first.wait(kRunLimit), 0);
        EXPECT_TRUE(fs::exists(dir / ("first" + name + ".png")));
    }
    // run is the XDG_RUNTIME_DIR that environment() gives, so this checks that the variable did
    // not decide where the lock went.
    EXPECT_FALSE(fs::exists(dir / "run" / "KLD_Downloader_135.lock"));
}

// Standard output is kept only for a single argument that is exactly debug: a capital letter, a
// further argument or a leading space each leaves the output empty.
TEST_F(SetupProgram, OnlyTheExactWordDebugKeepsStandardOutput) {
    const std::string origin = deadOrigin();
    const struct {
        std::vector<std::string> arguments;
        bool shown;
    } cases[] = {
        {{"debug"}, true}, {{"Debug"}, false}, {{"debug", "now"}, false}, {{" debug"}, false}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(run);
        const fs::path output = dir / ("out" + std::to_string(++run) + ".txt");
        testsupport::ProgramProcess setup(QH_SETUP_PATH, c.arguments,
                                          environment(origin, "shot.png"), output);
        EXPECT_EQ(setup.wait(kRunLimit), 0);
        const std::string text = fileText(output);
        if (c.shown) {
            EXPECT_EQ(text.rfind("test", 0), 0u) << text;
            EXPECT_NE(text.find(" Configure Load From File! "), std::string::npos);
            EXPECT_NE(text.find("in the firewall.\n"), std::string::npos);
        } else {
            EXPECT_EQ(text, "");
        }
    }
}

}  // namespace
