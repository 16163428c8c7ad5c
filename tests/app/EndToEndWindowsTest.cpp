/*
 * Drives five jobs of the program through its main window: split, join, hotkey, tutorial with
 * About, and batch. Each scenario builds a modal script first and the program second, queues the
 * answers a step will need, sends the command that raises the questions, and then waits on a
 * condition before reading results. The split, join and batch scenarios decode what was written
 * and compare picture hashes or source frames with the fixtures. The hotkey and tutorial scenarios
 * start the program twice, since what they check has to survive in the stored settings. A single
 * parameterised test at the end runs the scenarios from a table of names and functions.
 */
#include "AppDriver.h"

#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "about/CAboutDlg.h"
#include "about/CTutorialWizardDlg.h"
#include "about/CWizDialog.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinLogView.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CJoinListCtrl.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "prefs/CHotKeyDialog.h"
#include "prefs/PrefsIds.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/CProfileNameDialog.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/registry/Registry.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// Each tool window reached from the main window as a user reaches it, doing its job: the program
// started as main() starts it, the window opened by the main window's command, its run driven to
// its end and the outputs decoded.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Gives one hash per picture, in decoded order, so comparing two of these vectors checks the
// number of pictures, their order and their content at once.
std::vector<std::uint64_t> hashes(const mediatest::Decoded &decoded)
{
    std::vector<std::uint64_t> out;
    for (const mediatest::Frame &f : decoded.frames)
        out.push_back(f.hash);
    return out;
}

// The modal requests nothing answered, one a line, for failure messages.
std::string unansweredText(const platform::ui::ModalScript &script)
{
    // Stays empty when nothing was left over. Otherwise a line holds the kind and the dialog id as
    // numbers, then the caption, a bar and the text.
    std::string text;
    for (const platform::ui::ModalRequest &request : script.unanswered())
        text += std::to_string(static_cast<int>(request.kind)) + ' ' + std::to_string(request.dialogId) + ' ' +
                request.caption.toStdString() + " | " + request.text.toStdString() + '\n';
    return text;
}

// Slicing on the loaded file into three parts: the parts, one after another, show every source
// frame once and in order, and each decodes alone from a key frame.
void splitIntoThreeParts()
{
    const QString source = TestEnv::fixture(q("split_h264_aac_gop2s.mkv"));
    const mediatest::Decoded original = mediatest::decodeFile(source);
    ASSERT_TRUE(original.ok);
    // Declared before the program, so it is destroyed after it and can still serve a request
    // raised while the program shuts down.
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);

    program.command(shell::kCmdToolsSlicing);
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    // The pointer is tested inside the condition, so a dialog that was never made ends as a failed
    // wait and not as a null dereference.
    ASSERT_TRUE(waitFor([&] { return dialog && dialog->IsWindowVisible(); }, kWait, "the split dialog shows"));
    EXPECT_EQ(dialog->SourcePath(), source) << "the loaded file's information";
    // Answers are queued before the message that leads to the question, because the script has to
    // hold them by the time the file dialog is asked for.
    script.answerFileDialog({source});
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kCmdAddFile);
    ASSERT_TRUE(waitFor([&] { return dialog->List()->GetItemCount() == 1; }, kWait, "the file listed"))
        << askedText(script);
    // The cast gives null both for an absent control and for one of another class, so the one
    // check below covers both.
    auto *parts = dynamic_cast<controls::CSkinASButtonParts *>(dialog->GetDlgItem(tasks::split_ids::kIntoParts));
    ASSERT_NE(parts, nullptr);
    // The count goes onto the button before its command is sent, so that the command is handled
    // with three already set.
    parts->SetParts(3);
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kIntoParts);

    const QString folder = TestEnv::makeTempDir(q("e2e-split"));
    script.answerFileDialog({folder + q("/parts.mkv")});
    script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the finish box: no folder shown
    dialog->SendMessage(WM_COMMAND, tasks::split_ids::kStart);
    // The run is checked for null here because the wait below dereferences it on each poll.
    ASSERT_TRUE(dialog->Run()) << askedText(script);
    ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning(); }, kWait, "the split run to end"));
    const QStringList written = dialog->Run()->GetResults();
    ASSERT_EQ(written.size(), 3) << askedText(script);

    std::vector<std::uint64_t> shown;
    for (const QString &part : written) {
        SCOPED_TRACE(part.toStdString());
        const mediatest::Decoded decoded = mediatest::decodeFile(part);
        ASSERT_TRUE(decoded.ok);
        ASSERT_FALSE(decoded.frames.empty());
        // A part that began on a dependent picture would need pictures from the part before it, so
        // the first one has to be a key frame.
        EXPECT_TRUE(decoded.frames.front().key) << "the part decodes alone from its first frame";
        EXPECT_EQ(mediatest::decodeErrors(part), 0);
        const std::vector<std::uint64_t> own = hashes(decoded);
        // Parts are appended in the order the run lists them, which makes that order part of the
        // check.
        shown.insert(shown.end(), own.begin(), own.end());
    }
    // A picture lost or repeated where two parts meet changes the length of the joined list, and
    // swapped parts change its order. Either makes the vectors differ.
    EXPECT_EQ(shown, hashes(original)) << "every source frame once, in order";
    dialog->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

