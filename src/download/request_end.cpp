#include "download/request_end.h"

namespace {

constexpr long kWholeStatus = 200;
constexpr long kPartStatus = 206;

}  // namespace

RequestEnd endOfRequest(const RequestFacts& facts) {
    if (facts.complete) return RequestEnd::Progress;
    if (facts.status != kWholeStatus && facts.status != kPartStatus) return RequestEnd::Failed;
    switch (facts.code) {
        case CURLE_OPERATION_TIMEDOUT:
            // A slow link: a range cut by our time limit goes on from there
            // next time; a whole-file stream would start over.
            return facts.gotBytes && !facts.wholeFile ? RequestEnd::Progress : RequestEnd::Failed;
        case CURLE_WRITE_ERROR:
            // Refused or not stored on our side: not the server's shortfall.
            return RequestEnd::Failed;
        default:
            // The content began and ended early: a clean end, a cut or a
            // reset, whatever it brought.
            return RequestEnd::Short;
    }
}
