/*
 * Drives the running program through its windows and saves a picture of each. Commands and window
 * messages go to the program; windows that stay open are passed to shoot, while a modal one is
 * pictured from inside the answer queued for it on the script. Such an answer has to be queued
 * before the command that raises the dialog, and it sets a local flag that the test then checks or
 * waits on. Each test starts its own program and skips itself when no screenshot folder is given.
 */
#include "AppDriver.h"
#include "Screenshots.h"

#include "about/CAboutDlg.h"
#include "about/CTutorialWizardDlg.h"
#include "about/DialogUpdates.h"
#include "prefs/CAudioCurveSettingsDlg.h"
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/CProfileNameDialog.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CPreferencesBatchManagerDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/PrefsIds.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "prefs/CViewPreferencesDlg.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/LocalHttpServer.h"
#include "common/MediaDecode.h"
#include "common/TestFiles.h"
#include "core/VersionTexts.h"
#include "dialogs/CDialogProjectFilesRecovery.h"
#include "dialogs/CDialogStreamSelection.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "shell/CommandIds.h"
#include "shell/StartupChecks.h"
#include "shell/UserInteractionMode.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "common/TestEnv.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "common/Wait.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

// Screenshot mode (scripts/screenshots) for the windows reached from the main window: with
// CLIPWRIGHT_SCREENSHOTS naming a folder that holds clip.mp4, each window is written there as a
// PNG once it holds what a user sees.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Ties a preferences page to its picture: the id is what SelectPage is given, the name is the file
// written and also the text shown when the page cannot be selected.
struct PageShot
{
    int templateId;
    const char *name;
};

// Pages are selected and written in this order, so the last entry is the page left showing when
// the loop over the table ends.
constexpr PageShot kPreferencePages[] = {
    {prefs::hotKeyPage::kTemplateId, "preferences-hotkeys.png"},
    {CSmartTrimmingDlg::kTemplateId, "preferences-smart-mode.png"},
    {CPlaybackSettingsDialog::kTemplateId, "preferences-playback.png"},
    {CAudioCurveSettingsDlg::kTemplateId, "preferences-audio-waveform.png"},
    {COutputFilesMaskDlg::kTemplateId, "preferences-output-files.png"},
    {CViewPreferencesDlg::kTemplateId, "preferences-view.png"},
    {CControlPreferencesDlg::kTemplateId, "preferences-control.png"},
    {CGifExportSettingsDlg::kTemplateId, "preferences-gif-export.png"},
};