// Two files whose streams fit, added through the join manager's file dialog and joined from its
// Start Joining: the first file's frames, then the second's, the sound as long as the picture.
void joinTwoFiles()
{
    // The order counts: the files are added in this order and the expected pictures are built from
    // it further down.
    const QString sources[] = {TestEnv::fixture(q("mp4_h264_aac.mp4")), TestEnv::fixture(q("split_h264_aac.mp4"))};
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());

    program.command(shell::kCmdShowJoinManager);
    tasks::CJointDialog *join = program.view()->panels().toolWindows.joinManager();
    ASSERT_TRUE(waitFor([&] { return join && join->isVisible(); }, kWait, "the join manager shows"));
    // The file dialog comes back after each choice until it is cancelled.
    script.answerFileDialog({sources[0], sources[1]}).answerFileDialogCancel();
    join->RunCommand(tasks::joint_ids::kCmdAddMediaFiles);
    // Both conditions are needed. The count alone could be reached while the manager is still at
    // work, and being stopped says nothing about how many files were taken.
    ASSERT_TRUE(waitFor([&] { return join->IsStopped() && join->List()->GetItemCount() == 2; }, kWait,
                        "both files listed"))
        << askedText(script);

    const QString output = TestEnv::makeTempDir(q("e2e-join")) + q("/joined.mp4");
    script.answerFileDialog({output});
    script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the finish box: no folder shown
    join->RunCommand(tasks::joint_ids::kCmdStartJoining);
    // The manager was already stopped before the command, so that state alone could end the wait
    // too early. The output's existence shows that the join has at least begun to write.
    ASSERT_TRUE(waitFor([&] { return join->IsStopped() && QFileInfo::exists(output); }, kWait,
                        "the join to end"))
        << askedText(script);

    const mediatest::Decoded joined = mediatest::decodeFile(output);
    ASSERT_TRUE(joined.ok);
    std::vector<std::uint64_t> expected;
    std::int64_t audioFrames = 0;
    for (const QString &source : sources) {
        const mediatest::Decoded one = mediatest::decodeFile(source);
        ASSERT_TRUE(one.ok);
        const std::vector<std::uint64_t> own = hashes(one);
        expected.insert(expected.end(), own.begin(), own.end());
        // Adds up one sound frame length per source. The sum is the tolerance used below, as sound
        // comes in whole frames and each file's sound may end a little off its picture.
        audioFrames += one.audioFrame;
    }
    EXPECT_EQ(hashes(joined), expected) << "the first file's frames, then the second's";
    // Two pictures are needed to measure the spacing in the next step.
    ASSERT_GE(joined.frames.size(), 2u);
    const std::int64_t frame = joined.frames[1].time - joined.frames[0].time;
    // The last time stamp marks where the last picture begins, so one spacing is added to reach
    // its end. With pictures 400,000 apart, the first at 0 and the hundredth at 39,600,000, the
    // length is 40,000,000.
    const std::int64_t picture = joined.frames.back().time + frame - joined.frames.front().time;
    EXPECT_LE(std::abs(joined.audioDuration - picture), audioFrames)
        << "sound " << joined.audioDuration << ", picture " << picture;
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

// The fragment under the cursor, read from the timeline control.
SliderIntervalInfo underCursor(Program &program)
{
    // Value-initialised, so a field the call doesn't write has a defined value when the callers
    // read it.
    SliderIntervalInfo info{};
    program.timeline()->GetSelectedInterval(info);
    return info;
}

