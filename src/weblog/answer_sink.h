// Where the client keeps an answer's body.
#pragma once

#include <cstddef>
#include <string>

#include "base/text_sink.h"

namespace weblog {

// Every answer of these services is small; a larger one fails its transfer
// rather than being held in memory.
inline constexpr std::size_t kMaxAnswerBytes = 4 << 20;

inline base::TextSink answerSink(std::string& body) {
    return base::TextSink{&body, kMaxAnswerBytes, base::OverLimit::Fail};
}

}  // namespace weblog
