// The layout panel's full screen: entering and leaving it, its control strip, the idle cursor,
// and the child windows hidden meanwhile.
#include "shell/panels/LayoutPanel.h"

#include "shell/CFullscreenWnd.h"
#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewOptions.h"

#include "components/slider/SliderApi.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinThinButton.h"
#include "controls/CSliderAddFilesWindow.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "player/CMpegPlayerAdv.h"
#include "player/CPlayerAdvBase.h"

#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QCursor>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace shell {

namespace {

// Heights of the full-screen control strip: the preview's transport row, or the editing panel
// with the timeline.
constexpr int kPreviewStripHeight = 38;
constexpr int kEditingStripHeight = 323;
// The cursor over the full-screen video hides after this long without a move.
constexpr UINT kIdleCursorMs = 2000;

// Qt reads this attribute when the window is shown, so it is set just for this call. The earlier
// value is put back afterwards, and later calls of show() activate the window or not as they did
// before.
void showWithoutActivating(QWidget *window)
{
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
}

} // namespace

void LayoutPanel::setIdleCursorTimer(bool on)
{
    if (on)
        m_view.SetTimer(kTimerIdleCursor, kIdleCursorMs);
    else
        m_view.KillTimer(kTimerIdleCursor);
}

// The object and its window come about in two steps: EnterFullScreen makes the object first and
// then calls Create. Both are tested, so a caller gets null until there is a window to draw into.
QWidget *LayoutPanel::DefaultFullScreenVideoWindow()
{
    return m_state.fullScreenWindow && m_state.fullScreenWindow->IsCreated() ? m_state.fullScreenWindow.get()
                                                                             : nullptr;
}