// A fragment between two markers with the cursor inside it, cut out, on the file just loaded.
void cutOutAFragment(Program &program, platform::ui::ModalScript &script, std::int64_t length)
{
    // A failed assertion returns from this helper only. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(onTimeline(program, length)) << askedText(script);
    // The order builds the fragment: the begin marker goes on one key frame and the end marker on
    // the next. The cursor then stands on the end marker, at the fragment's edge, and the step one
    // frame back brings it inside.
    for (const UINT id :
         {shell::kCmdNextKFrame, shell::kCmdAddBeginMarker, shell::kCmdNextKFrame, shell::kCmdAddEndMarker,
          shell::kCmdPreviousFrame}) { // key frame on, begin, key frame on, end, frame back
        // Checked before each command, because a step may become available only through the one
        // before it.
        ASSERT_TRUE(program.enabled(id)) << id;
        program.command(id);
    }
    // Cuts only a fragment that is still kept, so the helper ends in the same state whichever way
    // the markers left it.
    if (underCursor(program).kept)
        program.command(shell::kCmdCutOutSelectedFragment); // Cut Out Selected Fragment
    ASSERT_TRUE(waitIdle(program));
    const SliderIntervalInfo inside = underCursor(program);
    // A negative number is taken to mean that no fragment lies under the cursor, in which case the
    // kept flag would prove nothing.
    ASSERT_GE(inside.number, 0);
    ASSERT_FALSE(inside.kept) << "the fragment under the cursor is cut out";
}

// K pressed on the main window, as the platform delivers it to the widget with the keyboard.
void pressK(Program &program)
{
    program.frame()->activateWindow();
    program.view()->GetWidget()->setFocus();
    // The events below go to whichever widget has the focus, so this waits until there is one and
    // it lies inside the main window. The focus may settle on a child, hence the ancestor test.
    ASSERT_TRUE(waitFor(
        [&] { return QApplication::focusWidget() && program.frame()->isAncestorOf(QApplication::focusWidget()); },
        kWait, "the keyboard on the main window"));
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_K, Qt::NoModifier, q("k"));
        // Marks the event as coming from the window system. It is then passed to notify directly,
        // since sendEvent would clear the mark again.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // The focus widget is looked up anew for the release, so that event goes to wherever the
        // press has left the focus.
        QApplication::instance()->notify(QApplication::focusWidget(), &event);
    }
    Program::served();
}

