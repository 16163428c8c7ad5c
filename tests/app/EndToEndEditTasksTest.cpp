#include "AppDriver.h"
#include "ListRoads.h"

#include "shell/CommandIds.h"
#include "shell/StartupChecks.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"
#include "timeline/TimelineRecords.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CMultilineList.h"
#include "controls/ControlIds.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QByteArray>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPointF>
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The roads that replace or keep the user's edit against the batch manager's tasks: a batch list
// loaded or dropped over a changed edit, a task opened from the manager over it, a run started
// while it differs from its task, and tasks of a list that keeps no markers. The program is started
// whole and driven by menu clicks and answers to its questions.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Files dropped on the main window from a file manager.
void dropOnMainWindow(Program &program, const QString &path)
{
    QWidget *frame = program.frame();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(frame->width() / 2.0, frame->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    Program::served();
}

QStringList outputsOf(tasks::CTaskListDialog &batch)
{
    QStringList outputs;
    for (int i = 0; i < batch.GetTaskCount(); ++i) {
        KVN_TimeLine task;
        if (batch.GetTask(i, task) && !task.groups.empty())
            outputs << QFileInfo(task.groups[0].output).fileName();
    }
    return outputs;
}

// ---- loading a batch list ----

enum class ListRoad { FileMenu, BatchManagerMenu, Dropped };
enum class ListFile { Valid, NotAList };

struct BatchLoadRow
{
    const char *name;
    ListRoad road;
    ListFile file;
    int projectAnswer; // 0: the question is not expected
    int listAnswer;    // 0: the question is not expected
    bool loaded;       // the file replaces the edit and the list
};

void PrintTo(const BatchLoadRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndBatchListLoad : public ::testing::TestWithParam<BatchLoadRow>
{};

// Loading a batch list asks about the edit and the changed list before either goes; a refused file
// or a cancelled question keeps both; the loaded list is shown.
TEST_P(EndToEndBatchListLoad, AsksBeforeTheEditAndTheListGo)
{
    const BatchLoadRow &row = GetParam();
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("lists"));
    const QString saved = folder + q("/one.xtl");
    platform::ui::ModalScript script;
    MarkedEdit edit;
    startMarkedEdit(edit, script, folder, saved);
    if (HasFatalFailure())
        return;
    Program &program = *edit.program;
    CSheartailAppView *view = program.view();
    tasks::CTaskListDialog *batch = view->panels().toolWindows.taskList();

    QString chosen = saved;
    if (row.file == ListFile::NotAList) {
        chosen = folder + q("/notes.xtl");
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some notes\n");
    }
    const std::size_t before = script.asked().size();
    if (row.projectAnswer != 0)
        script.answerDialog(dialogs::kYesNoCancelTemplate, row.projectAnswer);
    if (row.listAnswer != 0)
        script.answerDialog(dialogs::kYesNoCancelTemplate, row.listAnswer);
    switch (row.road) {
    case ListRoad::FileMenu:
        script.answerFileDialog({chosen});
        ASSERT_TRUE(clickMenu(program, shell::kCmdLoadBatchList));
        break;
    case ListRoad::BatchManagerMenu:
        ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
        ASSERT_NE(batch->GetMenuBar(), nullptr);
        script.answerFileDialog({chosen});
        ASSERT_TRUE(clickMenu(*batch->GetMenuBar(), tasks::cmd::LoadTaskList));
        break;
    case ListRoad::Dropped:
        dropOnMainWindow(program, chosen);
        break;
    }
    ASSERT_TRUE(waitIdle(program));

    QStringList questions;
    QString refusal;
    for (std::size_t i = before; i < script.asked().size(); ++i) {
        const platform::ui::ModalRequest &request = script.asked()[i];
        if (request.kind == platform::ui::ModalRequest::Kind::Dialog &&
            request.dialogId == dialogs::kYesNoCancelTemplate)
            questions << request.text;
        if (request.kind == platform::ui::ModalRequest::Kind::MessageBox)
            refusal = request.text;
    }
    const int expectedQuestions = (row.projectAnswer != 0) + (row.listAnswer != 0);
    EXPECT_EQ(questions.size(), expectedQuestions) << askedText(script);
    if (row.file == ListFile::NotAList) {
        EXPECT_TRUE(refusal.contains(chosen)) << "the refused file is named: " << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(q("corrupted or invalid"))) << refusal.toStdString();
    }

    if (!row.loaded) {
        EXPECT_TRUE(view->IsSourceLoaded()) << askedText(script);
        ASSERT_NE(program.timeline(), nullptr);
        EXPECT_EQ(keptIntervals(*program.timeline()), edit.meant);
        EXPECT_TRUE(view->IsProjectModified());
        EXPECT_EQ(outputsOf(*batch), (QStringList{q("first.mp4"), q("second.mp4")}));
        EXPECT_TRUE(view->IsTaskListModified());
        EXPECT_EQ(ownBackups(GetBackupFolder()).filter(q(".cwp")).size(), 1) << "the edit's backup stays";
        return;
    }
    EXPECT_FALSE(view->IsSourceLoaded());
    EXPECT_EQ(outputsOf(*batch), QStringList{q("first.mp4")});
    EXPECT_EQ(batch->GetTaskListFileName(), saved);
    EXPECT_FALSE(view->IsTaskListModified());
    EXPECT_TRUE(batch->IsWindowVisible()) << "the batch manager shows what was loaded";
    EXPECT_TRUE(ownBackups(GetBackupFolder()).filter(q(".cwp")).isEmpty()) << "the dropped edit leaves no backup";
}

