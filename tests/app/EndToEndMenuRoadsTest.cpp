#include "AppDriver.h"
#include "EditRoads.h"

#include "about/CTutorialWizardDlg.h"
#include "controls/CNewMenuBarEx.h"
#include "controls/ControlIds.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinClosableTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDialogHistoryList.h"
#include "dialogs/CDialogFilterInformation.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/DialogIds.h"
#include "media/CDSPlayer.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "player/CMpegPlayerAdv.h"
#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/Window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveAllFragmentsAs)); // Save All Fragments As...
    ASSERT_TRUE(waitFor([&] { return asked; }, kWait, "the save dialog")) << askedText(script);
    EXPECT_FALSE(playing) << "the playback paused before the dialog";
    EXPECT_TRUE(streams) << "Select Streams offered";
    EXPECT_TRUE(mask) << "the mask switch offered";
}

// Three files chosen at once in Open Media File, a tile each, then the Player tab clicked in the tab
// strip: nothing is on the editing player.
void openThreeOnThePlayerTab(Program &program, platform::ui::ModalScript &script, const QStringList &files)
{
    script.answerFileDialog(files);
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile)); // Open Media File...
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == 3 && program.idle(); }, kWait, "three tiles"))
        << "tiles: " << library->GetItemCount() << "\n"
        << askedText(script);
    const controls::CSkinProjectTab *strip =
        clipwright::test::dialogControl<controls::CSkinProjectTab>(*view, controls::kCtlProjectTabs);
    ASSERT_NE(strip, nullptr);
    controls::CSkinClosableTab *playerTab = strip->Tab(strip->FindTabById(view->panels().tabs.tabs().PlayerTabId()));
    ASSERT_NE(playerTab, nullptr);
    press(playerTab, playerTab->rect().center());
    ASSERT_TRUE(waitFor(
        [&] {
            const shell::EditingTabs &tabs = view->panels().tabs.tabs();
            return tabs.ActiveTabId() == tabs.PlayerTabId() && !view->IsSourceLoaded();
        },
        kWait, "the Player tab shown"));
}

// The three files opened on the Player tab, then the first tile clicked and a press on the
// timeline: the first item's preview asked for.
void previewTheFirstOfThree(Program &program, platform::ui::ModalScript &script, const QStringList &files)
{
    ASSERT_NO_FATAL_FAILURE(openThreeOnThePlayerTab(program, script, files));
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    press(library, tileAt(*library, 0));
    QWidget *timeline = program.view()->GetSlider().GetWidget();
    ASSERT_NE(timeline, nullptr);
    press(timeline, timeline->rect().center());
}

// Three files chosen at once in Open Media File each get a tile. On the Player tab, a tile clicked
// and then a press on the timeline preview that item; its playback plays on into the next item.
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
    ASSERT_NO_FATAL_FAILURE(openThreeOnThePlayerTab(program, script, files));
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(library->GetItemInfo(i)->m_path, files[i]);

    const std::int32_t first = library->GetItemInfo(0)->GetItemId();
    const std::int32_t second = library->GetItemInfo(1)->GetItemId();
    const QPoint tile = tileAt(*library, 0);
    ASSERT_GE(tile.x(), 0) << "the first tile is not shown";
    press(library, tile);
    EXPECT_EQ(view->GetPreviewMpegPlayer(), nullptr) << "a click on a tile only selects it";
    QWidget *timeline = view->GetSlider().GetWidget();
    ASSERT_NE(timeline, nullptr);
    press(timeline, timeline->rect().center());
    ASSERT_TRUE(waitFor([&] { return view->panels().preview.ItemId() == first && view->GetPreviewMpegPlayer(); }, kWait,
                        "the first previewed"))
        << "length " << program.timeline()->GetLength() << " enabled " << timeline->isEnabled() << " tab "
        << view->panels().tabs.tabs().ActiveTabId() << "/" << view->panels().tabs.tabs().PlayerTabId() << " selected "
        << library->GetFirstSelectedIndex();
    ASSERT_TRUE(program.click(controls::kCtlPlay)) << "the play button";
    ASSERT_TRUE(waitFor(
        [&] {
            CMpegPlayerAdv *preview = view->GetPreviewMpegPlayer();
            return view->panels().preview.ItemId() == second && preview &&
                   preview->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
        },
        kWait, "the second item playing after the first"))
        << "previewed " << view->panels().preview.ItemId();
    std::vector<int> selected;
    library->GetSelectedIndices(selected);
    EXPECT_EQ(selected, std::vector<int>{1}) << "the library shows the item that plays";
}