// The windows of the editor's tools with a file loaded: the information panel, tablet mode, the
// batch manager with two tasks, its log and its preferences, the split dialog, the join manager
// with two files and its toolbar, every preferences page, the About box, the four tutorial pages
// and a message box.
TEST(EndToEndScreenshots, ToolWindows)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    ASSERT_TRUE(QFileInfo::exists(clip)) << clip.toStdString();
    const QString second = folder + q("/clip-second.mp4");
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first or the
    // assertion below would fail.
    QFile::remove(second);
    ASSERT_TRUE(QFile::copy(clip, second));
    // Decoded here for its duration, which onTimeline is given once the program has opened the
    // same clip.
    const mediatest::Decoded original = mediatest::decodeFile(clip);
    ASSERT_TRUE(original.ok);

    // Declared before the program and so destroyed after it: the queued answers outlive the
    // program that asks for them.
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, clip));
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);
    CSheartailAppView *view = program.view();

    program.command(shell::kCmdPanelInputOutput);
    // A shot that fails is recorded and the test goes on to the next window; the ASSERT checks
    // stop it where later steps depend on the result.
    EXPECT_TRUE(shoot(program, program.frame()->GetWidget(), "main-information-panel.png"));
    // The same command again, so that the shots that follow are taken without the panel.
    program.command(shell::kCmdPanelInputOutput);

    // Tablet mode, as the desktop announces it.
    for (const std::int32_t mode : {shell::kUserInteractionTouch, shell::kUserInteractionMouse}) {
        // The query has to be in place before the message below is sent, since it supplies the
        // mode the view is to find. It writes the mode to its output argument and returns 0. Touch
        // comes first and mouse second, so the loop ends with tablet mode off.
        shell::SetUserInteractionModeQuery([mode](platform::ui::WindowHandle, std::int32_t &answer) {
            answer = mode;
            return std::int32_t{0};
        });
        view->SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"ConvertibleSlateMode"));
        // The right side is true on the touch pass and false on the mouse pass, so one condition
        // waits for the switch in either direction.
        ASSERT_TRUE(waitFor([&] { return view->IsTabletMode() == (mode == shell::kUserInteractionTouch); }, kWait,
                            "the mode switched"));
        if (mode == shell::kUserInteractionTouch) {
            EXPECT_TRUE(shoot(program, program.frame()->GetWidget(), "main-tablet.png"));
        }
    }
    // An empty query takes the place of the test's lambda, so later questions about the mode no
    // longer reach it.
    shell::SetUserInteractionModeQuery({});

    keepTwoFragments(program, script);

    // The batch manager with two tasks made from the edit.
    tasks::CTaskListDialog *batch = view->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    for (int i = 0; i < 2; ++i) {
        // The path is queued before the command because the command asks for the output file. The
        // passes give task-1.mp4 and task-2.mp4, so the tasks do not share an output.
        script.answerFileDialog({folder + q("/task-%1.mp4").arg(i + 1)});
        program.command(shell::kCmdAddTaskToBatchQueue);
        // Waits for a count of 1, then of 2, so the second task is not requested until the first
        // is in the list.
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }
    program.command(shell::kCmdShowBatchManager);
    EXPECT_TRUE(shoot(program, batch->GetWidget(), "batch-manager.png"));
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::ShowLog, 0);
    EXPECT_TRUE(shoot(program, batch->GetWidget(), "batch-manager-log.png"));
    // SendMessage returns only after the window has handled the command, which is why the
    // preferences window can be looked for on the next line.
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::Preferences, 0);
    ASSERT_NE(batch->GetPreferencesDialog(), nullptr);
    EXPECT_TRUE(shoot(program, batch->GetPreferencesDialog()->GetWidget(), "batch-preferences.png"));
    // Hidden before the batch manager, whose dialog it is, so neither stands over the windows
    // shown next.
    batch->GetPreferencesDialog()->ShowWindow(false);
    batch->ShowWindow(false);

    program.command(shell::kCmdToolsSlicing);
    ASSERT_NE(view->GetSlicingDialog(), nullptr);
    EXPECT_TRUE(shoot(program, view->GetSlicingDialog()->GetWidget(), "split.png"));
    view->GetSlicingDialog()->ShowWindow(false);

    program.command(shell::kCmdShowJoinManager);
    tasks::CJointDialog *join = view->panels().toolWindows.joinManager();
    ASSERT_NE(join, nullptr);
    // Returns how many files were taken. The two have the same content but different paths, and
    // both are expected in the list.
    ASSERT_EQ(join->AddFiles({clip, second}), 2);
    // The join manager is itself a QWidget, so it is passed as it stands and hidden with hide(),
    // where the dialogs above go through GetWidget and ShowWindow.
    EXPECT_TRUE(shoot(program, join, "join-manager.png"));
    program.command(shell::kCmdJoinManagerToolbar);
    EXPECT_TRUE(shoot(program, join, "join-manager-toolbar.png"));
    join->hide();

    program.command(shell::kCmdPreferences);
    CPreferencesDialog *preferences = view->GetPreferencesDialog();
    ASSERT_NE(preferences, nullptr);
    for (const PageShot &page : kPreferencePages) {
        // 0 means the page was selected. Without this check a wrong id could leave the previous
        // page showing and save it under this page's name.
        ASSERT_EQ(preferences->SelectPage(page.templateId), 0) << page.name;
        EXPECT_TRUE(shoot(program, preferences->GetWidget(), page.name));
    }
    // The profile name asked for a new hotkey profile.
    auto *hotkeys = dynamic_cast<CHotKeyDialog *>(preferences->GetPage(prefs::hotKeyPage::kTemplateId));
    ASSERT_NE(hotkeys, nullptr);
    // The loop above ended on the GIF export page, so the hotkey page has to be selected again
    // before its profile and key editor are used.
    ASSERT_EQ(preferences->SelectPage(prefs::hotKeyPage::kTemplateId), 0);
    bool profileName = false;
    // The name dialog is answered with Cancel, so AddProfile has to return false and no profile is
    // left behind. The flag shows separately that the dialog did appear and was written; a false
    // result alone would not prove that.
    script.answerDialog(CProfileNameDialog::kTemplateId,
                        shootModal(program, "preferences-profile-name.png", IDCANCEL, &profileName));
    EXPECT_FALSE(hotkeys->AddProfile());
    EXPECT_TRUE(profileName) << askedText(script);

    // The key editor open on a row, as a click on the row's key opens it.
    auto *list = hotkeys->ActionList();
    ASSERT_NE(list, nullptr);
    int row = -1;
    // Header rows are passed over, and the loop stops at the first action with this text. If there
    // is none, row stays -1 and the assertion below fails before SetCurSel can get a bad index.
    for (int r = 0; r < list->GetCount() && row < 0; ++r)
        if (!list->GetRow(r).isHeader && list->GetRow(r).text == q("Keep Selected Fragment"))
            row = r;
    ASSERT_GE(row, 0);
    list->SetCurSel(row);
    ASSERT_TRUE(list->OpenEditor());
    EXPECT_TRUE(shoot(program, preferences->GetWidget(), "preferences-key-editor.png"));
    // The editor is closed before the window that holds it, now that the picture is taken.
    list->KeyEditor()->hide();
    preferences->ShowWindow(false);

    bool about = false;
    script.answerDialog(CAboutDlg::kTemplateId, shootModal(program, "about.png", IDCANCEL, &about));
    program.command(shell::kCmdAbout);
    ASSERT_TRUE(waitFor([&] { return about; }, kWait, "the About box written")) << askedText(script);

    bool tutorial = false;
    // The template id this answer is queued for is what makes the cast to the wizard's class
    // valid.
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](platform::ui::Dialog &dialog) {
        auto &wizard = static_cast<CTutorialWizardDlg &>(dialog);
        tutorial = true;
        for (int page = 0; page < 4; ++page) {
            const std::string name = "tutorial-" + std::to_string(page + 1) + ".png";
            // Once one page fails, the flag stays false and the && keeps further shots from being
            // taken, though the wizard is still stepped to its end. The wait after
            // ShowTutorialWizard then fails instead of accepting a partial set.
            tutorial = tutorial && shoot(program, wizard.GetWidget(), name.c_str());
            // Four pages need three steps: the wizard moves on after pages 0, 1 and 2, giving
            // tutorial-1.png to tutorial-4.png, and is not asked to go past the last.
            if (page < 3)
                wizard.OnWizardNext();
        }
        return IDCANCEL;
    });
    view->options().m_ShowTutorial1 = 1; // as set at a first start
    view->ShowTutorialWizard();
    ASSERT_TRUE(waitFor([&] { return tutorial; }, kWait, "the tutorial pages written")) << askedText(script);

    // A message box: the source chosen as the output of Save As.
    bool box = false;
    // The path offered for saving is the clip that is open, which is what brings up the message
    // box. The file answer and the box answer are both queued first, as one command leads to both.
    script.answerFileDialog({clip});
    script.answerMessageBox([&](QWidget &shown) {
        box = shoot(program, &shown, "message-box.png");
        return IDOK;
    });
    program.command(shell::kCmdSaveMediaFileAs);
    ASSERT_TRUE(waitFor([&] { return box; }, kWait, "the message box written")) << askedText(script);
    // Lets the cancelled save finish before the locals that the handlers refer to go out of scope.
    ASSERT_TRUE(waitIdle(program));
}

