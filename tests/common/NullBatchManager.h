/*
 * Answers the batch manager interface with constants, so a test can derive from it and replace
 * just the calls it cares about. No method here keeps state or reads its arguments, so the answers
 * agree whatever was called before: after AddTask() the task count is still 0 and the current
 * index still -1.
 */
#pragma once

#include "editing/EditingRun.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace clipwright::test {

// A batch manager with no tasks, no list and no dropped files, that refuses what it is offered; the
// tests' batch managers override what they follow.
class NullBatchManager : public editing::IBatchManager
{
public:
    bool StartBatchProcessing(std::int32_t) override { return false; }
    bool IsProcessing() const override { return false; }
    void AddLogLine(const QString &, int) override {}
    void SetProcessingState(bool) override {}
    void SetSourceLoaded(bool) override {}
    // The pointer comes by reference and is not moved from, so the caller still owns the task
    // after the refusal.
    int AddTask(std::unique_ptr<KVN_TimeLine> &) override { return -1; }
    int UpdateTask(int, std::unique_ptr<KVN_TimeLine> &, bool) override { return -1; }
    bool RemoveTask(int) override { return false; }
    int GetTaskCount() override { return 0; }
    int GetCurrentTaskIndex() override { return -1; }
    void SelectTask(int) override {}
    bool SaveTaskList(const QString &, int) override { return false; }
    int GetQueuedTaskCount() override { return 0; }
    int GetQueuedTask(int, KVN_TimeLine &) override { return -1; }
    QString GetTaskListFileName() override { return QString(); }
    // The caller's object is left untouched; the return value alone tells that there is no task.
    bool GetTask(int, KVN_TimeLine &) override { return false; }
    HRESULT LoadTaskList(const QString &) override { return E_FAIL; }
    HRESULT ReadTaskList(const QString &, std::vector<KVN_TimeLine> &, QString &) override { return E_FAIL; }
    // The list is taken by value, so one that was moved in is gone although the call fails.
    HRESULT TakeTaskList(const QString &, std::vector<KVN_TimeLine>) override { return E_FAIL; }
    bool WriteTaskList(const QString &, CXmlTextBuffer *) override { return false; }
    void SetTaskListFileName(const QString &) override {}
    void UpdateMenuState() override {}
    int GetDroppedFileCount() override { return 0; }
    QString GetDroppedFileName(int) override { return QString(); }
};

} // namespace clipwright::test