// The preview a tile and a press on the timeline start shows the item as the editing player shows a
// file: its pictures in the video window, its length after the position field, and a position that
// runs while it plays, in the field and the slider over the pictures; then the next item's pictures.
TEST(EndToEndMenuRoads, ThePreviewShowsTheItemsPicturesLengthAndPosition)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-preview-pictures"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    std::vector<mediatest::Decoded> pictures;
    for (const QString &path : distinct.paths) {
        pictures.push_back(mediatest::decodeFile(path, {.keepPictures = true}));
        ASSERT_EQ(pictures.back().frames.size(), 50u) << path.toStdString();
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(previewTheFirstOfThree(program, script, distinct.paths));
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    const std::int32_t first = library->GetItemInfo(0)->GetItemId();
    ASSERT_TRUE(waitFor([&] { return view->panels().preview.ItemId() == first && program.idle(); }, kWait,
                        "the first item previewed"));

    // Which item's pictures the video window shows: -1 for none, or for pictures of several.
    const auto shownItem = [&] {
        int item = -1;
        for (int i = 0; i < 3; ++i) {
            if (shownFrame(*view, pictures[static_cast<std::size_t>(i)], 25) < 0)
                continue;
            if (item >= 0)
                return -1;
            item = i;
        }
        return item;
    };
    EXPECT_TRUE(waitFor([&] { return shownItem() == 0; }, kWait, "the first item's picture before Play"));
    auto *duration = dynamic_cast<controls::CSkinStatic *>(view->GetDlgItem(controls::kCtlDuration2Label));
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->GetText(), q("/ 00:00:02;00")) << duration->GetText().toStdString();

    ASSERT_TRUE(program.click(controls::kCtlPlay)) << "the play button";
    auto *position = dynamic_cast<controls::CSkinEditFramesEx *>(view->GetDlgItem(controls::kCtlPositionField));
    ASSERT_NE(position, nullptr);
    controls::CSimpleSliderMediaLibraryPlayer *slider =
        clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
    ASSERT_NE(slider, nullptr);
    std::int64_t shownAt = -1;
    EXPECT_TRUE(waitFor(
        [&] {
            if (view->panels().preview.ItemId() != first || shownItem() != 0)
                return false;
            if (shownAt < 0)
                shownAt = position->GetTime();
            return position->GetTime() > shownAt + 200'000 && slider->GetPos() > shownAt;
        },
        kWait, "the first item's pictures playing, the position and the slider running"))
        << "shown " << shownItem() << " position " << position->GetTime() << " slider " << slider->GetPos();
    const std::int32_t second = library->GetItemInfo(1)->GetItemId();
    EXPECT_TRUE(waitFor([&] { return view->panels().preview.ItemId() == second && shownItem() == 1; }, kWait,
                        "the second item's pictures"))
        << "previewed " << view->panels().preview.ItemId() << " shown " << shownItem();
    EXPECT_EQ(duration->GetText(), q("/ 00:00:02;00")) << "the second item's: " << duration->GetText().toStdString();
}

