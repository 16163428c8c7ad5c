/*
 * Runs the whole program inside a test, with its frame, view and join manager, and drives it
 * through command messages, the view's own methods and the dialog taken from the tool windows
 * panel. The fixture owns the app; start() brings it up and TearDown takes it down. Modal boxes
 * are answered by ModalScript objects, so a script has to exist before the step that opens the
 * box, and it records what was asked. A static slot in the view class decides whether joins run on
 * a fake engine, and a test that wants one fills it before start().
 */
#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "RealViewSupport.h"

#include "common/FakeEngine.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"
#include "core/SettingsTestSupport.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"
#include "tasks/CJoinListCtrl.h"
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "tasks/JoinJob.h"
#include "tasks/JoinListFile.h"
#include "tasks/JoinListRules.h"
#include "tasks/JoinRun.h"

#include "platform/ui/Menu.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <algorithm>
#include <thread>

// The join manager reached from the main view of the started program: its window and bar from the
// view's commands, a join through it on the real engine, the start-up switches, the save question
// and closing the program during a join.

namespace {

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using platform::ComPtr;
using platform::Variant;

// Template id of the box shown after a successful join. The two-file test uses it to script the
// answer, and the error test uses it to prove that the box never came up.
constexpr int kJoinFinishBox = 276;

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

using clipwright::test::FakeEngine;

// A join's engine that writes a scrap of output at its start and stops, from another thread and a
// little later, only when asked; or that reports an error and stops on its own.
ComPtr<FakeEngine> joinEngine(const QString &output, bool fails = false)
{
    auto engine = ComPtr<FakeEngine>::attach(
        new FakeEngine(fails ? FakeEngine::Mode::FailsThenStops : FakeEngine::Mode::StopsWhenAsked));
    // The closing test needs this file to exist as soon as the join runs, so that its
    // disappearance after the close means something.
    engine->scrapOutput = output;
    // With the delay, a close that stops the join has to wait for the engine instead of finding it
    // already stopped.
    engine->stopDelay = std::chrono::milliseconds(200);
    engine->errorCode = static_cast<std::int32_t>(E_FAIL);
    // The error test scripts a message box by this exact text and then searches the asked requests
    // for it, so the two must change together.
    engine->errorText = u"The muxer failed.";
    return engine;
}

// The program's view; its joins run on `engine` when one is set.
class JoinView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    // Static because the tests do not construct the view themselves and have no instance to hand
    // an engine to before start(). The slot also keeps a reference, so a test can read the
    // engine's counters after the program has let go of it.
    static inline ComPtr<FakeEngine> engine;

protected:
    tasks::EditEngineFactory JoinEngineFactory() const override
    {
        // An empty factory names no engine, so the two-file test, which leaves the slot empty,
        // joins on the real one.
        if (!engine)
            return {};
        // Nothing is captured: the slot is read when the factory is called, so it must still be
        // filled then. Repeated calls hand out the same object, which keeps its stop count
        // meaningful for the whole test.
        return [](ComPtr<IEditEngineControl> &out) {
            out = ComPtr<IEditEngineControl>(static_cast<IEditEngineControl *>(engine.get()));
            return S_OK;
        };
    }
};

// The program is started by the test body and not in SetUp, so that a test can first choose its
// switches and put an engine in the slot.
class ViewJoinManagerTest : public settings_test::HiveFixture
{
protected:
    void TearDown() override
    {
        // A program that failed in InitInstance is not asked to exit.
        if (m_started)
            m_app.ExitInstance();
        // Emptied after ExitInstance, so the engine stays available during shutdown, and before
        // the next test, which would otherwise inherit the fake one.
        JoinView::engine = nullptr;
        realview::DeleteSplashWindows();
    }