// The questions of an ASF file opened from the File menu and its runs: the index question of a file
// without an index; the check's window, the repair offer, the repair output dialog and the repair's
// window of a damaged one (clip-holed.wmv, long enough for both runs to show a percentage).
TEST(EndToEndScreenshots, AsfQuestions)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    // One shooter serves the whole test: expect names the picture wanted next, and taken tells
    // whether the one last named was written.
    ProgressShooter progress;

    struct AsfShot
    {
        QString source;
        int dialogId;
        const char *name;
        int answer;
    };
    // The answer decides how far a row goes. Cancel ends the first file at its question, while Yes
    // leads the second through the repair. The repair row has to stay last, because the check
    // after the loop asks about the last picture expected.
    const AsfShot shots[] = {
        {TestEnv::fixture(q("wmv_wmv2_wmav2_unindexed.wmv")), dialogs::kIndexerTemplate, "asf-index-question.png",
         IDCANCEL},
        {folder + q("/clip-holed.wmv"), dialogs::kYesNoTemplate, "asf-repair-offer.png", IDYES},
    };
    const QString work = TestEnv::makeTempDir(q("screenshots-asf"));
    for (const AsfShot &shot : shots) {
        // The program is given a copy in a temporary folder, so a repair works beside that copy
        // and not beside the source file.
        const QString copy = work + u'/' + QFileInfo(shot.source).fileName();
        ASSERT_TRUE(QFile::copy(shot.source, copy)) << shot.name;
        // QFile::copy carries the source's permissions over, and a read-only fixture would give a
        // read-only copy; owner read and write are set here.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        bool written = false;
        bool output = false;
        script.answerDialog(shot.dialogId, shootModal(program, shot.name, shot.answer, &written));
        if (shot.answer == IDYES) {
            // Named before the file is opened, because the check runs before the repair is offered
            // and its window would be gone by then.
            progress.expect("asf-check.png");
            script.answerDialog(dialogs::kBrowseRepairTemplate, [&](platform::ui::Dialog &dialog) {
                // The output dialog comes up between the two runs. This is the last moment to ask
                // about the check's picture, since the next expect replaces it with the repair's.
                EXPECT_TRUE(progress.taken()) << "the check's window never showed a percentage";
                output = shoot(program, dialog.GetWidget(), "asf-repair-output.png");
                progress.expect("asf-repair.png");
                // OK starts the repair, so its picture has to be named before this returns.
                return IDOK;
            });
        }
        script.answerFileDialog({copy});
        program.command(shell::kCmdOpenMediaFile);
        // For Cancel the question's own picture is enough; for Yes the output dialog must have
        // been written too, as the repair offer alone would end the wait too soon.
        ASSERT_TRUE(waitFor([&] { return written && (shot.answer != IDYES || output); }, kWait, shot.name))
            << askedText(script);
        ASSERT_TRUE(waitIdle(program)) << shot.name;
    }
    EXPECT_TRUE(progress.taken()) << "the repair's window never showed a percentage";
}

