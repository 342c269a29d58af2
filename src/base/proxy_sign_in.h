// Credentials for proxies that ask to sign in (407): kept in memory for this
// run only, asked from the person at the screen once for all the requests
// that wait for them.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace base {

struct ProxyCredentials {
    std::string user;
    std::string password;
    bool operator==(const ProxyCredentials&) const = default;
};

enum class SignInRequest {
    First,          // the proxy asked and nothing was tried yet
    AfterRefusal,   // the credentials given last were refused
};

// Shows the sign-in question; blocks the calling thread until it is answered.
// Any thread may ask; nullopt means the person cancelled.
class ProxySignInPrompt {
  public:
    virtual ~ProxySignInPrompt() = default;
    virtual std::optional<ProxyCredentials> ask(const std::string& proxyHost,
                                                SignInRequest request) = 0;

    // A thread that must wait for another thread's open question: the thread
    // that shows the questions cannot simply block, or the question never
    // shows. Returns false when the caller may block; otherwise waits here
    // until answered() holds (questionClosed() tells it to look again).
    virtual bool waitHere(const std::function<bool()>& answered) {
        (void)answered;
        return false;
    }
    virtual void questionClosed() {}
};

class ProxySignIn {
  public:
    // The prompt, when there is one, must outlive every request.
    void setPrompt(ProxySignInPrompt* prompt);

    // What requests to the proxy send from the start; nullopt for none.
    std::optional<ProxyCredentials> known(const std::string& proxyHost) const;

    // A request to proxyHost that sent `tried` was answered 407: the
    // credentials to try next, or nullopt when the request must fail. Only one
    // question is open at a time; requests arriving meanwhile wait for it.
    std::optional<ProxyCredentials> afterRefusal(const std::string& proxyHost,
                                                 const std::optional<ProxyCredentials>& tried);

    // The sign-in schemes the proxy offered (a CURLAUTH mask), so that later
    // requests sign in at once instead of being refused first; any scheme
    // until the proxy has said.
    unsigned long schemes(const std::string& proxyHost) const;
    void noteSchemes(const std::string& proxyHost, unsigned long offered);

    // True while some request waits for the person to answer.
    bool waiting() const;

    // A new attempt of the whole run may ask again after a Cancel.
    void allowAskingAgain();

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    ProxySignInPrompt* m_prompt = nullptr;
    std::map<std::string, ProxyCredentials> m_credentials;
    std::set<std::string> m_cancelled;
    std::map<std::string, unsigned long> m_schemes;
    bool m_asking = false;
};

}  // namespace base
