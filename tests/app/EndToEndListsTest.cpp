#include "AppDriver.h"
#include "ListRoads.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/JoinListFile.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"
#include "controls/CMultilineList.h"
#include "controls/CSkinListCtrl.h"
#include "dialogs/CDialogProjectFilesRecovery.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/ModalHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The roads around the editor that drop or recover lists: the backups left at exit, a recovered
// task list refused while a batch runs, join lists loaded from the menus, lists named on the
// command line, and a listed task whose output folder cannot be made. The program is started whole
// and driven by menu clicks and answers to its questions.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A timeline of one group: its output and one track of the given sources.
KVN_TimeLine listTimeline(const QString &output, const QStringList &sources)
{
    KVN_TimeLineGroup group;
    group.output = output;
    KVN_TimeLineTrack track;
    track.video = 1;
    track.audio = 1;
    for (const QString &source : sources) {
        KVN_TimeLineClip clip;
        clip.src = source;
        clip.stop = 10'000'000;
        track.clips.push_back(std::move(clip));
    }
    group.tracks.push_back(std::move(track));
    KVN_TimeLine timeline;
    timeline.AddGroup(group);
    return timeline;
}

// The id of a crashed run: one no process can have, past the kernel's highest (a started child
// would do too, but its spawn blinds the thread sanitizer to this thread's locks).
constexpr std::uint32_t kEndedProcessId = 4'194'304;

// A click on a button of one of the program's windows, as the mouse gives it.
::testing::AssertionResult clickButton(QWidget *button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return ::testing::AssertionFailure() << "the button is missing, hidden or greyed";
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global(button->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    Program::served();
    return ::testing::AssertionSuccess();
}

// ---- backups at the end of an edit ----

enum class Ending { CloseDontSave, ExitDontSave, ExitUnchanged, RecoveredJoinListDontSave };

struct BackupRow
{
    const char *name;
    Ending ending;
};

void PrintTo(const BackupRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndBackupsAtTheEnd : public ::testing::TestWithParam<BackupRow>
{};

// Work the user threw away (Don't Save), with the crashed run's backup it was recovered from, and an
// edit closed without changes leave no backup for the next start to offer.
TEST_P(EndToEndBackupsAtTheEnd, NothingThrownAwayIsLeftToRecover)
{
    const BackupRow &row = GetParam();
    const QString backups = emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("backups"));
    platform::ui::ModalScript script;
    MarkedEdit edit;
    // A join list a crashed run backed up, opened from the recovery window at start.
    QString recovered;
    if (row.ending == Ending::RecoveredJoinListDontSave) {
        recovered = backups + q("/Trip_%1.jxtl").arg(kEndedProcessId);
        ASSERT_TRUE(tasks::WriteJoinListFile(
            listTimeline(folder + q("/joined.mp4"), {TestEnv::fixture(q("mp4_h264_aac.mp4"))}), recovered));
        edit.program = std::make_unique<Program>(QStringList{q("clipwright")});
        ASSERT_TRUE(edit.program->started());
        dialogs::CDialogProjectFilesRecovery *recovery = edit.program->view()->panels().projects.GetRecoveryWindow();
        ASSERT_NE(recovery, nullptr) << "nothing was offered";
        ASSERT_TRUE(recovery->IsWindowVisible());
        ASSERT_TRUE(clickButton(recovery->GetDlgItem(dialogs::CDialogProjectFilesRecovery::kOpen)));
        tasks::CJointDialog *join = edit.program->view()->panels().toolWindows.joinManager();
        ASSERT_NE(join, nullptr);
        ASSERT_TRUE(
            waitFor([&] { return join->IsStopped() && join->List()->GetItemCount() == 1 && join->IsModified(); }, kWait,
                    "the recovered join list"))
            << askedText(script);
    } else if (row.ending == Ending::ExitUnchanged) {
        edit.program = std::make_unique<Program>(QStringList{q("clipwright"), TestEnv::fixture(q("mp4_h264_aac.mp4"))});
        ASSERT_TRUE(edit.program->started());
        // The ten-second backup of the open edit.
        ASSERT_TRUE(waitFor([&] { return !ownBackups(backups).isEmpty(); }, kWait, "the edit's backup"))
            << askedText(script);
    } else {
        startMarkedEdit(edit, script, folder, folder + q("/one.xtl"));
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(ownBackups(backups).filter(q(".cwp")).isEmpty()) << "the edit is backed up";
    }
    Program &program = *edit.program;

    bool backupTimerBehindQuestion = false;
    switch (row.ending) {
    case Ending::CloseDontSave:
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        ASSERT_TRUE(clickMenu(program, shell::kCmdClose));
        ASSERT_TRUE(waitIdle(program));
        ASSERT_FALSE(program.view()->IsSourceLoaded()) << askedText(script);
        EXPECT_TRUE(ownBackups(backups).filter(q(".cwp")).isEmpty()) << ownBackups(backups).join(u' ').toStdString();
        // The changed list is still the user's, and asked about at exit.
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        break;
    case Ending::ExitDontSave:
        // Each question stands as long as the user takes: no backup timer may fire behind it.
        for (int question = 0; question < 2; ++question)
            script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &) {
                backupTimerBehindQuestion =
                    backupTimerBehindQuestion || program.view()->KillTimer(shell::kTimerAutoBackup);
                return IDNO;
            });
        break;
    case Ending::RecoveredJoinListDontSave:
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        break;
    case Ending::ExitUnchanged:
        break;
    }
    // The window manager's close box.
    program.frame()->close();
    Program::served();
    ASSERT_TRUE(waitFor([&] { return !program.frame()->isVisible(); }, kWait, "the main window closed"))
        << askedText(script);
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
    EXPECT_FALSE(backupTimerBehindQuestion);
    edit.program.reset();
    EXPECT_EQ(ownBackups(backups), QStringList()) << askedText(script);
    if (!recovered.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(recovered)) << "the recovered list's backup goes with the list's own";
    }
}

