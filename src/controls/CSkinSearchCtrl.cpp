/*
 * Combines an edit, a cue label and two buttons into one search field and switches between them as
 * text and focus change. Create must come before most setters have an effect, because they return
 * early until m_created is set. Each text change becomes a WM_COMMAND with EN_CHANGE, and
 * WindowProc answers it by choosing the visible button and calling the callback. A click shows and
 * focuses the edit; losing the focus with no text brings the cue back. Layout places the children
 * and runs again on each resize.
 */
#include "controls/CSkinSearchCtrl.h"

#include "controls/FramePieces.h"
#include "controls/SkinArt.h"
#include "core/InterfaceLanguage.h"

#include <QFontMetrics>

namespace controls {

namespace {

// The cue text as the box has room for it: whole, or shortened with an ellipsis; the tooltip
// keeps the whole.
void fitCue(CSkinStatic &cue)
{
    // Starts from the tooltip and not from the label's present text, so a cue that was shortened
    // grows back when the box gets wider.
    cue.SetText(QFontMetrics(cue.LabelFont()).elidedText(cue.GetTooltipText(), Qt::ElideRight, cue.width()));
}

} // namespace

CSkinSearchCtrl::CSkinSearchCtrl(QWidget *parent)
    : QWidget(parent), m_edit(this), m_cue(this), m_search(this), m_clear(this)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_edit.hide();
    m_cue.hide();
    m_search.hide();
    m_clear.hide();
    hide();
    Attach(this);
}

CSkinSearchCtrl::~CSkinSearchCtrl()
{
    // No callback while the children go.
    m_callback = nullptr;
    // The edit is a member and outlives this body; its textChanged handler would otherwise still
    // send messages into a control being destroyed.
    QObject::disconnect(&m_edit, nullptr, nullptr, nullptr);
}

bool CSkinSearchCtrl::Create(const QRect &rect, int id)
{
    setGeometry(rect);
    SetDlgCtrlID(id);

    // A placeholder size; Layout at the end of Create sets the real one.
    m_edit.setGeometry(0, 0, 20, 10);
    m_edit.SetDlgCtrlID(kEditId);
    m_edit.setFrame(false);
    m_edit.SetFocusNotify(this, kEditId);
    m_edit.hide();
    QObject::connect(&m_edit, &QLineEdit::textChanged, this,
                     [this] { SendMessage(WM_COMMAND, MAKEWPARAM(kEditId, EN_CHANGE), 0); });

    m_cue.Create(GetLocalizedString("spl_search_enter_name", "Enter the title"), QRect(0, 0, 20, 10), kCueId, true);
    // fitCue reads the full cue from the tooltip, so this must be set before the first Layout.
    m_cue.SetTooltipText(m_cue.GetText());
    m_cue.SetCenter(true);
    m_cue.SetSingleLine(true);

    // Search starts visible and Clear hidden, which matches an empty edit.
    m_search.Create(QString(), QRect(), kSearchId, true);
    m_clear.Create(QString(), QRect(), kClearId, false);
    m_search.SetTooltipText(GetLocalizedString("spl_search", "Search"));
    m_clear.SetTooltipText(GetLocalizedString("spl_clear", "Clear"));
    // SetBackgroundBitmap may have run before Create; the ids it stored are applied to the created
    // buttons here.
    if (m_searchBitmap)
        m_search.SetBitmap(m_searchBitmap, true);
    if (m_clearBitmap)
        m_clear.SetBitmap(m_clearBitmap, true);
    // Must precede Layout, which does nothing while this is false.
    m_created = true;
    show();
    Layout();
    return true;
}

void CSkinSearchCtrl::SetBackgroundBitmap(int id, int left, int middle, int right, int searchId, int clearId)
{
    // Emptied first, so that art that fails to load leaves no pieces of the former frame.
    m_left = m_middle = m_right = QImage();
    const QImage art = LoadSkinBitmap(id, "CSkinSearchCtrl");
    if (!art.isNull()) {
        m_left = platform::ui::CutBitmapColumns(art, 0, left);
        m_middle = platform::ui::CutBitmapColumns(art, left, middle);
        m_right = platform::ui::CutBitmapColumns(art, left + middle, right);
    }
    m_searchBitmap = searchId;
    m_clearBitmap = clearId;
    m_search.SetBitmap(searchId, true);
    m_clear.SetBitmap(clearId, true);
    Layout();
    update();
}

// Only stores the margins; they take effect at the next Layout.
void CSkinSearchCtrl::SetVerticalMargins(int top, int bottom)
{
    m_topMargin = top;
    m_bottomMargin = bottom;
}

