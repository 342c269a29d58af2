// The plain C entry points of libweblog.so.
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/proxy_services.h"
#include "weblog/iweblog.h"
#include "weblog/web_log.h"

namespace {

// One record asked for through NSISLog, with the client that sends it.
struct NsisRecord {
    int opId;
    int softwareId;
    int languageId;
    int siteId;
    weblog::WebLog* client;
};

// Clients of NSISLog live until the process ends: their threads are detached
// and may still run while static objects are destroyed, so neither the list
// nor the clients are ever freed.
std::mutex g_recordsMutex;
std::vector<NsisRecord>* g_records = new std::vector<NsisRecord>;

void sendRecord(NsisRecord record) {
    record.client->GetUserIdentity(nullptr, nullptr);
    record.client->AddUserLog(record.opId, 1, "", record.softwareId, record.languageId,
                              record.siteId, "", 0, 0);
}

}  // namespace

extern "C" {

void ShareProxyServices(const void* services) {
    if (services != nullptr)
        base::ProxyServices::share(*static_cast<const base::ProxyServices*>(services));
}

IWebLog* CreateExportObj() {
    try {
        return new weblog::WebLog();
    } catch (...) {
        return nullptr;
    }
}

void DestroyExportObj(IWebLog* obj) {
    delete static_cast<weblog::WebLog*>(obj);
}

int NSISLog(int opId, int softwareId, int languageId, int siteId) {
    try {
        const NsisRecord record{opId, softwareId, languageId, siteId, new weblog::WebLog()};
        {
            std::lock_guard lock(g_recordsMutex);
            g_records->push_back(record);
        }
        std::thread(sendRecord, record).detach();
    } catch (...) {
        // Out of memory or threads: the record is lost, the caller goes on.
    }
    return 0;
}

}  // extern "C"
