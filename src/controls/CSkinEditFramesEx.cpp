/*
 * Joins a time-code edit, two step buttons and a three-part background into one control. The edit
 * owns the time; the buttons call straight into it, and its change messages come to this window,
 * which sends them on to its own parent under its own id. Create has to run first, since several
 * setters return false and Layout does nothing before it. Layout derives the child rectangles from
 * the frame size, the art widths, the button sizes and the alignment flags.
 */
#include "controls/CSkinEditFramesEx.h"

#include "controls/FramePieces.h"
#include "controls/SkinArt.h"
#include "controls/TimeEditMenu.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/Painting.h"

#include <algorithm>

namespace controls {

using platform::ui::LogicalSize;

// The children are members that also have this widget as Qt parent. Members are destroyed before
// the QWidget base, so they leave its child list before it could delete them. Everything stays
// hidden until Create.
CSkinEditFramesEx::CSkinEditFramesEx(QWidget *parent)
    : QWidget(parent), m_edit(this), m_increment(this), m_decrement(this)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_edit.hide();
    hide();
    Attach(this);
}

CSkinEditFramesEx::~CSkinEditFramesEx() = default;

bool CSkinEditFramesEx::Create(const QRect &rect, int id)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    m_created = true;
    // A placeholder size; Layout at the end sets the real one.
    m_edit.setGeometry(0, 0, 20, 10);
    m_edit.SetDlgCtrlID(id);
    m_edit.show();
    if (Window *parent = GetParent())
        if (platform::ui::Menu *menu = MenuOfWindow(parent->GetParent()))
            m_edit.SetOwnerMenu(menu);
    struct Step
    {
        CButtonScroll &button;
        int id;
        int direction;
        const char *key;
        const char *text;
    };
    // Both buttons use the edit as callback and owner window, so a push reaches
    // CSkinEditFrames::OnArrowPushed without passing through this class.
    for (const Step &s : {Step{m_increment, 1, 1, "spl_increment_value", "Increment Value"},
                          Step{m_decrement, 2, -1, "spl_decrement_value", "Decrement Value"}}) {
        s.button.Create(QString(), QRect(), s.id);
        s.button.SetTooltipText(GetLocalizedString(QLatin1String(s.key), QLatin1String(s.text)));
        s.button.SetCallback(&m_edit);
        s.button.SetOwnerWindow(&m_edit);
        s.button.SetDirection(s.direction);
    }
    show();
    Layout();
    return true;
}

void CSkinEditFramesEx::SetFrameInSecCB(IFrameInSecCB *converter)
{
    m_edit.SetFrameInSecCB(converter);
}

bool CSkinEditFramesEx::SetTimeMode(int mode)
{
    if (!m_created)
        return false;
    m_edit.SetTimeMode(mode);
    return true;
}

void CSkinEditFramesEx::SetReadOnly(bool readOnly)
{
    m_edit.SetReadOnly(readOnly);
    // Enable sets the same button state, so whichever of the two was called last decides it.
    m_increment.Enable(!readOnly);
    m_decrement.Enable(!readOnly);
    repaint();
}

void CSkinEditFramesEx::Enable(bool enable)
{
    m_edit.setEnabled(enable);
    m_increment.Enable(enable);
    m_decrement.Enable(enable);
    // Moves the caret to the end of the text and drops any selection.
    m_edit.end(false);
}

bool CSkinEditFramesEx::SetTextColors(COLORREF editable, COLORREF readOnly)
{
    if (!m_created)
        return false;
    m_edit.SetTextColors(editable, readOnly);
    return true;
}

bool CSkinEditFramesEx::SetBkColors(COLORREF editable, COLORREF readOnly)
{
    if (!m_created)
        return false;
    m_edit.SetBkColors(editable, readOnly);
    return true;
}

bool CSkinEditFramesEx::SetFont(const LOGFONTW &font)
{
    return m_created && m_edit.SetFont(&font);
}

bool CSkinEditFramesEx::SetTooltipText(const QString &text)
{
    if (!m_created)
        return false;
    m_edit.SetTooltipText(text);
    return true;
}

// Cuts the art into adjoining column ranges: widths 4, 10 and 4 take columns 0-3, 4-13 and 14-17.
// The art is loaded before anything is assigned, so a failure changes neither parts nor id.
bool CSkinEditFramesEx::SetBackgroundBitmap(int id, int left, int middle, int right)
{
    const QImage art = LoadSkinBitmap(id, "CSkinEditFramesEx");
    if (art.isNull())
        return false;
    m_left = platform::ui::CutBitmapColumns(art, 0, left);
    m_middle = platform::ui::CutBitmapColumns(art, left, middle);
    m_right = platform::ui::CutBitmapColumns(art, left + middle, right);
    m_backgroundId = id;
    m_leftWidth = left;
    m_middleWidth = middle;
    m_rightWidth = right;
    Layout();
    update();
    return true;
}