// Every tile of the library with its strip of frames made, or with none to make.
bool thumbnailsMade(CMediaLibraryCtrlThumbnails &library)
{
    // An empty library passes through the loop untouched and counts as made, so a caller has to
    // check the number of tiles as well.
    for (int i = 0; i < library.GetItemCount(); ++i) {
        MLCThumbnailsItem *tile = library.GetItem(i);
        // A tile or its file information may not be there yet; that means still loading, and the
        // caller's wait asks again.
        if (!tile || !library.GetItemInfo(i))
            return false;
        if (!tile->HasVideo())
            continue;
        std::vector<std::int64_t> made;
        tile->FetchThumbnailTimes(made);
        // Compares the frames made so far with the number the tile wants: 3 times fetched for a
        // strip of 5 is not ready, 5 is. A tile that wants none passes at once.
        if (static_cast<int>(made.size()) < tile->GetThumbnailCount())
            return false;
    }
    return true;
}

// The media library holding several files that fit together (copies of the clip): in thumbnails
// mode, maximized, and in list mode.
TEST(EndToEndScreenshots, MediaLibrary)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString work = TestEnv::makeTempDir(q("screenshots-library"));
    QStringList files;
    for (const char *name : {"Beach.mp4", "Harbour.mp4", "Market.mp4", "Station.mp4"}) {
        // Four copies of one clip, alike in format and different only in name, so they fit
        // together and still read as separate files in the pictures.
        files.append(work + u'/' + q(name));
        ASSERT_TRUE(QFile::copy(folder + q("/clip.mp4"), files.back())) << name;
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    ASSERT_NE(library, nullptr);
    // The library takes one file a time.
    for (int i = 0; i < files.size(); ++i) {
        script.answerFileDialog({files[i]});
        program.command(shell::kCtlAddMediaFiles);
        // The next file is asked for only after this one is counted, which also keeps the queued
        // answers in step with the commands.
        ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == i + 1; }, kWait, "the file added"))
            << askedText(script);
    }
    // The count is tested first, then idleness, then the strips. The order matters because
    // thumbnailsMade would accept a library with nothing in it. On failure the message prints each
    // part, to show which one held the wait up.
    ASSERT_TRUE(waitFor(
        [&] { return library->GetItemCount() == files.size() && program.idle() && thumbnailsMade(*library); }, kWait,
        "the tiles and their thumbnails"))
        << "tiles " << library->GetItemCount() << ", idle " << program.idle() << ", thumbnails "
        << thumbnailsMade(*library) << "; asked: " << askedText(script);

    QWidget *frame = program.frame()->GetWidget();
    program.command(shell::kCtlExtendedView);
    EXPECT_TRUE(shoot(program, frame, "library-thumbnails.png"));
    program.command(shell::kCtlMaximizeMediaLibrary);
    EXPECT_TRUE(shoot(program, frame, "library-maximized.png"));
    program.command(shell::kCtlSimpleView);
    // The switch is waited for, so that the list picture cannot show the thumbnails view that came
    // before it.
    ASSERT_TRUE(waitFor([&] { return library->IsListMode(); }, kWait, "list mode"));
    EXPECT_TRUE(shoot(program, frame, "library-list.png"));
    // Both changes of view are undone before the program closes: back to thumbnails, then back to
    // the normal layout.
    program.command(shell::kCtlExtendedView);
    program.command(shell::kCtlRestoreEditingArea);
}