// Keep Selected Fragment given the key K on the preferences' hotkey page, in a copy of the built-in
// profile: K on the main window keeps the fragment under the cursor, the Edit menu shows it, and a
// second start reads the profile back.
void keyChangedOnTheHotkeyPage()
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const std::int64_t length = mediatest::decodeFile(source).duration;
    {
        // The inner scope destroys the first program and its script before the second start below,
        // which can then know the key only from what was stored.
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::Argument, source));
        ASSERT_TRUE(program.started());
        ASSERT_NO_FATAL_FAILURE(cutOutAFragment(program, script, length));

        program.command(shell::kCmdPreferences);
        CPreferencesDialog *window = program.view()->GetPreferencesDialog();
        ASSERT_TRUE(waitFor([&] { return window && window->GetWidget()->isVisible(); }, kWait,
                            "the preferences window shows"));
        auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId));
        ASSERT_NE(hotkeys, nullptr);
        CHotKeyListCtrl *list = hotkeys->ActionList();
        // Stays at -1 when no row matches, which the assertion after the loop catches. Header rows
        // are skipped, so a group title with the same text can't be chosen.
        int row = -1;
        for (int r = 0; r < list->GetCount(); ++r)
            if (!list->GetRow(r).isHeader && list->GetRow(r).text == q("Keep Selected Fragment"))
                row = r;
        ASSERT_GE(row, 0);
        // Assigning the key raises two questions: a message that the profile cannot be modified,
        // answered yes, and then the name for the copy. Both answers must be queued before the key
        // is sent to the list.
        script.answerMessageBox(IDYES, q("cannot be modified"))
            .answerDialog(CProfileNameDialog::kTemplateId, [](platform::ui::Dialog &d) {
                if (auto *line = qobject_cast<QLineEdit *>(d.GetDlgItem(CProfileNameDialog::kEditId)))
                    line->setText(q("Mine"));
                // OK is sent to the dialog as its button would send it, after the text is set, so
                // the dialog's own handling takes the new name.
                d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return IDOK;
            });
        list->SetCurSel(row);
        // Reports every key as up, so Ctrl, Shift and Alt held on the real keyboard can't turn the
        // recorded shortcut into something other than plain K.
        list->KeyEditor()->SetKeyStateSource([](UINT) -> std::int16_t { return 0; });
        list->SendMessage(WM_KEYDOWN, 'K', platform::ui::KeyLParam('K', false, false, false, false));
        list->KeyEditor()->SendMessage(WM_KEYUP, 'K', platform::ui::KeyLParam('K', false, true, false, false));
        window->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The window has to be gone before K is pressed, because the key must reach the main
        // window and not this one.
        ASSERT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kWait, "the preferences window closes"));

        ASSERT_NO_FATAL_FAILURE(pressK(program));
        // The fragment was cut out by the helper above, so a kept state here can come only from
        // the key.
        EXPECT_TRUE(underCursor(program).kept) << "K keeps the fragment under the cursor";
        // A menu string holds the command's text, a tab and then its shortcut, so this shows that
        // the menu has taken up the new key as well.
        EXPECT_EQ(program.menu()->GetMenuString(shell::kCmdKeepSelectedFragment, MF_BYCOMMAND),
                  q("Keep Selected Fragment\tK"));
        EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
    }
    platform::ui::ModalScript script;
    // The preferences window isn't opened in this run, so both the menu text and the key have to
    // come from the profile read at start-up.
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(cutOutAFragment(program, script, length));
    EXPECT_EQ(program.menu()->GetMenuString(shell::kCmdKeepSelectedFragment, MF_BYCOMMAND),
              q("Keep Selected Fragment\tK"));
    ASSERT_NO_FATAL_FAILURE(pressK(program));
    EXPECT_TRUE(underCursor(program).kept) << "the profile read back keeps K";
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

