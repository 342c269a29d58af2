// The services every request of the program reaches the network through:
// the proxy resolver, proxy sign-in and the journal of what happened.
#pragma once

#include <memory>

#include "base/network_journal.h"
#include "base/proxy_resolver.h"
#include "base/proxy_sign_in.h"
#include "base/transfer_budget.h"

namespace base {

struct ProxyServices {
    std::shared_ptr<ProxyResolver> resolver;
    std::shared_ptr<ProxySignIn> signIn;
    std::shared_ptr<NetworkJournal> journal;
    std::shared_ptr<const TransferBudgetReader> budget = std::make_shared<TransferBudgetReader>();

    // The process's: the process environment and the desktop's settings,
    // or the ones shared with it.
    static const ProxyServices& program();
    // From now on program() answers services: a shared library's copy of
    // this code is given the program's. services must outlive every request.
    static void share(const ProxyServices& services);
};

}  // namespace base
