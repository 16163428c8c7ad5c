#pragma once

// Builders and recording fakes shared by the batch manager's tests.
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/ITaskListHost.h"

#include "core/RegisteredMessages.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "timeline/TimelineRecords.h"

#include "common/Wait.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace tasklist_test {

struct ClipShape
{
    QString src;
    std::int64_t start = 0;
    std::int64_t stop = 10'000'000;
};

// A trimming task of one group and one track: one clip per entry, the given output.
inline std::unique_ptr<KVN_TimeLine> makeTask(const std::vector<ClipShape> &clips, const QString &output)
{
    auto task = std::make_unique<KVN_TimeLine>();
    task->SetGroupCount(1);
    KVN_TimeLineGroup &group = task->groups[0];
    group.output = output;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.audio = 1;
    track.video = 1;
    track.SetClipCount(static_cast<std::int32_t>(clips.size()));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        track.clips[i].src = clips[i].src;
        track.clips[i].start = clips[i].start;
        track.clips[i].stop = clips[i].stop;
        track.clips[i].audio = 1;
        track.clips[i].video = 1;
    }
    return task;
}

inline std::unique_ptr<KVN_TimeLine> makeTask(const QString &source, const QString &output)
{
    return makeTask(std::vector<ClipShape>{{source}}, output);
}

// The owner window: records every WM_TASKLIST_CMD (wParam, operation) it receives.
class RecordingOwner : public platform::ui::Window
{
public:
    RecordingOwner() { Create(nullptr, QRect(0, 0, 10, 10)); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TASKLIST_CMD) {
            received.emplace_back(wParam, lParam);
            return 0;
        }
        return platform::ui::Window::WindowProc(message, wParam, lParam);
    }
    // The operations received, in order, after every posted message was delivered.
    std::vector<std::pair<WPARAM, LPARAM>> drain()
    {
        EXPECT_TRUE(clipwright::test::waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; },
                                              clipwright::test::kWaitBound, "posted messages delivered"));
        return std::exchange(received, {});
    }
    // The last menu-state bits received (operation 6), -1 none.
    static long long lastBits(const std::vector<std::pair<WPARAM, LPARAM>> &ops)
    {
        long long bits = -1;
        for (const auto &[w, l] : ops)
            if (l == 6)
                bits = static_cast<long long>(w);
        return bits;
    }
    std::vector<std::pair<WPARAM, LPARAM>> received;
};

class FakeHost : public tasks::ITaskListHost
{
public:
    void SetTaskListModified(bool modified) override { modifiedCalls.push_back(modified); }
    void SaveTaskListBackup() override { ++backups; }
    bool ResolveMissingSources(std::vector<KVN_TimeLine> &tasks, QWidget *) override
    {
        for (const KVN_TimeLine &task : tasks)
            resolved << (task.groups.empty() ? QString() : task.groups[0].output);
        return true;
    }
    bool GetSplitDialogServices(tasks::SplitDialogServices &) override
    {
        ++splitAsked;
        return offerSplitWindow;
    }
    void PrepareBatchRun() override { ++prepared; }
    editing::EditingRun *GetEditingRun() override { return nullptr; }
    editing::CommonEngineOptions GetEngineOptions() override { return {}; }
    bool offerSplitWindow = false;
    int prepared = 0;
    std::vector<bool> modifiedCalls;
    int backups = 0;
    QStringList resolved;
    int splitAsked = 0;
};

// A batch manager with its window built (hidden), a recording owner and a fake host.
struct BatchFixture
{
    BatchFixture() : dialog(&host)
    {
        EXPECT_TRUE(dialog.CreateWindow());
        dialog.SetOwnerWindow(owner.GetSafeHwnd());
    }
    // Adds tasks without questions (distinct outputs).
    void addTasks(int count, const QString &prefix = QStringLiteral("/media/in"))
    {
        for (int i = 0; i < count; ++i) {
            auto task = makeTask(prefix + QString::number(i) + QStringLiteral(".mp4"),
                                 QStringLiteral("/out/o") + QString::number(i) + QStringLiteral(".mp4"));
            ASSERT_EQ(dialog.AddTask(task), 1);
        }
    }
    FakeHost host;
    RecordingOwner owner;
    tasks::CTaskListDialog dialog;
};

} // namespace tasklist_test

namespace tasklist_test {

// A left press on the middle of a cell, as the grid receives it.
inline void clickCell(tasks::CTaskListCtrl &grid, int column, int row, WPARAM flags = 0)
{
    grid.EnsureRowVisible(row);
    const QPoint c = grid.GetCellRect(column, row).center();
    grid.SendMessage(WM_LBUTTONDOWN, flags,
                     MAKELPARAM(static_cast<std::uint16_t>(c.x()), static_cast<std::uint16_t>(c.y())));
}

// Room for every column and a dozen rows.
inline void makeRoomy(tasks::CTaskListDialog &dialog)
{
    dialog.GetWidget()->resize(1400, 600);
    dialog.LayoutControls();
}

} // namespace tasklist_test
