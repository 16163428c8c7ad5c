// The split window: the list as the user fills and edits it, the batch manager's task mode, and
// pictures of the window for review.
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/SplitFileProbe.h"

#include "controls/CSkinASButton.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinStatic.h"
#include "core/SettingsFilePath.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Shell.h"
#include "core/RegisteredMessages.h"

#include "common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using tasks::CDialogSplitByTimeSizeParts;
using namespace tasks::split_ids;

namespace {

// Takes every path whose name does not start with "bad"; no media is read.
bool acceptListedByName(const QString &path, SplitFileItem &item)
{
    if (QFileInfo(path).fileName().startsWith(QStringLiteral("bad")))
        return false;
    // Set by hand, since the files made by touchListed are empty and hold nothing from which a
    // type could be read.
    item.fileType = 1;
    return true;
}

// Opening for writing creates the file, or empties one that exists. A failed ASSERT leaves only
// this helper; the calling test runs on, marked as failed.
void touchListed(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// sendEvent returns after the widget has handled the event, so the effect can be checked on the
// next line. The modifiers are passed on as given, which lets a test claim that Ctrl is held
// without having sent its key press.
void sendKey(QWidget *w, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, code, modifiers);
    QApplication::sendEvent(w, &event);
}

// Writes what the window shows to review/ under the build folder, for judging by eye.
void saveReview(QWidget *w, const QString &name)
{
    const QString dir = TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    const QPixmap shot = w->grab();
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    // The name fills the pattern: "empty" is written as tasks_split_empty.png, over the picture of
    // an earlier run.
    EXPECT_TRUE(shot.save(QDir(dir).absoluteFilePath(QStringLiteral("tasks_split_%1.png").arg(name))))
        << name.toStdString();
}

struct SplitDialog : ::testing::Test
{
    // gtest builds a new fixture for each test, so the skin folder is set before any window is
    // created and cleared again after the test.
    SplitDialog() { platform::ui::Resources::SetRoot(TestEnv::sourceDir() + QStringLiteral("/resources/skin")); }
    ~SplitDialog() override { platform::ui::Resources::SetRoot(QString()); }

    // A modeless window whose list takes files by name (real media when `realProbe`).
    void open(bool realProbe = false, tasks::ProbeSplitFile probe = {})
    {
        tasks::SplitDialogServices services;
        // A probe passed in wins over realProbe. open() lists by name, open(true) passes an empty
        // function, which leaves the real reading to the dialog, and open(true, p) uses p.
        services.probe = probe ? probe : realProbe ? tasks::ProbeSplitFile() : acceptListedByName;
        dialog = std::make_unique<CDialogSplitByTimeSizeParts>(services);
        ASSERT_TRUE(dialog->Create());
        dialog->GetWidget()->show();
    }
    controls::CSkinListCtrlRecoverFiles &list() { return *dialog->List(); }
    QWidget *item(int id) { return dialog->GetDlgItem(id); }
    // A widget counts as visible only if its parents are shown too, so this is meaningful only
    // after the window itself has been shown. An id without a control also gives false.
    bool shown(int id)
    {
        QWidget *w = item(id);
        return w && w->isVisible();
    }
    // Column 0 holds the full path, from the top row down, so the result can be compared directly
    // with the paths that were dropped.
    QStringList rowTexts()
    {
        QStringList texts;
        for (int r = 0; r < list().GetItemCount(); ++r)
            texts << list().GetItemText(r, 0);
        return texts;
    }
    // Lists files named `names` in a fresh folder, through a drop of each one.
    QStringList listFiles(const QStringList &names)
    {
        const QString folder = TestEnv::makeTempDir(QStringLiteral("split-list"));
        QStringList paths;
        for (const QString &name : names) {
            paths << folder + u'/' + name;
            touchListed(paths.back());
            // One path per call keeps the rows in the order of names and avoids the threaded
            // adding that a drop of several files goes through.
            dialog->AddDroppedFiles({paths.back()});
        }
        return paths;
    }
    // Only the first row is selected with true as the last argument, which drops the earlier
    // selection; the others are added to it. For {1, 2} the calls are (1, 1, true) and (2, 1,
    // false). An empty vector changes nothing.
    void select(const std::vector<int> &rows)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            list().SelectItem(rows[i], 1, i == 0);
    }

