// Analytics event hits (measurement protocol, version 1).
#include "base/settings.h"
#include "base/url_encoding.h"
#include "weblog/boundary.h"
#include "weblog/client_id.h"
#include "weblog/web_log.h"

namespace weblog {

int WebLog::SendEvent(const char* trackingId, const char* appName, const char* appVersion,
                      const char* category, const char* action, const char* label,
                      const char* customDimensions) {
    return resultOrFailure(-1, [&] {
        for (const char* required :
             {trackingId, appName, appVersion, category, action, customDimensions}) {
            if (textOf(required).empty()) return -2;
        }
        using base::formEncode;
        // customDimensions arrives as ready-made "&cdN=" fields with encoded values.
        const std::string body =
            "v=1&tid=" + formEncode(trackingId) + "&cid=" + formEncode(clientId()) +
            "&t=event&ec=" + formEncode(category) + "&ea=" + formEncode(action) +
            "&el=" + formEncode(textOf(label)) + "&an=" + formEncode(appName) +
            "&av=" + formEncode(appVersion) + customDimensions;
        // One empty header line: no request headers of our own.
        const HttpPostClient::Reply reply = postClient.post(base::settings().collectUrl, "", body);
        if (reply.result != CURLE_OK || reply.status != 200 || reply.body.empty()) return -1;
        return reply.body.starts_with("GIF") ? 0 : -3;
    });
}

}  // namespace weblog
