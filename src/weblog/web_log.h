// The statistics client: user identity, user-log records, tool and
// downloader queries against the maker's user-log service, and analytics
// event hits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "weblog/http_post_client.h"
#include "weblog/iweblog.h"

namespace weblog {

class WebLog : public IWebLog {
  public:
    // Milliseconds from a steady clock; replaceable so that use times can be
    // checked without waiting.
    using TickSource = std::function<std::uint64_t()>;
    static std::uint64_t steadyTicks();

    explicit WebLog(TickSource ticks = &WebLog::steadyTicks);
    ~WebLog() override;
    WebLog(const WebLog&) = delete;
    WebLog& operator=(const WebLog&) = delete;

    int AddUserLog(int opId, int result, const char* resultData, int softwareId, int languageId,
                   int siteId, const char* curVersion, int activityId, int versionId) override;
    int GetUserIdentity(const char** guidOut, const char** userIdOut) override;
    int QueryTools(const char** answerOut, int softwareId, int languageId) override;
    int QueryDownloader(const char** answerOut, int downloaderId, int languageId,
                        int siteId) override;
    int ReportLog(int softwareId, const char* email, const char* content,
                  const char* uploadId) override;
    int SendEvent(const char* trackingId, const char* appName, const char* appVersion,
                  const char* category, const char* action, const char* label,
                  const char* customDimensions) override;

  protected:
    // Appends the body of a 200 answer to body; 0 on success, else -1.
    static int HttpGet(const std::string& url, std::string& body);
    void DiscoverServiceOrigin();
    // 0 known user, -1 to be registered, -2 service unreachable.
    int QueryUser();
    void RegisterUser();
    void LookupPublicAddress();

    const std::string& origin() const { return serviceOrigin; }

  private:
    // Up to attempts GETs, each into an emptied body, until one succeeds.
    static int HttpGetWithRetries(const std::string& url, std::string& body, int attempts);
    void LookupPublicAddressIfUnknown();

    std::string userGuid;
    std::string userId;
    std::string publicAddress;
    std::string country;
    std::string city;
    std::uint32_t useTime = 0;
    TickSource ticks;
    std::uint64_t startTick;
    std::string serviceOrigin;
    std::string toolsAnswer;
    std::string downloaderAnswer;
    HttpPostClient postClient;
};

}  // namespace weblog