    // Null until open() or the test itself makes the dialog. The helpers above use it unchecked,
    // so they may be called only after that.
    std::unique_ptr<CDialogSplitByTimeSizeParts> dialog;
};

} // namespace

TEST_F(SplitDialog, TheSameFileTwiceIsListedTwiceAndAFolderOfLeftOutKindsAddsNothing)
{
    open(true);
    ASSERT_TRUE(shown(kDropHint));
    const QString mp3 = TestEnv::fixture(QStringLiteral("split_audio.mp3"));
    dialog->AddDroppedFiles({mp3});
    dialog->AddDroppedFiles({mp3});
    EXPECT_EQ(rowTexts(), QStringList({mp3, mp3}));
    // The selection moves to the file added last, here the second row.
    EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{1});
    EXPECT_FALSE(shown(kDropHint));
    EXPECT_TRUE(shown(kFileName));
    ASSERT_EQ(dialog->ListedItems().size(), 2u);
    EXPECT_EQ(dialog->ListedItems()[1].fileSize, QFileInfo(mp3).size()) << "the selected file is measured when shown";

    dialog->ClearList();
    EXPECT_TRUE(shown(kDropHint));

    // A dropped folder of project, list, index, picture and document files lists nothing and
    // leaves the drop hint up.
    const QString folder = TestEnv::makeTempDir(QStringLiteral("split-excluded"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // The upper-case JPG and the two files under sub/ extend the check to letter case and nested
    // folders.
    for (const char *name : {"a.txt", "b.JPG", "c.pdf", "d.cwp", "sub/e.xtl", "sub/f.mpaidx"})
        touchListed(folder + u'/' + QLatin1String(name));
    dialog->AddDroppedFiles({folder});
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_TRUE(shown(kDropHint));
    EXPECT_TRUE(shown(kAddFileLarge));
    EXPECT_FALSE(shown(kFileName));

    // A path longer than a record holds is refused whole, with a message, never cut.
    platform::ui::ModalScript script;
    // The slash and the extension bring the path to kMaxSplitPathLength + 5 characters, past the
    // limit whatever its value.
    dialog->AddDroppedFiles({u'/' + QString(tasks::kMaxSplitPathLength, u'a') + QStringLiteral(".mp3")});
    EXPECT_EQ(list().GetItemCount(), 0);
    // The script was created just before the drop, so the one request it holds must be the message
    // about this path.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("too long")));
}

// The list goes by the Ctrl key presses and releases it has received itself, not by the modifier
// carried in the event for A.
TEST_F(SplitDialog, CtrlASelectsAllOnlyAfterACtrlKeyDownOnTheList)
{
    open();
    listFiles({QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
    ASSERT_EQ(list().GetItemCount(), 3);
    select({0});

    // Ctrl+A arriving without the Ctrl key going down on the list (it went down elsewhere).
    sendKey(&list(), QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{0});

    // The same A event as before now selects everything; the only difference is the Ctrl key press
    // ahead of it.
    sendKey(&list(), QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    sendKey(&list(), QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog->SelectedRows(), (std::vector<int>{0, 1, 2}));

    // Released, the Ctrl key no longer counts.
    sendKey(&list(), QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    // Reduces the selection to one row, since with all three still selected an unwanted Ctrl+A
    // would go unnoticed.
    select({2});
    sendKey(&list(), QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{2});
}

TEST_F(SplitDialog, RemoveSelectsTheRowBeforeAndTheMoveButtonsFollowTheSelection)
{
    open();
    const QStringList names{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4"),
                            QStringLiteral("d.mp4"), QStringLiteral("e.mp4")};
    const QStringList paths = listFiles(names);
    ASSERT_EQ(list().GetItemCount(), 5);
    QWidget *up = item(kMoveUp);
    QWidget *down = item(kMoveDown);
    QWidget *remove = item(kRemove);
    ASSERT_TRUE(up && down && remove);

    // One selection and the states that the two move buttons must take for it.
    struct Row
    {
        std::vector<int> selected;
        bool up, down;
    };
    // With five rows, row 0 has nothing above it, row 4 nothing below it, and row 2 can go both
    // ways.
    const Row moves[] = {{{0}, false, true}, {{4}, true, false}, {{2}, true, true}};
    for (const Row &row : moves) {
        SCOPED_TRACE(row.selected.front());
        select(row.selected);
        EXPECT_EQ(up->isEnabled(), row.up);
        EXPECT_EQ(down->isEnabled(), row.down);
        EXPECT_TRUE(remove->isEnabled());
    }

    // The block of b and c moves up one row and stays selected.
    select({1, 2});
    // True means up: a b c d e with rows 1 and 2 selected becomes b c a d e. Row a passes below
    // the whole block, and the selection follows the moved rows to 0 and 1.
    dialog->MoveSelection(true);
    EXPECT_EQ(rowTexts(), QStringList({paths[1], paths[2], paths[0], paths[3], paths[4]}));
    EXPECT_EQ(dialog->SelectedRows(), (std::vector<int>{0, 1}));
    ASSERT_EQ(dialog->ListedItems().size(), 5u);
    // Text and record are kept separately, so a move has to carry both. Otherwise a row would show
    // one file and stand for another.
    EXPECT_EQ(dialog->ListedItems()[0].path, paths[1]) << "each row keeps its own record";

    // Removing rows 2 and 3 (a, d) selects row 1; removing row 0 selects the new row 0.
    select({2, 3});
    // The row before the first removed one is selected, but never one below 0: removing from row 2
    // selects row 1, and removing row 0 selects the row that takes its place.
    dialog->RemoveSelected();
    EXPECT_EQ(rowTexts(), QStringList({paths[1], paths[2], paths[4]}));
    EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{1});
    select({0});
    dialog->RemoveSelected();
    EXPECT_EQ(rowTexts(), QStringList({paths[2], paths[4]}));
    EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{0});
    // Two rows are left, and each removal selects row 0 again, so the second call needs no new
    // selection. With the list empty nothing can be selected, and the Remove button goes grey.
    dialog->RemoveSelected();
    dialog->RemoveSelected();
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(shown(kDropHint));
}

// Opens the window on a stored task, once ended with OK and once with Cancel. The edited value
// must come out through FillProjectTask, and neither way may write the settings file.
TEST_F(SplitDialog, TaskModeOkFillsTheTaskAndCancelSavesNothing)
{
    const QString settings = GetSettingsFilePath(QStringLiteral("config.xml"));
    // Removed first, so that its absence after each round shows that the window did not write it.
    QFile::remove(settings);
    const QString mp3 = TestEnv::fixture(QStringLiteral("split_audio.mp3"));
    KVN_TimeLine stored;
    // Each count is set before its elements are indexed: group, then task, then track, then clip.
    stored.SetGroupCount(1);
    stored.groups[0].output = QStringLiteral("/out/a_.mp3");
    stored.groups[0].SetTaskCount(1);
    stored.groups[0].tasks[0].type = timeline::TaskType::Autosplit;
    stored.groups[0].tasks[0].timeFormat = timeline::TimeUnit::Parts;
    stored.groups[0].tasks[0].time = 4;
    stored.groups[0].SetTrackCount(1);
    stored.groups[0].tracks[0].SetClipCount(1);
    stored.groups[0].tracks[0].clips[0].src = mp3;

    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        // A new dialog in each round, filled from the unchanged stored task. Both rounds must
        // therefore find 4 in the parts editor, even after the first one has set 6.
        CDialogSplitByTimeSizeParts task;
        task.SetProjectTask(stored);
        QStringList seen;
        platform::ui::ModalScript script;
        // Runs inside DoModal in place of the user: it notes what the window shows, edits the
        // value and then presses a button.
        script.answerDialog(kTemplate, [&](platform::ui::Dialog &d) {
            auto &split = static_cast<CDialogSplitByTimeSizeParts &>(d);
            seen << split.GetDlgItemText(kStart);
            for (const SplitFileItem &file : split.ListedItems())
                seen << file.path;
            // The parts editor shows the task's value; the user makes it 6.
            auto *parts = dynamic_cast<controls::CSkinASButtonParts *>(split.GetDlgItem(kIntoParts));
            if (parts) {
                seen << QString::number(parts->GetParts());
                parts->SetParts(6);
            }
            // Sent as a button click, so it takes the window's own command handling. In task mode
            // the start button serves as OK, which is why kStart is sent where DoModal is to
            // return IDOK.
            d.SendMessage(WM_COMMAND,
                          MAKEWPARAM(static_cast<std::uint16_t>(answer == IDOK ? kStart : IDCANCEL), BN_CLICKED), 0);
            // Not the window's result: DoModal returns what the command just sent ended it with,
            // as the check below shows.
            return -1;
        });
        EXPECT_EQ(task.DoModal(), answer);
        EXPECT_EQ(seen, QStringList({QStringLiteral("OK"), mp3, QStringLiteral("4")}));
        EXPECT_EQ(task.Settings().type, tasks::SplitSettings::IntoParts);
        if (answer == IDOK) {
            // Starts empty, so whatever is found in it was put there by FillProjectTask.
            KVN_TimeLine filled;
            task.FillProjectTask(filled);
            ASSERT_EQ(filled.groups.size(), 1u);
            EXPECT_EQ(filled.groups[0].output, stored.groups[0].output);
            EXPECT_EQ(filled.groups[0].tasks[0].timeFormat, timeline::TimeUnit::Parts);
            // The 6 entered in the window, not the 4 of the stored task.
            EXPECT_EQ(filled.groups[0].tasks[0].time, 6);
        }
        EXPECT_FALSE(QFile::exists(settings)) << "a task's window saves no settings";
    }
}

TEST_F(SplitDialog, PicturesForReview)
{
    // The real probe types the files; the duration comes with it, as a full probe would give it.
    const tasks::ProbeSplitFile media = tasks::MakeSplitFileProbe(false);
    // The wrapper sets the duration first and then leaves the rest, and the verdict on the file,
    // to the real probe. As a probe is passed in, it is the one used, whatever the first argument
    // says.
    open(true, [media](const QString &path, SplitFileItem &item) {
        item.duration = 754'000'000;
        return media(path, item);
    });
    // Taken before any file is added, so this picture shows the window with its drop hint.
    saveReview(dialog->GetWidget(), QStringLiteral("empty"));

    const QString mp3 = TestEnv::fixture(QStringLiteral("split_audio.mp3"));
    const QString mkv = TestEnv::fixture(QStringLiteral("split_h264_aac_gop2s.mkv"));
    dialog->AddDroppedFiles({mp3, mkv});
    ASSERT_EQ(list().GetItemCount(), 2);
    select({1});
    // Lets pending layout and paint events run, so that the checks and the picture see the window
    // after the change of selection.
    QApplication::processEvents();
    EXPECT_TRUE(shown(kDuration));
    EXPECT_TRUE(shown(kSize));
    saveReview(dialog->GetWidget(), QStringLiteral("file_selected"));

    // Each split type's control id with the name its picture is saved under.
    const std::pair<int, const char *> types[] = {
        {kByDuration, "by_duration"}, {kBySize, "by_size"}, {kIntoParts, "into_parts"}};
    for (const auto &[id, name] : types) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), 0), 0);
        auto *option = dynamic_cast<controls::CSkinASButtonBase *>(item(id));
        ASSERT_TRUE(option);
        // Checks that the command took effect before the picture is saved; otherwise three files
        // could show the same option.
        EXPECT_EQ(option->GetState(), controls::CSkinASButtonBase::kSelected);
        saveReview(dialog->GetWidget(), QString::fromLatin1(name));
    }
}

