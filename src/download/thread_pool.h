// Long-lived worker threads that sleep until given one task, run it, and
// sleep again, and the pool that owns them. Pool operations are made by the
// driver's thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "download/download_task.h"

class CThread {
  public:
    enum State : std::int32_t { Exit = 0, Run = 1, Idle = 2 };

    CThread() = default;
    // Ends the thread (state Exit) and joins it.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    int start();
    int assign(DownloadTask* task);
    // Asks the thread to end after its current run.
    void requestExit();
    // Waits for the thread to end; call requestExit first.
    void join();
    // The thread body has returned.
    bool ended() const { return m_ended.load(); }
    State state() const { return static_cast<State>(m_state.load()); }

  protected:
    // One unit of work on the current task.
    virtual int run() { return 1; }
    DownloadTask* currentTask() const { return m_task; }

  private:
    static int ThreadFunc(CThread* self);
    void wake();

    std::atomic<std::int32_t> m_state{Idle};
    std::atomic<bool> m_ended{false};
    DownloadTask* m_task = nullptr;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeEvent;
    bool m_signalled = false;  // auto-reset event, guarded by m_wakeMutex
    std::thread m_thread;
};

class CThreadManager {
  public:
    CThreadManager() = default;
    // Ends and joins every thread of the pool.
    virtual ~CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;

    // Creates, starts and lists n idle threads; n, or 0 on failure.
    virtual int createThreads(int n);
    CThread* popIdleThread();
    int assignTask(DownloadTask* task);
    void reclaimIdleThreads();
    void stopIdleThreads();
    bool hasBusyThreads() const { return !m_busy.empty(); }
    bool hasIdleThreads() const { return !m_idle.empty(); }

  protected:
    // Takes ownership of a started thread and lists it as idle.
    void addIdleThread(std::unique_ptr<CThread> thread);
    // Ends and joins every thread; derived pools call it before releasing
    // what their threads use.
    void endAllThreads();

  private:
    std::vector<std::unique_ptr<CThread>> m_threads;
    std::vector<CThread*> m_idle;
    std::vector<CThread*> m_busy;
};