const BackupRow kBackupRows[] = {
    {"CloseDontSave", Ending::CloseDontSave},
    {"ExitDontSave", Ending::ExitDontSave},
    {"ExitUnchanged", Ending::ExitUnchanged},
    {"RecoveredJoinListDontSave", Ending::RecoveredJoinListDontSave},
};

INSTANTIATE_TEST_SUITE_P(Endings, EndToEndBackupsAtTheEnd, ::testing::ValuesIn(kBackupRows),
                         [](const ::testing::TestParamInfo<BackupRow> &info) {
                             return std::string(info.param.name);
                         });

// A task-list backup a crashed run left, opened from the recovery window while a batch runs: the
// running list refuses it, so it stays offered and is not the list's; once the run is over the
// same Open takes it.
TEST(EndToEndRecoveredList, ARunningBatchRefusesItAndItStaysOffered)
{
    const QString backups = emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("recovered-list"));
    const QString recovered = backups + q("/Trip_%1.xtl").arg(kEndedProcessId);
    {
        KVN_TimeLines root;
        root.version = 2;
        root.SetCount(1);
        root.timelines[0].Assign(listTimeline(folder + q("/a.mp4"), {TestEnv::fixture(q("mp4_h264_aac.mp4"))}));
        CTimelinesXml writer;
        ASSERT_TRUE(SUCCEEDED(writer.Save(recovered, root, nullptr, true)));
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    dialogs::CDialogProjectFilesRecovery *recovery = program.view()->panels().projects.GetRecoveryWindow();
    ASSERT_NE(recovery, nullptr) << "nothing was offered";
    ASSERT_TRUE(recovery->IsWindowVisible());
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);

    batch->SetProcessingState(true);
    ASSERT_TRUE(clickButton(recovery->GetDlgItem(dialogs::CDialogProjectFilesRecovery::kOpen)));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(batch->GetTaskCount(), 0);
    ASSERT_TRUE(recovery->IsWindowVisible()) << "the refused backup is still offered";
    EXPECT_EQ(recovery->List()->GetItemCount(), 1);

    batch->SetProcessingState(false);
    ASSERT_TRUE(clickButton(recovery->GetDlgItem(dialogs::CDialogProjectFilesRecovery::kOpen)));
    ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == 1 && program.idle(); }, kWait, "the recovered list"))
        << askedText(script);
    EXPECT_TRUE(batch->GetTaskListFileName().isEmpty()) << "a recovered list has no name of its own";
    EXPECT_TRUE(program.view()->IsTaskListModified()) << "a recovered list counts as changed";
    EXPECT_FALSE(recovery->IsWindow()) << "nothing is left to recover";
}