const BatchLoadRow kBatchLoadRows[] = {
    {"NotAListIsRefusedUnasked", ListRoad::FileMenu, ListFile::NotAList, 0, 0, false},
    {"NotAListDroppedIsRefused", ListRoad::Dropped, ListFile::NotAList, 0, 0, false},
    {"CancelAtTheEditKeepsBoth", ListRoad::BatchManagerMenu, ListFile::Valid, IDCANCEL, 0, false},
    {"CancelAtTheListKeepsBoth", ListRoad::Dropped, ListFile::Valid, IDNO, IDCANCEL, false},
    {"DontSaveBothLoadsTheList", ListRoad::FileMenu, ListFile::Valid, IDNO, IDNO, true},
};

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndBatchListLoad, ::testing::ValuesIn(kBatchLoadRows),
                         [](const ::testing::TestParamInfo<BatchLoadRow> &info) {
                             return std::string(info.param.name);
                         });

// ---- editing a task ----

struct EditTaskRow
{
    const char *name;
    int updateAnswer;  // to "Would you like to update task #2?"
    int projectAnswer; // to the project's save question
    bool opened;       // the task replaces the edit
};

void PrintTo(const EditTaskRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndEditTask : public ::testing::TestWithParam<EditTaskRow>
{};

// A double-click on a task over an edit changed since it became task #2 offers that task the edit,
// then asks the project's question: Cancel keeps the edit, its markers and its backup; Don't Save
// opens the clicked task and leaves no backup; Yes to the first writes the edit into task #2.
TEST_P(EndToEndEditTask, AsksBeforeTheEditGoes)
{
    const EditTaskRow &row = GetParam();
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("edit-task"));
    platform::ui::ModalScript script;
    MarkedEdit edit;
    startMarkedEdit(edit, script, folder, folder + q("/one.xtl"));
    if (HasFatalFailure())
        return;
    Program &program = *edit.program;
    CSheartailAppView *view = program.view();
    tasks::CTaskListDialog *batch = view->panels().toolWindows.taskList();
    KVN_TimeLine added;
    ASSERT_TRUE(batch->GetTask(1, added));
    // The edit, made task #2, changed since.
    ASSERT_TRUE(clickMenu(program, shell::kCmdUndo));
    ASSERT_TRUE(waitIdle(program));
    const Intervals changed = keptIntervals(*program.timeline());
    ASSERT_NE(changed, edit.meant);
    ASSERT_EQ(ownBackups(GetBackupFolder()).filter(q(".cwp")).size(), 1);

    const std::size_t before = script.asked().size();
    script.answerMessageBox(row.updateAnswer, q("update task #2?"));
    script.answerDialog(dialogs::kYesNoCancelTemplate, row.projectAnswer);
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
    ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible() && program.idle(); }, kWait, "the batch manager"));
    controls::CMultilineList *grid = batch->GetGrid();
    ASSERT_NE(grid, nullptr);
    press(grid, grid->GetCellRect(0, 0).center(), true);
    ASSERT_TRUE(waitIdle(program));
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
    ASSERT_EQ(script.asked().size(), before + 2) << askedText(script);
    EXPECT_EQ(script.asked()[before].kind, platform::ui::ModalRequest::Kind::MessageBox)
        << "the task's question comes first: " << askedText(script);
    EXPECT_EQ(script.asked()[before + 1].dialogId, dialogs::kYesNoCancelTemplate) << askedText(script);

    KVN_TimeLine second;
    ASSERT_TRUE(batch->GetTask(1, second));
    EXPECT_EQ(second.IsEqual(added), row.updateAnswer != IDYES) << "task #2 takes the edit only on Yes";
    ASSERT_TRUE(view->IsSourceLoaded());
    ASSERT_NE(program.timeline(), nullptr);
    EXPECT_EQ(outputsOf(*batch), (QStringList{q("first.mp4"), q("second.mp4")}));
    if (!row.opened) {
        EXPECT_EQ(keptIntervals(*program.timeline()), changed) << "the edit stays with its markers";
        EXPECT_TRUE(view->IsProjectModified());
        EXPECT_EQ(ownBackups(GetBackupFolder()).filter(q(".cwp")).size(), 1) << "the edit's backup stays";
        return;
    }
    ASSERT_TRUE(waitFor([&] { return keptIntervals(*program.timeline()) == edit.meant && program.idle(); }, kWait,
                        "the first task's fragments"));
    EXPECT_EQ(batch->GetCurrentTaskIndex(), 0);
    EXPECT_TRUE(ownBackups(GetBackupFolder()).filter(q(".cwp")).isEmpty()) << "the dropped edit leaves no backup";
    if (row.updateAnswer != IDYES)
        return;
    // The second pass: the task written from the edit opens with the changed fragments.
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
    press(grid, grid->GetCellRect(0, 1).center(), true);
    ASSERT_TRUE(waitFor([&] { return keptIntervals(*program.timeline()) == changed && program.idle(); }, kWait,
                        "task #2's fragments"))
        << askedText(script);
    EXPECT_EQ(batch->GetCurrentTaskIndex(), 1);
}

