// The batch manager's window: menu state and its report to the owner, the locked state of a run,
// hotkeys, the grid's and the menu bar's requests, the log pane, the caption, dropped files,
// opening the list in the text editor, and pictures for review.
#include "TaskListTestSupport.h"

#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/TaskListIds.h"

#include "controls/CSkinLogView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using namespace tasklist_test;
namespace cmd = tasks::cmd;

namespace {

// Looks the item up by its command id, so it also finds items inside submenus. The state is a set
// of bits, so only the grey bit is masked out; a check mark on the same item does not change the
// answer.
bool isGrayed(tasks::CTaskListDialog &dialog, UINT id)
{
    return (dialog.GetMenu()->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

// Renders the widget into a pixmap and writes it to a folder beside the binary directory, creating
// that folder first. A failed save is an EXPECT, so the test is marked failed but goes on to its
// remaining pictures.
void savePicture(QWidget *w, const QString &name)
{
    const QString dir = TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + u'/' + name)) << name.toStdString();
}

} // namespace

// Each row sets up a list, a focus and a source, then compares the menu with the bits the owner
// got. The rows show how the bits add up: 0x4 is in each of them, 0x1 follows the loaded source,
// 0x18 appears once there are tasks, and 0x2 needs both a source and a focused task. So 3 tasks
// with focus and source give 0x4 + 0x1 + 0x18 + 0x2 = 0x1F, and losing the focus leaves 0x1D.
TEST(TaskListWindow, MenuStateAndTheBitsSentToTheOwner)
{
    struct Case
    {
        const char *what;
        int tasks;
        bool sourceLoaded;
        // Zero-based row, with -1 for no focus; task 2 of 3 is therefore 1.
        int focus;
        long long bits;
        bool updateEnabled;
    };
    const Case cases[] = {
        {"empty list", 0, false, -1, 0x4, false},
        {"empty list, source loaded", 0, true, -1, 0x5, false},
        {"task 2 of 3 focused, source loaded", 3, true, 1, 0x1F, true},
        {"no focus", 3, true, -1, 0x1D, false},
        {"no source", 3, false, 1, 0x1C, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, so that no focus, source or task carries over from the row
        // before.
        BatchFixture f;
        f.addTasks(c.tasks);
        f.dialog.SelectTask(c.focus);
        // Throws away the reports caused by adding and selecting, so that what is read below can
        // only come from SetSourceLoaded. The rows that pass false need a report as well.
        f.owner.drain();
        f.dialog.SetSourceLoaded(c.sourceLoaded);
        // Sent, not posted: the owner has it when the call returns.
        ASSERT_FALSE(f.owner.received.empty());
        EXPECT_EQ(RecordingOwner::lastBits(f.owner.received), c.bits);
        EXPECT_EQ(isGrayed(f.dialog, cmd::UpdateTask), !c.updateEnabled);
        for (UINT id : {cmd::SaveTaskList, cmd::SaveTaskListAs, cmd::StartAll})
            EXPECT_EQ(isGrayed(f.dialog, id), c.tasks == 0) << id;
        // Deleting depends on the focus and not on the source: the "no source" row has task 1
        // focused and must leave this item enabled while Update is grey.
        EXPECT_EQ(isGrayed(f.dialog, cmd::DeleteSelected), c.tasks == 0 || c.focus < 0);
        EXPECT_FALSE(isGrayed(f.dialog, cmd::LoadTaskList));
        EXPECT_TRUE(isGrayed(f.dialog, cmd::OpenInNotepad)) << "no file name yet";
    }
}

// Locks the window in the state that would otherwise enable the most (tasks, a source and a
// focused row), so a grey item or a missing message can only be due to the run.
TEST(TaskListWindow, ProcessingLocksMenusGridAndRequests)
{
    BatchFixture f;
    f.addTasks(3);
    f.dialog.SetSourceLoaded(true);
    f.dialog.SelectTask(1);
    f.dialog.SetProcessingState(true);
    // Drops whatever the setup and the locking itself sent; the empty check further down is about
    // the requests alone.
    f.owner.drain();

    EXPECT_FALSE(f.dialog.GetGrid()->IsEditable());
    for (UINT id : {cmd::SaveTaskList, cmd::SaveTaskListAs, cmd::Hide})
        EXPECT_FALSE(isGrayed(f.dialog, id)) << id;
    for (UINT id : {cmd::LoadTaskList, cmd::OpenInNotepad, cmd::AddTask, cmd::UpdateTask, cmd::EditTask,
                    cmd::DeleteSelected, cmd::ChangeOutFolder, cmd::DisableAudio, cmd::DisableVideo, cmd::StartAll,
                    cmd::StartSelected, cmd::Preferences})
        EXPECT_TRUE(isGrayed(f.dialog, id)) << id;
    EXPECT_FALSE(isGrayed(f.dialog, cmd::ShowLog)) << "the Log menu is never locked";

    // These calls bypass the menu, so a grey item cannot stop them: each request has to test the
    // lock itself. That includes the grid's load code, and even UpdateMenuState must not report to
    // the owner during a run.
    f.dialog.RequestAddTask();
    f.dialog.RequestUpdateTask();
    f.dialog.RequestLoadTaskList();
    f.dialog.RequestSaveTaskList();
    f.dialog.RequestSaveTaskListAs();
    f.dialog.StartAllTasks();
    f.dialog.SendMessage(WM_TASKLISTCTRL_CMD, 0, tasks::code::Load);
    f.dialog.UpdateMenuState();
    EXPECT_TRUE(f.owner.drain().empty());

    // Unlocking has to send a new report without being asked, since the owner got none during the
    // run. The value 0x1F shows that the source, the tasks and the focused row all survived the
    // lock.
    f.dialog.SetProcessingState(false);
    EXPECT_TRUE(f.dialog.GetGrid()->IsEditable());
    EXPECT_FALSE(isGrayed(f.dialog, cmd::AddTask));
    EXPECT_EQ(RecordingOwner::lastBits(f.owner.drain()), 0x1F);
}

// A hotkey arrives as a message carrying the command id, not through the menu, so the handler must
// look up the item's grey state before it runs the command. With an empty list, Start All and Save
// As are both grey.
TEST(TaskListWindow, HotKeysRunOnlyEnabledItems)
{
    BatchFixture f;
    f.owner.drain();
    f.dialog.SendMessage(tasks::kHotKeyCommand, cmd::StartAll, 0);
    f.dialog.SendMessage(tasks::kHotKeyCommand, cmd::SaveTaskListAs, 0);
    EXPECT_TRUE(f.owner.drain().empty()) << "grey items ignore their keys";

    f.dialog.SendMessage(tasks::kHotKeyCommand, cmd::LoadTaskList, 0);
    f.addTasks(1);
    // Clears the load request and the reports from adding the task, leaving exactly one operation
    // to be counted after the next key.
    f.owner.drain();
    EXPECT_EQ(f.dialog.SendMessage(tasks::kHotKeyCommand, cmd::StartAll, 0), 0);
    const auto ops = f.owner.drain();
    ASSERT_EQ(ops.size(), 1u);
    // The first value is 0 for starting the whole list; starting the selected tasks sends the same
    // operation with 1.
    EXPECT_EQ(ops[0], (std::pair<WPARAM, LPARAM>{0, tasks::op::Start}));
}

// Checks that grid codes and menu commands are translated into the owner's operations, one request
// for each message. The grid's save code asks for a plain save, while the menu's Save As keeps its
// own operation, so the owner can tell whether to ask for a name.
TEST(TaskListWindow, RequestsFromGridAndMenuBar)
{
    struct Case
    {
        const char *what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::pair<WPARAM, LPARAM> op;
    };
    const Case cases[] = {
        {"grid code 3 loads", WM_TASKLISTCTRL_CMD, 0, tasks::code::Load, {0, tasks::op::LoadList}},
        {"grid code 2 saves under the name", WM_TASKLISTCTRL_CMD, 0, tasks::code::Save, {0, tasks::op::SaveList}},
        {"menu Save As always asks", WM_COMMAND, cmd::SaveTaskListAs, 0, {0, tasks::op::SaveListAs}},
        {"menu Add", WM_COMMAND, cmd::AddTask, 0, {0, tasks::op::AddTask}},
        {"menu Update", WM_COMMAND, cmd::UpdateTask, 0, {0, tasks::op::UpdateTask}},
        {"grid start selected", WM_TASKLISTCTRL_CMD, 1, tasks::code::Start, {1, tasks::op::Start}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f;
        makeRoomy(f.dialog);
        f.addTasks(2);
        // Clicking a cell in row 0 gives Update and "start selected" a row to act on. The messages
        // this causes are drained before the request is sent.
        clickCell(*f.dialog.GetGrid(), tasks::column::Type, 0);
        f.owner.drain();
        f.dialog.SendMessage(c.message, c.wParam, c.lParam);
        std::vector<std::pair<WPARAM, LPARAM>> requests;
        // Menu state reports may arrive along with a request, so they are filtered out and only
        // real requests are counted.
        for (const auto &op : f.owner.drain())
            if (op.second != tasks::op::MenuState)
                requests.push_back(op);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], c.op);
    }
}