    // The program started as from its folder, with these switches.
    void start(const QStringList &switches = {})
    {
        realview::MakeMainWindows(m_app, m_view);
        // The program's name takes the first place, as in argv, and the switches follow it.
        m_app.SetArguments(QStringList{q("clipwright")} + switches);
        // A fatal assertion in a helper only returns from the helper. Tests therefore wrap start()
        // in ASSERT_NO_FATAL_FAILURE, or they would go on with a null view.
        ASSERT_TRUE(m_app.InitInstance());
        // Set before the remaining checks, so that a failure in one of them still leads to
        // ExitInstance in TearDown.
        m_started = true;
        ASSERT_NE(m_view, nullptr);
        ASSERT_NE(m_view->panels().toolWindows.joinManager(), nullptr) << "made at the first update";
    }
    // Valid only between a successful start() and the closing of the frame; after that the panel
    // returns null, as the closing test checks.
    tasks::CJointDialog &join() const { return *m_view->panels().toolWindows.joinManager(); }
    platform::ui::Menu *frameMenu() const
    {
        return m_app.GetMainWnd() ? dynamic_cast<CMainFrame *>(m_app.GetMainWnd())->GetMenu() : nullptr;
    }

    // Two copies of the fixture in a folder of their own.
    QStringList twoCopies(const QString &dir) const
    {
        // QFile::copy does not overwrite, so the folder must not hold a.mp4 or b.mp4 yet; callers
        // pass a new temporary one. The first name also matters: the join's default output name,
        // a_Joined.mp4, is built from it.
        const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
        const QStringList copies{dir + q("/a.mp4"), dir + q("/b.mp4")};
        for (const QString &copy : copies)
            EXPECT_TRUE(QFile::copy(source, copy)) << copy.toStdString();
        return copies;
    }

    // mkpath also succeeds when the folder is already there, so this can be called once per
    // picture.
    static QString reviewFolder()
    {
        const QString review = TestEnv::binDir() + q("/../review");
        QDir().mkpath(review);
        return review;
    }

    CSheartailAppApp m_app;
    JoinView *m_view = nullptr;
    bool m_started = false;
};