const EditTaskRow kEditTaskRows[] = {
    {"CancelKeepsTheEdit", IDNO, IDCANCEL, false},
    {"DontSaveOpensTheTask", IDNO, IDNO, true},
    {"UpdateWritesTheEditIntoItsTask", IDYES, IDNO, true},
};

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndEditTask, ::testing::ValuesIn(kEditTaskRows),
                         [](const ::testing::TestParamInfo<EditTaskRow> &info) {
                             return std::string(info.param.name);
                         });

// Two tasks added from an edit and saved as a list, the list opened in a new run, its first task
// opened from the manager and left as it is, then the second: a task left unchanged is never
// offered the edit, whatever the file's format.
TEST(EndToEndEditTask, AnUnchangedTaskIsNotOfferedTheEdit)
{
    const char *const sources[] = {"split_audio.mp3", "audio_vbr.mp3", "mkv_h264_aac.mkv"};
    for (const char *name : sources) {
        SCOPED_TRACE(name);
        emptyBackupFolder();
        const QString folder = TestEnv::makeTempDir(q("unchanged-task"));
        const QString source = TestEnv::fixture(QString::fromLatin1(name));
        const QString suffix = QFileInfo(source).suffix();
        const QString list = folder + q("/tasks.xtl");
        {
            platform::ui::ModalScript script;
            Program program({q("clipwright"), source});
            ASSERT_TRUE(program.started());
            ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait,
                                "the source"))
                << askedText(script);
            keepTwoFragments(program, script);
            tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
            ASSERT_NE(batch, nullptr);
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(addTask(program, script, *batch, folder + q("/task%1.").arg(i + 1) + suffix, i + 1));
            ASSERT_TRUE(saveTaskList(program, script, list));
            script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO).persistent();
        }

        platform::ui::ModalScript script;
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
        ASSERT_NE(batch, nullptr);
        ASSERT_TRUE(loadTaskList(program, script, *batch, list, 2));
        ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
        ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible() && program.idle(); }, kWait, "the batch manager"));
        controls::CMultilineList *grid = batch->GetGrid();
        ASSERT_NE(grid, nullptr);
        for (int row : {0, 1}) {
            press(grid, grid->GetCellRect(0, row).center(), true);
            ASSERT_TRUE(waitFor([&] { return batch->GetCurrentTaskIndex() == row && program.view()->IsSourceLoaded() &&
                                             program.idle(); },
                                kWait, "the task opened"))
                << askedText(script);
        }
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        for (const platform::ui::ModalRequest &request : script.asked())
            EXPECT_FALSE(request.text.contains(q("update task"))) << askedText(script);
    }
}

