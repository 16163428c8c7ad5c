#include "AppDriver.h"

#include "about/CTutorialWizardDlg.h"
#include "controls/CNewMenuBarEx.h"
#include "controls/ControlIds.h"
#include "dialogs/CDialogFilterInformation.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/DialogIds.h"
#include "media/CDSPlayer.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "player/CMpegPlayerAdv.h"
#include "shell/ViewControls.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/Window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The roads a user takes to the windows the menus open: each item chosen from the menu bar as a
// click chooses it, and the window checked as the user then sees it.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A desktop of 1600 x 1000 pixels, set before the test's application starts (each test runs alone).
const bool kDesktopScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return false;
    const QString path =
        QDir::tempPath() + q("/clipwright-roads-screen-%1.json").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(R"({ "screens": [ { "name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    file.close();
    return qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}();

constexpr int kFileMenu = 0;
constexpr int kViewMenu = 2;
constexpr int kToolsMenu = 5;
constexpr int kHelpMenu = 6;

// The item of command `id` chosen from the top-level menu at `position`: the bar's menu opened, its
// popups walked as they open, the item clicked; the posted work is served afterwards.
::testing::AssertionResult choose(Program &program, int position, UINT id)
{
    auto *frame = dynamic_cast<CMainFrame *>(program.frame());
    controls::CNewMenuBarEx *bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar || bar->OpenItem(position) != 1 || !bar->OpenPopup())
        return ::testing::AssertionFailure() << "menu " << position << " does not open";
    QMenu *top = bar->OpenPopup();
    const std::function<QAction *(QMenu *)> find = [&](QMenu *menu) -> QAction * {
        emit menu->aboutToShow(); // the menu fills itself as when it opens
        for (QAction *action : menu->actions()) {
            if (QMenu *popup = action->menu()) {
                if (QAction *found = find(popup))
                    return found;
            } else if (!action->isSeparator() && action->data().toUInt() == id) {
                return action;
            }
        }
        return nullptr;
    };
    QAction *action = find(top);
    if (!action) {
        top->hide();
        return ::testing::AssertionFailure() << "no item " << id << " in menu " << position;
    }
    if (!action->isEnabled()) {
        top->hide();
        return ::testing::AssertionFailure() << "item " << id << " is greyed";
    }
    action->trigger();
    top->hide();
    Program::served();
    return ::testing::AssertionSuccess();
}

bool askedDialog(const platform::ui::ModalScript &script, int templateId)
{
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.kind == platform::ui::ModalRequest::Kind::Dialog && request.dialogId == templateId)
            return true;
    return false;
}

// The screenshot of a window reached by a road, for review.
void review(QWidget *window, const char *name)
{
    const QString folder = TestEnv::binDir() + q("/../review");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + u'/' + QString::fromLatin1(name))) << name;
}

// A control of the file dialog's extra area, by id; null when it is missing.
QWidget *extraControl(platform::ui::FileDialog &dialog, int id)
{
    QFileDialog *widget = dialog.GetFileDialogWidget();
    if (!widget)
        return nullptr;
    for (QWidget *child : widget->findChildren<QWidget *>())
        if (platform::ui::Window::ControlIdOf(child) == id)
            return child;
    return nullptr;
}

// Save All Fragments As on a file with two sound streams, while it plays: the playback pauses before
// the dialog asks, and the dialog offers Select Streams and the mask switch.
TEST(EndToEndMenuRoads, SaveAllFragmentsPausesAndOffersTheStreams)
{
    const QString source = TestEnv::fixture(q("mp4_h264_2aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline(); }, kWait,
                        "the file on the timeline"))
        << askedText(script);
    (void)keepTwoFragments(program, script);
    ASSERT_TRUE(program.click(controls::kCtlPlay)) << "the play button";
    ASSERT_TRUE(waitFor([&] { return program.view()->IsEditingPlaybackRunning(); }, kWait, "the playback running"));

    bool asked = false, playing = true, streams = false, mask = false;
    script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the cut-out fragments are not saved
    script.answerFileDialog([&](platform::ui::FileDialog &dialog) {
        asked = true;
        playing = program.view()->IsEditingPlaybackRunning();
        const QWidget *select = extraControl(dialog, dialogs::saveFile::kSelectStreamsId);
        const QWidget *useMask = extraControl(dialog, dialogs::saveFile::kUseMaskId);
        streams = select && select->isVisibleTo(dialog.GetFileDialogWidget());
        mask = useMask && useMask->isVisibleTo(dialog.GetFileDialogWidget());
        return IDCANCEL;
    });
    ASSERT_TRUE(choose(program, kFileMenu, 33086)); // Save All Fragments As...
    ASSERT_TRUE(waitFor([&] { return asked; }, kWait, "the save dialog")) << askedText(script);
    EXPECT_FALSE(playing) << "the playback paused before the dialog";
    EXPECT_TRUE(streams) << "Select Streams offered";
    EXPECT_TRUE(mask) << "the mask switch offered";
}