// Reuses the stored widths, so the new art must be divided at the same columns. After a failed
// load the old id remains, and the same call tries again.
bool CSkinEditFramesEx::ChangeBackgroundBitmap(int id)
{
    if (id == m_backgroundId)
        return true;
    return SetBackgroundBitmap(id, m_leftWidth, m_middleWidth, m_rightWidth);
}

bool CSkinEditFramesEx::SetButtonBitmaps(int incrementId, int decrementId)
{
    // A single & makes both buttons load their bitmap even when the first one fails.
    const bool ok = m_increment.SetBitmap(incrementId, false) & m_decrement.SetBitmap(decrementId, false);
    Layout();
    return ok;
}

// Of the horizontal flags, 2 puts both buttons at the right, 1 both at the left and 4 one at each
// end; if several are set, 2 wins over 1 and 1 over 4. Missing groups are filled in: 0 becomes 10
// and 16 becomes 18. Nothing moves until the next Layout.
void CSkinEditFramesEx::SetAlignment(int flags)
{
    if (!(flags & (1 | 2 | 4)))
        flags |= 2;
    if (!(flags & (8 | 16)))
        flags |= 8;
    m_alignment = flags;
}

void CSkinEditFramesEx::Layout()
{
    if (!m_created)
        return;
    const QRect c = rect();
    // R and B lie one past the last pixel; box subtracts 1 because QRect stores inclusive corners.
    const int L = c.left(), T = c.top(), R = c.left() + c.width(), B = c.top() + c.height();
    const int H = m_increment.FrameHeight();
    const int Wi = m_increment.FrameWidth();
    const int Wd = m_decrement.FrameWidth();
    const int lw = m_left.isNull() ? 0 : LogicalSize(m_left).width();
    const int rw = m_right.isNull() ? 0 : LogicalSize(m_right).width();
    // The margin above and below the buttons: a frame 30 high with buttons of 19 gives 5.
    const int m = (B - T - H - 1) / 2;
    const auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    QRect dec, inc, edit;
    // Placements with 8, or without 16, leave the buttons without room (the edit takes the rest).
    const bool vertical = (m_alignment & 16) != 0;
    // Measured from the right edge: width 100, two buttons of 12 and a gap of 2 put the decrement
    // at 76-88, the increment at 88-100 and the end of the edit at 74.
    if (m_alignment & 2) {
        dec = box(R - Wi - Wd, T + m, R - Wi, B - m);
        inc = box(R - Wi, T + m, R, B - m);
        edit = box(L + lw + m_inset, T + m_top, R - Wi - Wd - m_gap, B - 5);
    } else if (m_alignment & 1) {
        dec = box(0, T + m, Wd, B - m);
        inc = box(Wd, T + m, Wd + Wi, B);
        edit = box(Wd + Wi + m_gap, T + m_top, R - rw + m_inset, B - 5);
    } else {
        // Here the buttons lie over the end pieces, m_gap away from their inner edges, and the
        // edit fills the space between the pieces.
        dec = box(L + lw - m_gap - Wd, T + m, L + lw - m_gap, B - m);
        inc = box(R - rw + m_gap, T + m, R - rw + m_gap + Wd, B - m);
        edit = box(L + lw, T + m_top, R - rw, B - 5);
    }
    if (!vertical) {
        dec = QRect();
        inc = QRect();
    }
    m_decrement.setGeometry(dec);
    m_increment.setGeometry(inc);
    // A frame too narrow gives the edit a negative width, which is replaced by an empty rectangle.
    m_edit.setGeometry(edit.isValid() ? edit : QRect());
    m_decrement.update();
    m_increment.update();
    m_edit.update();
    update();
}

// Leaves out the button widths, which fits alignment 4, where the edit spans exactly the space
// between the end pieces. Pieces of 20 each and a text of 70 need 110; a width of 120 passed in is
// returned as it is.
int CSkinEditFramesEx::WidthForText(int width) const
{
    const int lw = m_left.isNull() ? 0 : LogicalSize(m_left).width();
    const int rw = m_right.isNull() ? 0 : LogicalSize(m_right).width();
    return std::max(width, lw + rw + m_edit.TextWidth());
}

void CSkinEditFramesEx::paintEvent(QPaintEvent *)
{
    PaintFramePieces(*this, m_left, m_middle, m_right);
}

LRESULT CSkinEditFramesEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIME_FIELD_CHANGED:
        // The edit's message may arrive posted or sent; it is always sent on, so the parent acts
        // at once.
        if (Window *parent = GetParent())
            parent->SendMessage(WM_TIME_FIELD_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        return 0;
    case WM_SIZE: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        // After the default handling, so that the children are placed for the new size.
        Layout();
        return result;
    }
    case WM_ERASEBKGND:
        // Reports the background as done; paintEvent draws the pieces.
        return 1;
    case WM_ENABLE:
        repaint();
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
