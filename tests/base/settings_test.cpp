/*
 * Checks where the program's addresses, paths and identifiers come from: built-in values, replaced
 * one by one through a lookup of environment variables, and then a process-wide copy that can be
 * swapped. The override tests pass their own lookup and so leave the real environment alone. The
 * loopback test does read the real environment, since programs started from here inherit it. A
 * test that swaps the process-wide settings must put them back.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

// The values differ from one another, so a variable wired to the wrong field shows up. The signer
// pin is set to empty text, which must count as a value and replace the built-in one.
TEST(Settings, EnvironmentOverridesEachSettingIncludingWithEmptyText) {
    const std::map<std::string, std::string> env = {
        {"QH_USERLOG_ORIGIN", "http://127.0.0.1:1"},
        {"QH_WEBSITE_ORIGIN", "http://127.0.0.1:2"},
        {"QH_GEO_URL", "http://127.0.0.1:3/geo"},
        {"QH_COLLECT_URL", "http://127.0.0.1:4/c"},
        {"QH_TRACKING_ID", "UA-1-2"},
        {"QH_EXCEPTION_URL", "http://127.0.0.1:5/e"},
        {"QH_TRUST_ANCHORS", "/tmp/roots.pem"},
        {"QH_SIGNER_PIN", ""},
        {"QH_REGISTRY_DIR", "/tmp/reg"},
        {"QH_LOCK_DIR", "/tmp/locks"},
        {"QH_TLS_EXTRA_CA", "/tmp/test-ca.pem"},
    };
    // No value means the variable is unset, while an empty string means it is set to nothing.
    // Merging the two would make it impossible to switch a setting off.
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    const auto s = base::Settings::withOverrides(lookup);
    EXPECT_EQ(s.userLogOrigin, "http://127.0.0.1:1");
    EXPECT_EQ(s.websiteOrigin, "http://127.0.0.1:2");
    EXPECT_EQ(s.geoUrl, "http://127.0.0.1:3/geo");
    EXPECT_EQ(s.collectUrl, "http://127.0.0.1:4/c");
    EXPECT_EQ(s.trackingId, "UA-1-2");
    EXPECT_EQ(s.exceptionUrl, "http://127.0.0.1:5/e");
    EXPECT_EQ(s.trustAnchors, "/tmp/roots.pem");
    EXPECT_EQ(s.signerPin, "");
    EXPECT_EQ(s.registryDir, "/tmp/reg");
    EXPECT_EQ(s.lockDir, "/tmp/locks");
    EXPECT_EQ(s.tlsExtraCa, "/tmp/test-ca.pem");
}

TEST(Settings, UnsetVariablesKeepBuiltInValues) {
    const auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    const auto s = base::Settings::withOverrides(none);
    const auto builtIn = base::Settings::builtIn();
    EXPECT_EQ(s.userLogOrigin, builtIn.userLogOrigin);
    EXPECT_EQ(s.trackingId, builtIn.trackingId);
    // With start position 0, rfind can only match at the very beginning, so a result of 0 means
    // "starts with".
    EXPECT_EQ(builtIn.userLogOrigin.rfind("https://", 0), 0u);
    // Only the system store is trusted unless a build says otherwise.
    EXPECT_EQ(builtIn.tlsExtraCa, "");
    // The user's own lock folder unless a build says otherwise.
    EXPECT_EQ(builtIn.lockDir, "");
}

// The test mains keep every service on loopback, for this program and the
// programs it starts: a built-in address here would reach the real services.
TEST(Settings, EveryServiceOfATestRunIsOnLoopback) {
    const auto s = base::settings();
    const std::pair<const char*, std::string> services[] = {
        {"QH_USERLOG_ORIGIN", s.userLogOrigin}, {"QH_WEBSITE_ORIGIN", s.websiteOrigin},
        {"QH_GEO_URL", s.geoUrl},               {"QH_COLLECT_URL", s.collectUrl},
        {"QH_EXCEPTION_URL", s.exceptionUrl},
    };
    for (const auto& [variable, address] : services) {
        EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << variable << ": " << address;
        const char* inherited = std::getenv(variable);
        // Must stop the test on null, because the next line builds a std::string from the pointer.
        ASSERT_NE(inherited, nullptr) << variable;
        EXPECT_EQ(std::string(inherited).rfind("http://127.0.0.1:", 0), 0u)
            << variable << ": " << inherited;
    }
}

TEST(Settings, OverrideReplacesTheSettingsInForce) {
    // Held by value, so the later override cannot change it.
    const auto saved = base::settings();
    auto changed = saved;
    changed.trackingId = "UA-99-9";
    base::overrideSettings(changed);
    EXPECT_EQ(base::settings().trackingId, "UA-99-9");
    // The settings are shared by the whole process; without this, later tests would run with the
    // changed tracking id. The check above is an EXPECT so that this line is reached even when it
    // fails.
    base::overrideSettings(saved);
}

}  // namespace