// The preview's slider as the mouse meets it: a move over the playing pictures shows it along their
// bottom, it stays while the mouse is over the pictures and then over it, a press on it seeks the
// preview there, and it hides once the mouse has left it, or left the pictures.
TEST(EndToEndMenuRoads, ThePreviewsSliderShowsOverItsPicturesSeeksAndHides)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-preview-slider"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(previewTheFirstOfThree(program, script, distinct.paths));
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(program.click(controls::kCtlPlay)) << "the play button";
    ASSERT_TRUE(waitFor(
        [&] {
            CMpegPlayerAdv *preview = view->GetPreviewMpegPlayer();
            return preview && preview->GetState(0) == DSUtils::CDSPlayer::kStateRunning;
        },
        kWait, "the preview playing"));
    const auto previewAt = [&] {
        CMpegPlayerAdv *preview = view->GetPreviewMpegPlayer();
        return preview ? preview->GetPosition() : std::int64_t{-1};
    };
    QWidget *pictures = view->GetCameraVideoWindow(0);
    controls::CSimpleSliderMediaLibraryPlayer *slider =
        clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(pictures->isVisible());
    ASSERT_FALSE(slider->isVisible());

    const auto move = [](QWidget *widget, QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    const auto leave = [](QWidget *widget) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    };
    // The preview plays on by `by` (100-ns) from where it stands: the program served meanwhile.
    const auto playedOn = [&](std::int64_t by, const char *what) {
        const std::int64_t from = previewAt();
        return waitFor([&] { return previewAt() >= from + by; }, kWait, what);
    };
    const QRect area = pictures->rect();
    for (const QPoint at : {area.center(), area.center() + QPoint(3, 2), QPoint(area.width() / 3, area.height() - 4)})
        move(pictures, at);
    EXPECT_TRUE(slider->isVisible()) << "a move over the pictures shows the slider";
    const QRect shown(pictures->mapToGlobal(QPoint(0, 0)), pictures->size());
    EXPECT_EQ(slider->geometry().bottom(), shown.bottom()) << "along the pictures' bottom";
    EXPECT_EQ(slider->geometry().width(), shown.width());
    ASSERT_TRUE(playedOn(3'000'000, "the preview playing on with the mouse over its pictures"));
    EXPECT_TRUE(slider->isVisible()) << "the slider stays while the mouse is over the pictures";

    // Down onto the slider: the pictures lose the mouse to it.
    leave(pictures);
    move(slider, QPoint(slider->width() / 2, slider->height() / 2));
    ASSERT_TRUE(playedOn(3'000'000, "the preview playing on with the mouse over the slider"));
    ASSERT_TRUE(slider->isVisible()) << "the slider stays while the mouse is over it";

    // Paused, so that the position read after it is the press's: a press away from where the
    // preview stands seeks it there.
    ASSERT_TRUE(program.click(controls::kCtlPause)) << "the pause button";
    ASSERT_TRUE(waitFor(
        [&] {
            CMpegPlayerAdv *preview = view->GetPreviewMpegPlayer();
            return preview && preview->GetState(0) == DSUtils::CDSPlayer::kStatePaused && program.idle();
        },
        kWait, "the preview paused"));
    ASSERT_TRUE(slider->isVisible()) << "the slider stays while the mouse is over it";
    const std::int64_t range = slider->GetRange();
    const int x = previewAt() < range / 2 ? slider->width() * 7 / 8 : slider->width() / 8;
    const std::int64_t target = slider->PosFromX(x);
    press(slider, QPoint(x, slider->height() / 2));
    EXPECT_NEAR(static_cast<double>(previewAt()), static_cast<double>(target), 5'000'000.0)
        << "pressed at " << target << " of " << range;
    EXPECT_TRUE(slider->isVisible());

    leave(slider);
    EXPECT_TRUE(waitFor([&] { return slider->isHidden(); }, kWait, "the slider hidden once the mouse left it"));

    // Shown again over the pictures, and hidden when the mouse leaves them elsewhere.
    move(pictures, area.center());
    EXPECT_TRUE(slider->isVisible()) << "shown again";
    leave(pictures);
    EXPECT_TRUE(waitFor([&] { return slider->isHidden(); }, kWait, "the slider hidden once the mouse left the pictures"));

    // With the mouse still over the pictures, File > Close takes the preview and its slider away.
    move(pictures, area.center());
    EXPECT_TRUE(slider->isVisible()) << "shown once more";
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdClose));
    EXPECT_TRUE(waitFor([&] { return view->GetPreviewMpegPlayer() == nullptr && slider->isHidden(); }, kWait,
                        "the preview closed with its slider"));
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
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager)); // Show Batch Manager
    ASSERT_TRUE(waitFor([&] { return batch->GetWidget() && batch->GetWidget()->isVisible(); }, kWait,
                        "the batch manager shows"));
    batch->GetWidget()->hide();

    (void)keepTwoFragments(program, script);
    script.answerFileDialog({TestEnv::makeTempDir(q("e2e-batch-road")) + q("/out.mp4")});
    program.command(shell::kCmdAddTaskToBatchQueue); // Add Task to Batch Queue, the save drop-down's item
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

    const auto rect = [](const QWidget *w) { return w->geometry(); };
    const QWidget *volumeControls[] = {view->GetDlgItem(controls::kCtlMute),
                                       clipwright::test::onlyControl<controls::CSimpleSlider>(*view)};
    const QWidget *buttons[] = {view->GetDlgItem(controls::kCtlPlay), view->GetDlgItem(controls::kCtlStop),
                                view->GetDlgItem(controls::kCtlNextFrame),
                                view->GetDlgItem(controls::kCtlNextKeyFrame)};
    for (const QWidget *volume : volumeControls) {
        ASSERT_NE(volume, nullptr);
        for (const QWidget *button : buttons) {
            ASSERT_NE(button, nullptr);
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
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowJoinManager)); // Join Manager > Show Join Manager
    tasks::CJointDialog *join = program.view()->panels().toolWindows.joinManager();
    ASSERT_TRUE(waitFor([&] { return join && join->isVisible(); }, kWait, "the join manager shows"));
    const QRect screen = join->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(join->frameGeometry()))
        << "window " << join->frameGeometry().x() << ',' << join->frameGeometry().y() << ' '
        << join->frameGeometry().width() << 'x' << join->frameGeometry().height() << " on " << screen.width() << 'x'
        << screen.height();
}

