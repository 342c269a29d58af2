// The statistics client as other programs see it: an interface and three
// plain C entry points. Text parameters are UTF-8; a null text counts as
// empty. Text handed out through out-parameters stays valid until the next
// request of the same kind on the same object.
#pragma once

#define QH_WEBLOG_EXPORT __attribute__((visibility("default")))

class IWebLog {
public:
    // 0 when the user-log service answered with a non-empty body, else -1.
    virtual int AddUserLog(int opId, int result, const char* resultData, int softwareId,
                           int languageId, int siteId, const char* curVersion, int activityId,
                           int versionId) = 0;
    // Discovers the service, checks or registers the user; always 0.
    virtual int GetUserIdentity(const char** guidOut, const char** userIdOut) = 0;
    virtual int QueryTools(const char** answerOut, int softwareId, int languageId) = 0;
    virtual int QueryDownloader(const char** answerOut, int downloaderId, int languageId,
                                int siteId) = 0;
    virtual int ReportLog(int softwareId, const char* email, const char* content,
                          const char* uploadId) = 0;
    // One analytics event hit: 0 sent, -1 transport failure, -2 missing
    // argument, -3 unexpected answer.
    virtual int SendEvent(const char* trackingId, const char* appName, const char* appVersion,
                          const char* category, const char* action, const char* label,
                          const char* customDimensions) = 0;

protected:
    // Objects are released with DestroyExportObj only.
    virtual ~IWebLog() = default;
};

extern "C" {
// A new client, or null when it cannot be created.
QH_WEBLOG_EXPORT IWebLog* CreateExportObj();
// Releases a client from CreateExportObj; null is ignored.
QH_WEBLOG_EXPORT void DestroyExportObj(IWebLog* obj);
// Sends one user-log record from a thread of its own; returns 0 at once.
QH_WEBLOG_EXPORT int NSISLog(int opId, int softwareId, int languageId, int siteId);
// The library has a copy of the program's network code of its own: a program
// built with this source hands it its proxy services (resolver, sign-in,
// journal), so that one answer and one typed account serve every request.
// Before any client is made; services must outlive the library's use.
QH_WEBLOG_EXPORT void ShareProxyServices(const void* services);
}
