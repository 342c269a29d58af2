/*
 * Checks endOfRequest, which sorts a finished transfer into Progress, Short or Failed from its
 * curl code, HTTP status and three flags. The table pairs cases that differ in a single fact,
 * since the same curl code can lead to different ends. A change to the sorting therefore shows up
 * as one named row.
 */
#include "download/request_end.h"

#include <gtest/gtest.h>

namespace {

// Only answers that make real progress spare the pause before the next
// request; the server's own shortfall is told apart from other failures.
TEST(RequestEnd, OnlyRealProgressCountsAsProgress) {
    const struct {
        const char* name;
        // A time limit after some bytes is Progress for a range (206) but Failed for a whole-file
        // stream (200). CURLE_PARTIAL_FILE is Short even when no byte came, while a clean 503 is
        // Failed.
        RequestFacts facts;
        RequestEnd end;
    } cases[] = {
        {"complete segment", {CURLE_OK, 206, true, true, false}, RequestEnd::Progress},
        {"complete whole file", {CURLE_OK, 200, true, true, true}, RequestEnd::Progress},
        {"range cut by our time limit",
         {CURLE_OPERATION_TIMEDOUT, 206, false, true, false},
         RequestEnd::Progress},
        {"stream cut by our time limit",
         {CURLE_OPERATION_TIMEDOUT, 200, false, true, true},
         RequestEnd::Failed},
        {"time limit before any byte",
         {CURLE_OPERATION_TIMEDOUT, 206, false, false, false},
         RequestEnd::Failed},
        {"body shorter than announced",
         {CURLE_PARTIAL_FILE, 200, false, true, true},
         RequestEnd::Short},
        {"announced body never sent",
         {CURLE_PARTIAL_FILE, 200, false, false, true},
         RequestEnd::Short},
        {"whole file with a shorter length", {CURLE_OK, 200, false, true, true}, RequestEnd::Short},
        {"part of the range, cleanly", {CURLE_OK, 206, false, true, false}, RequestEnd::Short},
        {"reset mid-body", {CURLE_RECV_ERROR, 206, false, true, false}, RequestEnd::Short},
        {"error page", {CURLE_OK, 503, false, false, false}, RequestEnd::Failed},
        {"refused range", {CURLE_WRITE_ERROR, 206, false, false, false}, RequestEnd::Failed},
        {"no connection", {CURLE_COULDNT_CONNECT, 0, false, false, false}, RequestEnd::Failed},
    };
    for (const auto& c : cases) EXPECT_EQ(endOfRequest(c.facts), c.end) << c.name;
}

}  // namespace
