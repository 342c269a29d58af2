// A total time for the requests one thread makes in a scope, whatever their
// own limits and retries: the configuration request before the window shows
// must not keep the user waiting beyond it.
#pragma once

#include <chrono>
#include <optional>

namespace base {

class ScopedTransferBudget {
  public:
    explicit ScopedTransferBudget(std::chrono::milliseconds total);
    ~ScopedTransferBudget();
    ScopedTransferBudget(const ScopedTransferBudget&) = delete;
    ScopedTransferBudget& operator=(const ScopedTransferBudget&) = delete;

  private:
    std::optional<std::chrono::steady_clock::time_point> m_outer;
};

// What is left of this thread's budget (zero when spent); nothing outside one.
std::optional<std::chrono::milliseconds> remainingTransferBudget();

// Time spent waiting for the person at the screen is not the network's.
void extendTransferBudget(std::chrono::steady_clock::duration waited);

// The two calls above for requests made by a shared library's copy of this
// code: virtual, so that they read the budget of the program that made the
// object, where the scope was opened.
class TransferBudgetReader {
  public:
    virtual ~TransferBudgetReader() = default;
    virtual std::optional<std::chrono::milliseconds> remaining() const;
    virtual void extend(std::chrono::steady_clock::duration waited) const;
};

}  // namespace base
