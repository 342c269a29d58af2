/*
 * Keeps one deadline per thread: a scope sets it, the free functions read or move it, and the
 * scope's destructor puts the previous one back.
 */
#include "base/transfer_budget.h"

#include <algorithm>

namespace base {
namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> t_deadline;

}  // namespace

ScopedTransferBudget::ScopedTransferBudget(std::chrono::milliseconds total) : m_outer(t_deadline) {
    const auto deadline = std::chrono::steady_clock::now() + total;
    // A nested scope can shorten the time but not lengthen it: with 3 s left outside, an inner
    // budget of 10 s still ends after 3 s.
    t_deadline = m_outer ? std::min(*m_outer, deadline) : deadline;
}

ScopedTransferBudget::~ScopedTransferBudget() { t_deadline = m_outer; }

std::optional<std::chrono::milliseconds> remainingTransferBudget() {
    if (!t_deadline) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *t_deadline - std::chrono::steady_clock::now());
    // Past the deadline the difference is negative; callers get zero instead.
    return std::max(left, std::chrono::milliseconds(0));
}

void extendTransferBudget(std::chrono::steady_clock::duration waited) {
    if (t_deadline) *t_deadline += waited;
}

std::optional<std::chrono::milliseconds> TransferBudgetReader::remaining() const {
    return remainingTransferBudget();
}

void TransferBudgetReader::extend(std::chrono::steady_clock::duration waited) const {
    extendTransferBudget(waited);
}

}  // namespace base