// One long sequence in which later steps rely on earlier ones: the rows enable the menu items and
// the bar's start button, the shown bar is what the settings record, and the finished join comes
// before the bar is closed.
TEST_F(ViewJoinManagerTest, TheViewsCommandsShowTheWindowAndItsBarAndTwoFilesJoinThroughIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(join().isVisible()) << "made hidden";
    m_view->SendMessage(WM_COMMAND, shell::kCmdShowJoinManager, 0);
    ASSERT_TRUE(waitFor([&] { return join().isVisible(); }, kWaitBound, "the join manager shows"));

    const QString dir = TestEnv::makeTempDir(q("viewjoin"));
    const QStringList copies = twoCopies(dir);
    ASSERT_EQ(join().AddFiles(copies), 2);
    // The view's menus follow the list: its join-list items are enabled once there are rows.
    platform::ui::Menu *menu = frameMenu();
    ASSERT_NE(menu, nullptr);
    // The state is a set of flags, so one bit is masked out; zero means the item is not greyed.
    EXPECT_FALSE(menu->GetMenuState(shell::kCmdSaveJoinList, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(menu->GetMenuState(shell::kCmdSaveJoinListAs, MF_BYCOMMAND) & MF_GRAYED);

    // The bar from the view's command: shown, checked in the menu, following the window.
    m_view->SendMessage(WM_COMMAND, shell::kCmdJoinManagerToolbar, 0);
    tasks::CJoinerBarDlg *bar = m_view->GetJoinBar();
    ASSERT_NE(bar, nullptr);
    // Becomes null if the bar is deleted, which the raw pointer cannot tell. It is checked further
    // down before the raw pointer is used again.
    const QPointer<tasks::CJoinerBarDlg> barKept(bar);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }, kWaitBound, "the join bar shows"));
    EXPECT_TRUE(menu->GetMenuState(shell::kCmdJoinManagerToolbar, MF_BYCOMMAND) & MF_CHECKED);
    // Button 1 is checked while the window is visible, and button 0, which starts the join, is
    // enabled because two files are listed. The bar may catch up a little later, hence the wait.
    ASSERT_TRUE(waitFor([&] { return bar->Button(1)->isChecked() && bar->Button(0)->isEnabled(); }, kWaitBound,
                        "the bar shows the window's state"));
    EXPECT_EQ(bar->Button(1)->toolTip(), q("Hide Join Manager"));
    // The settings keep the bar open and its place.
    m_view->SaveSettings(globalSettingsStore());
    // Starts at 0, so the 1 expected below has to come from the store.
    std::uint32_t barState = 0;
    EXPECT_TRUE(
        globalSettingsStore().GetDWORD(q("HKEY_CURRENT_USER\\Software\\Clipwright\\Tools\\JoinerBarState"), &barState));
    EXPECT_EQ(barState, 1u);
    std::int32_t place[2] = {};
    // Holds the buffer's size on the way in: two 32-bit values, 8 bytes, of which the first is x
    // and the second y.
    std::uint32_t placeSize = sizeof(place);
    EXPECT_TRUE(globalSettingsStore().GetBinary(q("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\JoinerBarWndPos"),
                                                place, &placeSize));
    EXPECT_EQ(QPoint(place[0], place[1]), bar->pos());
    QCoreApplication::processEvents();
    EXPECT_TRUE(join().grab().save(QDir(reviewFolder()).absoluteFilePath(q("shell_join_manager_rows.png"))));
    EXPECT_TRUE(bar->grab().save(QDir(reviewFolder()).absoluteFilePath(q("shell_join_bar.png"))));

    // The join: the default name in the sources' folder, the finish box answered No.
    const QString output = dir + q("/mp4_h264_aac_Joined.mp4");
    // Lives to the end of the test, because the file dialog opens when the join starts but the
    // finish box only when it ends.
    platform::ui::ModalScript script;
    QString offered;
    // The offered name is kept before it is overwritten with a different one, so the default
    // (a_Joined.mp4) and the name really used (mp4_h264_aac_Joined.mp4) are checked independently.
    script.answerFileDialog([&offered, &output](platform::ui::FileDialog &dialog) {
        offered = dialog.GetFileNameText();
        dialog.SetFileNameText(output);
        return IDOK;
    });
    script.answerDialog(kJoinFinishBox, IDNO);
    join().OnStartJoining();
    {
        // The window takes no input during the run, but its progress window's buttons stay usable.
        ASSERT_TRUE(join().Run()->GetProgress() && join().Run()->GetProgress()->GetWidget()) << "the join runs";
        const QWidget *cancel = join().Run()->GetProgress()->GetDlgItem(203);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_FALSE(join().Action(tasks::joint_ids::kCmdLoadList)->isEnabled());
    }
    ASSERT_TRUE(waitFor([&] { return join().IsStopped(); }, kWaitBound, "the join ends"));
    EXPECT_EQ(QFileInfo(offered).fileName(), q("a_Joined.mp4"));
    ASSERT_TRUE(std::any_of(script.asked().begin(), script.asked().end(), [](const platform::ui::ModalRequest &r) {
        return r.dialogId == kJoinFinishBox;
    })) << "the finished join offers to show its output";

    const mediatest::Decoded joined = mediatest::decodeFile(output);
    const mediatest::Decoded one = mediatest::decodeFile(copies[0]);
    ASSERT_TRUE(joined.ok);
    // Without pictures the expected list would be empty too, and an empty join would compare
    // equal.
    ASSERT_FALSE(one.frames.empty());
    // Both inputs are copies of one file, so its picture hashes twice over are the expected
    // result. Hashes h0 h1 h2 give h0 h1 h2 h0 h1 h2; a picture lost, doubled or moved at the seam
    // breaks the match.
    std::vector<std::uint64_t> expected, pictures;
    for (int copy = 0; copy < 2; ++copy) {
        for (const mediatest::Frame &f : one.frames)
            expected.push_back(f.hash);
    }
    for (const mediatest::Frame &f : joined.frames)
        pictures.push_back(f.hash);
    EXPECT_EQ(pictures, expected) << "the first file's pictures, then the second's";

    // Closed from its own frame, the bar hides and the menu's check follows; the command shows it
    // again and then hides it.
    bar->close();
    ASSERT_TRUE(waitFor([&] { return !(menu->GetMenuState(shell::kCmdJoinManagerToolbar, MF_BYCOMMAND) & MF_CHECKED); },
                        kWaitBound, "the menu's check follows the closed bar"));
    EXPECT_FALSE(bar->isVisible());
    m_view->SendMessage(WM_COMMAND, shell::kCmdJoinManagerToolbar, 0);
    ASSERT_FALSE(barKept.isNull()) << "made once: closing it from its frame keeps it";
    EXPECT_TRUE(bar->isVisible());
    m_view->SendMessage(WM_COMMAND, shell::kCmdJoinManagerToolbar, 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(menu->GetMenuState(shell::kCmdJoinManagerToolbar, MF_BYCOMMAND) & MF_CHECKED);
    m_view->SaveSettings(globalSettingsStore());
    EXPECT_TRUE(
        globalSettingsStore().GetDWORD(q("HKEY_CURRENT_USER\\Software\\Clipwright\\Tools\\JoinerBarState"), &barState));
    // The variable still held 1 from the first read, so a 0 shows that the second save replaced
    // the stored value.
    EXPECT_EQ(barState, 0u);
}