// Moves the player's picture to a window covering the primary screen and turns the main frame,
// with the view's controls in it, into a strip at the bottom edge. With no active player, in full
// screen already or without a view widget it returns before changing anything. LeaveFullScreen
// undoes the steps from the values saved here.
void LayoutPanel::EnterFullScreen()
{
    CPlayerAdvBase *player = ActivePlayer();
    if (!player || m_state.fullScreen != 0)
        return;
    QWidget *view = m_view.GetWidget();
    if (!view)
        return;
    QWidget *frame = view->window();
    const bool previewing = m_steps.PreviewPlayer() != nullptr;
    const LayoutControls c = m_host.Controls();
    g_Logger << u"CSheartailAppView::EnterFullScreen\r\n";

    // Read before the frame is touched, since showNormal below drops the maximised state that
    // LeaveFullScreen has to bring back.
    m_state.wasMaximized = frame && frame->isMaximized();
    MarkFullScreen(true);
    const QRect screen = platform::ui::PrimaryScreenRect();

    if (!m_state.fullScreenWindow)
        m_state.fullScreenWindow = std::make_unique<CFullscreenWnd>(m_view);
    CFullscreenWnd *window = m_state.fullScreenWindow.get();
    // Create runs on the first entry; leaving only hides the window, so later entries reuse it and
    // just set its geometry again.
    if (!window->IsCreated())
        window->Create(screen);
    window->setGeometry(screen);
    window->show();
    window->activateWindow();

    if (previewing)
        (void)AttachVideoWindow(player, m_host.CameraTabIndex());
    else
        m_steps.AttachVideoWindows();
    // Must come before the strip's controls are shown, because it hides the view's children, those
    // controls among them, and records the visibility they had in the windowed layout. It must
    // also run while the frame is still visible: isVisible() is false for a child of a hidden
    // window, and false would then be recorded for all of them.
    HideOtherChildWindows(c.videoWindow);

    // The controls of the strip.
    const auto showAll = [](std::initializer_list<QWidget *> controls) {
        for (QWidget *control : controls)
            if (control)
                control->show();
    };
    if (previewing) {
        showAll({c.position, c.duration2, c.volume, c.mute, c.prevKeyFrame, c.prevFrame,
                 m_host.IsPreviewPlaying() ? c.pause : c.play, c.stop, c.nextFrame, c.nextKeyFrame,
                 c.browseScreenshot, c.screenshot});
        window->update();
        c.previewSlider->SetAutoHide(false);
        const int sliderH = std::max(c.previewSlider->GetBitmapHeight(), 12 * LayoutUnit());
        // The slider is placed in screen coordinates, directly above the strip. QRect::bottom() is
        // one less than the real edge, hence the + 1. On a screen 1080 high starting at 0, with a
        // layout unit of 1 and a bitmap 10 high, the slider is 12 high, its top is 1079 + 1 - 38 -
        // 12 = 1030, and it ends at 1042, where the strip begins.
        c.previewSlider->setGeometry(screen.left(), screen.bottom() + 1 - kPreviewStripHeight - sliderH,
                                     screen.width(), sliderH);
    } else {
        // The input button stays hidden: the strip's layout leaves the input/output panel out, so
        // the button would keep a place of the windowed layout, over the strip's own controls.
        showAll({c.timeline, c.position, c.duration2, c.removeMarkers, c.keepFragment, c.invert, c.audioSilence,
                 c.begin, c.end, c.save, c.browseOutput, c.startPreview, c.zoom, c.saveDropDown, c.cutDropDown});
        ShowEditingControls(true);
        showAll({c.volume, c.mute, c.prevKeyFrame, c.prevFrame, m_host.IsEditingPlaybackRunning() ? c.pause : c.play,
                 c.stop, c.nextFrame, c.nextKeyFrame, c.browseScreenshot, c.screenshot});
    }

    // The player draws into the full-screen window; the view's own video window, empty now,
    // would cover the strip's middle. Leaving shows it again as it was.
    if (c.videoWindow) {
        // HideOtherChildWindows skipped this window as the kept one and cleared the list when it
        // began, so the entry is added here, after that call and before hide() changes the
        // visibility.
        m_hiddenChildren.emplace_back(c.videoWindow, c.videoWindow->isVisible());
        c.videoWindow->hide();
    }

    // The frame becomes a frameless strip that stays on top, without its menu.
    m_state.savedLibraryHeight = m_options.m_MediaLibraryHeight;
    if (frame) {
        // The placement is taken with the maximised state, so that leaving brings both back.
        m_state.savedPlacement = frame->saveGeometry();
        frame->hide();
        if (m_state.wasMaximized)
            frame->showNormal();
        // showNormal makes the frame visible again, so it is hidden a second time before its flags
        // change.
        frame->hide();
        m_state.savedFlags = static_cast<int>(frame->windowFlags());
        frame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }
    CMainFrame *mainFrame = m_host.MainFrame();
    if (mainFrame)
        mainFrame->ApplyMinTrackSize();
    m_steps.EnableMenuDrawing(false);
    if (mainFrame && mainFrame->menuBar())
        mainFrame->menuBar()->hide();

    // Hidden until the mouse moves.
    const int h = previewing ? kPreviewStripHeight : kEditingStripHeight;
    if (frame)
        frame->setGeometry(screen.left(), screen.bottom() + 1 - h, screen.width(), h);
    // Set directly to match the hidden frame. ShowFullScreenControls returns early when asked for
    // the state held here, so a wrong value would make the first mouse move fail to bring up the
    // strip.
    m_state.stripShown = false;
    m_steps.RecalcLayout();

    m_host.UpdateVideoPanelButtons();
    setIdleCursorTimer(true);
    m_state.idleCursorPos = QCursor::pos();
}

