// Where a transfer's answer goes when it is text: a std::string that holds
// at most a given number of bytes.
#pragma once

#include <cstddef>
#include <string>

namespace base {

// What becomes of the bytes past the limit.
enum class OverLimit {
    Drop,  // accepted and dropped: the transfer ends normally with the first bytes
    Fail,  // refused: the transfer fails
};

struct TextSink {
    std::string* text;
    std::size_t limit;
    OverLimit overLimit;
};

// A CURLOPT_WRITEFUNCTION appending to the TextSink given as
// CURLOPT_WRITEDATA. A block crossing the limit is cut (Drop) or refused
// whole (Fail); running out of memory fails the transfer.
std::size_t appendToText(char* data, std::size_t size, std::size_t count, void* sink);

}  // namespace base
