#include "AppDriver.h"

#include "about/CTutorialWizardDlg.h"
#include "prefs/CAudioCurveSettingsDlg.h"
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/CProfileNameDialog.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "prefs/CViewPreferencesDlg.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "common/Wait.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

// Screenshot mode (scripts/screenshots) for the windows reached from the main window: with
// CLIPWRIGHT_SCREENSHOTS naming a folder that holds clip.mp4, each window is written there as a
// PNG once it holds what a user sees.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

QString screenshotFolder()
{
    return qEnvironmentVariable("CLIPWRIGHT_SCREENSHOTS");
}

// Writes the window once it is shown and the program has served its posted work.
::testing::AssertionResult shoot(const Program &program, QWidget *window, const char *name)
{
    if (!window)
        return ::testing::AssertionFailure() << name << ": no window";
    if (auto shown = waitFor([&] { return window->isVisible() && program.idle(); }, kWait, name); !shown)
        return shown;
    QCoreApplication::sendPostedEvents();
    if (!window->grab().save(screenshotFolder() + u'/' + q(name)))
        return ::testing::AssertionFailure() << name << ": not written";
    return ::testing::AssertionSuccess();
}

// A modal dialog written while it is up, then ended with `code`.
platform::ui::ModalScript::DialogAction shootModal(const Program &program, const char *name, int code,
                                                   bool *written)
{
    return [&program, name, code, written](platform::ui::Dialog &dialog) {
        *written = shoot(program, dialog.GetWidget(), name);
        return code;
    };
}

struct PageShot
{
    int templateId;
    const char *name;
};

constexpr PageShot kPreferencePages[] = {
    {284, "preferences-hotkeys.png"},
    {CSmartTrimmingDlg::kTemplateId, "preferences-smart-mode.png"},
    {CPlaybackSettingsDialog::kTemplateId, "preferences-playback.png"},
    {CAudioCurveSettingsDlg::kTemplateId, "preferences-audio-waveform.png"},
    {COutputFilesMaskDlg::kTemplateId, "preferences-output-files.png"},
    {CViewPreferencesDlg::kTemplateId, "preferences-view.png"},
    {CControlPreferencesDlg::kTemplateId, "preferences-control.png"},
    {CGifExportSettingsDlg::kTemplateId, "preferences-gif-export.png"},
};

