#include "base/repeated_lines.h"

#include <algorithm>
#include <bit>

namespace base {

std::vector<std::string> RepeatedLines::note(const std::string& message) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    auto found = std::find_if(m_recent.begin(), m_recent.end(),
                              [&message](const Seen& seen) { return seen.message == message; });
    if (found == m_recent.end()) {
        if (m_recent.size() == kTrackedMessages) {
            const Seen& oldest = m_recent.back();
            if (oldest.copies > oldest.told) texts.push_back(tallyInAll(oldest));
            m_recent.pop_back();
        }
        m_recent.push_front({message, 0, 0});
    } else {
        m_recent.splice(m_recent.begin(), m_recent, found);
    }
    Seen& seen = m_recent.front();
    ++seen.copies;
    if (seen.copies <= kWrittenCopies) {
        texts.push_back(message);
        seen.told = seen.copies;
    } else if (std::has_single_bit(seen.copies)) {
        texts.push_back(" ... repeated " + std::to_string(seen.copies) +
                        " times so far:" + message);
        seen.told = seen.copies;
    }
    return texts;
}

std::vector<std::string> RepeatedLines::untold() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (auto seen = m_recent.rbegin(); seen != m_recent.rend(); ++seen) {
        if (seen->copies == seen->told) continue;
        texts.push_back(tallyInAll(*seen));
        seen->told = seen->copies;
    }
    return texts;
}

std::string RepeatedLines::tallyInAll(const Seen& seen) {
    return " ... repeated " + std::to_string(seen.copies) + " times in all:" + seen.message;
}

}  // namespace base