TEST_F(ViewJoinManagerTest, StartUpSwitchesShowTheWindowAndLoadTheListChosen)
{
    // The -loadjlist dialog has not opened yet when start() returns. That leaves time to write the
    // list file and set up the script that picks it before the wait below.
    ASSERT_NO_FATAL_FAILURE(start({q("-openjoinwnd"), q("-loadjlist")}));
    const QString dir = TestEnv::makeTempDir(q("viewjoinlist"));
    const QStringList copies = twoCopies(dir);
    // A list in the reverse order of the names: loading keeps it.
    std::vector<std::unique_ptr<CMediaTypeChecker>> probes;
    std::vector<tasks::JoinFileFacts> facts;
    // Row 0 must come out as b.mp4 and row 1 as a.mp4; a load that sorted by name would swap them.
    for (const QString &path : {copies[1], copies[0]}) {
        probes.push_back(tasks::ProbeJoinFile(path));
        ASSERT_TRUE(probes.back()) << path.toStdString();
        facts.push_back(tasks::ReadJoinFileFacts(*probes.back()));
    }
    KVN_TimeLine timeline;
    // The addresses are taken only after both entries are in the vector, since a push_back may
    // move the earlier ones.
    tasks::BuildJoinTimeline({&facts[0], &facts[1]}, dir + q("/joined.mp4"), {}, {}, timeline);
    const QString list = dir + q("/two.jxtl");
    ASSERT_TRUE(tasks::WriteJoinListFile(timeline, list));

    platform::ui::ModalScript script;
    script.answerFileDialog({list});
    ASSERT_TRUE(waitFor([&] { return join().List()->GetItemCount() == 2; }, kWaitBound, "the list is loaded"));
    EXPECT_TRUE(join().isVisible());
    EXPECT_EQ(join().List()->GetItemText(0, 1), copies[1]);
    EXPECT_EQ(join().List()->GetItemText(1, 1), copies[0]);
    EXPECT_EQ(join().GetOutputName(), dir + q("/joined.mp4"));
    EXPECT_EQ(join().GetJoinListPath(), list);
    // Filling the rows from a file does not count as a change, unlike AddFiles.
    EXPECT_FALSE(join().IsModified());
    EXPECT_TRUE(script.unanswered().empty());
}

// The window's controls are made when first shown or needed: nothing of them at start, while the
// view's menus take the empty list's state; files added while it is hidden are listed when shown.
TEST_F(ViewJoinManagerTest, ControlsAreMadeWhenFirstNeededAndFilesAddedWhileHiddenAreListed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(join().HasControls()) << "nothing of the window is made at start";
    platform::ui::Menu *menu = frameMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->GetMenuState(shell::kCmdLoadJoinList, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu->GetMenuState(shell::kCmdSaveJoinList, MF_BYCOMMAND) & MF_GRAYED);
    m_app.ChangeLanguage(TestEnv::binDir() + q("/Lang_Clipwright/eng.xml"));
    // Has no answers prepared; it is here to record, so an empty asked() proves that no box was
    // raised.
    platform::ui::ModalScript script;
    // True tells the caller it may go on, here because an unchanged list has nothing to save.
    EXPECT_TRUE(m_view->AskSaveJoinListChanges());
    EXPECT_TRUE(script.asked().empty());
    EXPECT_FALSE(join().HasControls()) << "the language switch and the close question make nothing";

    const QString dir = TestEnv::makeTempDir(q("viewjoinlate"));
    const QStringList copies = twoCopies(dir);
    ASSERT_EQ(join().AddFiles(copies), 2);
    EXPECT_FALSE(join().isVisible()) << "adding makes the controls, not the window shown";
    EXPECT_FALSE(menu->GetMenuState(shell::kCmdSaveJoinList, MF_BYCOMMAND) & MF_GRAYED);
    m_view->SendMessage(WM_COMMAND, shell::kCmdShowJoinManager, 0);
    ASSERT_TRUE(waitFor([&] { return join().isVisible(); }, kWaitBound, "the join manager shows"));
    EXPECT_TRUE(join().List()->isVisible());
    EXPECT_EQ(join().List()->GetItemCount(), 2);
    EXPECT_TRUE(join().Action(tasks::joint_ids::kCmdStartJoining)->isEnabled());
    EXPECT_TRUE(join().IsModified());
}