// What the user can tell of an edit: the timeline, the Undo and Redo items and the modified mark.
std::string shownEdit(Program &program)
{
    QStringList parts{QString::fromStdString(shownTimeline(program))};
    for (const UINT id : {shell::kCmdUndo, shell::kCmdRedo})
        parts << q("\"%1\" %2").arg(program.menu()->GetMenuString(id, MF_BYCOMMAND),
                                    program.enabled(id) ? q("offered") : q("greyed"));
    parts << (program.view()->IsProjectModified() ? q("modified") : q("unchanged"));
    return parts.join(q("; ")).toStdString();
}

// The rows of the history list as it shows them.
QStringList historyRows(dialogs::CDialogHistoryList &history)
{
    QStringList rows;
    for (int i = 0; i < history.List()->count(); ++i)
        rows << history.List()->item(i)->text();
    return rows;
}

// A click on a row of the history list; with `twice`, a double click.
void clickRow(dialogs::CDialogHistoryList &history, int row, bool twice = false)
{
    QListWidget *list = history.List();
    press(list->viewport(), list->visualItemRect(list->item(row)).center(), twice);
}

// The step an Edit item names: the text between its parentheses ("Undo (Add Begin Marker)").
QString stepNamed(Program &program, UINT id)
{
    const QString text = program.menu()->GetMenuString(id, MF_BYCOMMAND);
    const auto open = text.indexOf(u'(');
    const auto close = text.lastIndexOf(u')');
    return open < 0 || close < open ? QString() : text.mid(open + 1, close - open - 1);
}