// The stream selection of a file with two sound streams (clip-2audio.mp4).
TEST(EndToEndScreenshots, StreamSelection)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString source = folder + q("/clip-2audio.mp4");
    const mediatest::Decoded original = mediatest::decodeFile(source);
    ASSERT_TRUE(original.ok);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    bool written = false;
    // Answered with OK so that opening goes on with the streams offered; Cancel would not lead to
    // the loaded timeline awaited below.
    script.answerDialog(CDialogStreamSelection::kTemplate,
                        shootModal(program, "stream-selection.png", IDOK, &written));
    script.answerFileDialog({source});
    program.command(shell::kCmdOpenMediaFile);
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);
    // Opening the file may not have raised the dialog. The queued answer is then still unused, and
    // the command brings up the same dialog to use it.
    if (!written)
        program.command(shell::kCmdStreamSelection);
    ASSERT_TRUE(waitFor([&] { return written; }, kWait, "the stream selection written")) << askedText(script);
}

// The project recovery window the program offers at start after a run that ended without closing.
TEST(EndToEndScreenshots, ProjectRecovery)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    const mediatest::Decoded original = mediatest::decodeFile(clip);
    ASSERT_TRUE(original.ok);
    const QString backups = GetBackupFolder();
    // Backups of earlier runs are cleared out, because the wait below needs exactly one file and
    // the recovery window should list only what this test leaves.
    QDir(backups).removeRecursively();
    QDir().mkpath(backups);

    // A process id that was in use and is not any more: an ended run's.
    QProcess ended;
    ended.start(q("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // Read between start and finish: QProcess gives 0 for the id once the process has ended.
    const auto endedId = static_cast<std::uint32_t>(ended.processId());
    ASSERT_TRUE(ended.waitForFinished()) << "the process whose id is taken never ended";

    platform::ui::ModalScript script;
    QString left;
    {
        // The inner scope closes the first program before the second starts, while the path in
        // left outlives it for the later steps.
        Program first(commandLine(Opening::Argument, clip));
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(onTimeline(first, original.duration)) << askedText(script);
        keepTwoFragments(first, script);
        // The program runs inside the test process, so its backup's name ends with the test's own
        // process id.
        const QString own = q("_%1.cwp").arg(::getpid());
        QStringList written;
        ASSERT_TRUE(waitFor(
            [&] {
                written = QDir(backups).entryList({q("*") + own}, QDir::Files);
                return written.size() == 1;
            },
            kWait, "the project backup"));
        // Swaps the id at the end of the name: with own id 500 and ended id 321, edit_500.cwp
        // becomes edit_321.cwp. The copy then belongs to a process that no longer exists, as after
        // a run that broke off, and closing the first program does not concern it.
        left = backups + u'/' + written[0].left(written[0].size() - own.size()) + q("_%1.cwp").arg(endedId);
        ASSERT_TRUE(QFile::copy(backups + u'/' + written[0], left));
    }

    Program second({q("clipwright")});
    ASSERT_TRUE(second.started());
    second.frame()->GetWidget()->showMaximized();
    dialogs::CDialogProjectFilesRecovery *recovery = second.view()->panels().projects.GetRecoveryWindow();
    ASSERT_NE(recovery, nullptr) << "nothing was offered";
    EXPECT_TRUE(shoot(second, recovery->GetWidget(), "project-recovery.png"));
    // Cancelling the recovery window brings up a yes/no question, so its answer is queued before
    // the cancel is sent.
    script.answerDialog(dialogs::kYesNoTemplate, IDYES); // the backup deleted
    recovery->SendMessage(WM_COMMAND, IDCANCEL, 0);
    Program::served();
    QFile::remove(left);
}

// The updates window on both its pages and the upgrade notice of its download link, Check for
// Updates asking a server on the loopback address.
TEST(EndToEndScreenshots, Updates)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    clipwright::test::LocalHttpServer server;
    const QString user = platform::registry::userHiveFile();
    const QString machine = platform::registry::machineHiveFile();
    QByteArray hive = clipwright::test::readFile(machine);
    const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n";
    // Checked because replace changes nothing when the section is absent, and the check for
    // updates would then go to whatever address was configured before.
    ASSERT_TRUE(hive.contains(key)) << machine.toStdString();
    // The value goes directly under its section line, which puts it in that key. Port and path
    // come from the local server's own url().
    hive.replace(key, key + "\"UpdateURL\"=\"" + server.url(q("/version")).toUtf8() + "\"\n");
    const QString served = TestEnv::makeTempDir(q("screenshots-updates")) + q("/machine.reg");
    clipwright::test::writeFile(served, hive);
    // Only the machine hive is swapped, for a changed copy in a temporary folder; the original
    // file is not written to.
    platform::registry::setHiveFiles(user, served);
    // Puts the hive paths back even when a failed ASSERT leaves the test early. Declared before
    // the program, it is destroyed after it, so the program keeps the changed hive until it has
    // closed.
    struct Restore
    {
        QString user, machine;
        ~Restore() { platform::registry::setHiveFiles(user, machine); }
    } restore{user, machine};

    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    const QString installed = GetInstalledVersion();

    // A newer major version: the page of the new version, and the notice its download link shows.
    bool newer = false;
    bool notice = false;
    // The reply has to be waiting before the command is sent, since the check connects to the
    // server as soon as it runs.
    server.enqueue(clipwright::test::LocalHttpServer::ok(versionAnswer(q("99.0"))));
    // The updates window is pictured before its link is followed. The link raises the notice while
    // this handler is still running, so the notice is answered inside it, and the updates window
    // is cancelled only afterwards.
    script.answerDialog(DialogUpdates::kTemplateId, [&](platform::ui::Dialog &dialog) {
        newer = shoot(program, dialog.GetWidget(), "updates-new-version.png");
        static_cast<DialogUpdates &>(dialog).OnDownloadLink();
        return IDCANCEL;
    });
    // Queued before the command too, because the notice opens from within the handler above and
    // there is no later point at which to add its answer.
    script.answerDialog(CDialogUpgradeNotification::kTemplateId,
                        shootModal(program, "updates-upgrade-notice.png", IDCANCEL, &notice));
    program.command(shell::kCmdCheckForUpdates);
    ASSERT_TRUE(waitFor([&] { return newer && notice; }, kWait, "the new version's page and the notice"))
        << askedText(script);
    // Shows that the address written into the hive was the one used: at least one connection
    // reached the local server.
    EXPECT_GE(server.connectionCount(), 1) << "the check asked another address";

    // The installed version: the page of the latest version.
    bool latest = false;
    // The server now names the version already installed, so the same command and dialog lead to
    // the other page.
    server.enqueue(clipwright::test::LocalHttpServer::ok(versionAnswer(installed)));
    script.answerDialog(DialogUpdates::kTemplateId, shootModal(program, "updates-latest-version.png", IDCANCEL, &latest));
    program.command(shell::kCmdCheckForUpdates);
    ASSERT_TRUE(waitFor([&] { return latest; }, kWait, "the latest version's page")) << askedText(script);
}

} // namespace