TEST_F(ViewJoinManagerTest, SaveQuestionForTheJoinList)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString dir = TestEnv::makeTempDir(q("viewjoinask"));
    const QStringList copies = twoCopies(dir);
    ASSERT_EQ(join().AddFiles(copies), 2);
    // The result column says whether the caller may go on. Declining to save returns true and
    // clears the modified flag with nothing written; cancelling, in the question or in the name
    // dialog, returns false and leaves the list modified.
    const struct
    {
        const char *name;
        QString listPath;
        int answer;
        bool result, modifiedAfter, written;
    } rows[] = {
        {"don't save", QString(), IDNO, true, false, false},
        {"save, its name dialog cancelled", QString(), IDYES, false, true, false},
        {"save to its file", dir + q("/named.jxtl"), IDYES, true, false, true},
        {"cancel", QString(), IDCANCEL, false, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // State is set anew for each row because the one before alters it: the first row clears
        // the flag, and without this the second would not be asked anything.
        join().SetModified(true);
        join().SetJoinListPath(row.listPath);
        // Removes what an earlier row wrote, so the existence check speaks for the current row
        // only.
        QFile::remove(dir + q("/named.jxtl"));
        platform::ui::ModalScript script;
        // Zero is not IDNO, so the check below also fails if the question never appeared.
        int defaultAnswer = 0;
        QString shown;
        script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &dialog) {
            // A cast to a reference throws when the dialog is of another class, so a wrong box
            // cannot pass unnoticed.
            auto &box = dynamic_cast<CDlgYesNoCancel &>(dialog);
            defaultAnswer = box.m_nDefaultAnswer;
            shown = box.m_strMessage;
            return row.answer;
        });
        // A list without a name: its output-name note, then its dialogs, all cancelled.
        script.answerMessageBox(IDOK).persistent();
        EXPECT_EQ(m_view->AskSaveJoinListChanges(), row.result);
        EXPECT_EQ(defaultAnswer, IDNO);
        EXPECT_EQ(shown, q("\n\nDo you want to save changes you made to current Join List?"));
        EXPECT_EQ(join().IsModified(), row.modifiedAfter);
        EXPECT_EQ(QFileInfo::exists(dir + q("/named.jxtl")), row.written);
        EXPECT_TRUE(join().isVisible()) << "the question is asked over the join manager";
    }
    // Opening another list asks too; Cancel keeps this one.
    {
        join().SetModified(true);
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDCANCEL);
        m_view->LoadFile(dir + q("/other.jxtl"), true, true);
        // The file named here is never created. Exactly one request means that Cancel ended the
        // load before anything was said about the missing file.
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(join().List()->GetItemCount(), 2);
        EXPECT_TRUE(join().IsModified());
    }
    // Nothing changed: nothing is asked.
    join().SetModified(false);
    platform::ui::ModalScript script;
    EXPECT_TRUE(m_view->AskSaveJoinListChanges());
    EXPECT_TRUE(script.asked().empty());
}