// Three files chosen at once in Open Media File each get a tile; the first one previewed plays on
// into the second at its end.
TEST(EndToEndMenuRoads, ThreeFilesAddedAtOnceAndThePreviewPlaysOn)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-three"));
    QStringList files;
    for (const char *name : {"/a.mp4", "/b.mp4", "/c.mp4"}) {
        files << folder + QString::fromLatin1(name);
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), files.back()));
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    script.answerFileDialog(files);
    ASSERT_TRUE(choose(program, kFileMenu, 33122)); // Open Media File...
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == 3 && program.idle(); }, kWait, "three tiles"))
        << "tiles: " << library->GetItemCount() << "\n"
        << askedText(script);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(library->GetItemInfo(i)->m_path, files[i]);

    const std::int32_t first = library->GetItemInfo(0)->GetItemId();
    const std::int32_t second = library->GetItemInfo(1)->GetItemId();
    library->SelectItemsById({first});
    program.view()->PreviewSelectedMediaLibraryItem(); // as a press on the timeline previews it
    ASSERT_TRUE(waitFor([&] { return program.view()->GetPreviewItemId() == first; }, kWait, "the first previewed"));
    ASSERT_TRUE(program.click(controls::kCtlPlay)) << "the play button";
    ASSERT_TRUE(waitFor(
        [&] {
            CMpegPlayerAdv *preview = program.view()->GetPreviewMpegPlayer();
            return program.view()->GetPreviewItemId() == second && preview &&
                   preview->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
        },
        kWait, "the second item playing after the first"))
        << "previewed " << program.view()->GetPreviewItemId();
    std::vector<int> selected;
    library->GetSelectedIndices(selected);
    EXPECT_EQ(selected, std::vector<int>{1}) << "the library shows the item that plays";
}

// Info... of the system menu shows the components the program found, one block each.
TEST(EndToEndMenuRoads, SystemMenuInfoShowsTheComponents)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    auto *frame = dynamic_cast<CMainFrame *>(program.frame());
    ASSERT_NE(frame, nullptr);
    ASSERT_GE(frame->GetComponentInfoCount(), 0) << "components registered at start";
    const CMainFrame::ComponentInfo component = frame->GetComponentInfo(0);
    QString shown;
    script.answerPopupMenu(CMainFrame::kInfoCommand);
    script.answerDialog(dialogs::kFilterInformationTemplate, [&](platform::ui::Dialog &dialog) {
        if (auto *info = dynamic_cast<dialogs::CDialogFilterInformation *>(&dialog))
            shown = info->TextBox()->toPlainText();
        return IDOK;
    });
    // Alt+Space, as the keyboard gives it to the main window, opens the system menu.
    platform::ui::Msg altSpace{program.view()->GetSafeHwnd(), WM_SYSKEYDOWN, 0x20, 0};
    ASSERT_TRUE(frame->PreTranslateMessage(altSpace));
    Program::served();
    ASSERT_TRUE(waitFor([&] { return askedDialog(script, dialogs::kFilterInformationTemplate); }, kWait,
                        "the information dialog"))
        << askedText(script);
    EXPECT_TRUE(shown.contains(component.name)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(component.path)) << shown.toStdString();
}

// The batch manager from the Tools menu, and shown again when the editor adds a task to it.
TEST(EndToEndMenuRoads, BatchManagerFromTheToolsMenuAndOnAnAddedTask)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline(); }, kWait,
                        "the file on the timeline"))
        << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->GetTaskListDialog();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(choose(program, kToolsMenu, 32841)); // Show Batch Manager
    ASSERT_TRUE(waitFor([&] { return batch->GetWidget() && batch->GetWidget()->isVisible(); }, kWait,
                        "the batch manager shows"));
    batch->GetWidget()->hide();

    (void)keepTwoFragments(program, script);
    script.answerFileDialog({TestEnv::makeTempDir(q("e2e-batch-road")) + q("/out.mp4")});
    program.command(32844); // Add Task to Batch Queue, the save drop-down's item
    ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == 1; }, kWait, "the task added")) << askedText(script);
    EXPECT_TRUE(batch->GetWidget()->isVisible()) << "the added task shown in its list";
    review(batch->GetWidget(), "batch_manager_from_tools_menu.png");
}

