// The batch manager as the view makes it: its creation, the messages between the two, the menu
// command that shows it, what the view tells it of the source, and the warning for a task that
// keeps nothing.
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "dialogs/IMainView.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/SettingsTestSupport.h"
#include "prefs/CPreferencesBatchManagerDialog.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include "ViewTimelineSupport.h"

#include "SliderViewSupport.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using clipwright::test::kSecond;
using clipwright::test::q;
using clipwright::test::TestEnv;
using namespace shell;

// A view on a real timeline control with the output-name step answered here; its warnings are the
// real ones.
class TaskListView final : public SliderView
{
public:
    using SliderView::SliderView;

protected:
    bool SetOutputFileName(QString &name) override
    {
        name = q("/out/task.mp4");
        return true;
    }
};

std::unique_ptr<KVN_TimeLine> oneClipTask(const QString &output)
{
    auto task = std::make_unique<KVN_TimeLine>();
    task->SetGroupCount(1);
    task->groups[0].output = output;
    task->groups[0].SetTrackCount(1);
    KVN_TimeLineClip clip;
    clip.src = q("/media/mp4_h264_aac.mp4");
    clip.start = 0;
    clip.stop = 2 * kSecond;
    task->groups[0].tracks[0].clips.push_back(clip);
    return task;
}

class ViewTaskListTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
    }
    void makeView()
    {
        m_view = std::make_unique<TaskListView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        ASSERT_NE(m_view->panels().toolWindows.taskList(), nullptr);
    }
    void TearDown() override
    {
        m_view.reset();
        HiveFixture::TearDown();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<TaskListView> m_view;
};

TEST_F(ViewTaskListTest, TheViewMakesTheBatchManagerAndHandsItOver)
{
    const QString folder = TestEnv::makeTempDir(q("tld-log"));
    g_Logger.m_logging = 1;
    ASSERT_TRUE(OpenLogFile(folder, q("Clipwright"), g_Logger, true));
    ASSERT_NO_FATAL_FAILURE(makeView());
    // The manager is made with the view; its window when it is first shown.
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    EXPECT_FALSE(batch->IsWindow());
    EXPECT_EQ(batch->GetPreferencesDialog(), nullptr);
    m_view->SendMessage(WM_COMMAND, kCmdShowBatchManager);
    ASSERT_TRUE(batch->IsWindow());
    batch->ShowWindow(false);
    g_Logger.CloseLog();
    g_Logger.m_logging = 0;
    QFile file(folder + q("/Clipwright.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The window is made after the manager, its preferences window with it.
    const qsizetype newed = log.indexOf("\t\t  new TLD Succeeded\r\n");
    const qsizetype made = log.indexOf("\t_____________CTL Create_____________\r\n");
    const qsizetype preferences = log.indexOf("\tOptionsDialog Created\r\n\tODOwner Set\r\n\tODMenu Set\r\n");
    const qsizetype loaded = log.indexOf("\tOD Loaded fromXMLF\r\n");
    const qsizetype created = log.indexOf("\t_____________CTL Create END_________\r\n\t\t  Create TLD Succeeded\r\n");
    EXPECT_GE(newed, 0) << log.toStdString();
    EXPECT_GT(made, newed) << log.toStdString();
    EXPECT_GT(preferences, made) << log.toStdString();
    EXPECT_GT(loaded, preferences) << log.toStdString();
    EXPECT_GT(created, loaded) << log.toStdString();

    EXPECT_EQ(m_view->GetBatchManager(), &batch->Queue());
    EXPECT_FALSE(batch->IsWindowVisible());
    ASSERT_NE(batch->GetPreferencesDialog(), nullptr);
    EXPECT_EQ(batch->GetPreferencesDialog()->GetSettingsFileName(), q("config_batchManager.xml"));
    EXPECT_FALSE(batch->GetPreferencesDialog()->IsWindowVisible());

    // A change of the list reaches the view; the manager's own Save As request is the view's to carry
    // out, into the file the user names.
    // The first update gives the manager the view's window; this view has none.
    batch->SetOwnerWindow(m_view->GetSafeHwnd());
    auto task = oneClipTask(q("/out/one.mp4"));
    ASSERT_EQ(batch->AddTask(task), 1);
    EXPECT_TRUE(m_view->IsTaskListModified());
    const QString list = TestEnv::makeTempDir(q("tld-save")) + q("/tasks.xtl");
    platform::ui::ModalScript script;
    script.answerFileDialog({list});
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::SaveTaskListAs, 0);
    ASSERT_TRUE(clipwright::test::waitFor([&] { return batch->IsSaved(); }, std::chrono::seconds(30),
                                          "the list saved through the view"));
    EXPECT_TRUE(QFile::exists(list));
    EXPECT_EQ(batch->GetTaskListFileName(), list);
    EXPECT_FALSE(m_view->IsTaskListModified());
}

TEST_F(ViewTaskListTest, CommandsShowTheWindowAndItsPreferences)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    platform::ui::SendMessage(m_view->GetSafeHwnd(), WM_COMMAND, kCmdShowBatchManager, 0);
    EXPECT_TRUE(batch->IsWindowVisible());
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::Preferences, 0);
    EXPECT_TRUE(batch->GetPreferencesDialog()->IsWindowVisible());
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::Hide, 0);
    EXPECT_FALSE(batch->IsWindowVisible());
}