// A left click on the widget, as the mouse gives it: moved over it, pressed, released.
void click(QWidget *widget)
{
    // Static, so time stamps keep rising from one click to the next and no event looks older than
    // one already delivered.
    static quint64 stamp = 5000;
    // Eight pixels in from the left edge and halfway down, in the widget's own coordinates. A
    // widget 20 high is clicked at (8, 10).
    const QPoint at(8, widget->height() / 2);
    const struct
    {
        QEvent::Type type;
        Qt::MouseButton button;
        // The buttons down after the event, as Qt defines it: the press includes the left button,
        // while the release names it as the cause but no longer lists it here.
        Qt::MouseButtons held;
    } steps[] = {{QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
                 {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton}};
    for (const auto &step : steps) {
        QMouseEvent event(step.type, QPointF(at), QPointF(widget->mapToGlobal(at)), step.button, step.held,
                          Qt::NoModifier);
        event.setTimestamp(++stamp);
        QApplication::sendEvent(widget, &event);
    }
}

// View\\ShowTutorial1 as the user's settings hold it.
std::uint32_t storedShowTutorial()
{
    platform::registry::HKEY view = platform::registry::kNullKey;
    // The start value is neither 0 nor 1, so a key or value that can't be read is never mistaken
    // for a stored setting. The size goes in as the room available in the value.
    std::uint32_t value = 0xDEAD, type = 0, size = sizeof value;
    if (platform::registry::openKey(platform::registry::HKEY_CURRENT_USER, q("Software\\Clipwright\\View"), &view) == 0) {
        (void)platform::registry::queryValue(view, q("ShowTutorial1"), &type, &value, &size);
        platform::registry::closeKey(view);
    }
    return value;
}

// Compares the kind as well as the number, so a request of another kind that carries the same id
// doesn't count.
bool askedFor(const platform::ui::ModalScript &script, int dialogId)
{
    return std::any_of(script.asked().begin(), script.asked().end(), [dialogId](const platform::ui::ModalRequest &r) {
        return r.kind == platform::ui::ModalRequest::Kind::Dialog && r.dialogId == dialogId;
    });
}

// About shows the build's version and closes by CLOSE; with the tutorial asked for at start-up it
// shows, is walked to its last page, told not to come back and finished; the next start shows none.
void aboutAndTutorial()
{
    platform::registry::HKEY view = platform::registry::kNullKey;
    ASSERT_EQ(platform::registry::createKey(platform::registry::HKEY_CURRENT_USER, q("Software\\Clipwright\\View"),
                                            &view),
              0u);
    const std::uint32_t on = 1;
    // Written before the program is built, because the tutorial is decided on at start-up.
    ASSERT_EQ(platform::registry::setValue(view, q("ShowTutorial1"), platform::registry::REG_DWORD, &on, sizeof on), 0u);
    platform::registry::closeKey(view);
    {
        platform::ui::ModalScript script;
        // These start values are the failing ones: if the wizard never appears or has no box, the
        // expectations after the start fail and don't pass by default.
        int lastPage = -1;
        bool wasChecked = false;
        bool nowChecked = true;
        ::testing::AssertionResult stored = ::testing::AssertionFailure() << "no \"Show on startup\" box";
        // Queued before the program exists, since the wizard comes up during the start. The
        // handler writes to locals by reference, and they are declared before the program, so they
        // outlive it.
        script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](platform::ui::Dialog &dialog) {
            auto &wizard = static_cast<CTutorialWizardDlg &>(dialog);
            // Three steps lead from page index 0 to 1, 2 and 3, and index 3 is the fourth page.
            for (int step = 0; step < 3; ++step)
                wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CWizDialog::kNextId, BN_CLICKED));
            lastPage = wizard.GetPageIndex(wizard.GetActivePage());
            auto *box = dynamic_cast<controls::CSkinCheckButton *>(wizard.GetDlgItem(CWizDialog::kShowOnStartupId));
            if (box) {
                wasChecked = box->GetCheck() == BST_CHECKED;
                click(box);
                nowChecked = box->GetCheck() == BST_CHECKED;
                // Waits while the wizard is still open and before Finish is sent, so a stored 0 is
                // the work of the click and not of closing the wizard.
                stored = waitFor([] { return storedShowTutorial() == 0; }, kWait, "the unchecked box stored");
            }
            wizard.SendMessage(WM_COMMAND, MAKEWPARAM(CWizDialog::kFinishId, BN_CLICKED));
            return IDOK;
        });
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        // Waits for the program to be idle too, so that the handler has finished and its results
        // can be read.
        ASSERT_TRUE(waitFor([&] { return askedFor(script, CTutorialWizardDlg::kTemplateId) && program.idle(); }, kWait,
                            "the tutorial at start-up"))
            << askedText(script);
        EXPECT_EQ(lastPage, 3) << "Next leads to page 4";
        EXPECT_TRUE(wasChecked) << "\"Show on startup\" checked while it is asked for";
        EXPECT_FALSE(nowChecked) << "\"Show on startup\" unchecked by the click";
        EXPECT_TRUE(stored);

        QString version;
        script.answerDialog(CAboutDlg::kTemplateId, [&](platform::ui::Dialog &dialog) {
            // The label is read inside the handler, while the dialog still exists. Only the copied
            // text is used afterwards.
            version = static_cast<CAboutDlg &>(dialog).GetVersionLabel()->GetText();
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); // CLOSE
            return IDOK;
        });
        program.command(shell::kCmdAbout);
        ASSERT_TRUE(waitFor([&] { return askedFor(script, CAboutDlg::kTemplateId); }, kWait, "the About box"))
            << askedText(script);
        // The macro is joined to the literal at compile time, so the box must show the version
        // this test was built with.
        EXPECT_EQ(version, q("Installed version: " CLIPWRIGHT_BUILD_VERSION));
        EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    // Waits until the start has settled, since a tutorial that was merely late would otherwise
    // look like one that didn't come.
    ASSERT_TRUE(waitIdle(program));
    EXPECT_FALSE(askedFor(script, CTutorialWizardDlg::kTemplateId)) << askedText(script);
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

