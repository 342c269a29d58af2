/*
 * Checks the thinning of repeated log messages: note() returns the lines to write now, which may
 * be none, and untold() returns the counts not yet written.
 */
#include "base/repeated_lines.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The message brings its own leading space, so none follows the colon.
std::string summary(int copies, const std::string& message) {
    return " ... repeated " + std::to_string(copies) + " times so far:" + message;
}

// The first three copies pass unchanged, then counts appear at 4, 8, 16 and 32. The 40th copy
// falls short of 64, so its count is left for untold(), which reports it once.
TEST(RepeatedLines, WritesTheFirstCopiesThenCountsAtEachDoubling) {
    base::RepeatedLines repeats;
    const std::string line = " Request Range: (1, 9) 0-9";
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i) {
        for (const auto& text : repeats.note(line)) written.push_back(text);
        // Other lines in between do not break the count.
        EXPECT_THAT(repeats.note(" line " + std::to_string(i)),
                    ElementsAre(" line " + std::to_string(i)));
    }
    EXPECT_THAT(written, ElementsAre(line, line, line, summary(4, line), summary(8, line),
                                     summary(16, line), summary(32, line)));
    EXPECT_THAT(repeats.untold(), ElementsAre(" ... repeated 40 times in all:" + line));
    EXPECT_THAT(repeats.untold(), IsEmpty());
}

TEST(RepeatedLines, AMessageThatGivesWayTellsItsLastCount) {
    base::RepeatedLines repeats;
    for (int i = 0; i < 5; ++i) repeats.note(" storm");
    // Starts at 1 because the storm message holds one place already; the table is then exactly
    // full and the next new message pushes the storm out.
    for (std::size_t i = 1; i < base::RepeatedLines::kTrackedMessages; ++i)
        repeats.note(" other " + std::to_string(i));
    EXPECT_THAT(repeats.note(" one more"),
                ElementsAre(" ... repeated 5 times in all: storm", " one more"));
    // Forgotten, it starts over.
    EXPECT_THAT(repeats.note(" storm"), ElementsAre(" storm"));
    EXPECT_THAT(repeats.untold(), IsEmpty());
}

}  // namespace
