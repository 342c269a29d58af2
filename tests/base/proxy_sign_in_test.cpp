/*
 * Exercises how requests refused by a proxy obtain credentials through one shared object. A
 * refusal opens a question on the prompt, the answer is kept under the proxy's address, and
 * requests arriving meanwhile share it. The scripted prompt hands out its answers in order and
 * records what was asked, so the tests count questions as well as results. Where a prompt is used,
 * it is set before the first request and declared first, so that it outlives the object pointing
 * to it.
 */
#include "base/proxy_sign_in.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/scripted_prompt.h"

namespace {

using base::ProxyCredentials;
using base::SignInRequest;

using testsupport::ScriptedPrompt;

const ProxyCredentials kAnn{"ann", "s3cret"};
const ProxyCredentials kBob{"bob", "pw"};

TEST(ProxySignIn, WithoutAPromptNothingIsAskedAndTheRequestFails) {
    base::ProxySignIn signIn;
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_FALSE(signIn.known("proxy:3128"));
}

// The second argument is what the refused request had sent. Sending ann and being refused makes
// the kept ann useless, so a new question opens instead of ann being returned again.
TEST(ProxySignIn, AnswersAreKeptPerProxyAndRefusedOnesAskAgain) {
    ScriptedPrompt prompt({kAnn, kBob});
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", std::nullopt), kAnn);
    EXPECT_EQ(signIn.known("proxy:3128"), kAnn);
    EXPECT_FALSE(signIn.known("other:3128"));
    // The proxy refused ann: the person is asked again, told so.
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", kAnn), kBob);
    ASSERT_EQ(prompt.asked().size(), 2u);
    EXPECT_EQ(prompt.asked()[0].second, SignInRequest::First);
    EXPECT_EQ(prompt.asked()[1].second, SignInRequest::AfterRefusal);
    EXPECT_EQ(prompt.asked()[1].first, "proxy:3128");
}

TEST(ProxySignIn, RequestsWaitingMeanwhileTakeTheOneAnswer) {
    ScriptedPrompt prompt({kAnn});
    // Held before the threads start, so the first question cannot be answered before the others
    // have had a chance to arrive.
    prompt.hold();
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    constexpr int kRequests = 6;
    std::vector<std::optional<ProxyCredentials>> results(kRequests);
    std::vector<std::thread> requests;
    for (int i = 0; i < kRequests; ++i) {
        // The index is captured by value because the loop changes it. The results are sized
        // beforehand, so each thread writes its own element and nothing is reallocated.
        requests.emplace_back([&, i] { results[i] = signIn.afterRefusal("proxy:3128", std::nullopt); });
    }
    // Bounded: the question opens as soon as the first request asks.
    for (int spins = 0; spins < 5000 && !signIn.waiting(); ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This proves one open question, not that all six requests have arrived. A late one finds the
    // kept answer, so the count of questions stays at one.
    EXPECT_TRUE(signIn.waiting());
    prompt.release();
    for (auto& request : requests) request.join();
    EXPECT_FALSE(signIn.waiting());
    EXPECT_EQ(prompt.asked().size(), 1u);
    for (const auto& result : results) EXPECT_EQ(result, kAnn);
}

// The thread that shows the questions never blocks on one another thread
// opened: it would never show.
TEST(ProxySignIn, TheShowingThreadWaitsForAnOpenQuestionByLettingItShow) {
    ScriptedPrompt prompt({kAnn});
    prompt.waitsHere = true;
    prompt.hold();
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    std::optional<ProxyCredentials> worker;
    std::thread asking([&] { worker = signIn.afterRefusal("proxy:3128", std::nullopt); });
    for (int spins = 0; spins < 5000 && !signIn.waiting(); ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This test does not call release(): the call made here has to get the held question answered
    // through the prompt's own wait, which waitedHere() counts.
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", std::nullopt), kAnn);
    asking.join();
    EXPECT_EQ(worker, kAnn);
    EXPECT_EQ(prompt.asked().size(), 1u);
    EXPECT_GE(prompt.waitedHere(), 1);
}

// The scripted nullopt is the cancel. The second request fails without a question, so the count
// stays at 1 until allowAskingAgain() lets the next one reach ann.
TEST(ProxySignIn, CancelEndsEveryRequestUntilANewAttempt) {
    ScriptedPrompt prompt({std::nullopt, kAnn});
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_EQ(prompt.asked().size(), 1u);
    signIn.allowAskingAgain();
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", std::nullopt), kAnn);
    EXPECT_EQ(prompt.asked().size(), 2u);
}

}  // namespace