// Puts the windowed view back; outside full screen it does nothing. The library height and the
// flag are restored before the layout runs, and the frame's flags and placement before the frame
// is shown.
void LayoutPanel::LeaveFullScreen()
{
    if (m_state.fullScreen == 0)
        return;
    QWidget *view = m_view.GetWidget();
    QWidget *frame = view ? view->window() : nullptr;
    const LayoutControls c = m_host.Controls();
    g_Logger << u"CSheartailAppView::LeaveFullScreen\r\n";

    c.previewSlider->SetAutoHide(true);
    m_host.SetMediaLibraryHeight(m_state.savedLibraryHeight);
    setIdleCursorTimer(false);
    // From here on ShowFullScreenControls and OnFullScreenMouseMove return at once, so a mouse
    // move arriving during the rest of the way out cannot start the idle timer or hide the cursor
    // again.
    MarkFullScreen(false);
    m_steps.EnableMenuDrawing(m_options.m_ShowMenu != 0);
    CMainFrame *mainFrame = m_host.MainFrame();
    if (mainFrame && mainFrame->menuBar())
        mainFrame->menuBar()->show();
    // The cursor shows again over the view.
    m_state.cursorHidden = false;
    if (view)
        view->unsetCursor();
    if (c.videoWindow)
        c.videoWindow->unsetCursor();
    if (m_state.fullScreenWindow)
        m_state.fullScreenWindow->SetCursorVisible(true);

    // The player draws into the view's video window again.
    if (CPlayerAdvBase *preview = m_steps.PreviewPlayer())
        (void)AttachVideoWindow(preview, m_host.CameraTabIndex());
    else
        m_steps.AttachVideoWindows();

    if (frame) {
        frame->setWindowFlags(static_cast<Qt::WindowFlags>(m_state.savedFlags));
        frame->restoreGeometry(m_state.savedPlacement);
        // Changing the window flags leaves a Qt window hidden, so it has to be shown again.
        // Activation waits until the full-screen window has gone.
        showWithoutActivating(frame);
    }
    if (mainFrame)
        mainFrame->ApplyMinTrackSize();
    m_steps.RecalcLayout();
    if (frame && m_state.wasMaximized)
        frame->showMaximized();
    m_host.UpdateVideoPanelButtons();
    // Runs after the layout, so for the windows hidden on entry the recorded visibility has the
    // last word.
    ShowHiddenChildWindows();
    m_steps.PlaceDragFilesWindow();

    // The placement as saved.
    if (frame && frame->saveGeometry() != m_state.savedPlacement)
        frame->restoreGeometry(m_state.savedPlacement);

    if (view)
        view->repaint();
    if (m_state.fullScreenWindow)
        m_state.fullScreenWindow->hide();
    if (frame)
        frame->activateWindow();
    m_state.stripShown = false;
}

// The strip is the main frame itself, so showing or hiding the frame carries the controls with it.
// Nothing happens outside full screen, while an MPEG player is temporarily destroyed, or when the
// strip is already in the wanted state.
void LayoutPanel::ShowFullScreenControls(bool show)
{
    if (m_state.fullScreen == 0)
        return;
    if (const auto *player = dynamic_cast<const CMpegPlayerAdv *>(ActivePlayer()))
        if (player->IsTemporarilyDestroyed())
            return;
    if (show == m_state.stripShown)
        return;
    QWidget *view = m_view.GetWidget();
    QWidget *frame = view ? view->window() : nullptr;
    const bool previewing = m_steps.PreviewPlayer() != nullptr;
    QWidget *previewSlider = m_host.Controls().previewSlider;
    if (show) {
        // Showing the strip stops the idle timer; a caller that wants the strip to disappear again
        // has to restart it afterwards, as OnFullScreenMouseMove does.
        setIdleCursorTimer(false);
        if (frame)
            showWithoutActivating(frame);
        if (previewing)
            showWithoutActivating(previewSlider);
    } else {
        if (m_state.fullScreenWindow)
            m_state.fullScreenWindow->activateWindow();
        if (previewing)
            previewSlider->hide();
        if (frame)
            frame->hide();
    }
    m_state.stripShown = show;
    m_host.UpdateVideoPanelButtons();
}

// Compares only the height: everything below the top of the preview slider, or of the play button
// when editing, counts across the whole width. With that top at 1030, a y of 1031 is over the
// controls and 1030 is not.
bool LayoutPanel::IsCursorOverFullScreenControls(QPoint screenPoint) const
{
    if (m_state.fullScreen == 0)
        return false;
    const LayoutControls c = m_host.Controls();
    const QWidget *edge = m_steps.PreviewPlayer() ? static_cast<const QWidget *>(c.previewSlider)
                                                 : static_cast<const QWidget *>(c.play);
    if (!edge)
        return false;
    // A top-level window's geometry is already in screen coordinates, while a child's is relative
    // to its parent and has to be mapped.
    const int top = edge->isWindow() ? edge->geometry().top() : edge->mapToGlobal(QPoint(0, 0)).y();
    return screenPoint.y() > top;
}