// Tools > History List over three marker edits, one undone: its rows name the steps and star the
// current one, and follow the Edit menu's Undo and Redo while it shows; moving to a row (the button,
// a double click) leaves what as many Edit > Undo or Redo leave; a further edit replaces the undone
// rows; Clear History leaves the starred beginning alone.
TEST(EndToEndMenuRoads, HistoryListFollowsAndMovesTheEdit)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline() && program.idle(); },
                        kWait, "the file on the timeline"))
        << askedText(script);
    QStringList steps;
    for (const UINT marker : {shell::kCmdAddBeginMarker, shell::kCmdAddEndMarker, shell::kCmdAddBeginMarker}) {
        ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdNextKFrame)); // Next K Frame
        ASSERT_TRUE(choose(program, kEditMenu, marker));      // Add Begin / End Marker
        steps << stepNamed(program, shell::kCmdUndo);
    }
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo)); // Undo
    // While the library and the timeline are kept together, the timeline's delete items are greyed.
    const auto items = timelineMenu(program, script, 0);
    EXPECT_TRUE(greyed(items, shell::kCmdContextDeleteCurrentVideo));
    EXPECT_TRUE(greyed(items, shell::kCmdContextDeleteAllFiles));

    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdHistoryList)); // History List
    dialogs::CDialogHistoryList *history =
        clipwright::test::topWindow<dialogs::CDialogHistoryList>(program.view()->GetWidget());
    ASSERT_TRUE(history && history->GetWidget() && history->GetWidget()->isVisible()) << "the history list shows";
    QStringList rows = historyRows(*history);
    ASSERT_GE(rows.size(), 4) << rows.join(u'|').toStdString();
    const int last = static_cast<int>(rows.size()) - 1;
    EXPECT_EQ(rows.front(), q("History Begin"));
    EXPECT_EQ(rows.mid(last - 2), (QStringList{steps[0], steps[1] + u'*', steps[2]}));
    EXPECT_EQ(history->List()->currentRow(), last - 1);
    review(history->GetWidget(), "history_list.png");

    // The Edit menu's steps, the list following each; what they leave.
    const std::string undone = shownEdit(program);
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdRedo)); // Redo
    EXPECT_EQ(history->List()->currentRow(), last);
    EXPECT_TRUE(historyRows(*history).back().endsWith(u'*'));
    const std::string redone = shownEdit(program);
    for (int i = 0; i < last; ++i)
        ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo));
    EXPECT_FALSE(program.enabled(shell::kCmdUndo)) << "the whole history undone";
    EXPECT_EQ(history->List()->currentRow(), 0);
    EXPECT_EQ(historyRows(*history).front(), q("History Begin*"));
    const std::string atBegin = shownEdit(program);
    for (int i = 0; i < last - 1; ++i)
        ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdRedo));
    ASSERT_EQ(shownEdit(program), undone);

    // Moving through the list.
    QWidget *move = history->GetDlgItem(dialogs::CDialogHistoryList::kMove);
    ASSERT_NE(move, nullptr);
    clickRow(*history, last);
    press(move, move->rect().center());
    EXPECT_EQ(shownEdit(program), redone) << "Move to position on the last row";
    EXPECT_EQ(history->List()->currentRow(), last);
    clickRow(*history, 0);
    press(move, move->rect().center());
    EXPECT_EQ(shownEdit(program), atBegin) << "Move to position on the first row";
    EXPECT_EQ(historyRows(*history).front(), q("History Begin*"));
    clickRow(*history, last - 1, true);
    EXPECT_EQ(shownEdit(program), undone) << "a double click on the row before the last";
    EXPECT_EQ(history->List()->currentRow(), last - 1);

    // A further edit while the list shows: the undone row goes, the new one is the current.
    ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdNextKFrame));
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdAddEndMarker));
    rows = historyRows(*history);
    ASSERT_EQ(rows.size(), last + 1) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows.back(), stepNamed(program, shell::kCmdUndo) + u'*');
    EXPECT_EQ(rows[last - 1], steps[1]);

    QWidget *clear = history->GetDlgItem(dialogs::CDialogHistoryList::kClear);
    ASSERT_NE(clear, nullptr);
    press(clear, clear->rect().center());
    EXPECT_EQ(historyRows(*history), QStringList{q("History Begin*")});
    EXPECT_FALSE(program.enabled(shell::kCmdUndo)) << "nothing left to undo";
    EXPECT_FALSE(program.enabled(shell::kCmdRedo)) << "nothing left to redo";

    // File > Close takes the tabs and their histories away: the list shows the one left, and its
    // Refresh reads no history that went.
    ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdNextKFrame));
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdAddBeginMarker));
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO); // the changed edit is not saved
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdClose));
    ASSERT_TRUE(waitFor([&] { return !program.view()->IsSourceLoaded() && program.idle(); }, kWait, "the file closed"))
        << askedText(script);
    QWidget *refresh = history->GetDlgItem(dialogs::CDialogHistoryList::kRefresh);
    ASSERT_NE(refresh, nullptr);
    press(refresh, refresh->rect().center());
    EXPECT_EQ(historyRows(*history), QStringList{q("History Begin*")});
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// Ctrl+Z typed while the history list has the focus (after a click on one of its rows) undoes the
// last edit, as Edit > Undo does.
TEST(EndToEndMenuRoads, UndoKeyWorksFromTheHistoryList)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline() && program.idle(); },
                        kWait, "the file on the timeline"))
        << askedText(script);
    std::vector<std::string> edits{shownTimeline(program)};
    for (const UINT marker : {shell::kCmdAddBeginMarker, shell::kCmdAddEndMarker}) {
        ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdNextKFrame));
        ASSERT_TRUE(choose(program, kEditMenu, marker));
        edits.push_back(shownTimeline(program));
    }
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdHistoryList));
    dialogs::CDialogHistoryList *history =
        clipwright::test::topWindow<dialogs::CDialogHistoryList>(program.view()->GetWidget());
    ASSERT_TRUE(history && history->GetWidget() && history->GetWidget()->isVisible()) << "the history list shows";
    QListWidget *list = history->List();
    clickRow(*history, list->count() - 1);
    for (int undone = 1; undone <= 2; ++undone) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && history->GetWidget()->isAncestorOf(focus)) << "the list keeps the focus";
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, q("\x1a"));
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, q("\x1a"));
        QApplication::sendEvent(focus, &release);
        Program::served();
        ASSERT_TRUE(waitIdle(program));
        EXPECT_EQ(shownTimeline(program), edits[edits.size() - 1 - static_cast<std::size_t>(undone)]) << undone;
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// Save Selected Fragment As... saves the fragment the selection fields show: from the File menu with
// the cursor typed into a kept fragment, and from the timeline's menu with the next kept fragment's
// band pressed. With a lone marker selected there is none: the items and the button grey.
TEST(EndToEndMenuRoads, SaveSelectedFragmentSavesTheFragmentTheFieldsShow)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac_10s.mp4"));
    const mediatest::Decoded original = mediatest::decodeFile(source, {true});
    ASSERT_TRUE(original.ok);
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline() && program.idle(); }, kWait,
                        "the file on the timeline"))
        << askedText(script);
    constexpr Place kPlaces[2][2] = {{{0, 0, "00000200"}, {0, 0, "00000500"}},
                                     {{0, 0, "00000600"}, {0, 0, "00000900"}}};
    const Intervals kept = markFragments(program, script, kPlaces);
    ASSERT_EQ(keptIntervals(*program.timeline()), kept);
    CSheartailAppView &view = *program.view();
    QWidget *button = view.GetDlgItem(controls::kCtlSaveSelectedFragment);
    QWidget *timeline = view.GetDlgItem(controls::kCtlTimeline);
    ASSERT_TRUE(button && timeline);
    const auto offered = [&](bool expected) {
        EXPECT_EQ(program.enabled(shell::kCmdSaveSelectedFragmentAs), expected) << "the File menu's item";
        EXPECT_EQ(button->isEnabled(), expected) << "the button";
    };
    const QString folder = TestEnv::makeTempDir(q("e2e"));
    const auto saved = [&](const QString &output, const std::pair<std::int64_t, std::int64_t> &fragment) {
        ASSERT_TRUE(waitFor(
            [&] {
                return QFileInfo::exists(output) && progressPutAway(view) &&
                       view.IsSourceLoaded() && program.idle();
            },
            kWait, "the saving to end"))
            << askedText(script);
        const mediatest::Decoded result = mediatest::decodeFile(output, {true});
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(sourceFramesOf(result, original),
                  keptFrames(original, mediatest::fileStartTime(source), {fragment}, Accuracy::Gop));
    };

    // The cursor inside the first fragment, nothing selected: the File menu saves it.
    ASSERT_TRUE(typePosition(program, "00000312"));
    offered(true);
    EXPECT_FALSE(greyed(timelineMenu(program, script, 0), shell::kCmdContextSaveSelectedFragmentAs));
    const QString first = folder + q("/first.mp4");
    script.answerFileDialog({first});
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveSelectedFragmentAs));
    ASSERT_NO_FATAL_FAILURE(saved(first, kept[0]));

    // The last marker pressed alone (on its flag, in the row at the control's foot): the end field
    // cannot be edited, so there is no fragment to save, and the timeline's menu greys the command too.
    press(timeline, QPoint(timeline->width() - 2, timeline->height() - 8));
    std::int32_t marker = -1, state = 0;
    program.timeline()->GetSelection(marker, state);
    ASSERT_EQ(state, slider::SelectionMarkers);
    ASSERT_EQ(marker, program.timeline()->GetMarkerCount() - 1);
    offered(false);
    EXPECT_TRUE(greyed(timelineMenu(program, script, 0), shell::kCmdContextSaveSelectedFragmentAs));

    // The second fragment's band pressed (it lies just above the flag row): the timeline's menu
    // saves that fragment.
    press(timeline, QPoint(timeline->width() * 3 / 4, timeline->height() - 16 - 8));
    program.timeline()->GetSelection(marker, state);
    ASSERT_EQ(state, slider::SelectionInterval);
    ASSERT_EQ(marker, 3) << "the second kept fragment";
    offered(true);
    const QString second = folder + q("/second.mp4");
    script.answerFileDialog({second});
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    script.answerPopupMenu(shell::kCmdContextSaveSelectedFragmentAs);
    const std::size_t asked = script.asked().size();
    press(timeline, timeline->rect().center(), false, Qt::RightButton);
    ASSERT_GT(script.asked().size(), asked) << "the timeline's menu did not show";
    EXPECT_FALSE(greyed(script.asked()[asked].menuItems, shell::kCmdContextSaveSelectedFragmentAs));
    ASSERT_NO_FATAL_FAILURE(saved(second, kept[1]));
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