// Covers which menu entries are enabled for a given selection, and that opening or exploring a
// file hands over its path in one piece.
TEST_F(SplitDialog, TheListMenuIsEnabledByTheSelectionAndItsFileCommandsPassThePathWhole)
{
    open();
    // A name a shell would split or expand.
    const QStringList paths = listFiles({QStringLiteral("a.mp4"), QStringLiteral("b \"c\" $(d) 'e';f.mp4")});
    // The second of two rows, so Move Up must be enabled and Move Down greyed in the table below.
    select({1});

    platform::ui::ModalScript script;
    // Answers the menu without choosing a command: this first opening is only there to have its
    // entries recorded.
    script.answerPopupMenu(0);
    dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, 0, 0);
    ASSERT_EQ(script.asked().size(), 1u);
    std::map<UINT, bool> enabled;
    for (const auto &entry : script.asked().front().menuItems)
        enabled[entry.id] = !(entry.flags & MF_GRAYED);
    const std::map<UINT, bool> expected{
        {kCmdAddFile, true},    {kCmdDeleteSelected, true}, {kCmdClearList, true},
        {kCmdSelectAll, true},  {kCmdMoveUp, true},         {kCmdMoveDown, false},
        {kCmdOpenSource, true}, {kCmdExploreFolder, true},  {kCmdStartProcessing, true}};
    for (const auto &[id, on] : expected) {
        SCOPED_TRACE(id);
        // Needed before the lookup: operator[] would add a missing id as false, and an absent Move
        // Down would then pass for a greyed one.
        ASSERT_TRUE(enabled.count(id));
        EXPECT_EQ(enabled[id], on);
    }

    std::vector<QStringList> started;
    std::vector<QStringList> explored;
    {
        // Starts from the shell in use and replaces just the two calls that are recorded, so its
        // other functions stay as they were.
        platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
        shell.startDetached = [&](const QString &program, const QStringList &args, const QString &folder) {
            // Stored as program, folder and then the arguments, the order in which the expected
            // list below is built.
            started.push_back(QStringList{program, folder} + args);
            return true;
        };
        shell.showItems = [&](const QStringList &uris) {
            explored.push_back(uris);
            return true;
        };
        // Installed only until the end of this block, after which the previous shell is back. The
        // commands that would open a program or a file manager must therefore stay inside the
        // braces.
        platform::ScopedService installed(platform::ui::DesktopShellSlot(), shell);
        // From the list's menu and from the file-name label's menu.
        dialog->SendMessage(WM_COMMAND, kCmdOpenSource, 0);
        dialog->SendMessage(controls::WM_SKINSTATIC_COMMAND, 0, controls::ID_OPEN_IN_PROGRAM);
        dialog->SendMessage(WM_COMMAND, kCmdExploreFolder, 0);
        dialog->SendMessage(controls::WM_SKINSTATIC_COMMAND, 0, controls::ID_BROWSE_FILE);
    }
    // The program started is the running one, with the path as its single last argument. Had a
    // shell taken the command apart, the quotes, spaces and semicolon would have split the path
    // into several.
    const QStringList start{QCoreApplication::applicationFilePath(), QCoreApplication::applicationDirPath(), paths[1]};
    // Two equal entries, one from the list's menu and one from the label's, so both ways must lead
    // to the same call.
    EXPECT_EQ(started, (std::vector<QStringList>{start, start}));
    // The folder view gets a file URL rather than a plain path, so the expected text is built with
    // QUrl as well.
    const QStringList show{QUrl::fromLocalFile(paths[1]).toString()};
    EXPECT_EQ(explored, (std::vector<QStringList>{show, show}));

    // Clear List from the menu.
    script.answerPopupMenu(kCmdClearList);
    dialog->SendMessage(WM_SKIN_LIST_CTRL_CMD, 0, 0);
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_TRUE(shown(kDropHint));
}

