/*
 * Runs tasks on worker threads, each driven by one atomic state. assign sets Run and wakes the
 * worker, ThreadFunc calls run and puts the state back to Idle, and reclaimIdleThreads later
 * notices this and moves the thread from the busy list to the idle one. Until that call,
 * assignTask can't pick a thread that has finished its run.
 */
#include "download/thread_pool.h"

#include <easylogging++.h>

#include <algorithm>
#include <system_error>

CThread::~CThread() {
    requestExit();
    join();
}

int CThread::start() {
    try {
        m_thread = std::thread(&CThread::ThreadFunc, this);
    } catch (const std::system_error& error) {
        LOG(INFO) << " [Error]: thread start failed: " << error.what();
        return 0;
    }
    return 1;
}

int CThread::assign(DownloadTask* task) {
    m_task = task;
    // The store publishes m_task to the worker, so it comes first.
    m_state.store(Run);
    wake();
    return 1;
}

void CThread::requestExit() {
    m_state.store(Exit);
    wake();
}

void CThread::join() {
    // The thread isn't joinable if start failed or an earlier call has joined it, so a repeated
    // join does nothing.
    if (m_thread.joinable()) m_thread.join();
}

void CThread::wake() {
    {
        std::lock_guard lock(m_wakeMutex);
        // The flag is set under the mutex so that the change can't fall between the worker's check
        // of it and its sleep, which would lose the notification.
        m_signalled = true;
    }
    m_wakeEvent.notify_one();
}

int CThread::ThreadFunc(CThread* self) {
    for (;;) {
        LOG(INFO) << " The Adrress of p is: " << static_cast<const void*>(self);
        const std::int32_t state = self->m_state.load();
        if (state == Idle) {
            // Auto-reset event: a signal sent before the wait is kept in the flag.
            std::unique_lock lock(self->m_wakeMutex);
            self->m_wakeEvent.wait(lock, [self] { return self->m_signalled; });
            // The loop then reads the state anew. A worker that saw Run before the signal came
            // finds the flag still set after its run, passes here once more and then sleeps.
            self->m_signalled = false;
        } else if (state == Exit) {
            break;
        } else if (state == Run) {
            self->run();
            // An exit requested during the run must not be overwritten by Idle.
            std::int32_t expected = Run;
            self->m_state.compare_exchange_strong(expected, Idle);
        }
    }
    self->m_ended.store(true);
    return 1;
}

CThreadManager::~CThreadManager() {
    endAllThreads();
}

int CThreadManager::createThreads(int n) {
    for (int i = 0; i < n; ++i) {
        auto thread = std::make_unique<CThread>();
        if (thread->start() == 0) return 0;
        addIdleThread(std::move(thread));
    }
    return n;
}

CThread* CThreadManager::popIdleThread() {
    if (m_idle.empty()) return nullptr;
    CThread* thread = m_idle.back();
    m_idle.pop_back();
    return thread;
}

int CThreadManager::assignTask(DownloadTask* task) {
    CThread* thread = popIdleThread();
    if (thread == nullptr) return 0;
    thread->assign(task);
    m_busy.push_back(thread);
    return 1;
}

void CThreadManager::reclaimIdleThreads() {
    // Threads still running keep to the front in their order; one in state Exit stays in the busy
    // list too.
    const auto firstIdle = std::stable_partition(m_busy.begin(), m_busy.end(), [](CThread* thread) {
        return thread->state() != CThread::Idle;
    });
    m_idle.insert(m_idle.end(), firstIdle, m_busy.end());
    m_busy.erase(firstIdle, m_busy.end());
}

void CThreadManager::stopIdleThreads() {
    for (CThread* thread : m_idle) thread->requestExit();
}

void CThreadManager::addIdleThread(std::unique_ptr<CThread> thread) {
    m_idle.push_back(thread.get());
    m_threads.push_back(std::move(thread));
}

void CThreadManager::endAllThreads() {
    // All are asked first so that they end in parallel.
    for (const auto& thread : m_threads) thread->requestExit();
    for (const auto& thread : m_threads) thread->join();
}