// What the manager is told before its window exists shows in the window once made: a source, a
// task with its row current, a run under way.
TEST_F(ViewTaskListTest, AWindowMadeLateShowsWhatTheManagerWasTold)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    ASSERT_FALSE(batch->IsWindow());
    batch->SetSourceLoaded(true);
    EXPECT_EQ(batch->GetCurrentTaskIndex(), -1);
    auto task = oneClipTask(q("/out/one.mp4"));
    ASSERT_EQ(batch->AddTask(task), 1);
    m_view->SendMessage(WM_COMMAND, kCmdShowBatchManager);
    ASSERT_TRUE(batch->IsWindowVisible());
    ASSERT_NE(batch->GetGrid(), nullptr);
    EXPECT_EQ(batch->GetGrid()->GetRowCount(), 1);
    EXPECT_EQ(batch->GetCurrentTaskIndex(), 0);
    for (const UINT id : {tasks::cmd::AddTask, tasks::cmd::SaveTaskListAs, tasks::cmd::StartAll})
        EXPECT_EQ(batch->GetMenu()->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;

    // A run told before the window is made greys what a run greys in a window made before it.
    m_view.reset();
    ASSERT_NO_FATAL_FAILURE(makeView());
    batch = m_view->panels().toolWindows.taskList();
    batch->SetSourceLoaded(true);
    batch->SetProcessingState(true);
    ASSERT_FALSE(batch->IsWindow());
    m_view->SendMessage(WM_COMMAND, kCmdShowBatchManager);
    ASSERT_NE(batch->GetMenu(), nullptr);
    EXPECT_NE(batch->GetMenu()->GetMenuState(tasks::cmd::AddTask, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(batch->GetMenu()->GetMenuState(tasks::cmd::SaveTaskListAs, MF_BYCOMMAND) & MF_GRAYED, 0u);
    batch->SetProcessingState(false);
    EXPECT_EQ(batch->GetMenu()->GetMenuState(tasks::cmd::AddTask, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// A task that would keep nothing is refused with the box that says so; nothing is queued.
TEST_F(ViewTaskListTest, ATaskKeepingNothingIsRefusedWithTheWarning)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    ASSERT_EQ(m_view->control.Model().LoadTimelineXml(
                  markedSourceText(q("/media/mp4_h264_aac.mp4"), 10 * kSecond, {{0, 0}, {10 * kSecond, 0}},
                                   q("/media/mp4_h264_aac.mlmix")),
                  false),
              S_OK);
    m_view->SetSourcePath(q("/media/mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    script.answerFileDialog({TestEnv::makeTempDir(q("tld-empty")) + q("/out.mp4")});
    script.answerMessageBox(IDOK, q("Please select at least one interval to be kept."));
    EXPECT_FALSE(m_view->AddTaskToBatchList());
    ASSERT_FALSE(script.asked().empty());
    EXPECT_EQ(script.asked().back().kind, platform::ui::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(script.asked().back().text,
              q("Please select at least one interval to be kept.\nFor more information see help file."));
    EXPECT_TRUE(script.unanswered().empty());
    EXPECT_EQ(m_view->panels().toolWindows.taskList()->GetTaskCount(), 0);
}

// With no source the batch manager offers neither Add Task nor Update Task, and no task is current.
TEST_F(ViewTaskListTest, ClosingTheSourceTellsTheBatchManager)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    auto task = oneClipTask(q("/out/one.mp4"));
    ASSERT_EQ(batch->AddTask(task), 1);
    batch->SetSourceLoaded(true);
    batch->SelectTask(0);
    ASSERT_EQ(batch->GetMenu()->GetMenuState(tasks::cmd::AddTask, MF_BYCOMMAND) & MF_GRAYED, 0u);
    m_view->EraseAllSettings();
    EXPECT_EQ(batch->GetCurrentTaskIndex(), -1);
    for (const UINT id : {tasks::cmd::AddTask, tasks::cmd::UpdateTask})
        EXPECT_NE(batch->GetMenu()->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
}

} // namespace

namespace {

// A key of the batch manager's own hotkey table (Ctrl+O, Load Task List) becomes its request to the
// view, which asks for the list to open.
TEST_F(ViewTaskListTest, TheManagersHotkeyReachesTheView)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    batch->SetOwnerWindow(m_view->GetSafeHwnd());
    // Its keys reach a window that has been shown.
    m_view->SendMessage(WM_COMMAND, kCmdShowBatchManager);
    ASSERT_NE(batch->GetPreferencesDialog(), nullptr);
    batch->GetPreferencesDialog()->SetKeyStateSource(
        [](UINT vk) -> std::int16_t { return vk == platform::ui::VK_CONTROL ? std::int16_t(-32768) : std::int16_t(0); });
    platform::ui::ModalScript script;
    script.answerFileDialogCancel();
    platform::ui::Msg key{batch->GetSafeHwnd(), WM_KEYDOWN, 'O', 1};
    EXPECT_TRUE(platform::ui::MessageLoop::PreTranslate(key));
    ASSERT_TRUE(clipwright::test::waitFor(
        [&] {
            return !script.asked().empty() &&
                   script.asked().back().kind == platform::ui::ModalRequest::Kind::FileDialog &&
                   script.asked().back().open;
        },
        std::chrono::seconds(30), "the view asking for the list to open"));
    EXPECT_TRUE(script.unanswered().empty());
}

} // namespace

namespace {

// Going to the notification area takes a shown batch manager along and brings it back; without a
// notification area nothing is hidden, since nothing could show it again.
TEST_F(ViewTaskListTest, TheNotificationAreaTakesTheShownManagerAlong)
{
    ASSERT_NO_FATAL_FAILURE(makeView());
    tasks::CTaskListDialog *batch = m_view->panels().toolWindows.taskList();
    m_view->SendMessage(WM_COMMAND, kCmdShowBatchManager);
    ASSERT_TRUE(batch->IsWindowVisible());
    m_view->SendMessage(kMainViewMinimizeToTray);
    EXPECT_EQ(batch->IsWindowVisible(), !platform::ui::TrayIcon::IsAvailable());
    m_view->SendMessage(WM_COMMAND, kCmdShowProgram);
    EXPECT_TRUE(batch->IsWindowVisible());
}

} // namespace