// ---- starting a batch run ----

struct BatchStartRow
{
    const char *name;
    bool editChanged; // the edit undone one step after its task was added
    int updateAnswer; // 0: the question is not expected
};

void PrintTo(const BatchStartRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndBatchRunStart : public ::testing::TestWithParam<BatchStartRow>
{};

// A batch run started while the edit differs from its current task first asks whether to update
// that task: Yes runs the edit as it now stands, No the task as it was; the edit stays as it is.
TEST_P(EndToEndBatchRunStart, AChangedEditIsOfferedToItsTaskFirst)
{
    const BatchStartRow &row = GetParam();
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("batch-start"));
    platform::ui::ModalScript script;
    MarkedEdit edit;
    startMarkedEdit(edit, script, folder, folder + q("/one.xtl"));
    if (HasFatalFailure())
        return;
    Program &program = *edit.program;
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    KVN_TimeLine added;
    ASSERT_TRUE(batch->GetTask(1, added));
    ASSERT_EQ(batch->GetCurrentTaskIndex(), 1) << "the task just added is current";

    Intervals kept = edit.meant;
    if (row.editChanged) {
        ASSERT_TRUE(clickMenu(program, shell::kCmdUndo));
        ASSERT_TRUE(waitIdle(program));
        kept = keptIntervals(*program.timeline());
        ASSERT_NE(kept, edit.meant);
    }

    const std::size_t before = script.asked().size();
    const QString question = q("Would you like to update task #2?");
    if (row.updateAnswer != 0)
        script.answerMessageBox(row.updateAnswer, question);
    // The run ends with its result box (the message window).
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
    ASSERT_TRUE(runAllTasks(program, script, *batch));
    EXPECT_TRUE(logText(*batch).contains(q("Trim process finished."))) << logText(*batch).toStdString();

    QStringList asked;
    for (std::size_t i = before; i < script.asked().size(); ++i)
        if (script.asked()[i].text.contains(q("update task")))
            asked << script.asked()[i].text;
    EXPECT_EQ(asked.join(u'\n').toStdString(), (row.updateAnswer != 0 ? question : QString()).toStdString())
        << askedText(script);
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);

    KVN_TimeLine ran;
    ASSERT_TRUE(batch->GetTask(1, ran));
    EXPECT_EQ(ran.IsEqual(added), row.updateAnswer != IDYES) << "Yes takes the edit into the task, No keeps it";
    EXPECT_EQ(outputsOf(*batch), (QStringList{q("first.mp4"), q("second.mp4")}));
    ASSERT_TRUE(program.view()->IsSourceLoaded());
    EXPECT_EQ(keptIntervals(*program.timeline()), kept);
}