namespace {

// Fixed answers, just enough for the start to get as far as asking for an output file.
class NoOutputHost : public tasks::ISplitOutputHost
{
public:
    void BuildStreamSelection(const QString &, int) override {}
    std::optional<QString> GetEnabledOutputMask() override { return std::nullopt; }
    QString BuildSaveFilterString(const QString &, int) override { return QStringLiteral("MP4 (*.mp4)|*.mp4||"); }
    int FindFilterIndexByExtension(const QString &) override { return 1; }
    QString GetOutputFolder(const QString &) override { return QStringLiteral("/out/"); }
    int GetSelectedFormatFlag(int) override { return 0; }
    int GetSelectedStreamMode(int) override { return 0; }
};

// Does nothing and reports no error. The test using it cancels before a run begins, so nothing
// needs to be recorded.
class IdleRunHost : public tasks::ISplitRunHost
{
public:
    void ClearEngineError() override {}
    void StoreEngineError(std::int32_t, const QString &) override {}
    std::int32_t GetLastEngineError() override { return 0; }
    void ReportEngineError(QWidget *) override {}
    void TemporaryDestroyGraphs() override {}
    void RestorePreviewGraphs() override {}
    void RestoreFromTray() override {}
    void OnFinishOperation(QWidget *, int) override {}
    QString GetTempJobFileName() override { return QString(); }
};

} // namespace

