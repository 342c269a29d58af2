// Three lists of tasks: all of them (in creation order), the assigned ones
// (taken or finished) and the pending ones (a stack). Used by the driver's
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "download/download_task.h"

class CTaskManager {
  public:
    CTaskManager() = default;
    virtual ~CTaskManager() = default;
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    // Takes ownership; finished tasks go to the assigned list, others to pending.
    void addTask(std::unique_ptr<DownloadTask> task);
    // The most recently added pending task, now Assigned; null when none.
    virtual DownloadTask* takeNextTask();
    virtual int addPendingTask(DownloadTask* task);
    virtual int addAssignedTask(DownloadTask* task);

    bool hasPendingTasks() const;
    bool hasUnfinishedTasks() const;
    // Tasks of the assigned list that are New or Attempted go back to the end
    // of the pending list.
    void requeueUnfinishedTasks();
    // Orders the pending tasks so that the first segment is taken first and
    // the others follow in order: the package's digests can then follow its
    // bytes as they land.
    void takeFromTheFirstSegment();
    void clear();

    const std::vector<std::unique_ptr<DownloadTask>>& allTasks() const { return m_all; }
    std::int32_t TasksCount = 0;

  private:
    std::vector<std::unique_ptr<DownloadTask>> m_all;
    std::vector<DownloadTask*> m_assigned;
    std::vector<DownloadTask*> m_pending;
};
