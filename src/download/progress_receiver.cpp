/*
 * Holds one process-wide receiver in an atomic pointer and forwards progress to it; without one,
 * reports are dropped.
 */
#include "download/progress_receiver.h"

#include <atomic>

namespace {

std::atomic<IProgressReceiver*> g_receiver{nullptr};

}  // namespace

void setProgressReceiver(IProgressReceiver* receiver) {
    g_receiver.store(receiver);
}

void reportProgress(std::int64_t downloaded, std::int64_t total) {
    // Loaded once, so the null check and the call use the same pointer.
    if (IProgressReceiver* receiver = g_receiver.load())
        receiver->UpdateProgress(downloaded, total);
}