// Showing the log adds its 150 pixels to the window instead of taking them from the grid: 400
// becomes 550 and the minimum height goes from 300 to 450. Hiding it must restore both numbers.
TEST(TaskListWindow, LogPaneMakesTheWindowTaller)
{
    BatchFixture f;
    QWidget *w = f.dialog.GetWidget();
    w->resize(700, 400);
    // Laid out explicitly, because Qt can hold back the resize event of a widget that is not
    // visible.
    f.dialog.LayoutControls();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height; hence
    // the + 1 when comparing edges here and below.
    EXPECT_EQ(f.dialog.GetGrid()->geometry().bottom() + 1, w->height() - tasks::kStatusBarHeight);
    EXPECT_EQ(w->minimumHeight(), 300);
    EXPECT_EQ(w->minimumWidth(), 600);

    f.dialog.SendMessage(WM_COMMAND, cmd::ShowLog, 0);
    EXPECT_TRUE(f.dialog.IsLogShown());
    EXPECT_EQ(w->height(), 550);
    EXPECT_EQ(w->minimumHeight(), 450);
    EXPECT_NE(f.dialog.GetMenu()->GetMenuState(cmd::ShowLog, MF_BYCOMMAND) & MF_CHECKED, 0u);
    const QRect log = f.dialog.GetLogPane()->geometry();
    EXPECT_EQ(log.height(), 150);
    EXPECT_EQ(log.bottom() + 1, w->height() - tasks::kStatusBarHeight);
    EXPECT_EQ(f.dialog.GetGrid()->geometry().bottom() + 1, log.top());

    // The pane reports its log file starting (1, 0) and stopping (0, 0) for the menu's check.
    f.dialog.SendMessage(WM_LOGWINDOW_CMD, 1, 0);
    EXPECT_NE(f.dialog.GetMenu()->GetMenuState(cmd::WriteLogFile, MF_BYCOMMAND) & MF_CHECKED, 0u);
    f.dialog.SendMessage(WM_LOGWINDOW_CMD, 0, 0);
    EXPECT_EQ(f.dialog.GetMenu()->GetMenuState(cmd::WriteLogFile, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // The (0, 0) just sent means that file writing stopped and must not be taken for the hide
    // request, which differs only in its second value.
    EXPECT_TRUE(f.dialog.IsLogShown());

    // The pane's own "Hide Log" comes back as WM_LOGWINDOW_CMD (0, 1).
    f.dialog.SendMessage(WM_LOGWINDOW_CMD, 0, 1);
    EXPECT_FALSE(f.dialog.IsLogShown());
    EXPECT_EQ(w->height(), 400);
    EXPECT_EQ(w->minimumHeight(), 300);
}

// The caption shows the file name when it is set, but RetranslateTexts puts back the bare title.
// The text editor item depends on the name: enabled once there is one, grey again when it is
// cleared.
TEST(TaskListWindow, CaptionFollowsTheNameUntilTheLanguageChanges)
{
    BatchFixture f;
    f.dialog.SetTaskListFileName(QStringLiteral("/lists/week.xtl"));
    EXPECT_EQ(f.dialog.GetWindowText(), QStringLiteral("Batch Manager - /lists/week.xtl"));
    EXPECT_FALSE(isGrayed(f.dialog, cmd::OpenInNotepad));
    f.dialog.RetranslateTexts(QStringLiteral("ENGLISH"));
    EXPECT_EQ(f.dialog.GetWindowText(), QStringLiteral("Batch Manager"));
    f.dialog.SetTaskListFileName(QString());
    EXPECT_EQ(f.dialog.GetWindowText(), QStringLiteral("Batch Manager"));
    EXPECT_TRUE(isGrayed(f.dialog, cmd::OpenInNotepad));
    EXPECT_EQ(f.dialog.GetMenu()->GetMenuString(0, MF_BYPOSITION), QStringLiteral("File"));
    EXPECT_EQ(f.dialog.GetMenu()->GetMenuString(cmd::EditTask, MF_BYCOMMAND),
              QStringLiteral("Edit Task with Clipwright\tEnter"));
}

// The message to the owner carries no paths, only that a drop took place; the paths are read back
// by index. A refused path leaves no gap, so the third dropped file becomes index 1, and an index
// past the end gives an empty string.
TEST(TaskListWindow, DroppedFilesAreHandedToTheOwner)
{
    BatchFixture f;
    f.owner.drain();
    // 1 + 1100 + 4 = 1105 characters. It stands between two good paths to show that one refusal
    // does not end the drop.
    const QString tooLong = QStringLiteral("/") + QString(1100, u'x') + QStringLiteral(".mp4");
    // Has to exist before the drop, as it answers the message box that would otherwise wait for a
    // user.
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK);
    f.dialog.OnDropFiles({QStringLiteral("/media/a.mp4"), tooLong, QStringLiteral("/media/b list.xtl")});
    EXPECT_EQ(f.dialog.GetDroppedFileCount(), 2);
    EXPECT_EQ(f.dialog.GetDroppedFile(0), QStringLiteral("/media/a.mp4"));
    EXPECT_EQ(f.dialog.GetDroppedFile(1), QStringLiteral("/media/b list.xtl"));
    EXPECT_TRUE(f.dialog.GetDroppedFile(2).isEmpty());
    ASSERT_EQ(script.asked().size(), 1u) << "the path the records cannot hold is refused aloud";
    const auto ops = f.owner.drain();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], (std::pair<WPARAM, LPARAM>{0, tasks::op::DroppedFiles}));

    // A drop during a run is ignored entirely: the two earlier paths stay as they were and the
    // owner hears nothing.
    f.dialog.SetProcessingState(true);
    f.dialog.OnDropFiles({QStringLiteral("/media/c.mp4")});
    EXPECT_EQ(f.dialog.GetDroppedFileCount(), 2);
    EXPECT_TRUE(f.owner.drain().empty());
}