// ---- loading a join list ----

enum class JoinRoad { JoinManagerMenu, FileMenu };

struct JoinLoadRow
{
    const char *name;
    JoinRoad road;
    int listAnswer;
    bool loaded;
};

void PrintTo(const JoinLoadRow &row, std::ostream *os)
{
    *os << row.name;
}

class EndToEndJoinListLoad : public ::testing::TestWithParam<JoinLoadRow>
{};

// Loading a join list over a changed one asks first; the loaded list names each missing file as
// missing, shows its output in Dest and its own status.
TEST_P(EndToEndJoinListLoad, AsksThenShowsTheListAsItIs)
{
    const JoinLoadRow &row = GetParam();
    const QString folder = TestEnv::makeTempDir(q("join-lists"));
    const QString kept = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString missing = folder + q("/gone.mp4");
    const QString output = folder + q("/joined.mp4");
    const QString list = folder + q("/trip.jxtl");
    ASSERT_TRUE(tasks::WriteJoinListFile(listTimeline(output, {kept, missing}), list));

    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(clickMenu(program, shell::kCmdShowJoinManager));
    tasks::CJointDialog *join = program.view()->panels().toolWindows.joinManager();
    ASSERT_TRUE(waitFor([&] { return join && join->isVisible(); }, kWait, "the join manager shows"));
    QMenuBar *bar = join->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    // The user's list: two files that cannot be joined, the status red.
    script.answerFileDialog({kept, TestEnv::fixture(q("avi_mpeg4_mp3.avi"))}).answerFileDialogCancel();
    ASSERT_TRUE(clickMenu(*bar, tasks::joint_ids::kCmdAddMediaFiles));
    ASSERT_TRUE(waitFor([&] { return join->IsStopped() && join->List()->GetItemCount() == 2; }, kWait,
                        "both files listed"))
        << askedText(script);
    ASSERT_TRUE(join->IsModified());
    ASSERT_EQ(join->StatusLevel(), 2) << join->StatusText().toStdString();

    const std::size_t before = script.asked().size();
    script.answerFileDialog({list});
    script.answerDialog(dialogs::kYesNoCancelTemplate, row.listAnswer);
    if (row.road == JoinRoad::JoinManagerMenu)
        ASSERT_TRUE(clickMenu(*bar, tasks::joint_ids::kCmdLoadList));
    else
        ASSERT_TRUE(clickMenu(program, shell::kCmdLoadJoinList));
    ASSERT_TRUE(waitFor([&] { return join->IsStopped() && program.idle(); }, kWait, "the load")) << askedText(script);
    QStringList kinds;
    for (std::size_t i = before; i < script.asked().size(); ++i)
        kinds << QString::number(script.asked()[i].dialogId);
    EXPECT_TRUE(kinds.contains(QString::number(dialogs::kYesNoCancelTemplate))) << askedText(script);

    if (!row.loaded) {
        EXPECT_EQ(join->List()->GetItemCount(), 2);
        EXPECT_TRUE(join->IsModified());
        return;
    }
    ASSERT_EQ(join->List()->GetItemCount(), 1) << askedText(script);
    const platform::ui::ModalRequest *box = nullptr;
    for (std::size_t i = before; i < script.asked().size(); ++i)
        if (script.asked()[i].kind == platform::ui::ModalRequest::Kind::MessageBox)
            box = &script.asked()[i];
    ASSERT_NE(box, nullptr) << askedText(script);
    EXPECT_TRUE(box->text.contains(missing + q(" is not found"))) << box->text.toStdString();
    EXPECT_FALSE(box->text.contains(q("unsupported formats"))) << box->text.toStdString();
    EXPECT_EQ(join->List()->GetItemText(0, 2), output) << "Dest";
    EXPECT_EQ(join->StatusLevel(), 0) << join->StatusText().toStdString();
    EXPECT_EQ(join->StatusText(), QString());
}