const BatchStartRow kBatchStartRows[] = {
    {"ChangedEditYesUpdatesTheTask", true, IDYES},
    {"ChangedEditNoKeepsTheTask", true, IDNO},
    {"UnchangedEditAsksNothing", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndBatchRunStart, ::testing::ValuesIn(kBatchStartRows),
                         [](const ::testing::TestParamInfo<BatchStartRow> &info) {
                             return std::string(info.param.name);
                         });

// Keeps one more fragment: a begin marker, then an end marker, each where its place puts the cursor.
void keepFragment(Program &program, const Place (&sides)[2])
{
    for (int side = 0; side < 2; ++side) {
        if (sides[side].typed) {
            ASSERT_TRUE(program.type(controls::kCtlPositionField, QString::fromLatin1(sides[side].typed)));
        }
        for (int k = 0; k < sides[side].keySteps; ++k)
            program.command(shell::kCmdNextKFrame);
        program.command(side == 0 ? shell::kCmdAddBeginMarker : shell::kCmdAddEndMarker);
    }
}

// A list another tool wrote keeps no markers in its tasks' view records: two tasks (one fragment,
// then that one and another) saved as a list whose markers are then taken out of the file. Each task opens
// with its clips laid out as kept fragments, a task left unchanged is never offered the edit, and a
// run writes each task as the list cut it. The first task's clip may leave the file's end open (a
// stop of 0, the whole file at 0 to 0), as other tools write it: left unchanged for the other task
// it asks nothing, left changed it is offered the edit (No keeps it as the list cut it).
struct UnmarkedTaskRow
{
    const char *name;
    Place fragments[2][2];
    const char *firstClip[2]; // the first task's clip start and stop written instead, when given
    std::vector<int> opened;  // the tasks double-clicked in turn
    int changedBefore = -1;   // the step of `opened` before which the edit is changed, -1 none
};

const UnmarkedTaskRow kUnmarkedTaskRows[] = {
    {"mp4_h264_aac_10s.mp4",
     {{{0, 0, "00000000"}, {0, 0, "00000500"}}, {{0, 0, "00000600"}, {0, 0, "00000800"}}},
     {},
     {0, 1, 0}},
    {"split_audio.mp3", {{{0, 0}, {2, 0}}, {{1, 0}, {2, 0}}}, {}, {0, 1, 0}},
    {"mp4_h264_aac_10s.mp4",
     {{{0, 0, "00000000"}, {0, 0, "00000500"}}, {{0, 0, "00000600"}, {0, 0, "00000800"}}},
     {"0", "0"},
     {1, 0, 1, 0, 1},
     4},
    {"mp4_h264_aac_10s.mp4",
     {{{0, 0, "00000000"}, {0, 0, "00000500"}}, {{0, 0, "00000600"}, {0, 0, "00000800"}}},
     {"30000000", "0"},
     {1, 0, 1, 0, 1},
     4},
};

void PrintTo(const UnmarkedTaskRow &row, std::ostream *os)
{
    *os << row.name << (row.firstClip[0] ? " with an open-ended first clip" : "");
}

// One program run a row: each row makes, saves, loads and runs its own list.
class EndToEndUnmarkedTask : public ::testing::TestWithParam<UnmarkedTaskRow>
{
};

TEST_P(EndToEndUnmarkedTask, ATaskListWithoutMarkersOpensAsTheListCutIt)
{
    const UnmarkedTaskRow &row = GetParam();
    const char *name = row.name;
    SCOPED_TRACE(std::string(name) + (row.firstClip[0] ? std::string(" from ") + row.firstClip[0] : ""));
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("unmarked-task"));
    const QString source = TestEnv::fixture(QString::fromLatin1(name));
    const QString suffix = QFileInfo(source).suffix();
    const QString list = folder + q("/tasks.xtl");
    const QString outputs[] = {folder + q("/task1.") + suffix, folder + q("/task2.") + suffix};
    Intervals cut[2];
    {
        platform::ui::ModalScript script;
        Program program({q("clipwright"), source});
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait,
                            "the source"))
            << askedText(script);
        script.answerPopupMenu(shell::kCmdMarkerKindKeep);
        ASSERT_TRUE(program.click(controls::kCtlMarkerKind));
        tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
        ASSERT_NE(batch, nullptr);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NO_FATAL_FAILURE(keepFragment(program, row.fragments[i]));
            cut[i] = keptIntervals(*program.timeline());
            ASSERT_EQ(cut[i].size(), static_cast<std::size_t>(i + 1));
            ASSERT_TRUE(addTask(program, script, *batch, outputs[i], i + 1));
        }
        // An open end is the file's: the clip keeps from its start to the timeline's end.
        if (row.firstClip[0])
            cut[0] = {{std::stoll(row.firstClip[0]), program.timeline()->GetLength()}};
        ASSERT_TRUE(saveTaskList(program, script, list));
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO).persistent();
    }
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // UTF-16LE behind its byte-order mark, which the reading drops and the writing puts back.
        const QByteArray bytes = file.readAll();
        file.close();
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
        const QRegularExpression markers(q("<markers\\b[^>]*/>|<markers\\b.*?</markers>"),
                                         QRegularExpression::DotMatchesEverythingOption);
        ASSERT_EQ(text.count(markers), 2) << text.toStdString();
        text.remove(markers);
        if (row.firstClip[0]) {
            const QRegularExpressionMatch clip = QRegularExpression(q("<clip [^>]*/>")).match(text);
            ASSERT_TRUE(clip.hasMatch()) << text.toStdString();
            QString written = clip.captured();
            written.replace(QRegularExpression(q(" start=\"\\d+\"")),
                            q(" start=\"") + QString::fromLatin1(row.firstClip[0]) + u'"');
            written.replace(QRegularExpression(q(" stop=\"\\d+\"")),
                            q(" stop=\"") + QString::fromLatin1(row.firstClip[1]) + u'"');
            ASSERT_NE(written, clip.captured()) << written.toStdString();
            text.replace(clip.capturedStart(), clip.capturedLength(), written);
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\xFF\xFE", 2);
        file.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }

    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(loadTaskList(program, script, *batch, list, 2));
    KVN_TimeLine listed[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(batch->GetTask(i, listed[i]));
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
    ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible() && program.idle(); }, kWait, "the batch manager"));
    controls::CMultilineList *grid = batch->GetGrid();
    ASSERT_NE(grid, nullptr);
    QStringList updateQuestions; // the questions meant to offer a task the edit, in order
    for (std::size_t step = 0; step < row.opened.size(); ++step) {
        const int opened = row.opened[step];
        SCOPED_TRACE(opened);
        if (static_cast<int>(step) == row.changedBefore) {
            // A kept fragment ends at 5 s: the edit no longer cuts as the task it was opened from.
            const int left = row.opened[step - 1];
            ASSERT_TRUE(program.type(controls::kCtlPositionField, q("00000500")));
            ASSERT_TRUE(program.click(controls::kCtlAddEndMarker));
            ASSERT_TRUE(waitIdle(program));
            ASSERT_NE(keptIntervals(*program.timeline()), cut[left]);
            updateQuestions << q("Would you like to update task #%1?").arg(left + 1);
            script.answerMessageBox(IDNO, updateQuestions.back());
            script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        }
        press(grid, grid->GetCellRect(0, opened).center(), true);
        ASSERT_TRUE(waitFor([&] { return batch->GetCurrentTaskIndex() == opened &&
                                         program.view()->IsSourceLoaded() && program.idle(); },
                            kWait, "the task opened"))
            << askedText(script);
        EXPECT_EQ(keptIntervals(*program.timeline()), cut[opened]) << "the editor shows the task's fragments";
    }
    for (int i = 0; i < 2; ++i) {
        KVN_TimeLine task;
        ASSERT_TRUE(batch->GetTask(i, task));
        EXPECT_TRUE(task.IsEqual(listed[i])) << "task #" << i + 1 << " stays as the list cut it";
    }

    // The run ends with its result box.
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    ASSERT_TRUE(runAllTasks(program, script, *batch));
    EXPECT_TRUE(logText(*batch).contains(q("Trim process finished."))) << logText(*batch).toStdString();
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
    QStringList asked;
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.text.contains(q("update task")))
            asked << request.text;
    EXPECT_EQ(asked.join(u'\n').toStdString(), updateQuestions.join(u'\n').toStdString()) << askedText(script);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(outputs[i].toStdString());
        std::int64_t length = 0;
        for (const auto &[start, stop] : cut[i])
            length += stop - start;
        const mediatest::Decoded result = mediatest::decodeFile(outputs[i]);
        ASSERT_TRUE(result.ok);
        // A key-frame cut may start a fragment up to a key-frame interval (0.48 s) early.
        EXPECT_NEAR(static_cast<double>(result.audioDuration), static_cast<double>(length), 5'000'000.0);
    }
}

std::string unmarkedTaskRowName(const ::testing::TestParamInfo<UnmarkedTaskRow> &info)
{
    static const char *const names[] = {"Mp4", "Mp3", "WholeFile", "FromThreeSecondsToTheEnd"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndUnmarkedTask, ::testing::ValuesIn(kUnmarkedTaskRows), unmarkedTaskRowName);

} // namespace