// Follows the start through its checks in order, with each step clearing the obstacle met by the
// one before: no file, then a zero duration, then a cancelled save dialog.
TEST_F(SplitDialog, StartAsksForAFileThenChecksTheValueThenAsksForTheOutput)
{
    NoOutputHost output;
    IdleRunHost runHost;
    int backups = 0;
    tasks::SplitDialogServices services;
    services.probe = acceptListedByName;
    services.outputHost = &output;
    services.runHost = &runHost;
    // Counts the backups, so the end of the test can show that a cancelled start made none.
    services.saveBackups = [&] { ++backups; };
    dialog = std::make_unique<CDialogSplitByTimeSizeParts>(services);
    ASSERT_TRUE(dialog->Create());
    const QString settings = GetSettingsFilePath(QStringLiteral("config.xml"));
    // Removed here so that finding the file later proves that this start wrote it.
    QFile::remove(settings);

    platform::ui::ModalScript script;
    dialog->SendMessage(WM_COMMAND, kStart, 0);
    // The script keeps its requests for the whole test, so the expected counts rise from 1 to 2 to
    // 3, and each step looks at the newest entry.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("Please set at least one file for operation")));

    listFiles({QStringLiteral("a.mp4")});
    auto *duration = dynamic_cast<controls::CSkinASButtonDuration *>(item(kByDuration));
    ASSERT_TRUE(duration);
    // Zero is refused with a message, and the output is not asked for: the value is checked first.
    duration->SetDuration(0);
    dialog->SendMessage(WM_COMMAND, kStart, 0);
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].kind, platform::ui::ModalRequest::Kind::Dialog) << "the OK box";

    // A valid value: the settings are saved and the save dialog asks for the output; cancelled,
    // nothing runs.
    duration->SetDuration(30 * 10'000'000LL);
    script.answerFileDialogCancel();
    // The menu's command this time instead of the button's; it must lead to the same start.
    dialog->SendMessage(WM_COMMAND, kCmdStartProcessing, 0);
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_EQ(script.asked()[2].kind, platform::ui::ModalRequest::Kind::FileDialog);
    // The settings are saved once the value is accepted, before the output is chosen, so
    // cancelling the save dialog does not undo that.
    EXPECT_TRUE(QFile::exists(settings));
    EXPECT_EQ(backups, 0);
    // Run() may be null when no run was made, so it is tested before it is asked.
    EXPECT_FALSE(dialog->Run() && dialog->Run()->IsRunning());
}