void CSkinSearchCtrl::SetBkColor(COLORREF color)
{
    if (!m_created)
        return;
    m_edit.SetBkColor(color);
    m_cue.SetBkColor(color, true);
}

bool CSkinSearchCtrl::SetTextColors(COLORREF edit, COLORREF cue)
{
    if (!m_created)
        return false;
    m_edit.SetTextColor(edit);
    m_cue.SetTextColor(cue);
    return true;
}

bool CSkinSearchCtrl::SetFont(const LOGFONTW &font)
{
    if (!m_created)
        return false;
    m_edit.SetFont(&font);
    m_cue.SetFont(&font);
    return true;
}

void CSkinSearchCtrl::RetranslateTexts()
{
    m_cue.SetTooltipText(GetLocalizedString("spl_search_enter_name", "Enter the title"));
    fitCue(m_cue);
    m_search.SetTooltipText(GetLocalizedString("spl_search", "Search"));
    m_clear.SetTooltipText(GetLocalizedString("spl_clear", "Clear"));
}

// Disabling also discards the text. If there was any, the clear raises EN_CHANGE, so the callback
// is told of the empty text and the Search button returns.
void CSkinSearchCtrl::Enable(bool enable)
{
    if (!m_created)
        return;
    m_edit.setEnabled(enable);
    if (!enable)
        m_edit.clear();
    ShowCueIfEmpty();
    m_edit.setCursorPosition(static_cast<int>(m_edit.text().size()));
    m_search.Enable(enable);
    m_clear.Enable(enable);
}

QString CSkinSearchCtrl::GetText() const
{
    return m_edit.text();
}

// Both buttons occupy the same rectangle, so exactly one of them may be visible.
void CSkinSearchCtrl::UpdateButtons()
{
    const bool empty = m_edit.text().isEmpty();
    m_clear.setVisible(!empty);
    m_search.setVisible(empty);
}

void CSkinSearchCtrl::Layout()
{
    if (!m_created)
        return;
    const QRect c = rect();
    const int w = m_search.FrameWidth();
    const int h = m_search.FrameHeight();
    const int y = (c.height() - h) / 2;
    m_search.setGeometry(c.width() - w, y, w, h);
    m_clear.setGeometry(c.width() - w, y, w, h);
    // The corner points are inclusive, hence the - 1. With width 200, button 20 and left margin 5
    // the edit covers 5 to 174, leaving the same 5 pixels before the button at 180.
    const QRect edit(QPoint(m_leftMargin, m_topMargin),
                     QPoint(c.width() - w - m_leftMargin - 1, c.height() - m_bottomMargin - 1));
    m_edit.setGeometry(edit);
    m_cue.setGeometry(edit.adjusted(10, 0, 0, 0));
    fitCue(m_cue);
    m_edit.update();
    m_search.update();
}

void CSkinSearchCtrl::StartEditing()
{
    if (!m_edit.isEnabled())
        return;
    // Shown before it is focused, since a hidden widget cannot take the focus at once.
    m_edit.show();
    m_cue.hide();
    m_edit.setFocus(Qt::MouseFocusReason);
}

// With text present nothing changes: the edit stays visible without the focus.
void CSkinSearchCtrl::ShowCueIfEmpty()
{
    if (m_edit.text().isEmpty()) {
        m_edit.hide();
        m_cue.show();
    }
}

void CSkinSearchCtrl::paintEvent(QPaintEvent *)
{
    PaintFramePieces(*this, m_left, m_middle, m_right);
}

LRESULT CSkinSearchCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        Layout();
        update();
        return result;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        repaint();
        return 0;
    case WM_LBUTTONDOWN:
        StartEditing();
        return 0;
    case WM_RBUTTONDOWN: {
        const LRESULT result = DefWindowProc(message, wParam, lParam);
        StartEditing();
        // Posted, not sent, so the edit gets the press after this message is finished, when it is
        // already shown and focused.
        if (m_edit.isEnabled())
            m_edit.PostMessage(WM_RBUTTONDOWN, wParam, lParam);
        return result;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
            UpdateButtons();
            if (m_callback)
                m_callback->OnSearchTextChanged(this, m_edit.text());
            return 0;
        }
        if (LOWORD(wParam) == kClearId && HIWORD(wParam) == BN_CLICKED) {
            // The clear sends EN_CHANGE back into this procedure before the focus moves, so the
            // buttons and the callback are already up to date.
            m_edit.clear();
            m_edit.setFocus(Qt::OtherFocusReason);
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    case WM_EDIT_FOCUS_LOST:
        ShowCueIfEmpty();
        // Passed on after the cue is restored, so the parent sees the field in its final state.
        if (Window *parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