const JoinLoadRow kJoinLoadRows[] = {
    {"CancelKeepsTheList", JoinRoad::JoinManagerMenu, IDCANCEL, false},
    {"DontSaveFromTheJoinManager", JoinRoad::JoinManagerMenu, IDNO, true},
    {"DontSaveFromTheFileMenu", JoinRoad::FileMenu, IDNO, true},
};

INSTANTIATE_TEST_SUITE_P(Roads, EndToEndJoinListLoad, ::testing::ValuesIn(kJoinLoadRows),
                         [](const ::testing::TestParamInfo<JoinLoadRow> &info) {
                             return std::string(info.param.name);
                         });

// ---- a list named on the command line ----

// The missing files of a batch list opened at start are named together in one question, asked
// over the shown main window; No drops them all and keeps what remains: a task left without a
// clip leaves the list, as the log says, and a run counts only the task that remains.
TEST(EndToEndListAtStart, MissingFilesAreAskedAboutOnceOverTheWindow)
{
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("start-list"));
    const QString kept = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString missing[] = {folder + q("/gone1.mp4"), folder + q("/gone2.mp4")};
    const QString list = folder + q("/start.xtl");
    {
        KVN_TimeLines root;
        root.version = 2;
        root.SetCount(2);
        root.timelines[0].Assign(listTimeline(folder + q("/a.mp4"), {missing[0], kept}));
        root.timelines[1].Assign(listTimeline(folder + q("/b.mp4"), {missing[1]}));
        CTimelinesXml writer;
        ASSERT_TRUE(SUCCEEDED(writer.Save(list, root, nullptr, true)));
    }

    platform::ui::ModalScript script;
    bool windowShown = false;
    script.answerMessageBox(
        [&](QWidget &) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (dynamic_cast<CMainFrame *>(top) && top->isVisible())
                    windowShown = true;
            return IDNO;
        },
        q("Unable to find source media file"));
    Program program({q("clipwright"), list});
    ASSERT_TRUE(program.started());
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(
        waitFor([&] { return logText(*batch).contains(q("Tasks loaded from:")) && program.idle(); }, kWait, "the list"))
        << askedText(script);

    QStringList questions;
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.text.contains(q("Unable to find source media file")))
            questions << request.text;
    ASSERT_EQ(questions.size(), 1) << askedText(script);
    EXPECT_TRUE(questions[0].contains(missing[0]) && questions[0].contains(missing[1])) << questions[0].toStdString();
    EXPECT_TRUE(windowShown) << "asked over the main window";
    ASSERT_EQ(batch->GetTaskCount(), 1) << logText(*batch).toStdString();
    KVN_TimeLine first;
    ASSERT_TRUE(batch->GetTask(0, first));
    ASSERT_EQ(first.groups[0].tracks[0].clips.size(), 1u);
    EXPECT_EQ(first.groups[0].tracks[0].clips[0].src, kept);
    EXPECT_TRUE(logText(*batch).contains(q("Tasks left out, none of their source files was found: #2")))
        << logText(*batch).toStdString();

    QString told;
    script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &dialog) {
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&dialog))
            told = box->m_strMessage;
        return IDOK;
    });
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
    ASSERT_TRUE(runAllTasks(program, script, *batch));
    EXPECT_TRUE(told.startsWith(q("Batch processing has been finished. Tasks finished: 1 / 1\n")))
        << told.toStdString();
    EXPECT_EQ(logText(*batch).count(q("Started task #")), 1) << logText(*batch).toStdString();
    EXPECT_TRUE(QFileInfo(folder + q("/a.mp4")).size() > 0);
}

