/*
 * Draws a push button from frames cached by slot and turns window messages into hover, press and
 * click. SetBitmap() records the art and its size; a frame is made the first time a paint or a
 * hover test asks for its slot. Mouse messages enter through WindowProc(), and the handlers change
 * m_hover, m_pushed, m_mouseDown and m_lastPoint and queue a paint, which reads that state back
 * through CurrentItemState() and ChooseFrame(). The handlers store the point first, because
 * DefaultRelease() decides from m_lastPoint whether a release is a click.
 */
#include "controls/CSkinButton.h"

#include "controls/CMemDC.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace controls {

using platform::ui::Window;

namespace {

QPoint pointOf(LPARAM lParam)
{
    return QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

// A strip's frames: normal, pressed, hover, disabled.
constexpr int kStripFrames = 4;

// Where the frame of a slot of the unchecked row lies in the strip.
int stripIndexOf(int slot)
{
    // The strip holds pressed before hover while the slots count hover first: slot 1 reads cell 2
    // and slot 2 reads cell 1. The slot is not checked here, so callers must pass 0 to 3.
    constexpr int kIndexOfSlot[kStripFrames] = {0, 2, 1, 3}; // normal, hover, pressed, disabled
    return kIndexOfSlot[slot];
}

} // namespace

CSkinButton::CSkinButton(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true); // moves without a button held, for the hover look
    setAttribute(Qt::WA_NoSystemBackground);
    // Stays hidden until Create() has set geometry, id and caption and applies the caller's
    // visible flag.
    hide();
    Attach(this);
}

CSkinButton::~CSkinButton()
{
    // A button destroyed in mid-press still holds the capture, which must not go on naming a dead
    // object.
    if (Captured())
        platform::ui::ReleaseCapture();
}

bool CSkinButton::Create(const QString &text, const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    SetWindowText(text);
    // From here on WindowRectInParent() gives the real geometry and SetBitmap() resizes the
    // widget. Art loaded earlier does not change the size: the given rect stands.
    m_created = true;
    setVisible(visible);
    return true;
}

QRect CSkinButton::WindowRectInParent() const
{
    return m_created ? geometry() : QRect();
}

void CSkinButton::EnsureDefaultFont(int heightBefore)
{
    if (m_font)
        return;
    // The default top and bottom caption margins (5 + 6).
    LOGFONTW lf;
    // A window 20 high gives 9, and one of 25 or more gives 14. Before Create() the height is 0
    // and the result -11; a negative lfHeight in a LOGFONTW means character height instead of cell
    // height.
    lf.lfHeight = std::min(14, heightBefore - 11);
    lf.lfQuality = PROOF_QUALITY;
    lf.lfFaceName = QStringLiteral("Arial");
    m_font = lf;
}

bool CSkinButton::SetBitmap(int id, bool alpha)
{
    m_alpha = alpha;
    // Kept with the pending art, so a frame rendered later still uses the mode in force at this
    // call.
    const platform::ui::SkinMode mode = platform::ui::Resources::Mode();
    // The size places the button now; a frame is rendered when first needed (a button that is
    // never shown never renders one). Art that does not parse gives no size.
    const QSize size = platform::ui::Resources::LogicalSizeOf(id);
    if (size.isEmpty()) {
        (void)LoadSkinBitmap(id, "CSkinButton");
        return false;
    }
    // A load not yet drawn is replaced whole: it had only these four frames.
    m_pendingArt = PendingArt{id, alpha, mode};
    // Integer division: a strip 120 wide gives frames 30 wide, and one narrower than 4 gives 0, a
    // case MakePendingFrame() does not log.
    m_frameWidth = size.width() / 4;
    m_frameHeight = size.height();
    // Read before the resize, because the default font is sized from the window as it was, not
    // from the new art.
    const QRect before = WindowRectInParent();
    if (m_created) {
        setGeometry(QRect(before.topLeft(), QSize(m_frameWidth, m_frameHeight)));
        update();
    }
    m_bitmapId = id;
    EnsureDefaultFont(before.height());
    return true;
}

int CSkinButton::StateSlot() const
{
    // Disabled wins over pressed, as in ChooseFrame(). Hover is left out: testing it there goes
    // through FrameInSlot(), which would render the hover frame on the spot.
    const UINT state = CurrentItemState();
    return (state & ODS_DISABLED) ? kDisabled : (state & ODS_SELECTED) ? kPressed : kNormal;
}

