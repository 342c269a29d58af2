// Users behind proxies: one that asks to sign in (the box asks before
// anything else and the typed account serves every request), and ones set
// only in the desktop's settings, as GNOME keeps them. Each whole run goes
// through the proxy.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "e2e/scenario.h"
#include "support/loopback_server.h"
#include "support/squid_proxy.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using testsupport::SquidProxy;

// Ranged GETs of the package in the proxy's log, by the user named.
long packageRequests(const SquidProxy& squid, const std::string& user) {
    const auto log = squid.accessLog();
    return std::count_if(log.begin(), log.end(), [&user](const std::string& line) {
        return line.rfind("GET ", 0) == 0 && line.find(kPackageName) != std::string::npos &&
               line.ends_with(user);
    });
}

// GNOME's proxy settings in GSettings' keyfile form, in a session that says
// it is GNOME; no proxy variables. The services are on 127.0.0.1, which
// GNOME's default list of hosts to reach directly holds: the list is emptied.
std::map<std::string, std::string> gnomeSession(const std::filesystem::path& config,
                                                const std::string& proxySettings) {
    std::filesystem::create_directories(config / "glib-2.0/settings");
    std::ofstream(config / "glib-2.0/settings/keyfile")
        << "[system/proxy]\nignore-hosts=@as []\n" << proxySettings;
    return {{"GSETTINGS_BACKEND", "keyfile"}, {"XDG_CONFIG_HOME", config.string()},
            {"DESKTOP_SESSION", "gnome"},     {"XDG_CURRENT_DESKTOP", "GNOME"},
            {"http_proxy", ""},               {"https_proxy", ""}};
}

class DesktopProxyScenario : public Scenario {
  protected:
    // Installs with the session's settings and checks the run went through squid.
    void installThrough(const SquidProxy& squid, const std::map<std::string, std::string>& session) {
        addSetupEnvironment(session);
        ASSERT_TRUE(startSetup());
        ASSERT_TRUE(user->installInto(installFolder()));
        ASSERT_TRUE(runToTheFinishedPage());
        EXPECT_TRUE(std::filesystem::exists(productFolder() / kProductProgram));
        EXPECT_GT(packageRequests(squid, " -"), 0) << testing::PrintToString(squid.accessLog());
    }

    testsupport::TempDir settings;
};

TEST_F(Scenario, AProxyAskingToSignInGetsTheTypedAccountAndTheRunGoesThroughIt) {
    SquidProxy squid(SquidProxy::Mode::Basic);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    ASSERT_TRUE(serve());
    addSetupEnvironment({{"http_proxy", squid.address()}});
    ASSERT_TRUE(launchSetup());

    // The configuration request is the first to meet the proxy, before the
    // main window shows.
    const auto box = user->waitForSignInBox(kStepLimit);
    ASSERT_TRUE(box) << "the proxy's 407 brought no sign-in box";
    user->shot("sign-in", *box);
    ASSERT_TRUE(user->typeText(squid.user(), *box));
    ASSERT_TRUE(user->pressKeys("Tab", *box));
    ASSERT_TRUE(user->typeText(squid.password(), *box));
    ASSERT_TRUE(user->answerBoxWithKey(*box, "Return")) << "Enter left the sign-in box open";

    ASSERT_TRUE(user->waitForMainWindow()) << "Setup's window did not appear after signing in";
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(runToTheFinishedPage());
    EXPECT_TRUE(std::filesystem::exists(productFolder() / kProductProgram));

    // The package came through the proxy, on the typed account.
    EXPECT_GT(packageRequests(squid, " tester"), 0) << testing::PrintToString(squid.accessLog());
    // The password is in no log of Setup's.
    EXPECT_EQ(testsupport::fileText(user->setupLog()).find(squid.password()), std::string::npos);
}

TEST_F(DesktopProxyScenario, AProxySetOnlyInGnomesSettingsCarriesTheRun) {
    SquidProxy squid(SquidProxy::Mode::Open);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    ASSERT_TRUE(serve());
    installThrough(squid, gnomeSession(settings.path(),
                                       "mode='manual'\n[system/proxy/http]\n"
                                       "host='127.0.0.1'\nport=" +
                                           std::to_string(squid.port()) + "\n"));
}

TEST_F(DesktopProxyScenario, AProxyFileOfTheDesktopCarriesTheRun) {
    SquidProxy squid(SquidProxy::Mode::Open);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    testsupport::LoopbackServer pac;
    const std::string script = "function FindProxyForURL(url, host) { return 'PROXY 127.0.0.1:" +
                               std::to_string(squid.port()) + "'; }\n";
    pac.server().Get("/proxy.pac", [script](const httplib::Request&, httplib::Response& res) {
        res.set_content(script, "application/x-ns-proxy-autoconfig");
    });
    ASSERT_TRUE(pac.start());
    ASSERT_TRUE(serve());
    installThrough(squid, gnomeSession(settings.path(), "mode='auto'\n"
                                                        "autoconfig-url='" +
                                                            pac.url("/proxy.pac") + "'\n"));
}

}  // namespace
}  // namespace e2e