// Two tasks made from two fragment sets of the edit by the view's add-to-batch command, the batch
// manager shown from the main window and started from its own Start command: the run ends with its
// finish line and each output holds its own fragments.
void batchOfTwoFragmentSets()
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const mediatest::Decoded original = mediatest::decodeFile(source, {true});
    ASSERT_TRUE(original.ok);
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-sets"));
    const QString outputs[] = {folder + q("/first.mp4"), folder + q("/second.mp4")};
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);
    // Fetched while the manager has not yet been shown. Tasks are added to it in that state, and
    // the window is opened only once both are in.
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);

    Intervals meant[2];
    meant[0] = keepTwoFragments(program, script);
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            ASSERT_TRUE(program.enabled(shell::kCmdInvertTimeLineFragments)); // Invert Time Line Fragments
            program.command(shell::kCmdInvertTimeLineFragments);
            // Read back from the timeline after the inversion. If 2-4 s and 6-8 s of a 10 s file
            // were kept, the second set is 0-2, 4-6 and 8-10 s.
            meant[1] = keptIntervals(*program.timeline());
            ASSERT_FALSE(meant[1].empty());
            // Were the two sets equal, the outputs couldn't show that each task holds its own
            // fragments.
            ASSERT_NE(meant[1], meant[0]);
        }
        script.answerFileDialog({outputs[i]});
        program.command(shell::kCmdAddTaskToBatchQueue);
        // The task must be in the queue before the next round inverts the timeline, or the first
        // task could pick up the second set.
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }

    program.command(shell::kCmdShowBatchManager);
    ASSERT_TRUE(waitFor([&] { return batch->GetWidget()->isVisible(); }, kWait, "the batch manager shows"));
    EXPECT_EQ(batch->GetMenu()->GetMenuState(tasks::cmd::StartAll, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Doubles as a sign that the result box has come up: it is empty until the handler below
    // copies the message.
    QString told;
    script.answerDialog(dialogs::kOkBoxTemplate, [&told](platform::ui::Dialog &d) { // the run's result box
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&d))
            told = box->m_strMessage;
        return IDOK;
    });
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::StartAll, 0);
    // Reads the pane on each call, so a failure message shows the log as it stands at that moment.
    const auto log = [&] { return batch->GetLogPane()->GetLines().join(u'\n'); };
    // Not processing is also true before the run begins, so the wait asks for the result message
    // as well.
    ASSERT_TRUE(waitFor([&] { return !batch->IsProcessing() && !told.isEmpty(); }, kWait, "the batch run to end"))
        << log().toStdString() << "\nasked: " << askedText(script);
    EXPECT_TRUE(told.contains(q("Batch processing has been finished."))) << told.toStdString();
    EXPECT_TRUE(log().contains(q("Trim process finished."))) << log().toStdString();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(outputs[i].toStdString());
        const mediatest::Decoded result = mediatest::decodeFile(outputs[i], {true});
        ASSERT_TRUE(result.ok);
        // Each output is held against its own intervals, so swapped outputs, or a first task that
        // followed the later edit, would fail here.
        EXPECT_EQ(sourceFramesOf(result, original),
                  keptFrames(original, mediatest::fileStartTime(source), meant[i], Accuracy::Gop));
    }
    EXPECT_TRUE(script.unanswered().empty()) << unansweredText(script);
}

// One row of the scenario table. The function takes nothing and returns nothing, and it reports
// failure through the test framework's own assertions.
struct WindowRow
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    void (*drive)();
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name with it. Without it
// the row would be printed as raw bytes.
void PrintTo(const WindowRow &row, std::ostream *os)
{
    *os << row.name;
}

// Carries only the parameter. The script and the program live inside the scenario functions, so
// they are gone when a scenario returns.
class EndToEndWindowsTest : public ::testing::TestWithParam<WindowRow>
{
};

TEST_P(EndToEndWindowsTest, DoesItsJob)
{
    GetParam().drive();
}

// A new scenario needs a row here to run. The generator at the end turns the row's name into the
// suffix, as in Roads/EndToEndWindowsTest.DoesItsJob/Split, which lets one scenario be picked by
// filter.
INSTANTIATE_TEST_SUITE_P(Roads, EndToEndWindowsTest,
                         ::testing::Values(WindowRow{"Split", splitIntoThreeParts}, WindowRow{"Join", joinTwoFiles},
                                           WindowRow{"Hotkey", keyChangedOnTheHotkeyPage},
                                           WindowRow{"AboutAndTutorial", aboutAndTutorial},
                                           WindowRow{"Batch", batchOfTwoFragmentSets}),
                         [](const ::testing::TestParamInfo<WindowRow> &info) { return std::string(info.param.name); });

} // namespace
