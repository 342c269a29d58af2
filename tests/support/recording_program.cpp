// A stand-in for an installer or a product in tests: it writes what it was
// given to "<its own path>.record" (working folder, arguments, the file
// descriptors it holds) and then ends as the environment asks:
// QH_TEST_SLEEP_MS (wait first), QH_TEST_WAIT_FILE (then wait, up to a
// minute, until that file exists), QH_TEST_SIGNAL (die of that signal),
// QH_TEST_EXIT (exit code, default 0).
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string openDescriptors() {
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return list;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
        list += (list.empty() ? "" : " ") + name;
    }
    closedir(folder);
    return list;
}

int numberFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : std::atoi(text);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fds = openDescriptors();  // before the record file is opened
    std::ofstream record(std::string(argv[0]) + ".record");
    record << "cwd " << std::filesystem::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i) record << "arg " << argv[i] << "\n";
    record << "fds " << fds << "\n";
    record.close();
    const int sleepMs = numberFromEnvironment("QH_TEST_SLEEP_MS", 0);
    if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    if (const char* waitFile = std::getenv("QH_TEST_WAIT_FILE")) {
        constexpr auto kPoll = std::chrono::milliseconds(10);
        constexpr int kPolls = 6000;
        for (int i = 0; i < kPolls && !std::filesystem::exists(waitFile); ++i)
            std::this_thread::sleep_for(kPoll);
    }
    if (const int signal = numberFromEnvironment("QH_TEST_SIGNAL", 0)) std::raise(signal);
    return numberFromEnvironment("QH_TEST_EXIT", 0);
}
