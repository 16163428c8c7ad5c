/*
 * Paints buttons from a four-frame strip, one frame for each state, and embeds an input field in
 * three of the kinds. The base tracks the mouse for the hover look and reports a click to the
 * parent, but a click does not select: that comes from outside through SetSelected. Create runs
 * OnCreate, which builds the embedded controls, and then OnSize, which places them. A change of
 * state passes through SetState, which also restyles the field, enabled only while the button is
 * selected. The bitmap and font are best set before Create, which uses both.
 */
#include "controls/CSkinASButton.h"

#include "controls/ControlIds.h"
#include "controls/SkinArt.h"
#include "platform/ui/Painting.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace controls {

using platform::ui::Window;

CSkinASButtonBase::CSkinASButtonBase(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    Attach(this);
}

CSkinASButtonBase::~CSkinASButtonBase() = default;

bool CSkinASButtonBase::Create(const QString &caption, const QRect &rect, int id)
{
    // Once a strip is loaded its frame size wins, and only the top-left corner of the given
    // rectangle counts.
    setGeometry(m_frameWidth > 0 ? QRect(rect.topLeft(), QSize(m_frameWidth, m_frameHeight)) : rect);
    SetDlgCtrlID(id);
    SetWindowText(caption);
    m_created = true;
    OnCreate();
    show();
    OnSize();
    return true;
}

bool CSkinASButtonBase::SetBitmap(int id)
{
    // A strip that fails to load leaves the earlier frames and size in place.
    const QImage strip = LoadSkinBitmap(id, "CSkinASButtonBase");
    if (strip.isNull())
        return false;
    const std::vector<QImage> frames = platform::ui::CutStrip(strip, 4); // normal, pressed, hover, disabled
    for (std::size_t i = 0; i < 4; ++i)
        m_frames[i] = frames[i];
    // Logical size, not device pixels: a strip 1400 logical units wide gives a button 350 wide.
    m_frameWidth = platform::ui::LogicalSize(strip).width() / 4;
    m_frameHeight = platform::ui::LogicalSize(strip).height();
    if (m_created)
        setGeometry(QRect(pos(), QSize(m_frameWidth, m_frameHeight)));
    update();
    return true;
}

// Does not repaint; callers follow it with update() or repaint().
void CSkinASButtonBase::SetState(int state)
{
    m_state = state;
}

void CSkinASButtonBase::SetSelected(int state)
{
    SetState(state);
    // Also remembered, so that a selection made under the mouse outlives it: entering a normal
    // button remembers normal, SetSelected(kSelected) replaces that, and WM_MOUSELEAVE then
    // restores selected.
    m_remembered = state;
    update();
}

bool CSkinASButtonBase::SetFont(const LOGFONTW *font)
{
    if (!font)
        return false;
    m_font = *font;
    return true;
}

void CSkinASButtonBase::SetTextMargins(int pressed, int other)
{
    // -1 keeps the current offset.
    if (pressed != -1)
        m_pressedOffset = pressed;
    if (other != -1)
        m_offset = other;
}

void CSkinASButtonBase::styleField(CSkinASEditBase &field, int state)
{
    field.SetBackground(state == kSelected ? 471 : state == kHover ? 219 : 472);
    field.Enable(state == kSelected);
}

void CSkinASButtonBase::drawText(QPainter &p, const QRect &r, const QString &text, int state)
{
    p.save();
    p.setPen(platform::ui::ColorFromRef(m_colors[static_cast<std::size_t>(std::clamp(state, 0, 3))]));
    if (m_font)
        p.setFont(platform::ui::FontFromLogFont(*m_font));
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the masked value is compared whole.
    // TA_RIGHT | TA_BOTTOM is 10, which masks to 2 and aligns right.
    const int horizontal = static_cast<int>(m_align & 6);
    const Qt::Alignment align = horizontal == 6 ? Qt::AlignHCenter : horizontal == 2 ? Qt::AlignRight : Qt::AlignLeft;
    p.setClipRect(r);
    p.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

void CSkinASButtonBase::DrawCaption(QPainter &p, int state)
{
    const QString caption = GetWindowText();
    if (caption.isEmpty())
        return;
    const int offset = state == kSelected ? m_pressedOffset : m_offset;
    drawText(p, rect().adjusted(offset, 0, 0, 0), caption, state);
}

void CSkinASButtonBase::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    const QImage &frame = m_frames[static_cast<std::size_t>(std::clamp(m_state, 0, 3))];
    if (!frame.isNull())
        p.drawImage(QPoint(0, 0), frame);
    DrawCaption(p, m_state);
}

