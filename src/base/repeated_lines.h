// Keeps a storm of identical log lines from filling the log: the first
// copies of a message are written as they are, later ones only as their
// count at each doubling, and the count still untold when the message gives
// way to others or the log ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace base {

class RepeatedLines {
  public:
    // Copies of one message written as they are.
    static constexpr std::uint64_t kWrittenCopies = 3;
    // Distinct recent messages whose copies are counted; a storm repeats a
    // few lines, so older ones may go.
    static constexpr std::size_t kTrackedMessages = 64;

    // The texts to write, in order, for one more copy of message: the
    // message itself, its count, nothing, and first the last count of a
    // message that gives way to it.
    std::vector<std::string> note(const std::string& message);
    // The counts not told yet, for the end of the log; they count as told.
    std::vector<std::string> untold();

  private:
    struct Seen {
        std::string message;
        std::uint64_t copies = 0;
        std::uint64_t told = 0;  // copies when a line about it was last written
    };
    static std::string tallyInAll(const Seen& seen);

    std::mutex m_mutex;
    std::list<Seen> m_recent;  // most recent first
};

}  // namespace base
