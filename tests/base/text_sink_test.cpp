/*
 * Feeds blocks to the write callback one at a time and checks both the text kept and the count
 * returned for each block.
 */
#include "base/text_sink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Blocks handed to the sink one after the other, as libcurl does.
struct SinkCase {
    const char* name;
    base::OverLimit overLimit;
    std::vector<std::string> blocks;
    // Under Drop the full block size is returned even when bytes are thrown away: with limit 5,
    // "abc" then "def" answers 3 and 3 but keeps "abcde". libcurl takes a smaller count as a write
    // error, which is how Fail's 0 ends a transfer.
    std::vector<std::size_t> accepted;  // the answer to each block
    std::string kept;
};

TEST(TextSink, KeepsAtMostItsLimitAndCutsOrRefusesThePassingBlock) {
    constexpr std::size_t kLimit = 5;
    const SinkCase cases[] = {
        {"drop: filled exactly", base::OverLimit::Drop, {"abc", "de"}, {3, 2}, "abcde"},
        {"drop: the crossing block is cut, later ones dropped",
         base::OverLimit::Drop,
         {"abc", "def", "g"},
         {3, 3, 1},
         "abcde"},
        {"fail: filled exactly", base::OverLimit::Fail, {"abc", "de"}, {3, 2}, "abcde"},
        {"fail: the crossing block is refused whole",
         base::OverLimit::Fail,
         {"abc", "def"},
         {3, 0},
         "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        base::TextSink sink{&text, kLimit, c.overLimit};
        std::vector<std::size_t> accepted;
        // A copy, since the callback is given a writable pointer.
        for (std::string block : c.blocks) {
            accepted.push_back(base::appendToText(block.data(), 1, block.size(), &sink));
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(text, c.kept);
    }
}

}  // namespace
