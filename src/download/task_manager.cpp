/*
 * Moves tasks between a pending stack and an assigned list, both holding raw pointers to tasks
 * that addTask puts in the owning list. takeNextTask moves one task from pending to assigned, and
 * requeueUnfinishedTasks moves New and Attempted ones back for another try. No method locks.
 */
#include "download/task_manager.h"

#include <algorithm>

void CTaskManager::addTask(std::unique_ptr<DownloadTask> task) {
    // The pointer is kept because the move empties task; the caller must not pass null, since the
    // status is read below.
    DownloadTask* added = task.get();
    m_all.push_back(std::move(task));
    if (added->TaskStatus == TaskState::Finished) {
        addAssignedTask(added);
    } else {
        addPendingTask(added);
    }
}

DownloadTask* CTaskManager::takeNextTask() {
    if (m_pending.empty()) return nullptr;
    DownloadTask* task = m_pending.back();
    m_pending.pop_back();
    task->TaskStatus = TaskState::Assigned;
    m_assigned.push_back(task);
    return task;
}

int CTaskManager::addPendingTask(DownloadTask* task) {
    if (task == nullptr) return 0;
    m_pending.push_back(task);
    return 1;
}

int CTaskManager::addAssignedTask(DownloadTask* task) {
    if (task == nullptr) return 0;
    m_assigned.push_back(task);
    return 1;
}

bool CTaskManager::hasPendingTasks() const {
    return !m_pending.empty();
}

bool CTaskManager::hasUnfinishedTasks() const {
    // A task still Assigned counts as unfinished here, though requeueUnfinishedTasks leaves it in
    // the assigned list.
    return !m_pending.empty() ||
           std::any_of(m_assigned.begin(), m_assigned.end(), [](const DownloadTask* task) {
               return task->TaskStatus != TaskState::Finished;
           });
}

void CTaskManager::requeueUnfinishedTasks() {
    const auto stays = [](const DownloadTask* task) {
        const TaskState status = task->TaskStatus;
        return status != TaskState::New && status != TaskState::Attempted;
    };
    const auto moved = std::stable_partition(m_assigned.begin(), m_assigned.end(), stays);
    m_pending.insert(m_pending.end(), moved, m_assigned.end());
    m_assigned.erase(moved, m_assigned.end());
}

// Starts 0, 200, 100 are sorted to 200, 100, 0, so pop_back gives 0 first. Tasks added or requeued
// later go to the end unsorted.
void CTaskManager::takeFromTheFirstSegment() {
    // The pending list is taken from its back.
    std::stable_sort(
        m_pending.begin(), m_pending.end(),
        [](const DownloadTask* a, const DownloadTask* b) { return a->StartPos > b->StartPos; });
}

void CTaskManager::clear() {
    m_pending.clear();
    m_assigned.clear();
    m_all.clear();
}