// Closing destroys the window but not the object, which has to be able to create another. The
// split type must survive through the settings file, and the listed files must not.
TEST_F(SplitDialog, CancelClosesTheWindowAndSavesTheSettingsAndTheObjectMakesANewWindow)
{
    open();
    const QString settings = GetSettingsFilePath(QStringLiteral("config.xml"));
    QFile::remove(settings);
    const QString folder = TestEnv::makeTempDir(QStringLiteral("split-reopen"));
    touchListed(folder + QStringLiteral("/a.mp4"));
    touchListed(folder + QStringLiteral("/b.mp4"));
    dialog->AddDroppedFiles({folder}); // two files: the threaded adding
    // The drop returns only when the worker has finished, so the rows can be counted without
    // waiting.
    ASSERT_EQ(list().GetItemCount(), 2);
    dialog->SendMessage(WM_COMMAND, kIntoParts, 0);
    dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    // After the close both pointers are null, so list() and item() must not be used until Create
    // has been called again.
    EXPECT_EQ(dialog->GetWidget(), nullptr);
    EXPECT_EQ(dialog->List(), nullptr);
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Into Parts is stored as type 2; the second window below must read it back.
    EXPECT_TRUE(file.readAll().contains("cur_type=\"2\""));

    // The view keeps the object and makes the window again: the type comes back from the file.
    ASSERT_TRUE(dialog->Create());
    dialog->GetWidget()->show();
    EXPECT_EQ(list().GetItemCount(), 0);
    EXPECT_TRUE(shown(kDropHint));
    EXPECT_EQ(dialog->Settings().type, tasks::SplitSettings::IntoParts);
    dialog->AddDroppedFiles({folder + QStringLiteral("/a.mp4")});
    EXPECT_EQ(list().GetItemCount(), 1);
    // Destroys the object while its second window is still open, so that this way of ending is
    // covered too.
    dialog.reset();
}