// Answering No skips the save but not the opening. In both cases the file on disk is opened, and
// only its contents and the saved state differ.
TEST(TaskListWindow, TextEditorOpensTheFileAfterTheSaveQuestion)
{
    struct Case
    {
        int answer;
        bool written;
    };
    const Case cases[] = {{IDYES, true}, {IDNO, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        BatchFixture f;
        f.addTasks(1);
        const QString path = TestEnv::makeTempDir() + QStringLiteral("/open me.xtl");
        // Writing gives the list its file name and marks it saved; the task added next makes it
        // unsaved again, which is what brings up the question.
        ASSERT_TRUE(f.dialog.WriteTaskList(path, nullptr));
        auto more = makeTask(QStringLiteral("/media/more0.mp4"), QStringLiteral("/out/more.mp4"));
        ASSERT_EQ(f.dialog.AddTask(more), 1);
        ASSERT_FALSE(f.dialog.IsSaved());

        QList<QUrl> opened;
        platform::ui::ModalScript script;
        {
            // Starts from the current shell and replaces just the two calls of interest. The
            // replacement is installed for this block only, while the script and the opened list
            // live outside it so they can be checked afterwards.
            platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
            shell.openUrl = [&opened](const QUrl &url) {
                opened << url;
                return true;
            };
            shell.startDetached = [](const QString &, const QStringList &, const QString &) {
                ADD_FAILURE() << "no program is started by name";
                return false;
            };
            platform::ScopedService installed(platform::ui::DesktopShellSlot(), shell);
            script.answerMessageBox(c.answer);
            f.dialog.OpenTaskListInNotepad();
        }

        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text,
                  QStringLiteral("Do you want to save changes into \"open me.xtl\" before opening?"));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toLocalFile(), path);
        EXPECT_EQ(f.dialog.IsSaved(), c.written);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.readAll().constData() + 2));
        EXPECT_EQ(text.contains(QStringLiteral("/media/more0.mp4")), c.written);
    }
}