LRESULT CSkinASButtonBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Only the first move after entering counts. A second one would remember the hover state,
        // and the button would stay lit after the mouse left.
        if (!m_mouseInside) {
            m_mouseInside = true;
            m_remembered = m_state;
            // Selected and disabled buttons keep their look under the mouse.
            if (m_state == kNormal) {
                SetState(kHover);
                repaint();
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        if (m_mouseInside) {
            m_mouseInside = false;
            SetState(m_remembered);
            repaint();
        }
        return 0;
    case WM_LBUTTONUP:
        Window::NotifyCommand(this, 0); // STN_CLICKED
        return 0;
    case WM_SIZE:
        OnSize();
        return DefWindowProc(message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

CSkinASButtonDuration::CSkinASButtonDuration(QWidget *parent) : CSkinASButtonBase(parent), m_field(this) {}

bool CSkinASButtonDuration::SetBitmap(int id)
{
    const bool ok = CSkinASButtonBase::SetBitmap(id);
    m_field.SetBackground(471);
    m_field.DropDown().SetBitmap(473, false);
    return ok;
}

void CSkinASButtonDuration::SetState(int state)
{
    CSkinASButtonBase::SetState(state);
    styleField(m_field, state);
}

void CSkinASButtonDuration::OnCreate()
{
    m_field.Create(QRect(240, 2, 109, 30), asButton::kFieldId);
    // The field takes its font here only, so a SetFont after Create does not reach it.
    if (m_font)
        m_field.Edit().SetFont(&*m_font);
    styleField(m_field, m_state);
}

void CSkinASButtonDuration::OnSize()
{
    m_field.setGeometry(240, 2, 109, 30);
    m_field.update();
}

CSkinASButtonParts::CSkinASButtonParts(QWidget *parent) : CSkinASButtonBase(parent), m_field(this) {}

bool CSkinASButtonParts::SetBitmap(int id)
{
    const bool ok = CSkinASButtonBase::SetBitmap(id);
    m_field.SetBackground(471);
    m_field.DropDown().SetBitmap(473, false);
    return ok;
}

void CSkinASButtonParts::SetState(int state)
{
    CSkinASButtonBase::SetState(state);
    styleField(m_field, state);
}

int CSkinASButtonParts::GetParts() const
{
    const double n = LeadingNumber(m_field.InnerEdit().text());
    // Clamped while still a double, so a huge number cannot overflow the int: 3.9 gives 3, 0 gives
    // 2 and 250000 gives 99999.
    return static_cast<int>(std::clamp(std::floor(n), 2.0, 99999.0));
}

void CSkinASButtonParts::SetParts(int parts)
{
    m_field.InnerEdit().setText(QString::number(parts));
}

void CSkinASButtonParts::OnCreate()
{
    m_field.Create(QRect(240, 2, 109, 30), asButton::kFieldId);
    if (m_font)
        m_field.InnerEdit().SetFont(&*m_font);
    styleField(m_field, m_state);
}

void CSkinASButtonParts::OnSize()
{
    m_field.setGeometry(240, 2, 109, 30);
    m_field.update();
}

CSkinASButtonSize::CSkinASButtonSize(QWidget *parent)
    : CSkinASButtonBase(parent), m_field(this), m_unitButton(this)
{
    // Capturing this is sound because the field is a member and goes away with the button.
    m_field.SetUnitCallback([this](int unit) { SetUnit(unit); });
}

bool CSkinASButtonSize::SetBitmap(int id)
{
    const bool ok = CSkinASButtonBase::SetBitmap(id);
    m_field.SetBackground(471);
    m_field.DropDown().SetBitmap(473, false);
    m_unitButton.SetBitmap(476, false);
    return ok;
}

void CSkinASButtonSize::SetState(int state)
{
    CSkinASButtonBase::SetState(state);
    styleField(m_field, state);
    m_unitButton.Enable(state == kSelected);
    m_unitButton.SetBitmap(state == kSelected ? 476 : 584, false);
    // The new bitmap may have another frame height, which OnSize reads for the unit button.
    OnSize();
}

std::int64_t CSkinASButtonSize::GetSizeBytes() const
{
    const double bytes = LeadingNumber(m_field.InnerEdit().text()) * static_cast<double>(BytesPerUnit(m_unit));
    // The limit is 2^63, the first double too big for int64. The negated test also sends NaN to
    // the maximum, where the cast would be undefined.
    if (!(bytes < 9.2233720368547758e18))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

// Writes the size in the current unit, so SetUnit must come first. One decimal loses precision:
// with a unit of 1048576 bytes, 1600000 becomes "1.5" and reads back as 1572864.
void CSkinASButtonSize::SetSize(std::int64_t bytes)
{
    m_field.InnerEdit().setText(
        QString::number(static_cast<double>(bytes) / static_cast<double>(BytesPerUnit(m_unit)), 'f', 1));
}

// The typed number is not converted, so a change of unit changes what GetSizeBytes returns.
void CSkinASButtonSize::SetUnit(int unit)
{
    m_unit = std::clamp(unit, 0, 3);
    m_unitButton.SetWindowText(UnitShortName(m_unit));
    m_unitButton.update();
}

void CSkinASButtonSize::OpenUnitList()
{
    // Made at the first opening and reused; the rows are filled anew each time.
    if (!m_unitList) {
        m_unitList = new CSkinASPopupList(this);
        m_unitList->SetOwner(this, kUnitListValue);
        m_unitList->SetToggleButton(&m_unitButton);
    }
    CSkinASPopupListBox &box = m_unitList->ListBox();
    box.ResetContent();
    // Rows go in by unit number, since WM_POPUP_LIST_CHOSEN takes the row index as the unit.
    for (int u = 0; u < 4; ++u)
        box.AddString(UnitLongName(u));
    box.SelectString(-1, UnitShortName(m_unit));
    // As wide as the unit button, and four rows high plus 2: rows of 20 make 82.
    m_unitList->ShowAt(m_unitButton.mapToGlobal(QPoint(0, m_unitButton.height())), 79, box.GetItemHeight() * 4 + 2);
}

void CSkinASButtonSize::OnCreate()
{
    // Both rectangles are empty because Create calls OnSize afterwards to place the controls.
    m_field.Create(QRect(), asButton::kFieldId);
    m_unitButton.Create(UnitShortName(m_unit), QRect(), asButton::kUnitButtonId, true);
    if (m_font) {
        m_field.InnerEdit().SetFont(&*m_font);
        m_unitButton.SetFont(&*m_font);
    }
    m_unitButton.SetTextColor(m_colors[kSelected]);
    m_unitButton.SetHoverTextColor(m_colors[kSelected]);
    m_unitButton.SetPressedTextColor(m_colors[kSelected]);
    m_unitButton.SetDisabledTextColor(m_colors[kNormal]);
    m_unitButton.SetTextAlign(0);
    m_unitButton.SetTextMargins(5, -1, -1, -1);
    m_unitButton.Enable(false);
    styleField(m_field, m_state);
}

void CSkinASButtonSize::OnSize()
{
    const QRect c = rect();
    // QRect::right() is one less than the true edge, hence the + 1. In a button 350 wide the field
    // spans 158 to 267 and the unit button 269 to 348, so both keep to the right edge at any
    // width.
    m_field.setGeometry(c.right() + 1 - 192, c.top() + 2, 109, 30);
    m_unitButton.setGeometry(c.right() + 1 - 81, c.top() + 2, 79, std::max(m_unitButton.FrameHeight(), 1));
}

void CSkinASButtonSize::DrawCaption(QPainter &p, int state)
{
    CSkinASButtonBase::DrawCaption(p, state);
}

LRESULT CSkinASButtonSize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == asButton::kUnitButtonId && HIWORD(wParam) == BN_CLICKED) {
            OpenUnitList();
            return 0;
        }
        return CSkinASButtonBase::WindowProc(message, wParam, lParam);
    case WM_POPUP_LIST_CHOSEN:
        // Messages carrying another value, or arriving before the list exists, are answered with 0
        // and change nothing.
        if (lParam != kUnitListValue || !m_unitList)
            return 0;
        SetUnit(m_unitList->ListBox().GetCurSel());
        return 1;
    case WM_POPUP_LIST_CLOSED:
        return lParam == kUnitListValue ? 1 : 0;
    default:
        return CSkinASButtonBase::WindowProc(message, wParam, lParam);
    }
}

} // namespace controls
