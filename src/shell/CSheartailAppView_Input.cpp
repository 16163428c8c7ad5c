/*
 * Mouse input on the main view becomes layout changes, window moves, full-screen switches and
 * commands. A press tests the splitter strips in a fixed order and records one drag kind, the
 * start point and the start size in m_input. Moves work out the new size from those start values,
 * store it in m_options or the layout panel and lay the view out again; the release clears the
 * drag. Outside a drag, moves pick the cursor shape and bring up the preview's slider. Wheel turns
 * go to the child under the pointer or become frame-step commands, with a flag in the keys panel
 * stopping them from coming round again.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"

#include "shell/CSheartailAppView_KeysHost.h"
#include "shell/CommandIds.h"
#include "shell/panels/KeysPanel.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "components/slider/SliderApi.h"
#include "controls/CSimpleSlider.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/InputTranslator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "shell/EditingTabs.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The view's mouse handlers: the splitter and frame drags, double clicks, the wheel and the context
// menu; the players' state the keys decide by, and the keys panel's road into the view (the keys
// panel takes the keys, the input panel dispatches the mouse and shows the menus).

namespace {

using namespace platform::ui;

// Half the width of a splitter strip: 3 pixels at 96 dots per inch.
int splitterReach()
{
    // lround rounds halves away from zero, so a scale of 1.5 gives 4.5 and a reach of 5. The floor
    // of 1 keeps a strip two pixels wide at very small scales.
    return std::max(1, static_cast<int>(std::lround(3.0f * CSheartailAppView::GetDpiScale())));
}

bool nearLine(int value, int line)
{
    // The range is half-open: with a reach of 3, a line at 300 is hit from 297 to 302 and missed
    // at 303.
    const int reach = splitterReach();
    return value >= line - reach && value < line + reach;
}

} // namespace

// The selected tab decides which player is asked: the preview's on the player tab, the editing one
// otherwise. A missing player also gives 0, so callers can't tell it from a player whose state is
// 0.
std::int32_t CSheartailAppView::QueryCurrentPlayerState()
{
    const bool playerTab = m_tabsPanel->tabs().PlayerTabId() != -1 && m_controls.m_projectTabs &&
                           m_controls.m_projectTabs->GetCurSelId() == m_tabsPanel->tabs().PlayerTabId();
    CMpegPlayerAdv *player = playerTab ? GetPreviewMpegPlayer() : editingPlayerOwner().get();
    return player ? player->GetState(0) : 0;
}

// Three answers: -1 without an active player, 1 for a CMpegPlayerAdv with video, and 0 for
// everything else, including a player of another type. OnLButtonDblClk relies on the difference
// between -1 and 0.
int CSheartailAppView::ActivePlayerVideoState() const
{
    const CPlayerAdvBase *active = GetActivePlayer();
    if (!active)
        return -1;
    const auto *player = dynamic_cast<const CMpegPlayerAdv *>(active);
    return player && player->HasVideo() ? 1 : 0;
}

WPARAM CSheartailAppView::HeldKeyModifiers() const
{
    // GetKeyState is negative while a key is down. The flags have the form of a wheel message's
    // low word, so Ctrl and Shift together give 12.
    return (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
}

// ---- the key filter and the view's own keys ----

bool CSheartailAppView::TranslateViewHotkeys(Msg &msg)
{
    return m_keys->translateHotkeys(msg);
}

// ---- splitters ----

bool CSheartailAppView::HitTestMediaLibraryWidthSplitter(QPoint point) const
{
    const QWidget *library = mediaLibraryControlWidget().get();
    // -1 means there is no strip. The check at the end is needed because with a reach of 3 a line
    // at -1 would match x values 0 and 1. While the library isn't shown inside the view, the right
    // edge of its show button serves as the line, so the library can be dragged open.
    int line = -1;
    if (m_options.m_ShowMediaLibrary != 0 && library && !library->isHidden() && library->parentWidget() == GetWidget())
        line = library->geometry().x() + library->width();
    else if (m_controls.m_btnShowMediaLibrary && !m_controls.m_btnShowMediaLibrary->isHidden())
        line = m_controls.m_btnShowMediaLibrary->geometry().x() + m_controls.m_btnShowMediaLibrary->width();
    return line >= 0 && nearLine(point.x(), line);
}

bool CSheartailAppView::HitTestMediaLibraryHeightSplitter(QPoint point) const
{
    const QWidget *library = mediaLibraryControlWidget().get();
    // The library must be a child of this view, since its geometry is compared with a point in
    // view coordinates.
    if (m_options.m_ShowMediaLibrary == 0 || !library || library->isHidden() || library->parentWidget() != GetWidget())
        return false;
    const QRect area = library->geometry();
    return point.x() >= area.x() && point.x() < area.x() + area.width() &&
           nearLine(point.y(), area.y() + area.height());
}

bool CSheartailAppView::HitTestMapPanelSplitter(QPoint point) const
{
    if (!IsMapPanelVisible() || !GetWidget())
        return false;
    // The bar's width counts from the right edge: a view 1200 wide with a bar of 300 has its line
    // at 900. This is why dragging left widens the bar.
    const int line = GetWidget()->width() - m_options.m_MapExtentionBarWidth1;
    return nearLine(point.x(), line);
}

bool CSheartailAppView::HitTestPanelSplitter(QPoint point)
{
    // The sensors' splitter: the place of the sensor-size thin buttons, widened by the splitter's reach
    // on the left and on the right; only while the loaded file carries no GPS data.
    if (!IsNoGpsFile() || !IsMapPanelVisible() || m_options.m_SensorsEnabled == 0 || !m_controls.m_btnSensorsSmall ||
        !GetWidget())
        return false;
    const int reach = splitterReach();
    return m_controls.m_btnSensorsSmall->geometry().adjusted(-reach, 0, reach, 0).contains(point);
}

// ---- the view's mouse messages ----

void CSheartailAppView::OnLButtonDown(QPoint point)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    // Capture keeps the moves and the release coming when the pointer leaves the view. One that is
    // already held is left alone.
    if (!GetCapture())
        SetCapture(view);
    if (layoutState()->fullScreen != 0) {
        // In full screen a press starts no drag; it only hides the controls when it falls outside
        // them.
        if (!IsCursorOverFullScreenControls(QCursor::pos()))
            ShowFullScreenControls(false);
        return;
    }
    using State = shell::ViewInputState;
    // Cleared first because in tablet mode a press that hits no splitter takes none of the
    // branches below. Where strips overlap, the earlier test wins.
    m_input.drag = State::kNoDrag;
    if (HitTestMapPanelSplitter(point)) {
        m_input.drag = State::kMapWidthDrag;
        m_input.startSize = m_options.m_MapExtentionBarWidth1;
        view->setCursor(Qt::SizeHorCursor);
    } else if (HitTestPanelSplitter(point)) {
        m_input.drag = State::kSensorsHeightDrag;
        m_input.startSize = m_options.m_CurSensorsWindowHeight1;
        view->setCursor(Qt::SizeVerCursor);
    } else if (HitTestMediaLibraryWidthSplitter(point)) {
        m_input.drag = State::kMediaLibraryWidthDrag;
        // A hidden library starts from 0, so the drag distance alone is the width being pulled
        // out.
        m_input.startSize = m_options.m_ShowMediaLibrary != 0 ? GetLayoutMediaLibraryWidth() : 0;
        view->setCursor(Qt::SizeHorCursor);
    } else if (HitTestMediaLibraryHeightSplitter(point)) {
        m_input.drag = State::kMediaLibraryHeightDrag;
        m_input.startSize = m_options.m_MediaLibraryHeight;
        view->setCursor(Qt::SizeVerCursor);
    } else if (!layoutState()->tablet) {
        m_input.drag = State::kFrameDrag;
    }
    // The start point stays in view coordinates for the size drags. The last point is in screen
    // coordinates, because a frame drag moves the view itself under the pointer.
    m_input.start = point;
    m_input.last = view->mapToGlobal(point);
}

void CSheartailAppView::OnLButtonUp()
{
    // The size reached by the last move stays; the release only ends the drag and restores the
    // cursor.
    ReleaseCapture();
    m_input.drag = shell::ViewInputState::kNoDrag;
    if (GetWidget())
        GetWidget()->unsetCursor();
}

void CSheartailAppView::OnMouseMove(QPoint point)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const QPoint screen = view->mapToGlobal(point);
    // In full screen the routing brings the cursor and the strip back on a real move.
    if (layoutState()->fullScreen != 0)
        return;

    using State = shell::ViewInputState;
    const int scale = GetLayoutUnit();
    switch (m_input.drag) {
    case State::kMapWidthDrag: {
        // Moving left adds width: a start of 300 at x 900 gives 350 at x 850.
        const int width = m_input.startSize + m_input.start.x() - point.x();
        const int minimum = m_controls.m_btnMapBarExpand ? m_controls.m_btnMapBarExpand->ThumbLength() : 0;
        if (layoutState()->mapBarExpanded) {
            if (width <= minimum) {
                // The current width is handed over on collapsing. Reopening takes the width
                // ExpandMapBar returns, not the pointer's.
                m_layoutPanel->CollapseMapBar(m_options.m_MapExtentionBarWidth1);
            } else {
                // At scale 1, a view of 1600 with a library of 200 leaves at most 700. In a narrow
                // window the limit goes negative, and the outer max then holds the width at 0.
                const int limit = view->width() - layoutState()->mediaLibraryWidth * scale - 700;
                m_options.m_MapExtentionBarWidth1 = std::max(std::min(width, limit), 0);
            }
        } else if (width > minimum) {
            m_options.m_MapExtentionBarWidth1 = m_layoutPanel->ExpandMapBar();
        }
        RecalcLayout();
        Invalidate();
        return;
    }
    case State::kSensorsHeightDrag: {
        const int height = m_input.startSize + m_input.start.y() - point.y();
        // Pulling down past zero is ignored and leaves the last height in place.
        if (height <= 0 || height == m_options.m_CurSensorsWindowHeight1)
            return;
        // With a collapsed height of 20, a drag to 150 gives 102 and one to 5 gives 20.
        m_options.m_CurSensorsWindowHeight1 = std::min(std::max(height, layoutState()->collapsedSensorsHeight), 102);
        RecalcLayout();
        Invalidate();
        return;
    }
    case State::kMediaLibraryHeightDrag: {
        // The timeline area keeps its height below the library, and no height goes below 0.
        const int rows = (m_controls.m_btnMaximizeMediaLibrary ? m_controls.m_btnMaximizeMediaLibrary->height() : 0) +
                         (m_controls.m_btnAddMediaFiles ? m_controls.m_btnAddMediaFiles->height() : 0);
        ISliderControl *control = TimelineControl();
        const int timeline = layoutState()->editingAreaShown != 0 ? (control ? control->GetControlHeight() : 0) : 0;
        // A view of 900 with rows of 60 and a timeline of 200 gives a limit of 639. The floor of 0
        // also keeps std::clamp valid, as its upper bound must not lie below its lower one.
        const int limit = std::max(view->height() - rows - timeline - 1, 0);
        const int height = std::clamp(m_input.startSize + point.y() - m_input.start.y(), 0, limit);
        if (height == m_options.m_MediaLibraryHeight)
            return;
        m_options.m_MediaLibraryHeight = height;
        // The layout has to run before the band's height is read below, or the height from before
        // this step would be stored.
        RecalcLayout();
        // The timeline's height the user chose is the one later sizes of the window keep.
        if (const QWidget *band = m_slider.GetWidget(); band && layoutState()->editingAreaShown != 0)
            m_layoutPanel->SetTimelineHeight(band->height());
        UpdateEditingAreaVisibility();
        Invalidate();
        return;
    }
    case State::kMediaLibraryWidthDrag: {
        const int width = m_input.startSize + point.x() - m_input.start.x();
        const int threshold = m_controls.m_btnHideMediaLibrary ? m_controls.m_btnHideMediaLibrary->ThumbThickness() : 0;
        if (m_options.m_ShowMediaLibrary != 0) {
            if (width > threshold) {
                // The panel takes the width without the scale: 500 pixels at scale 2 are passed as
                // 250.
                m_layoutPanel->SetMediaLibraryWidth(width / scale);
            } else {
                // Hiding doesn't end the drag. Start point and size stay, so moving back past the
                // threshold shows the library again within the same press.
                HideMediaLibrary(false);
            }
        } else if (width > threshold) {
            m_options.m_ShowMediaLibrary = 1;
            UpdateMediaLibraryPanel();
        }
        RecalcLayout();
        Invalidate();
        return;
    }
    case State::kFrameDrag: {
        // A move event without real motion must not restore a maximized window.
        if (screen == m_input.last)
            return;
        QWidget *frame = view->window();
        if (frame->isMaximized()) {
            // The cursor keeps its place across the restored window.
            const QRect maximized = frame->frameGeometry();
            // The pointer's place is kept as a fraction and measured before showNormal changes the
            // geometry. At 960 of 1920 it is 0.5, so a restored width of 1000 puts the left edge
            // at 460. A zero size gives 0 instead of a division by zero.
            const double across = maximized.width() > 0 ? double(screen.x() - maximized.x()) / maximized.width() : 0;
            const double down = maximized.height() > 0 ? double(screen.y() - maximized.y()) / maximized.height() : 0;
            frame->showNormal();
            const QRect normal = frame->frameGeometry();
            frame->move(screen.x() - static_cast<int>(across * normal.width()),
                        screen.y() - static_cast<int>(down * normal.height()));
        } else {
            const QScreen *display = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
            // The window stands still while the pointer is at or below the last available row of
            // the screen.
            if (!display || screen.y() < display->availableGeometry().bottom())
                frame->move(frame->pos() + (screen - m_input.last));
        }
        // Updated even when the window stood still, so the next step adds only the motion since
        // this event.
        m_input.last = screen;
        RepaintEditingPlayer();
        if (mediaLibraryControlWidget())
            mediaLibraryControlWidget()->PlaceIndexationPanel();
        return;
    }
    default:
        break;
    }

    // Over the preview's video the player's hidden slider shows along its bottom, and stays while
    // the mouse is over the video or the slider.
    const bool playerTab = m_tabsPanel->tabs().PlayerTabId() != -1 && m_controls.m_projectTabs &&
                           m_controls.m_projectTabs->GetCurSelId() == m_tabsPanel->tabs().PlayerTabId();
    controls::CSimpleSliderMediaLibraryPlayer *slider = m_controls.m_mediaLibraryPlayerSlider.get();
    if (playerTab && slider && m_controls.m_videoWindow && m_controls.m_videoWindow->isVisible() &&
        m_controls.m_videoWindow->geometry().contains(point)) {
        slider->SetMouseOverPictures(true);
        if (slider->isHidden()) {
            // Screen coordinates, because the slider is a tool window of its own and not laid out
            // inside the view.
            const QRect video(m_controls.m_videoWindow->mapToGlobal(QPoint(0, 0)), m_controls.m_videoWindow->size());
            // A video 30 high cuts a slider of 40 down to 30, so it never reaches above the
            // picture.
            const int height = std::min(slider->height(), video.height());
            slider->setGeometry(video.x(), video.y() + video.height() - height, video.width(), height);
            slider->show();
            slider->StartHideTimer();
        }
    }

    // Reached only without a drag, as every drag case returns earlier and keeps the cursor set at
    // the press.
    if (HitTestMediaLibraryHeightSplitter(point) || HitTestPanelSplitter(point))
        view->setCursor(Qt::SizeVerCursor);
    else if (HitTestMediaLibraryWidthSplitter(point) || HitTestMapPanelSplitter(point))
        view->setCursor(Qt::SizeHorCursor);
    else
        view->unsetCursor();
}

void CSheartailAppView::MouseLeftVideoWindow(CSkinStaticVideoWindow &window)
{
    // The preview's slider hides unless the mouse went onto it.
    if (window.GetCameraIndex() == 0)
        if (controls::CSimpleSliderMediaLibraryPlayer *slider = m_controls.m_mediaLibraryPlayerSlider.get())
            slider->SetMouseOverPictures(false);
}

void CSheartailAppView::OnLButtonDblClk(QPoint point)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const QWidget *library = mediaLibraryControlWidget().get();
    // Double clicks on an empty library don't toggle the window.
    if (m_options.m_ShowMediaLibrary != 0 && library && library->isVisible() &&
        mediaLibraryControlWidget()->GetItemCount() == 0 && library->geometry().contains(point))
        return;
    const int video = ActivePlayerVideoState();
    const bool overVideo = m_controls.m_videoWindow && m_controls.m_videoWindow->isVisible() &&
                           m_controls.m_videoWindow->geometry().contains(point);
    // Full screen is left with any active player, wherever the click falls. Entering it needs
    // video, the pointer over the picture and no tablet mode. Other double clicks go on to the
    // maximize toggle.
    if (video >= 0 && (layoutState()->fullScreen != 0 || (video == 1 && !layoutState()->tablet && overVideo))) {
        if (layoutState()->fullScreen != 0)
            LeaveFullScreen();
        else
            EnterFullScreen();
        return;
    }
    QWidget *frame = view->window();
    if (frame->isMaximized())
        frame->showNormal();
    else
        frame->showMaximized();
}

void CSheartailAppView::OnMouseWheel(WPARAM wParam, QPoint screen)
{
    // A wheel handed on to a child that it passed back up ends here.
    if (m_keys->isForwardingWheel())
        return;
    // Returns true only if the target is visible, under the pointer and was sent the event; the
    // callers use this to try the next candidate.
    const auto hand = [this, wParam, screen](QWidget *target) {
        if (!target || !target->isVisible() || !target->rect().contains(target->mapFromGlobal(screen)))
            return false;
        // The high word is signed: 0xFF88 has to read as -120, not 65416.
        const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
        const WPARAM keys = LOWORD(wParam);
        const Qt::KeyboardModifiers modifiers = ((keys & MK_CONTROL) ? Qt::ControlModifier : Qt::NoModifier) |
                                                ((keys & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier);
        QWheelEvent event(target->mapFromGlobal(QPointF(screen)), QPointF(screen), QPoint(), QPoint(0, delta),
                          QGuiApplication::mouseButtons(), modifiers, Qt::NoScrollPhase, false);
        // sendEvent runs at once, so a wheel the child passes up arrives here again before the
        // call returns. The flag breaks that loop, and its former value is put back afterwards.
        const bool forwarding = m_keys->isForwardingWheel();
        m_keys->setForwardingWheel(true);
        QCoreApplication::sendEvent(target, &event);
        m_keys->setForwardingWheel(forwarding);
        return true;
    };
    // A library with items is tried first and needs no editing player; an empty one lets the wheel
    // through to the checks below.
    if (mediaLibraryControlWidget() && mediaLibraryControlWidget()->GetItemCount() > 0 &&
        hand(mediaLibraryControlWidget().get()))
        return;
    if (!GetEditingPlayer())
        return;
    const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
    if ((LOWORD(wParam) & MK_CONTROL) != 0) {
        // Steps only while the pointer is over the timeline's cursor or a marker, by that element's
        // key-frame positioning (0 the slider's, 1 the markers').
        const int element = m_timeline->elementUnderPointer();
        if (delta == 0 || (element != slider::ElementCursor && element != slider::ElementMarker))
            return;
        // Single frames need both snapping switched off for this element and a video; otherwise
        // the step goes by key frames. One wheel event makes one step, whatever the size of its
        // delta.
        const bool frames = !IsKeyFrameSnapOn(element == slider::ElementCursor ? 0 : 1) && EditingPlayerHasVideo();
        const UINT id = delta > 0 ? (frames ? shell::kCmdNextFrame : shell::kCmdNextKFrame)
                                  : (frames ? shell::kCmdPreviousFrame : shell::kCmdPreviousKFrame);
        SendMessage(WM_COMMAND, id);
        return;
    }
    // The first target under the pointer takes the wheel: timeline, then first video window, then
    // second.
    if (!hand(m_slider.GetWidget()) && !hand(m_controls.m_videoWindow.get()))
        hand(m_controls.m_videoWindow2.get());
}

// ---- context and drop-down menus ----

void CSheartailAppView::OnContextMenu(QPoint screen)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const QPoint point = view->mapFromGlobal(screen);
    for (CSkinStaticVideoWindow *window : {m_controls.m_videoWindow.get(), m_controls.m_videoWindow2.get()}) {
        if (window && window->geometry().contains(point)) {
            // Posted, so the window handles it after this handler has returned. It carries the
            // screen position, not the view point used for the test.
            window->PostMessage(WM_CONTEXTMENU, GetSafeHwnd().value(), MAKEPOINTLPARAM(screen.x(), screen.y()));
            return;
        }
    }
}

// ---- the keys panel's road ----

bool CSheartailAppView::KeysHost::isFullScreen() const
{
    return m_view.layoutState()->fullScreen != 0;
}

void CSheartailAppView::KeysHost::leaveFullScreen()
{
    // The controls are hidden before the view leaves full screen.
    m_view.ShowFullScreenControls(false);
    m_view.LeaveFullScreen();
}

void CSheartailAppView::KeysHost::addTaskToBatchList()
{
    m_view.AddTaskToBatchList();
    // The view takes the keyboard focus once the task has been added.
    m_view.SetFocus();
}
