// Service discovery and the user identity kept in the registry.
#include <regex>

#include "weblog_test_support.h"

namespace {
using weblogtest::ProbeWebLog;

constexpr const char* kStoredGuid = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";
// Accepts any version digit, so it checks only the shape of a GUID, not that it is a random one.
const std::regex kGuidForm("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

struct Identity {
    std::string guid;
    std::string userId;
};

// Copies both strings, so the result does not depend on the client's buffers. The null check comes
// first because a std::string must not be built from a null pointer. ADD_FAILURE is used since
// ASSERT macros cannot return from a function that has a result.
Identity identify(weblog::WebLog& client) {
    const char* guid = nullptr;
    const char* userId = nullptr;
    EXPECT_EQ(client.GetUserIdentity(&guid, &userId), 0);
    if (guid == nullptr || userId == nullptr) {
        ADD_FAILURE() << "identity not handed out";
        return {};
    }
    return {guid, userId};
}

class UserIdentity : public weblogtest::ServicesTest {};

TEST_F(UserIdentity, NewMachineGetsARandomGuidAndUserId1001WrittenToTheRegistry) {
    ProbeWebLog client;
    const Identity identity = identify(client);
    EXPECT_TRUE(std::regex_match(identity.guid, kGuidForm)) << identity.guid;
    EXPECT_EQ(identity.userId, "1001");
    EXPECT_EQ(storedValue("guid"), identity.guid);
    EXPECT_EQ(storedValue("user_id"), "1001");
    // Registration makes the identity locally and does not ask the service for it; the one
    // location lookup belongs to the registration.
    EXPECT_EQ(count("/QueryUser"), 0u);
    EXPECT_EQ(count("/geo.csv"), 1u);

    // A second client on the same machine finds that identity.
    ProbeWebLog again;
    // The registry now holds a complete identity, so this client asks the service and reports its
    // answer, 20231, rather than the stored 1001.
    const Identity next = identify(again);
    EXPECT_EQ(next.guid, identity.guid);
    EXPECT_EQ(next.userId, "20231");
    EXPECT_EQ(targets("/QueryUser"), std::vector<std::string>{"/QueryUser?guid=" + identity.guid});
}

TEST_F(UserIdentity, KnownUserTakesTheServiceIdAndLeavesTheRegistryAlone) {
    storeIdentity(kStoredGuid, "555");
    ProbeWebLog client;
    const Identity identity = identify(client);
    EXPECT_EQ(identity.guid, kStoredGuid);
    EXPECT_EQ(identity.userId, "20231");
    // The service's id is used for the session only: 555 stays stored although 20231 was handed
    // out.
    EXPECT_EQ(storedValue("user_id"), "555");
    EXPECT_EQ(targets("/QueryUser"),
              std::vector<std::string>{std::string("/QueryUser?guid=") + kStoredGuid});
    EXPECT_EQ(count("/geo.csv"), 0u);
}

TEST_F(UserIdentity, EmptyServiceAnswerReRegistersTheSameGuidAsUser1001) {
    storeIdentity(kStoredGuid, "555");
    // A 200 with an empty body is an answer, not a failure. It leads to a new registration, which
    // replaces the stored 555 by 1001 but keeps the GUID.
    services.script("/QueryUser", {{200, ""}});
    ProbeWebLog client;
    const Identity identity = identify(client);
    EXPECT_EQ(identity.guid, kStoredGuid);
    EXPECT_EQ(identity.userId, "1001");
    EXPECT_EQ(storedValue("guid"), kStoredGuid);
    EXPECT_EQ(storedValue("user_id"), "1001");
}

TEST_F(UserIdentity, IncompleteOrOverlongStoredIdentityIsRegisteredAgain) {
    struct Case {
        const char* name;
        std::string guid;  // empty: value not written
        std::string userId;
        // Whether registration reuses the stored GUID: it does when only the user id is missing,
        // and makes a new one when the GUID is absent or too long.
        bool keepsGuid;
    };
    const Case cases[] = {
        {"user id missing", kStoredGuid, "", true},
        {"guid missing", "", "555", false},
        {"guid over 259 bytes", std::string(260, 'A'), "555", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty registry folder, because the registration in the case before
        // has stored a complete identity.
        testsupport::TempDir folder;
        base::Settings settings = base::settings();
        settings.registryDir = folder.path().string();
        base::overrideSettings(settings);
        using Value = std::pair<const char*, std::string>;
        for (const auto& [name, value] : {Value{"guid", c.guid}, Value{"user_id", c.userId}}) {
            // Skipping the write leaves the value absent, which is not the same as storing an
            // empty string.
            if (value.empty()) continue;
            ASSERT_TRUE(FuntionImpl::RegWriteString(platform::RegistryRoot::Machine,
                                                    weblogtest::kIdentityKey, name, value));
        }
        // The services are shared by all cases, so the count below must start from zero.
        services.clearRequests();
        ProbeWebLog client;
        const Identity identity = identify(client);
        EXPECT_EQ(count("/QueryUser"), 0u);
        EXPECT_EQ(identity.userId, "1001");
        if (c.keepsGuid) {
            EXPECT_EQ(identity.guid, c.guid);
        } else {
            EXPECT_TRUE(std::regex_match(identity.guid, kGuidForm)) << identity.guid;
        }
        EXPECT_EQ(storedValue("guid"), identity.guid);
        EXPECT_EQ(storedValue("user_id"), "1001");
    }
}

TEST_F(UserIdentity, UnreachableServiceLeavesTheIdentityUnknownAndTheRegistryAsItWas) {
    storeIdentity(kStoredGuid, "555");
    // A failing service is treated differently from one that answers with nothing: the client
    // cannot tell whether the user is known, so it hands out empty strings and must not overwrite
    // the stored identity. Both the discovery file and the query are tried three times.
    services.setFailMode(demo::FailMode::Status500);
    ProbeWebLog client;
    const Identity identity = identify(client);
    EXPECT_EQ(identity.guid, "");
    EXPECT_EQ(identity.userId, "");
    EXPECT_EQ(count("/downloads/service/softwarelog.txt"), 3u);
    EXPECT_EQ(count("/QueryUser"), 3u);
    EXPECT_EQ(storedValue("guid"), kStoredGuid);
    EXPECT_EQ(storedValue("user_id"), "555");

    // Without any server the same holds, and a record cannot be made.
    pointSettingsAt("http://127.0.0.1:" + std::to_string(weblogtest::closedPort()));
    ProbeWebLog offline;
    EXPECT_EQ(identify(offline).userId, "");
    // Without a user id there is nothing to file the record under, so the call reports failure.
    EXPECT_EQ(offline.AddUserLog(5, 1, "", 7, 1033, 124, "", 0, 0), -1);
    EXPECT_EQ(storedValue("user_id"), "555");
}

TEST_F(UserIdentity, NewMachineWithoutNetworkStillStoresANewIdentity) {
    // Unlike a stored identity, a new one needs no confirmation by the service, so registration
    // succeeds with no server at all.
    pointSettingsAt("http://127.0.0.1:" + std::to_string(weblogtest::closedPort()));
    ProbeWebLog client;
    const Identity identity = identify(client);
    EXPECT_TRUE(std::regex_match(identity.guid, kGuidForm)) << identity.guid;
    EXPECT_EQ(identity.userId, "1001");
    EXPECT_EQ(storedValue("guid"), identity.guid);
    EXPECT_EQ(storedValue("user_id"), "1001");
}

TEST_F(UserIdentity, QueryUserIsTriedThreeTimesAndStopsAtTheFirstAnswer) {
    storeIdentity(kStoredGuid, "555");
    // The first try gets 500 and the second gets the id, so the third allowed try must not happen.
    services.script("/QueryUser", {{500, "busy"}, {200, "31337"}});
    ProbeWebLog client;
    EXPECT_EQ(identify(client).userId, "31337");
    EXPECT_EQ(count("/QueryUser"), 2u);
}

// Discovery: the site's file may move the user-log service elsewhere.
class Discovery : public weblogtest::ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(elsewhere.start());
        // With a complete identity stored, identify() sends a /QueryUser, and where that request
        // arrives shows which origin the client uses.
        storeIdentity(kStoredGuid, "555");
    }

    // Where the client's identity query went.
    std::string queriedAt(ProbeWebLog& client) {
        // Both logs are emptied first, so only the requests of this one call decide. Exactly one
        // query must reach one server and none the other; anything else is "unexpected".
        services.clearRequests();
        elsewhere.clearRequests();
        identify(client);
        if (count("/QueryUser") == 1 && elsewhere.requests().empty()) return "built-in";
        const auto moved = elsewhere.requests();
        if (count("/QueryUser") == 0 && moved.size() == 1 &&
            weblogtest::pathOf(moved[0].target) == "/QueryUser")
            return "elsewhere";
        return "unexpected";
    }

    // A second set of services with an origin of its own, to which the file can point.
    demo::DemoServices elsewhere{demo::Options{}};
};

TEST_F(Discovery, OriginFileMovesTheServiceAndOnlyAnOriginIsAccepted) {
    const std::string file = "/downloads/service/softwarelog.txt";
    ProbeWebLog client;
    struct Step {
        std::vector<demo::ScriptedResponse> answers;
        const char* expected;
    };
    // One client runs through all steps, so their order matters. Three failed reads keep the
    // origin found before, which is why the fourth step still expects "elsewhere" after the third.
    // A file that was read but holds no plain origin sends the client back to the built-in one, as
    // the path, the empty text and the ftp address do.
    const Step steps[] = {
        {{{200, elsewhere.origin() + "\r\n"}}, "elsewhere"},
        {{{200, "no letters"}}, "built-in"},
        {{{200, elsewhere.origin() + "/"}}, "elsewhere"},
        {{{500, ""}, {500, ""}, {500, ""}}, "elsewhere"},
        {{{200, elsewhere.origin() + "/path?x"}}, "built-in"},
        {{{500, ""}, {200, "  " + elsewhere.origin()}}, "elsewhere"},
        {{{200, ""}}, "built-in"},
        {{{200, "ftp://127.0.0.1:" + std::to_string(elsewhere.port())}}, "built-in"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.answers.back().body);
        services.script(file, step.answers);
        EXPECT_EQ(queriedAt(client), step.expected);
        // All scripted answers must be used up and no further request made: {500, 200} means two
        // reads, a single 200 means one.
        EXPECT_EQ(count(file), step.answers.size());
        // The accepted origin is stored trimmed: surrounding spaces, the line break and a final
        // slash are gone.
        EXPECT_EQ(client.origin(), std::string(step.expected) == "elsewhere" ? elsewhere.origin()
                                                                             : services.origin());
    }
}

}  // namespace