// The windows of the editor's tools with a file loaded: the information panel, the batch manager
// with two tasks, the split dialog, the join manager with two files and its toolbar, every
// preferences page, the About box and the four tutorial pages.
TEST(EndToEndScreenshots, ToolWindows)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    ASSERT_TRUE(QFileInfo::exists(clip)) << clip.toStdString();
    const QString second = folder + q("/clip-second.mp4");
    QFile::remove(second);
    ASSERT_TRUE(QFile::copy(clip, second));
    const mediatest::Decoded original = mediatest::decodeFile(clip);
    ASSERT_TRUE(original.ok);

    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, clip));
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();
    ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);
    CSheartailAppView *view = program.view();

    program.command(33170);
    EXPECT_TRUE(shoot(program, program.frame()->GetWidget(), "main-information-panel.png"));
    program.command(33170);

    // The batch manager with two tasks made from the edit.
    keepTwoFragments(program, script);
    tasks::CTaskListDialog *batch = view->GetTaskListDialog();
    ASSERT_NE(batch, nullptr);
    for (int i = 0; i < 2; ++i) {
        script.answerFileDialog({folder + q("/task-%1.mp4").arg(i + 1)});
        program.command(32844);
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }
    program.command(32841);
    EXPECT_TRUE(shoot(program, batch->GetWidget(), "batch-manager.png"));
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::ShowLog, 0);
    EXPECT_TRUE(shoot(program, batch->GetWidget(), "batch-manager-log.png"));
    batch->ShowWindow(false);

    program.command(33193);
    ASSERT_NE(view->GetSlicingDialog(), nullptr);
    EXPECT_TRUE(shoot(program, view->GetSlicingDialog()->GetWidget(), "split.png"));
    view->GetSlicingDialog()->ShowWindow(false);

    program.command(33073);
    tasks::CJointDialog *join = view->GetJoinManagerWindow();
    ASSERT_NE(join, nullptr);
    ASSERT_EQ(join->AddFiles({clip, second}), 2);
    EXPECT_TRUE(shoot(program, join, "join-manager.png"));
    program.command(33087);
    EXPECT_TRUE(shoot(program, join, "join-manager-toolbar.png"));
    join->hide();

    program.command(33042);
    CPreferencesDialog *preferences = view->GetPreferencesDialog();
    ASSERT_NE(preferences, nullptr);
    for (const PageShot &page : kPreferencePages) {
        ASSERT_EQ(preferences->SelectPage(page.templateId), 0) << page.name;
        EXPECT_TRUE(shoot(program, preferences->GetWidget(), page.name));
    }
    // The profile name asked for a new hotkey profile.
    auto *hotkeys = dynamic_cast<CHotKeyDialog *>(preferences->GetPage(284));
    ASSERT_NE(hotkeys, nullptr);
    ASSERT_EQ(preferences->SelectPage(284), 0);
    bool profileName = false;
    script.answerDialog(CProfileNameDialog::kTemplateId,
                        shootModal(program, "preferences-profile-name.png", IDCANCEL, &profileName));
    EXPECT_FALSE(hotkeys->AddProfile());
    EXPECT_TRUE(profileName) << askedText(script);

    // The key editor open on a row, as a click on the row's key opens it.
    auto *list = hotkeys->ActionList();
    ASSERT_NE(list, nullptr);
    int row = -1;
    for (int r = 0; r < list->GetCount() && row < 0; ++r)
        if (!list->GetRow(r).isHeader && list->GetRow(r).text == q("Keep Selected Fragment"))
            row = r;
    ASSERT_GE(row, 0);
    list->SetCurSel(row);
    ASSERT_TRUE(list->OpenEditor());
    EXPECT_TRUE(shoot(program, preferences->GetWidget(), "preferences-key-editor.png"));
    list->KeyEditor()->hide();
    preferences->ShowWindow(false);

    bool about = false;
    script.answerDialog(100, shootModal(program, "about.png", IDCANCEL, &about));
    program.command(57664);
    ASSERT_TRUE(waitFor([&] { return about; }, kWait, "the About box written")) << askedText(script);

    bool tutorial = false;
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](platform::ui::Dialog &dialog) {
        auto &wizard = static_cast<CTutorialWizardDlg &>(dialog);
        tutorial = true;
        for (int page = 0; page < 4; ++page) {
            const std::string name = "tutorial-" + std::to_string(page + 1) + ".png";
            tutorial = tutorial && shoot(program, wizard.GetWidget(), name.c_str());
            if (page < 3)
                wizard.OnWizardNext();
        }
        return IDCANCEL;
    });
    view->options().m_ShowTutorial1 = 1; // as set at a first start
    view->ShowTutorialWizard();
    ASSERT_TRUE(waitFor([&] { return tutorial; }, kWait, "the tutorial pages written")) << askedText(script);
}

// The questions of an ASF file opened from the File menu: the index question of a file without an
// index, the repair offer of a damaged one and the repair output dialog.
TEST(EndToEndScreenshots, AsfQuestions)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    program.frame()->GetWidget()->showMaximized();

    struct AsfShot
    {
        const char *fixture;
        int dialogId;
        const char *name;
        int answer;
    };
    const AsfShot shots[] = {
        {"wmv_wmv2_wmav2_unindexed.wmv", dialogs::kIndexerTemplate, "asf-index-question.png", IDCANCEL},
        {"wmv_wmv2_wmav2_holed.wmv", dialogs::kYesNoTemplate, "asf-repair-offer.png", IDYES},
    };
    for (const AsfShot &shot : shots) {
        const QString copy = folder + u'/' + q(shot.fixture);
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(q(shot.fixture)), copy)) << shot.fixture;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        bool written = false;
        bool output = false;
        script.answerDialog(shot.dialogId, shootModal(program, shot.name, shot.answer, &written));
        if (shot.answer == IDYES)
            script.answerDialog(dialogs::kBrowseRepairTemplate,
                                shootModal(program, "asf-repair-output.png", IDCANCEL, &output));
        script.answerFileDialog({copy});
        program.command(33122);
        ASSERT_TRUE(waitFor([&] { return written && (shot.answer != IDYES || output); }, kWait, shot.name))
            << askedText(script);
        ASSERT_TRUE(waitIdle(program)) << shot.name;
    }
}

} // namespace