// The information panel from the View menu fits the window at its default size: the transport's
// buttons stay clear of the volume controls, and the Output section's last label lies above the
// timeline band.
TEST(EndToEndMenuRoads, InformationPanelFromTheViewMenuFits)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline(); }, kWait,
                        "the file on the timeline"));
    CSheartailAppView *view = program.view();
    const UINT item = controls::commands::kCmdPanelInputOutput;
    ASSERT_FALSE(program.checked(item)) << "the panel is off at first";
    ASSERT_TRUE(choose(program, kViewMenu, item));
    ASSERT_TRUE(waitFor([&] { return program.checked(item) && program.idle(); }, kWait, "the panel shown"));
    QWidget *input = view->GetDlgItem(controls::kCtlInput);
    ASSERT_TRUE(input && input->isVisible());

    const shell::ViewControls &c = view->viewControls();
    const auto rect = [](const QWidget *w) { return w->geometry(); };
    for (const QWidget *volume :
         {static_cast<const QWidget *>(c.m_btnMute.get()), static_cast<const QWidget *>(c.m_volumeSlider.get())}) {
        for (const QWidget *button :
             {static_cast<const QWidget *>(c.m_btnPlay.get()), static_cast<const QWidget *>(c.m_btnStop.get()),
              static_cast<const QWidget *>(c.m_btnNextFrame.get()),
              static_cast<const QWidget *>(c.m_btnNextKeyFrame.get())}) {
            if (volume->isVisible() && button->isVisible()) {
                EXPECT_FALSE(rect(volume).intersects(rect(button)))
                    << platform::ui::Window::ControlIdOf(button) << " under the volume controls";
            }
        }
    }
    const QWidget *timeline = view->GetDlgItem(controls::kCtlTimeline);
    ASSERT_NE(timeline, nullptr);
    for (const int id :
         {controls::kCtlOutputFileLabel, controls::kCtlOutputSizeLabel, controls::kCtlSelectedFragmentLabel}) {
        const QWidget *label = view->GetDlgItem(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_LE(rect(label).bottom(), rect(timeline).top()) << id << " cut by the timeline band";
    }
    review(view->GetWidget(), "information_panel_from_view_menu.png");
}

// The tutorial from the Help menu, although it is not asked for at start-up.
TEST(EndToEndMenuRoads, TutorialFromTheHelpMenu)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitIdle(program));
    ASSERT_FALSE(askedDialog(script, CTutorialWizardDlg::kTemplateId)) << "no tutorial at start-up";
    int pages = 0;
    script.answerDialog(CTutorialWizardDlg::kTemplateId, [&](platform::ui::Dialog &dialog) {
        pages = static_cast<CTutorialWizardDlg &>(dialog).GetPageCount();
        return IDCANCEL;
    });
    ASSERT_TRUE(choose(program, kHelpMenu, controls::commands::kCmdShowTutorial));
    ASSERT_TRUE(waitFor([&] { return askedDialog(script, CTutorialWizardDlg::kTemplateId); }, kWait, "the tutorial"))
        << askedText(script);
    EXPECT_EQ(pages, 4);
}

// The join manager from the Tools menu lies wholly on the screen.
TEST(EndToEndMenuRoads, JoinManagerOpensOnTheScreen)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(choose(program, kToolsMenu, 33073)); // Join Manager > Show Join Manager
    tasks::CJointDialog *join = program.view()->GetJoinManagerWindow();
    ASSERT_TRUE(waitFor([&] { return join && join->isVisible(); }, kWait, "the join manager shows"));
    const QRect screen = join->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(join->frameGeometry()))
        << "window " << join->frameGeometry().x() << ',' << join->frameGeometry().y() << ' '
        << join->frameGeometry().width() << 'x' << join->frameGeometry().height() << " on " << screen.width() << 'x'
        << screen.height();
}

} // namespace
