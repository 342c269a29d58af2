// A user behind a proxy that asks to sign in: the box asks before anything
// else, the typed account is used by every request, and the whole run goes
// through the proxy.
#include <gmock/gmock.h>

#include <algorithm>

#include "e2e/scenario.h"
#include "support/squid_proxy.h"

namespace e2e {
namespace {

using testsupport::SquidProxy;

TEST_F(Scenario, AProxyAskingToSignInGetsTheTypedAccountAndTheRunGoesThroughIt) {
    SquidProxy squid(SquidProxy::Mode::Basic);
    if (!squid.failure().empty()) GTEST_SKIP() << squid.failure();
    ASSERT_TRUE(serve());
    addSetupEnvironment({{"http_proxy", squid.address()}});
    ASSERT_TRUE(launchSetup());

    // The configuration request is the first to meet the proxy, before the
    // main window shows.
    const auto box = user->waitForSignInBox(kStepLimit);
    ASSERT_TRUE(box) << "the proxy's 407 brought no sign-in box" << testsupport::fileText(user->setupLog()) << testing::PrintToString(squid.accessLog());
    user->shot("sign-in", *box);
    ASSERT_TRUE(user->typeText(squid.user(), *box));
    ASSERT_TRUE(user->pressKeys("Tab", *box));
    ASSERT_TRUE(user->typeText(squid.password(), *box));
    ASSERT_TRUE(user->answerBoxWithKey(*box, "Return")) << "Enter left the sign-in box open";

    ASSERT_TRUE(user->waitForMainWindow()) << "Setup's window did not appear after signing in";
    ASSERT_TRUE(user->installInto(installFolder()));
    ASSERT_TRUE(runToTheFinishedPage()) << testsupport::fileText(user->setupLog()) << testing::PrintToString(squid.accessLog());
    EXPECT_TRUE(std::filesystem::exists(productFolder() / kProductProgram));

    // The package came through the proxy, on the typed account.
    const auto log = squid.accessLog();
    const auto packageGets = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("GET ", 0) == 0 && line.find(kPackageName) != std::string::npos &&
               line.find(" tester") != std::string::npos;
    });
    EXPECT_GT(packageGets, 0) << testing::PrintToString(log);
    // The password is in no log of Setup's.
    EXPECT_EQ(testsupport::fileText(user->setupLog()).find(squid.password()), std::string::npos);
}

}  // namespace
}  // namespace e2e