// Measures the texts with the header's font and checks each line by itself, since a cell with two
// intervals can hold several lines and the widest one decides whether it fits.
TEST(TaskListWindow, TypeAndIntervalTextsFitTheirColumns)
{
    BatchFixture f;
    auto task = makeTask({{QStringLiteral("/media/holiday.mp4"), 20'000'000, 60'000'000},
                          {QStringLiteral("/media/holiday.mp4"), 300'000'000, 36'000'000'000}},
                         QStringLiteral("/out/holiday_Trimmed.mp4"));
    ASSERT_EQ(f.dialog.AddTask(task), 1);
    tasks::CTaskListCtrl *grid = f.dialog.GetGrid();
    const QFontMetrics metrics(grid->Header()->font());
    for (const int column : {tasks::column::Type, tasks::column::Intervals}) {
        const QString text = grid->GetItemText(column, 0);
        ASSERT_FALSE(text.isEmpty()) << column;
        // The cell draws its text two pixels in from either side.
        for (const QString &line : text.split(u'\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), grid->GetColumnWidth(column) - 4) << line.toStdString();
    }
}

// Builds one window and photographs it in several states, so the order matters: each step starts
// from the state the previous one left. The multi-interval task is row 0 and the three added ones
// are rows 1 to 3.
TEST(TaskListWindow, ReviewPictures)
{
    BatchFixture f;
    auto multi = makeTask({{QStringLiteral("/media/holiday.mp4"), 0, 120'000'000},
                           {QStringLiteral("/media/holiday.mp4"), 300'000'000, 450'000'000}},
                          QStringLiteral("/out/holiday_Trimmed.mp4"));
    ASSERT_EQ(f.dialog.AddTask(multi), 1);
    f.addTasks(3);
    f.dialog.AddLogLine(QStringLiteral("Tasks loaded from: /lists/week.xtl"), 0);
    f.dialog.AddLogLine(QStringLiteral("Started task #1 (/out/holiday_Trimmed.mp4)"), 2);
    f.dialog.AddLogLine(QStringLiteral("Load failed."), 1);
    f.dialog.SetTaskListFileName(QStringLiteral("/lists/week.xtl"));
    QWidget *w = f.dialog.GetWidget();
    w->resize(1000, 320);
    f.dialog.ShowWindow(true);
    f.dialog.SendMessage(WM_COMMAND, cmd::ShowLog, 0);
    ASSERT_TRUE(f.dialog.IsLogShown());
    savePicture(w, QStringLiteral("batch_manager_with_log.png"));

    // The list opens on the second click on the same cell, which is why the click is repeated.
    clickCell(*f.dialog.GetGrid(), tasks::column::Audio, 1);
    clickCell(*f.dialog.GetGrid(), tasks::column::Audio, 1);
    ASSERT_FALSE(f.dialog.GetGrid()->GetInPlaceList()->isHidden());
    savePicture(w, QStringLiteral("batch_manager_in_place_list.png"));
    // Closes the in-place list before another cell is clicked, so that it is not still open in the
    // steps that follow.
    f.dialog.GetGrid()->EndCellEdit();

    // The context menu as the "Dest file" cell of a trimming task opens it.
    clickCell(*f.dialog.GetGrid(), tasks::column::Dest, 2);
    {
        platform::ui::ModalScript script;
        // Answers the popup with 0, meaning that nothing was chosen, so the menu is built for the
        // cell but runs no command.
        script.answerPopupMenu(0);
        f.dialog.GetGrid()->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(100, 100));
    }
    // The grid's own menu, beside the log pane's use of the shared menu resource.
    ASSERT_GE(f.dialog.GetGrid()->GetContextMenu()->GetMenuItemCount(), 1);
    EXPECT_EQ(f.dialog.GetGrid()->GetContextMenu()->GetMenuItemID(0), cmd::GridEditTask);
    // Built as a separate QMenu because the popup itself was answered by the script and never
    // appeared on screen. The caller deletes it, before its parent window goes away.
    QMenu *menu = f.dialog.GetGrid()->GetContextMenu()->CreateQMenu(w, f.dialog.GetGrid()->GetSafeHwnd());
    ASSERT_NE(menu, nullptr);
    // The menu is never shown, so it has to be given the size of its contents before it is
    // grabbed.
    menu->adjustSize();
    savePicture(menu, QStringLiteral("batch_manager_context_menu.png"));
    delete menu;
    f.dialog.Hide();
}