void CSkinButton::PrefetchFrame() const
{
    // The waiting bit stays set, since this merely starts the work; MakePendingFrame() still
    // fetches and stores the frame.
    const int slot = StateSlot();
    if (m_pendingArt && m_pendingArt->waiting.test(static_cast<std::size_t>(slot)))
        platform::ui::Resources::PrefetchStripFrame(m_pendingArt->id, m_pendingArt->mode, stripIndexOf(slot),
                                                    kStripFrames);
}

void CSkinButton::MakePendingFrame(int slot) const
{
    // Slots 4 to 7, the checked row, leave here too: a pending strip covers just the four
    // unchecked ones.
    if (!m_pendingArt || slot < 0 || slot >= kStripFrames || !m_pendingArt->waiting.test(static_cast<std::size_t>(slot)))
        return;
    PendingArt &art = *m_pendingArt;
    QImage frame = platform::ui::Resources::LoadStripFrame(art.id, art.mode, stripIndexOf(slot), kStripFrames);
    // A frame at least a pixel wide is null only when the art does not render.
    if (frame.isNull() && !art.logged && m_frameWidth > 0) {
        art.logged = true;
        LogMissingSkinBitmap(art.id, "CSkinButton");
    }
    // A failed render is stored as well and stops waiting, so it is not tried again at each paint.
    m_frames[static_cast<std::size_t>(slot)] = art.alpha ? platform::ui::Premultiply(frame) : frame;
    // Has to come last: dropping the final waiting slot resets m_pendingArt and leaves art
    // dangling.
    DropPendingFrame(slot);
}

void CSkinButton::DropPendingFrame(int slot) const
{
    if (!m_pendingArt || slot < 0 || slot >= kStripFrames)
        return;
    m_pendingArt->waiting.reset(static_cast<std::size_t>(slot));
    if (m_pendingArt->waiting.none())
        m_pendingArt.reset();
}

bool CSkinButton::SetFont(const LOGFONTW *font)
{
    if (!font)
        return false;
    // A stored font is left alone by EnsureDefaultFont() and replaces a default made earlier, so
    // this may be called before or after SetBitmap().
    m_font = *font;
    return true;
}

void CSkinButton::SetTextMargins(int left, int top, int right, int bottom)
{
    if (left != -1)
        m_marginLeft = left;
    if (top != -1)
        m_marginTop = top;
    if (right != -1)
        m_marginRight = right;
    if (bottom != -1)
        m_marginBottom = bottom;
}

void CSkinButton::SetTooltipText(const QString &text)
{
    m_tooltip = text;
    setToolTip(text);
}

void CSkinButton::AddHotkeyToTooltip(const QString &hotkey)
{
    if (m_tooltip.isEmpty() || hotkey.isEmpty())
        return;
    QString text = m_tooltip;
    // Cutting at the first parenthesis makes a second call replace the hotkey: "Stop(S)" with "X"
    // gives "Stop(X)". Anything after that parenthesis is lost as well.
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open >= 0)
        text.truncate(open);
    SetTooltipText(text + QLatin1Char('(') + hotkey + QLatin1Char(')'));
}

bool CSkinButton::Enable(bool enable)
{
    if (!enable) {
        // Ends the hover by hand and reports it even if there was none. A leave message that
        // arrives later finds m_hover false and does not report again.
        m_hover = false;
        OnHoverChanged(0, nullptr);
    }
    const bool wasDisabled = EnableWindow(enable);
    repaint();
    return wasDisabled;
}

UINT CSkinButton::CurrentItemState() const
{
    // Both bits can be set at once, so readers test disabled first. Hover has no bit here and is
    // read from m_hover.
    UINT state = 0;
    if (!IsWindowEnabled())
        state |= ODS_DISABLED;
    if (m_pushed)
        state |= ODS_SELECTED;
    return state;
}

CSkinButton::Frame CSkinButton::CurrentFrame() const
{
    return ChooseFrame(CurrentItemState());
}

CSkinButton::Frame CSkinButton::ChooseFrame(UINT itemState) const
{
    if (itemState & ODS_DISABLED)
        return Frame::Disabled;
    if (itemState & ODS_SELECTED)
        return Frame::Pressed;
    // The test renders a waiting hover frame, so the first hover pays for it here. Without such a
    // frame the button keeps its normal look.
    if (m_hover && FrameInSlot(kHover))
        return Frame::Hover;
    return Frame::Normal;
}

