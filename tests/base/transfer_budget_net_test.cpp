// A thread's total time for its requests: what the configuration request
// before the window shows gets, whatever each request's own limits.
#include <gtest/gtest.h>

#include <chrono>

#include "base/proxied_transfer.h"
#include "base/transfer_budget.h"
#include "base/transfer_handle.h"
#include "support/dead_ends.h"
#include "support/proxy_services.h"

namespace {

using namespace std::chrono_literals;

// A request with no time limit of its own, to a server that never answers.
CURLcode requestWithoutALimit(const testsupport::SilentProxy& silent) {
    const base::TransferHandle handle = base::newTransferHandle();
    base::prepareTransfer(handle.get(), base::TlsTrust{});
    const std::string address = silent.address() + "/config.xml";
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    return base::performProxied(handle.get(), address, testsupport::fixedProxyServices());
}

TEST(TransferBudget, ASpentBudgetMakesNoRequest) {
    testsupport::SilentProxy silent;
    const base::ScopedTransferBudget budget(0ms);
    EXPECT_EQ(requestWithoutALimit(silent), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(silent.connections(), 0);
}

TEST(TransferBudget, EndsARequestThatWouldWaitForEver) {
    testsupport::SilentProxy silent;
    const base::ScopedTransferBudget budget(300ms);
    EXPECT_EQ(requestWithoutALimit(silent), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(silent.connections(), 1);
}

TEST(TransferBudget, AnInnerBudgetNeverOutlastsTheOuterOne) {
    EXPECT_FALSE(base::remainingTransferBudget());
    {
        const base::ScopedTransferBudget outer(1s);
        {
            const base::ScopedTransferBudget inner(1h);
            EXPECT_LE(*base::remainingTransferBudget(), 1000ms);
        }
        // Time spent waiting for the person is given back.
        base::extendTransferBudget(1h);
        EXPECT_GT(*base::remainingTransferBudget(), 1000ms);
    }
    EXPECT_FALSE(base::remainingTransferBudget());
}

}  // namespace
