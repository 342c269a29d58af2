/*
 * Gives the client an identity and the facts its records carry. GetUserIdentity drives the path:
 * it first settles the service origin, then asks that origin about the stored identity, and
 * registers a local one if the answer calls for it. Registration also looks up the public address,
 * country and city. The results stay in members that the record and report calls put into their
 * URLs, so identity has to be fetched before records are sent.
 */
#include "weblog/web_log.h"

#include <chrono>
#include <cstdio>

#include "base/settings.h"
#include "base/url_encoding.h"
#include "weblog/boundary.h"
#include "weblog/geolocation.h"
#include "weblog/guid.h"
#include "weblog/service_origin.h"
#include "weblog/stored_identity.h"

namespace weblog {
namespace {

constexpr int kServiceAttempts = 3;
constexpr int kGeolocationFetches = 5;
constexpr const char* kNewUserId = "1001";
constexpr const char* kDiscoveryPath = "/downloads/service/softwarelog.txt";

}  // namespace

std::uint64_t WebLog::steadyTicks() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}

// ticks is declared before startTick in the class, and members are initialised in that order, so
// the clock can be read here.
WebLog::WebLog(TickSource tickSource)
    : ticks(std::move(tickSource)),
      startTick(ticks()),
      serviceOrigin(base::settings().userLogOrigin) {}

WebLog::~WebLog() {
    std::fputs("00000000000000000000000000000000000", stdout);
}

int WebLog::HttpGetWithRetries(const std::string& url, std::string& body, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        body.clear();
        if (HttpGet(url, body) == 0) return 0;
    }
    return -1;
}

// The pointers handed out point into the members, so they hold only until the identity changes or
// the object goes. The answer is 0 even when the service was unreachable; both texts are then
// whatever the members held.
int WebLog::GetUserIdentity(const char** guidOut, const char** userIdOut) {
    resultOrFailure(0, [this] {
        DiscoverServiceOrigin();
        // Only -1 registers. On -2 the stored identity is left as it is, so an outage does not
        // overwrite it.
        if (QueryUser() == -1) RegisterUser();
        return 0;
    });
    if (guidOut != nullptr) *guidOut = userGuid.c_str();
    if (userIdOut != nullptr) *userIdOut = userId.c_str();
    return 0;
}

void WebLog::DiscoverServiceOrigin() {
    std::string body;
    if (HttpGetWithRetries(base::settings().websiteOrigin + kDiscoveryPath, body,
                           kServiceAttempts) != 0)
        return;
    // The file redirects every later request, so it is taken only when it
    // names a web origin and nothing else.
    serviceOrigin = originFromDiscoveryFile(body).value_or(base::settings().userLogOrigin);
}

int WebLog::QueryUser() {
    const StoredIdentity stored = readStoredIdentity();
    // Half an identity is kept: a stored guid without a user id goes to RegisterUser, which reuses
    // the guid and replaces the id.
    if (!stored.guid || !stored.userId) {
        userGuid = stored.guid.value_or("");
        userId = stored.userId.value_or("");
        return -1;
    }
    std::string body;
    const std::string url = serviceOrigin + "/QueryUser?guid=" + base::formEncode(*stored.guid);
    if (HttpGetWithRetries(url, body, kServiceAttempts) != 0) return -2;
    userGuid = *stored.guid;
    // An empty answer means the service does not know the guid: the result is -1, and RegisterUser
    // then sets the id to "1001".
    userId = body.empty() ? *stored.userId : body;
    return body.empty() ? -1 : 0;
}

void WebLog::RegisterUser() {
    if (userGuid.empty()) userGuid = newGuid();
    LookupPublicAddressIfUnknown();
    userId = kNewUserId;
    writeStoredIdentity(userGuid, userId);
}

void WebLog::LookupPublicAddressIfUnknown() {
    if (publicAddress.empty() || country.empty()) LookupPublicAddress();
}

void WebLog::LookupPublicAddress() {
    const std::string url = base::settings().geoUrl;
    std::string body;
    HttpGet(url, body);
    if (body.empty()) return;
    // The fetch above counts as the first, so at most five are made: four repeats, then fetches is
    // 5 and the old values stay.
    for (int fetches = 1; !isSuccessfulLookup(body); ++fetches) {
        if (fetches == kGeolocationFetches) return;
        body.clear();
        HttpGet(url, body);
    }
    Geolocation location = parseGeolocation(body);
    country = std::move(location.country);
    city = std::move(location.city);
    publicAddress = std::move(location.publicAddress);
}

}  // namespace weblog