// A list moved away from 200 of its files: the one question names the first ones and how many
// more, in the plural, with its buttons on the screen; Yes, then a cancelled file dialog offers to
// stop, and No there stops asking.
TEST(EndToEndListAtStart, ManyMissingFilesAskOneQuestionThatFitsTheScreen)
{
    emptyBackupFolder();
    const QString folder = TestEnv::makeTempDir(q("many-missing"));
    QStringList missing;
    for (int i = 0; i < 200; ++i)
        missing.append(folder + q("/gone%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
    const QString list = folder + q("/moved.xtl");
    {
        KVN_TimeLines root;
        root.version = 2;
        root.SetCount(1);
        root.timelines[0].Assign(listTimeline(folder + q("/a.mp4"), missing));
        CTimelinesXml writer;
        ASSERT_TRUE(SUCCEEDED(writer.Save(list, root, nullptr, true)));
    }

    platform::ui::ModalScript script;
    QString question;
    QRect buttons;
    QRect screen;
    script.answerMessageBox(
        [&](QWidget &box) {
            QApplication::processEvents();
            question = dynamic_cast<QMessageBox &>(box).text();
            for (QAbstractButton *button : box.findChildren<QAbstractButton *>())
                if (button->isVisible())
                    buttons |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            screen = box.screen()->availableGeometry();
            return IDYES;
        },
        q("Unable to find source media files"));
    script.answerFileDialogCancel();
    script.answerMessageBox(IDNO, q("Would you like to choose the other 199 missing files manually?"));
    Program program({q("clipwright"), list});
    ASSERT_TRUE(program.started());
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(
        waitFor([&] { return logText(*batch).contains(q("Tasks loaded from:")) && program.idle(); }, kWait, "the list"))
        << askedText(script);

    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
    EXPECT_TRUE(question.contains(QDir::toNativeSeparators(missing[9]))) << question.toStdString();
    EXPECT_FALSE(question.contains(QDir::toNativeSeparators(missing[10]))) << question.toStdString();
    EXPECT_TRUE(question.contains(q("and 190 more"))) << question.toStdString();
    EXPECT_TRUE(question.endsWith(q("Would you like to choose them manually?"))) << question.toStdString();
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_TRUE(screen.contains(buttons))
        << "the buttons at " << buttons.y() << ".." << buttons.bottom() << ", the screen to " << screen.bottom();
    int fileDialogs = 0;
    for (const platform::ui::ModalRequest &request : script.asked())
        fileDialogs += request.kind == platform::ui::ModalRequest::Kind::FileDialog;
    EXPECT_EQ(fileDialogs, 1) << "No stops the choosing";
    EXPECT_EQ(batch->GetTaskCount(), 0) << logText(*batch).toStdString();
}

// ---- a task whose output folder cannot be made ----

// A task's output folder that is a file cannot be made, whatever the answer to the question: the
// task keeps its output, fails in the run with its reason logged and its error box shown at the
// run's end, is counted out of the finished ones, and nothing is written beside its source.
TEST(EndToEndBatchListLoad, ATaskWhoseFolderCannotBeMadeFails)
{
    struct Row
    {
        const char *name;
        int createAnswer; // to "Do you want to create it?"
        int failing;      // the task whose folder is a file, from 0
    };
    const Row rows[] = {{"Yes, the second task", IDYES, 1}, {"No, the last task", IDNO, 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        emptyBackupFolder();
        const QString folder = TestEnv::makeTempDir(q("uncreatable-folder"));
        const QString sources = folder + q("/sources");
        const QString outputs = folder + q("/outputs");
        ASSERT_TRUE(QDir().mkpath(sources) && QDir().mkpath(outputs));
        const QString source = sources + q("/clip.mp4");
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), source));
        const QString blocker = folder + q("/blocker");
        clipwright::test::writeFile(blocker, "not a folder");
        QString planned[] = {outputs + q("/one.mp4"), outputs + q("/two.mp4"), outputs + q("/three.mp4")};
        planned[row.failing] = blocker + u'/' + QFileInfo(planned[row.failing]).fileName();
        const QString list = folder + q("/three.xtl");
        {
            KVN_TimeLines root;
            root.version = 2;
            root.SetCount(3);
            for (int i = 0; i < 3; ++i)
                root.timelines[i].Assign(listTimeline(planned[i], {source}));
            CTimelinesXml writer;
            ASSERT_TRUE(SUCCEEDED(writer.Save(list, root, nullptr, true)));
        }

        platform::ui::ModalScript script;
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
        ASSERT_NE(batch, nullptr);
        script.answerMessageBox(row.createAnswer, q("Do you want to create it?"));
        if (row.createAnswer == IDYES)
            script.answerMessageBox(IDOK, q("Unable to create directory"));
        ASSERT_TRUE(loadTaskList(program, script, *batch, list, 3));
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        KVN_TimeLine failing;
        ASSERT_TRUE(batch->GetTask(row.failing, failing));
        EXPECT_EQ(failing.groups[0].output, planned[row.failing]) << "the task keeps its output";

        const std::size_t before = script.asked().size();
        QString told;
        script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &dialog) {
            if (auto *box = dynamic_cast<CDlgSmallWnd *>(&dialog))
                told = box->m_strMessage;
            return IDOK;
        });
        script.answerMessageBox(IDOK, q("Video Editing Engine error"));
        ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
        ASSERT_TRUE(runAllTasks(program, script, *batch));
        const QString log = logText(*batch);
        EXPECT_TRUE(told.startsWith(q("Batch processing has been finished. Tasks finished: 2 / 3\n")))
            << told.toStdString();
        // The failed task's reason follows its start, and it is the only one.
        const QStringList lines = log.split(u'\n');
        const QString started =
            q("Started task #%1 (Result file name : %2)").arg(row.failing + 1).arg(planned[row.failing]);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.endsWith(started); });
        ASSERT_TRUE(at != lines.end() && at + 1 != lines.end()) << log.toStdString();
        EXPECT_TRUE((at + 1)->contains(q("Task failed:"))) << log.toStdString();
        EXPECT_EQ(log.count(q("Task failed:")), 1) << log.toStdString();
        std::vector<platform::ui::ModalRequest::Kind> kinds;
        for (std::size_t i = before; i < script.asked().size(); ++i)
            kinds.push_back(script.asked()[i].kind);
        EXPECT_EQ(kinds, (std::vector{platform::ui::ModalRequest::Kind::Dialog,
                                      platform::ui::ModalRequest::Kind::MessageBox}))
            << "the result box, then the failed task's error box: " << askedText(script);
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        EXPECT_EQ(QDir(sources).entryList(QDir::Files), QStringList{q("clip.mp4")}) << "nothing beside the source";
        QStringList written;
        for (int i = 0; i < 3; ++i)
            if (i != row.failing)
                written << QFileInfo(planned[i]).fileName();
        written.sort();
        EXPECT_EQ(QDir(outputs).entryList(QDir::Files, QDir::Name), written);
        EXPECT_TRUE(QFileInfo(blocker).isFile());

        // The grid takes double-clicks after the run: the first task opens.
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO).persistent();
        controls::CMultilineList *grid = batch->GetGrid();
        ASSERT_NE(grid, nullptr);
        press(grid, grid->GetCellRect(0, 0).center(), true);
        EXPECT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait,
                            "the first task opened"))
            << askedText(script);
        EXPECT_EQ(batch->GetCurrentTaskIndex(), 0);
    }
}

} // namespace
