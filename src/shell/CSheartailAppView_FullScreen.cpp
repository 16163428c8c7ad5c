/*
 * Switches the view between its normal window and full screen, and shows or hides the controls
 * while there. Entering saves the frame's placement, flags and maximised state, moves the video
 * into a separate window and turns the frame into a strip at the bottom of the screen; leaving
 * puts the saved state back. In between, timer 3 hides strip and cursor once the mouse has rested,
 * and a mouse move brings them back and restarts the timer. m_fullScreen tells the modes apart and
 * is 0 in the normal window.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CFullscreenWnd.h"
#include "shell/CMainFrame.h"

#include "core/CLogger.h"
#include "core/Globals.h"

#include "platform/ui/Screen.h"

#include <QCursor>
#include <QMenuBar>
#include <QWidget>

namespace {

// Heights of the control strip: the preview's transport row, or the editing panel with the
// timeline.
constexpr int kPreviewStripHeight = 38;
constexpr int kEditingStripHeight = 323;

void showWithoutActivating(QWidget *window)
{
    // A plain show() could activate the window and take the focus from the one in use. The old
    // attribute value is put back so that later shows behave as before.
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
}

} // namespace

CFullscreenWnd *CSheartailAppView::GetFullScreenWindow() const
{
    // Null until full screen is first entered. Leaving only hides the window, so a non-null result
    // does not mean that full screen is on.
    return m_layout->fullScreenWindow.get();
}

QWidget *CSheartailAppView::GetFullScreenVideoWindow() const
{
    return m_layout->fullScreenWindow && m_layout->fullScreenWindow->IsCreated() ? m_layout->fullScreenWindow.get()
                                                                                 : nullptr;
}

void CSheartailAppView::EnterFullScreen()
{
    // 1.
    CPlayerAdvBase *player = GetActivePlayer();
    // A second entry must be refused: it would overwrite the saved placement and flags with those
    // of the strip, and leaving could not restore the frame.
    if (!player || m_fullScreen != 0)
        return;
    QWidget *view = GetWidget();
    if (!view)
        return;
    QWidget *frame = view->window();
    // Read once, before anything changes, because it decides which player is attached, which
    // controls are shown and how high the strip is.
    const bool previewing = GetPreviewPlayer() != nullptr;
    g_Logger << u"CSheartailAppView::EnterFullScreen\r\n";

    // 2.
    m_layout->wasMaximized = frame && frame->isMaximized();
    m_fullScreen = 1;
    const QRect screen = platform::ui::PrimaryScreenRect();

    // 3.
    if (!m_layout->fullScreenWindow)
        m_layout->fullScreenWindow = std::make_unique<CFullscreenWnd>(*this);
    CFullscreenWnd *window = m_layout->fullScreenWindow.get();
    if (!window->IsCreated())
        window->Create(screen);
    // Set on each entry, since a window kept from an earlier one may have the size of another
    // screen setup.
    window->setGeometry(screen);
    window->show();
    window->activateWindow();

    // 4.
    if (previewing)
        (void)AttachVideoWindow(player, GetCameraTabIndex());
    else
        AttachVideoWindows();
    // This has to come before the strip's controls are shown, or it could hide them again.
    HideOtherChildWindows(m_videoWindow.get());

    // 5: the controls of the strip.
    const auto showAll = [](std::initializer_list<QWidget *> controls) {
        for (QWidget *control : controls)
            if (control)
                control->show();
    };
    if (previewing) {
        showAll({m_editPosition.get(), m_lblDuration2.get(), m_volumeSlider.get(), m_btnMute.get(),
                 m_btnPrevKeyFrame.get(), m_btnPrevFrame.get(), m_previewPlaying ? m_btnPause.get() : m_btnPlay.get(),
                 m_btnStop.get(), m_btnNextFrame.get(), m_btnNextKeyFrame.get(), m_btnBrowseScreenshot.get(),
                 m_btnScreenshot.get()});
        window->update();
        m_mediaLibraryPlayerSlider->SetAutoHide(false);
        // The slider lies directly above the strip and is at least 12 layout units high. With a
        // bitmap height of 20 and a unit of 2 it gets max(20, 24) = 24, so on a screen 1080 high
        // its top is at 1080 - 38 - 24 = 1018.
        const int sliderH = std::max(m_mediaLibraryPlayerSlider->GetBitmapHeight(), 12 * GetLayoutUnit());
        m_mediaLibraryPlayerSlider->setGeometry(screen.left(), screen.bottom() + 1 - kPreviewStripHeight - sliderH,
                                                screen.width(), sliderH);
    } else {
        // The input button stays hidden: the strip's layout leaves the input/output panel out, so
        // the button would keep a place of the windowed layout, over the strip's own controls.
        showAll({m_slider.GetWidget(), m_editPosition.get(), m_lblDuration2.get(), m_btnRemoveMarkers.get(),
                 m_btnKeepFragment.get(), m_btnInvert.get(), m_btnAudioSilence.get(), m_editBegin.get(),
                 m_editEnd.get(), m_btnSave.get(), m_btnBrowseOutput.get(), m_btnStartPreview.get(), m_btnZoom.get(),
                 m_btnSaveDropDown.get(), m_btnCutDropDown.get()});
        ShowEditingControls(true);
        showAll({m_volumeSlider.get(), m_btnMute.get(), m_btnPrevKeyFrame.get(), m_btnPrevFrame.get(),
                 m_editingPlayback != 0 ? m_btnPause.get() : m_btnPlay.get(), m_btnStop.get(), m_btnNextFrame.get(),
                 m_btnNextKeyFrame.get(), m_btnBrowseScreenshot.get(), m_btnScreenshot.get()});
    }

    // 6: the player draws into the full-screen window; the view's own video window, empty now,
    // would cover the strip's middle. Leaving shows it again as it was.
    if (m_videoWindow) {
        // The visibility is recorded before hide(), which would otherwise make it read as false.
        m_hiddenChildren.emplace_back(m_videoWindow.get(), m_videoWindow->isVisible());
        m_videoWindow->hide();
    }

    // 6, 7: the frame becomes a frameless strip that stays on top, without its menu.
    m_layout->savedLibraryHeight = m_MediaLibraryHeight;
    if (frame) {
        // The placement is taken with the maximised state, so that leaving brings both back.
        m_layout->savedPlacement = frame->saveGeometry();
        // A maximised frame would not keep the strip's geometry set below, so it is brought to
        // normal first. showNormal() also shows it, hence the second hide.
        frame->hide();
        if (m_layout->wasMaximized)
            frame->showNormal();
        frame->hide();
        // The flags are read before they are replaced. Changing them leaves the frame hidden,
        // which suits the strip's hidden start.
        m_layout->savedFlags = static_cast<int>(frame->windowFlags());
        frame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }
    if (m_pMainFrame)
        m_pMainFrame->ApplyMinTrackSize();
    EnableMenuDrawing(false);
    if (m_pMainFrame && m_pMainFrame->menuBar())
        m_pMainFrame->menuBar()->hide();

    // 8: hidden until the mouse moves.
    const int h = previewing ? kPreviewStripHeight : kEditingStripHeight;
    // bottom() is the last row inside the screen, hence the + 1. On a screen 1080 high the editing
    // strip starts at 1080 - 323 = 757 and the preview strip at 1080 - 38 = 1042.
    if (frame)
        frame->setGeometry(screen.left(), screen.bottom() + 1 - h, screen.width(), h);
    m_layout->stripShown = false;
    RecalcLayout();

    // 9.
    UpdateVideoPanelButtons();
    // After 2000 ms OnIdleCursorTimer compares the mouse with the position stored next.
    SetTimer(3, 2000);
    m_idleCursorPos = QCursor::pos();
}

void CSheartailAppView::LeaveFullScreen()
{
    // 1.
    if (m_fullScreen == 0)
        return;
    QWidget *view = GetWidget();
    QWidget *frame = view ? view->window() : nullptr;
    g_Logger << u"CSheartailAppView::LeaveFullScreen\r\n";

    // 2.
    m_mediaLibraryPlayerSlider->SetAutoHide(true);
    m_MediaLibraryHeight = m_layout->savedLibraryHeight;
    KillTimer(3);
    // Cleared before the video is attached and the layout recalculated. From here on,
    // ShowFullScreenControls and OnFullScreenMouseMove return at once.
    m_fullScreen = 0;
    EnableMenuDrawing(m_ShowMenu != 0);
    if (m_pMainFrame && m_pMainFrame->menuBar())
        m_pMainFrame->menuBar()->show();
    // The cursor shows again over the view.
    m_hiddenCursor = false;
    // OnFullScreenMouseMove no longer restores a hidden cursor once m_fullScreen is 0, so it must
    // be brought back here.
    if (view)
        view->unsetCursor();
    if (m_videoWindow)
        m_videoWindow->unsetCursor();
    if (m_layout->fullScreenWindow)
        m_layout->fullScreenWindow->SetCursorVisible(true);

    // 3, 4: the player draws into the view's video window again.
    if (CPlayerAdvBase *preview = GetPreviewPlayer())
        (void)AttachVideoWindow(preview, GetCameraTabIndex());
    else
        AttachVideoWindows();

    // 5.
    if (frame) {
        // The flags come first, because changing them hides the frame and may recreate its native
        // window. The placement follows, and the frame is shown last.
        frame->setWindowFlags(static_cast<Qt::WindowFlags>(m_layout->savedFlags));
        frame->restoreGeometry(m_layout->savedPlacement);
        showWithoutActivating(frame);
    }
    if (m_pMainFrame)
        m_pMainFrame->ApplyMinTrackSize();
    RecalcLayout();
    if (frame && m_layout->wasMaximized)
        frame->showMaximized();
    UpdateVideoPanelButtons();
    ShowHiddenChildWindows();
    // Cleared only after the children are shown again, so that the next entry starts with an empty
    // list.
    m_hiddenChildren.clear();

    // 6: the placement as saved.
    if (frame && frame->saveGeometry() != m_layout->savedPlacement)
        frame->restoreGeometry(m_layout->savedPlacement);

    // 7.
    if (view)
        view->repaint();
    // Hidden only now, with the frame already back in place, so that the desktop does not show in
    // between.
    if (m_layout->fullScreenWindow)
        m_layout->fullScreenWindow->hide();
    if (frame)
        frame->activateWindow();
    m_layout->stripShown = false;
}

void CSheartailAppView::ShowFullScreenControls(bool show)
{
    if (m_fullScreen == 0)
        return;
    // While an MPEG player is temporarily destroyed, the strip is neither shown nor hidden. For
    // another kind of player the cast gives null and the check is passed over.
    if (const auto *player = dynamic_cast<const CMpegPlayerAdv *>(GetActivePlayer()))
        if (player->IsTemporarilyDestroyed())
            return;
    // Mouse moves ask for the strip again and again; a request that changes nothing stops here.
    if (show == m_layout->stripShown)
        return;
    QWidget *frame = GetWidget() ? GetWidget()->window() : nullptr;
    const bool previewing = GetPreviewPlayer() != nullptr;
    if (show) {
        KillTimer(3);
        if (frame)
            showWithoutActivating(frame);
        // In a preview the position slider lies above the frame's strip, outside its area, so it
        // is shown and hidden separately.
        if (previewing)
            showWithoutActivating(m_mediaLibraryPlayerSlider.get());
    } else {
        if (m_layout->fullScreenWindow)
            m_layout->fullScreenWindow->activateWindow();
        if (previewing)
            m_mediaLibraryPlayerSlider->hide();
        if (frame)
            frame->hide();
    }
    m_layout->stripShown = show;
    UpdateVideoPanelButtons();
}

bool CSheartailAppView::IsCursorOverFullScreenControls(QPoint screenPoint) const
{
    if (m_fullScreen == 0)
        return false;
    const QWidget *edge = GetPreviewPlayer() ? static_cast<const QWidget *>(m_mediaLibraryPlayerSlider.get())
                                             : static_cast<const QWidget *>(m_btnPlay.get());
    if (!edge)
        return false;
    // The geometry of a top-level window is already in screen coordinates, while a child's
    // position must be mapped to them.
    const int top = edge->isWindow() ? edge->geometry().top() : edge->mapToGlobal(QPoint(0, 0)).y();
    // Only the height counts, and y grows downwards: with the top at 1018, a point at y = 1050 is
    // over the controls at any x.
    return screenPoint.y() > top;
}

void CSheartailAppView::OnIdleCursorTimer()
{
    const QPoint position = QCursor::pos();
    // A mouse that has moved, or that rests over the controls, counts as in use. The timer keeps
    // running, so the test is repeated at its next tick.
    if (position != m_idleCursorPos || IsCursorOverFullScreenControls(position)) {
        m_idleCursorPos = position;
        return;
    }
    KillTimer(3);
    // Tells OnFullScreenMouseMove that there are blank cursors to undo.
    m_hiddenCursor = true;
    if (m_layout->fullScreenWindow)
        m_layout->fullScreenWindow->SetCursorVisible(false);
    if (GetWidget())
        GetWidget()->setCursor(Qt::BlankCursor);
    if (m_videoWindow)
        m_videoWindow->setCursor(Qt::BlankCursor);
    ShowFullScreenControls(false);
}

void CSheartailAppView::OnFullScreenMouseMove()
{
    if (m_fullScreen == 0)
        return;
    if (m_hiddenCursor) {
        m_hiddenCursor = false;
        if (m_layout->fullScreenWindow)
            m_layout->fullScreenWindow->SetCursorVisible(true);
        if (GetWidget())
            GetWidget()->unsetCursor();
        if (m_videoWindow)
            m_videoWindow->unsetCursor();
    }
    ShowFullScreenControls(true);
    // Started after ShowFullScreenControls, which kills timer 3 when it shows the strip; in the
    // other order the strip would not hide by itself.
    SetTimer(3, 2000);
    m_idleCursorPos = QCursor::pos();
}

void CSheartailAppView::OnExitFullScreenButton()
{
    LeaveFullScreen();
}

bool CSheartailAppView::AreEditingControlsShown() const
{
    return m_layout->editingControlsShown;
}

void CSheartailAppView::ShowEditingControls(bool show)
{
    // AreEditingControlsShown returns this stored request and does not look at the widgets.
    m_layout->editingControlsShown = show;
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_btnMarkerKind.get(), m_btnAddBeginMarker.get(), m_btnAddEndMarker.get(), m_btnSave.get(),
             m_btnBrowseOutput.get(), m_editBegin.get(), m_editEnd.get(), m_btnAudioSilence.get()})
        control->setVisible(show);
    // These buttons are hidden whatever show says; only the group above follows it.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_btnKeepFragment.get(), m_btnCutFragment.get(), m_btnCutPrevFragment.get(), m_btnCutDropDown.get(),
             m_btnInvert.get(), m_btnStartPreview.get(), m_btnSaveDropDown.get(), m_btnCalcFileSize.get(),
             m_btnRemoveMarkers.get(), m_btnSaveSelectedFragment.get(), m_btnSaveAllFragments.get(),
             m_btnAddToBatch.get(), m_btnSlicing.get()})
        control->hide();
    const ISliderControl *control = TimelineControl();
    const bool waveform = control && control->GetWaveformShown();
    const bool frames = control && control->GetFrameStripShown();
    // At most one button of each pair is visible. With show true, the waveform on and the frame
    // strip off, m_btnWaveformOn and m_btnFramesOff appear; without a timeline control both count
    // as off.
    m_btnWaveformOn->setVisible(show && waveform);
    m_btnWaveformOff->setVisible(show && !waveform);
    m_btnFramesOn->setVisible(show && frames);
    m_btnFramesOff->setVisible(show && !frames);
}
