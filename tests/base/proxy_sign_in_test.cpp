#include "base/proxy_sign_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using base::ProxyCredentials;
using base::SignInRequest;

// Answers from a script, one entry per question; an exhausted script cancels.
class ScriptedPrompt : public base::ProxySignInPrompt {
  public:
    explicit ScriptedPrompt(std::vector<std::optional<ProxyCredentials>> answers)
        : m_answers(std::move(answers)) {}

    std::optional<ProxyCredentials> ask(const std::string& host, SignInRequest request) override {
        std::unique_lock lock(m_mutex);
        asked.push_back({host, request});
        // Holds the question open until the test lets it go, so that other
        // requests arrive while it is open.
        m_released.wait(lock, [this] { return m_open == 0; });
        if (m_next >= m_answers.size()) return std::nullopt;
        return m_answers[m_next++];
    }

    void hold() {
        std::lock_guard lock(m_mutex);
        ++m_open;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_open = 0;
        }
        m_released.notify_all();
    }

    std::vector<std::pair<std::string, SignInRequest>> asked;

  private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    int m_open = 0;
    std::vector<std::optional<ProxyCredentials>> m_answers;
    std::size_t m_next = 0;
};

const ProxyCredentials kAnn{"ann", "s3cret"};
const ProxyCredentials kBob{"bob", "pw"};

TEST(ProxySignIn, WithoutAPromptNothingIsAskedAndTheRequestFails) {
    base::ProxySignIn signIn;
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_FALSE(signIn.known("proxy:3128"));
}

TEST(ProxySignIn, AnswersAreKeptPerProxyAndRefusedOnesAskAgain) {
    ScriptedPrompt prompt({kAnn, kBob});
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", std::nullopt), kAnn);
    EXPECT_EQ(signIn.known("proxy:3128"), kAnn);
    EXPECT_FALSE(signIn.known("other:3128"));
    // The proxy refused ann: the person is asked again, told so.
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", kAnn), kBob);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].second, SignInRequest::First);
    EXPECT_EQ(prompt.asked[1].second, SignInRequest::AfterRefusal);
    EXPECT_EQ(prompt.asked[1].first, "proxy:3128");
}

TEST(ProxySignIn, RequestsWaitingMeanwhileTakeTheOneAnswer) {
    ScriptedPrompt prompt({kAnn});
    prompt.hold();
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    constexpr int kRequests = 6;
    std::vector<std::optional<ProxyCredentials>> results(kRequests);
    std::vector<std::thread> requests;
    for (int i = 0; i < kRequests; ++i) {
        requests.emplace_back([&, i] { results[i] = signIn.afterRefusal("proxy:3128", std::nullopt); });
    }
    // Bounded: the question opens as soon as the first request asks.
    for (int spins = 0; spins < 5000 && !signIn.waiting(); ++spins)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(signIn.waiting());
    prompt.release();
    for (auto& request : requests) request.join();
    EXPECT_FALSE(signIn.waiting());
    EXPECT_EQ(prompt.asked.size(), 1u);
    for (const auto& result : results) EXPECT_EQ(result, kAnn);
}

TEST(ProxySignIn, CancelEndsEveryRequestUntilANewAttempt) {
    ScriptedPrompt prompt({std::nullopt, kAnn});
    base::ProxySignIn signIn;
    signIn.setPrompt(&prompt);
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_FALSE(signIn.afterRefusal("proxy:3128", std::nullopt));
    EXPECT_EQ(prompt.asked.size(), 1u);
    signIn.allowAskingAgain();
    EXPECT_EQ(signIn.afterRefusal("proxy:3128", std::nullopt), kAnn);
    EXPECT_EQ(prompt.asked.size(), 2u);
}

}  // namespace