bool CSkinButton::Captured() const
{
    return platform::ui::GetCapture() == this;
}

Window *CSkinButton::Owner() const
{
    return Window::FromWidget(parentWidget());
}

void CSkinButton::SetPushed(bool pushed)
{
    // OnMouseMove() calls this for each move during a press, so an unchanged state must not queue
    // a paint.
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    update();
}

void CSkinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawItem(painter, CurrentItemState());
}

void CSkinButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update();
    // A visible button is drawn again soon: the frame of its new state renders on a worker meanwhile.
    if (event->type() == QEvent::EnabledChange && isVisible())
        PrefetchFrame();
    QWidget::changeEvent(event);
}

void CSkinButton::DrawItem(QPainter &dc, UINT itemState)
{
    // The pushed state follows the cursor while the mouse is held; a change brings a new paint.
    if (CorrectsPushedState() && m_mouseDown && Captured()) {
        const bool under = rect().contains(m_lastPoint);
        if (under != m_pushed) {
            SetPushed(under);
            // itemState was read before the correction and is stale, so nothing is drawn now.
            // SetPushed() has queued another paint, which finds under equal to m_pushed and goes
            // on to draw.
            return;
        }
    }
    const QRect client = rect();
    CMemDC mem(dc, &client, true);
    DrawBitmap(mem.painter(), 0, 0, client.width(), client.height(), FrameAt(SlotOf(ChooseFrame(itemState))),
               itemState);
}

void CSkinButton::DrawBitmap(QPainter &dc, int x, int y, int width, int height, const QImage &frame, UINT itemState)
{
    if (!frame.isNull()) {
        // The source rectangle counts image pixels while the arguments are logical units: an area
        // of 30 by 20 at ratio 2 reads 60 by 40 pixels.
        const int r = platform::ui::PixelRatio(frame);
        if (m_alpha) {
            // Blended over the buffer, which holds the parent's current pixels (or the colour).
            if (m_useBackgroundColor)
                dc.fillRect(QRect(x, y, width, height), platform::ui::ColorFromRef(m_backgroundColor));
            dc.drawImage(QPoint(x, y), frame, QRect(x * r, y * r, width * r, height * r));
        } else {
            dc.drawImage(QPoint(x, y), frame, QRect(0, 0, width * r, height * r));
        }
    }
    // Does not depend on the frame, so a button without art still shows its caption.
    if (!GetWindowText().isEmpty())
        DrawCaption(dc, itemState);
}

QColor CSkinButton::CaptionColor(UINT itemState) const
{
    // Same order of tests as ChooseFrame(), so the caption colour agrees with the frame beneath
    // it.
    COLORREF color = m_textColor;
    if (itemState & ODS_DISABLED)
        color = m_disabledTextColor;
    else if (itemState & ODS_SELECTED)
        color = m_pressedTextColor;
    else if (m_hover && FrameInSlot(kHover))
        color = m_hoverTextColor;
    return platform::ui::ColorFromRef(color);
}

QRect CSkinButton::CaptionRect() const
{
    // With the default margins (1, 5, 0, 6) a button of 100 by 30 leaves a caption area of 99 by
    // 19 at (1, 5).
    return rect().adjusted(m_marginLeft, m_marginTop, -m_marginRight, -m_marginBottom);
}

QFont CSkinButton::CaptionFont() const
{
    return m_font ? platform::ui::FontFromLogFont(*m_font) : font();
}

void CSkinButton::DrawCaption(QPainter &dc, UINT itemState)
{
    const QString text = GetWindowText();
    if (text.isEmpty())
        return;
    const QRect r = CaptionRect();
    dc.save();
    dc.setPen(CaptionColor(itemState));
    dc.setFont(CaptionFont());
    const QFontMetrics metrics(dc.font());
    // TA_CENTER contains the bit of TA_RIGHT, so the masked value is compared whole; a plain bit
    // test would take centred text for right-aligned.
    const UINT horizontal = m_textAlign & TA_CENTER; // TA_LEFT 0, TA_RIGHT 2, TA_CENTER 6
    // x is first the anchor and is moved left by the text width below. For an area from 1 to 100
    // the centre is 1 + 99 / 2 = 50, and a text 40 wide starts at 30. The + 1 is needed because
    // QRect::right() is the last column inside.
    int x = r.left();
    if (horizontal == TA_RIGHT)
        x = r.right() + 1;
    else if (horizontal == TA_CENTER)
        x = r.left() + (r.right() + 1 - r.left()) / 2;
    const int bottom = r.bottom() + 1;
    const int y = (m_textAlign & TA_BOTTOM) ? bottom - metrics.height()
                                            : r.top() + (bottom - metrics.height() - r.top()) / 2;
    // Measured after shortening, so that a caption with an ellipsis is still aligned by what is
    // visible.
    const QString shown = ShownCaption();
    const int width = metrics.horizontalAdvance(shown);
    if (horizontal == TA_RIGHT)
        x -= width;
    else if (horizontal == TA_CENTER)
        x -= width / 2;
    dc.setClipRect(r, Qt::IntersectClip);
    dc.drawText(QPoint(x, y + metrics.ascent()), shown);
    dc.restore();
}