void LayoutPanel::OnIdleCursorTimer()
{
    const QPoint position = QCursor::pos();
    // A moved cursor, or one resting over the controls, only updates the position, and the timer
    // keeps running. The cursor is hidden at a later tick that finds it in the same place and off
    // the controls.
    if (position != m_state.idleCursorPos || IsCursorOverFullScreenControls(position)) {
        m_state.idleCursorPos = position;
        return;
    }
    setIdleCursorTimer(false);
    m_state.cursorHidden = true;
    if (m_state.fullScreenWindow)
        m_state.fullScreenWindow->SetCursorVisible(false);
    if (QWidget *view = m_view.GetWidget())
        view->setCursor(Qt::BlankCursor);
    if (QWidget *video = m_host.Controls().videoWindow)
        video->setCursor(Qt::BlankCursor);
    ShowFullScreenControls(false);
}

void LayoutPanel::OnFullScreenMouseMove()
{
    if (m_state.fullScreen == 0)
        return;
    if (m_state.cursorHidden) {
        m_state.cursorHidden = false;
        if (m_state.fullScreenWindow)
            m_state.fullScreenWindow->SetCursorVisible(true);
        if (QWidget *view = m_view.GetWidget())
            view->unsetCursor();
        if (QWidget *video = m_host.Controls().videoWindow)
            video->unsetCursor();
    }
    ShowFullScreenControls(true);
    // Must follow ShowFullScreenControls, which stops the timer whenever it brings the strip up.
    setIdleCursorTimer(true);
    m_state.idleCursorPos = QCursor::pos();
}

void LayoutPanel::ShowEditingControls(bool show)
{
    const LayoutControls c = m_host.Controls();
    m_state.editingControlsShown = show;
    for (QWidget *control : std::initializer_list<QWidget *>{c.markerKind, c.addBeginMarker, c.addEndMarker, c.save,
                                                             c.browseOutput, c.begin, c.end, c.audioSilence})
        control->setVisible(show);
    // This group is hidden whatever show is.
    for (QWidget *control : std::initializer_list<QWidget *>{
             c.keepFragment, c.cutFragment, c.cutPrevFragment, c.cutDropDown, c.invert, c.startPreview, c.saveDropDown,
             c.calcFileSize, c.removeMarkers, c.saveSelectedFragment, c.saveAllFragments, c.addToBatch, c.slicing})
        control->hide();
    const ISliderControl *control = m_steps.TimelineControl();
    const bool waveform = control && control->GetWaveformShown();
    const bool frames = control && control->GetFrameStripShown();
    // Of each on/off pair one button shows, following the timeline's state, and neither when show
    // is false. Without a timeline control both states count as off, so the two off buttons show.
    c.waveformOn->setVisible(show && waveform);
    c.waveformOff->setVisible(show && !waveform);
    c.framesOn->setVisible(show && frames);
    c.framesOff->setVisible(show && !frames);
}

void LayoutPanel::HideOtherChildWindows(QWidget *kept)
{
    m_hiddenChildren.clear();
    const auto hide = [this](QWidget *child) {
        m_hiddenChildren.emplace_back(child, child->isVisible());
        child->hide();
    };
    for (QObject *object : m_view.GetWidget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Children that are windows of their own are passed over here; the add-files overlay and
        // the extra camera window are handled separately below.
        if (child && child != kept && !child->isWindow())
            hide(child);
    }
    QWidget *addFiles = m_host.Controls().sliderAddFiles;
    if (addFiles && addFiles != kept && addFiles->isWindow())
        hide(addFiles);
    if (QWidget *camera = m_host.CameraExtraWindow())
        hide(camera);
}

// Also hides again the controls that were hidden before entry and shown for the strip. A widget
// deleted meanwhile has become null in its QPointer and is skipped, and the emptied list makes a
// second call do nothing.
void LayoutPanel::ShowHiddenChildWindows()
{
    for (const auto &[child, visible] : m_hiddenChildren)
        if (child)
            child->setVisible(visible);
    m_hiddenChildren.clear();
}

} // namespace shell