// The window closed while its files are read on the worker: the reading stops, the progress window
// it waits in stays alive until it has, and the object makes a new window as before.
TEST_F(SplitDialog, ClosingTheWindowWhileFilesAreReadStopsTheReading)
{
    // Atomic because two threads share them: the probe runs on the worker, while the close runs on
    // the main thread.
    std::atomic<int> probed{0};
    std::atomic<bool> closed{false};
    open(false, [&](const QString &path, SplitFileItem &item) {
        // The old value is compared, so only the first file sends the close; later ones would go
        // straight to the name check.
        if (probed++ == 0) {
            // Queued to the application object, so the close runs on the main thread while
            // AddDroppedFiles is still waiting there. That is how a user's click would arrive in
            // the middle of the reading.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
                    closed = true;
                },
                Qt::QueuedConnection);
            // Holds the first file until the window is closed, so the close surely comes with 19
            // files unread. The limit keeps a close that never happens from hanging the test.
            for (int i = 0; i < 6000 && !closed; ++i) // bounded: 60 s
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return acceptListedByName(path, item);
    });
    const QString folder = TestEnv::makeTempDir(QStringLiteral("split-close-adding"));
    // Two digits padded with zeros: f00.mp4 to f19.mp4.
    for (int i = 0; i < 20; ++i)
        touchListed(folder + QStringLiteral("/f%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
    dialog->AddDroppedFiles({folder});
    // Checked first, since without the close the counts below would say nothing about stopping.
    ASSERT_TRUE(closed) << "the window was closed during the reading";
    EXPECT_EQ(dialog->GetWidget(), nullptr);
    // The file being read may still finish and perhaps another begin, so the test asks for fewer
    // than 20 rather than an exact number.
    EXPECT_LT(probed.load(), 20) << "the reading stopped when the window went";

    ASSERT_TRUE(dialog->Create());
    dialog->GetWidget()->show();
    EXPECT_EQ(list().GetItemCount(), 0);
    // A drop into the new window must work as usual, which shows that the stop meant for the old
    // window does not carry over.
    dialog->AddDroppedFiles({folder + QStringLiteral("/f00.mp4")});
    EXPECT_EQ(list().GetItemCount(), 1);
}