QString CSkinButton::ShownCaption() const
{
    const QString text = GetWindowText();
    const QFontMetrics metrics(CaptionFont());
    const int room = CaptionRect().width();
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

void CSkinButton::DefaultPress()
{
    // The capture brings a release outside the button back here; without it m_pushed could stay
    // set.
    platform::ui::SetCapture(this);
    SetPushed(true);
}

bool CSkinButton::DefaultRelease()
{
    // Must be read before SetPushed(false) below. Dragging off the button clears m_pushed, so a
    // release there is no click.
    const bool clicked = m_pushed && rect().contains(m_lastPoint);
    if (Captured())
        platform::ui::ReleaseCapture();
    SetPushed(false);
    // Sent after the capture and the pushed state are gone, so the receiver finds the button at
    // rest.
    if (clicked)
        Window::NotifyCommand(this, BN_CLICKED);
    return clicked;
}

void CSkinButton::OnMouseMove(QPoint point)
{
    m_lastPoint = point;
    // During a press, moves switch the pushed look as the cursor crosses the edge and do not start
    // a hover.
    if (m_mouseDown && Captured()) {
        SetPushed(rect().contains(point));
    } else if (!m_hover) {
        // Leave tracking is armed by the widget itself: the input layer reports WM_MOUSELEAVE.
        m_hover = true;
        OnHoverChanged(1, nullptr);
        update();
    }
}

void CSkinButton::OnMouseLeave()
{
    if (!m_hover)
        return; // tracking was not armed (cancelled by a press)
    m_hover = false;
    OnHoverChanged(0, nullptr);
    update();
}

void CSkinButton::OnLButtonDown(QPoint point)
{
    m_lastPoint = point;
    // Since no end of hover is reported, the first move after the release calls OnHoverChanged(1)
    // again with no 0 in between.
    if (m_hover)
        m_hover = false; // tracking cancelled, no callback
    DefaultPress();
    m_mouseDown = true;
}

void CSkinButton::OnLButtonUp(QPoint point)
{
    m_lastPoint = point;
    m_mouseDown = false;
    // Only a release on the button sends the command id, as the click itself.
    if (DefaultRelease() && m_commandId != 0) {
        // Comes on top of the BN_CLICKED from DefaultRelease(). The id travels in the low word, so
        // its low 16 bits are what the owner sees.
        if (Window *owner = Owner())
            owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(m_commandId), 0),
                               static_cast<LPARAM>(GetSafeHwnd().value()));
    }
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A disabled window gets no mouse input.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !isEnabled())
        return 0;
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(pointOf(lParam));
        return 0;
    // Lies outside the mouse range tested above, so a disabled button can still end its hover.
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(pointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(pointOf(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        // A double click arrives in place of the second press; handled as a press, it lets two
        // quick clicks count as two.
        return SendMessage(WM_LBUTTONDOWN, wParam, lParam);
    case WM_RBUTTONUP: {
        const QPoint screen = mapToGlobal(pointOf(lParam));
        OnRightButtonUp(&screen);
        return 0;
    }
    case WM_KILLFOCUS:
        // Losing the focus cancels the press: with m_pushed cleared, the release that follows is
        // no click.
        if (Captured()) {
            platform::ui::ReleaseCapture();
            m_mouseDown = false;
            SetPushed(false);
        }
        return DefWindowProc(message, wParam, lParam);
    case WM_ENABLE:
        repaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case BM_GETSTATE:
        return m_pushed ? BST_PUSHED : 0;
    case BM_SETSTATE:
        // Changes the look alone: it takes no capture and sends no click.
        SetPushed(wParam != 0);
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