TEST_F(ViewJoinManagerTest, ClosingTheProgramDuringAJoinAsksAndYesStopsItLeavingNoOutput)
{
    const QString dir = TestEnv::makeTempDir(q("viewjoinclose"));
    const QString output = dir + q("/joined.mp4");
    // The engine gets the same path that the file dialog will choose, so its scrap stands where
    // the join's output would.
    JoinView::engine = joinEngine(output);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(join().AddFiles(twoCopies(dir)), 2);
    {
        // The script ends with this block, so the later ones count only the boxes of their own
        // step.
        platform::ui::ModalScript script;
        script.answerFileDialog({output});
        join().OnStartJoining();
    }
    ASSERT_TRUE(m_view->IsJoinRunning());
    // Guards the last checks: the output can only be shown to be removed if it was there.
    ASSERT_TRUE(QFileInfo::exists(output));
    // Busy: the view's Load Join List asks nothing and the list stays.
    {
        platform::ui::ModalScript script;
        // Both ways to open a list are tried, the command and the direct call, and neither may
        // raise a box while the join runs.
        m_view->SendMessage(WM_COMMAND, shell::kCmdLoadJoinList, 0);
        m_view->LoadFile(dir + q("/other.jxtl"), true, true);
        EXPECT_TRUE(script.asked().empty());
        EXPECT_EQ(join().List()->GetItemCount(), 2);
    }
    QWidget *frame = m_app.GetMainWnd();
    ASSERT_NE(frame, nullptr);

    // No: the join goes on, its window shown.
    join().hide();
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDNO, q("joining task"));
        EXPECT_FALSE(frame->close());
        // Just one box: refusing to stop the join ends the close before the list's save question
        // is reached.
        EXPECT_EQ(script.asked().size(), 1u);
    }
    EXPECT_TRUE(m_view->IsJoinRunning());
    // The window was hidden before the close attempt, so its being visible now is the attempt's
    // doing.
    EXPECT_TRUE(waitFor([&] { return join().isVisible(); }, kWaitBound, "the join manager is shown"));

    // Yes: the changed list's question, then the join stops within its bound and its output goes.
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDYES, q("joining task"));
        // The list is still modified from AddFiles, so the close asks about it as well; No
        // discards it and lets the close proceed.
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        EXPECT_TRUE(frame->close());
        EXPECT_TRUE(script.unanswered().empty());
    }
    // Exactly one stop request is expected: the refused close must not have sent any, and the
    // accepted one must not repeat it.
    EXPECT_EQ(JoinView::engine->stops.load(), 1);
    EXPECT_FALSE(QFileInfo::exists(output)) << "no partial output";
    EXPECT_EQ(m_view->panels().toolWindows.joinManager(), nullptr) << "the join manager went with the close";
}

TEST_F(ViewJoinManagerTest, AnEngineErrorReachesTheUserThroughTheViewAndNoFinishBoxFollows)
{
    const QString dir = TestEnv::makeTempDir(q("viewjoinerror"));
    const QString output = dir + q("/joined.mp4");
    JoinView::engine = joinEngine(output, true);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(join().AddFiles(twoCopies(dir)), 2);
    // Kept in scope through the wait, since the engine's error may arrive after OnStartJoining has
    // returned.
    platform::ui::ModalScript script;
    script.answerFileDialog({output});
    script.answerMessageBox(IDOK, q("The muxer failed."));
    join().OnStartJoining();
    ASSERT_TRUE(waitFor([&] { return join().IsStopped(); }, kWaitBound, "the join ends"));
    // A prepared answer does not prove that the box came up, so the recorded requests are searched
    // for it.
    EXPECT_TRUE(std::any_of(script.asked().begin(), script.asked().end(), [](const platform::ui::ModalRequest &r) {
        return r.kind == platform::ui::ModalRequest::Kind::MessageBox && r.text == q("The muxer failed.");
    })) << "the engine's error is shown";
    EXPECT_FALSE(std::any_of(script.asked().begin(), script.asked().end(),
                             [](const platform::ui::ModalRequest &r) { return r.dialogId == kJoinFinishBox; }))
        << "no finish box after an error";
    // A failed run must release the view's busy state just as a finished one does, or loading a
    // list would stay blocked.
    EXPECT_FALSE(m_view->IsJoinRunning());
}

} // namespace
