/*
 * Runs a program with its standard output on a pipe and returns the text if the program succeeds
 * in time. The pipe is drained before the exit is waited for, because a child blocked on a full
 * pipe would not exit. Reading and waiting share one deadline.
 */
#include "platform/program_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/child_process.h"

namespace platform {
namespace {

// Output past this limit is still read but dropped, so a talkative child is cut short in the
// result and not blocked.
constexpr std::size_t kMaxOutput = 64 * 1024;

// Reads until the writing end closes or the deadline passes; false then.
bool readAll(int descriptor, std::chrono::steady_clock::time_point deadline, std::string& text) {
    std::array<char, 4096> block{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{descriptor, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        // The time left is worked out anew on each round, so signals cannot stretch the deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::read(descriptor, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (text.size() < kMaxOutput)
            text.append(block.data(),
                        std::min(static_cast<std::size_t>(got), kMaxOutput - text.size()));
    }
}

}  // namespace

std::optional<std::string> programOutput(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds timeout) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    int error = 0;
    auto child = ChildProcess::start(program, arguments,
                                     {.workFolder = {}, .standardOutput = ends[1]}, error);
    ::close(ends[1]);
    // Our copy of the writing end is closed by now; while it stayed open, readAll would never see
    // the end of the output.
    if (!child) {
        ::close(ends[0]);
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    const bool complete = readAll(ends[0], deadline, text);
    ::close(ends[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::optional<ExitStatus> status =
        complete ? child->waitFor(std::max(left, std::chrono::milliseconds(0))) : std::nullopt;
    // Reached when reading failed or timed out, or when the child closed its output but did not
    // exit in time.
    if (!status) {
        ::kill(child->pid(), SIGKILL);
        // This wait gets the full timeout again, so a call can last about twice as long as asked.
        child->waitFor(timeout);
        return std::nullopt;
    }
    if (!status->success()) return std::nullopt;
    return text;
}

}  // namespace platform
