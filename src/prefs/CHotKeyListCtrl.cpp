/*
 * Draws rows of fixed height and handles their selection by mouse and keyboard, with a clear
 * button and a key editor laid over the selected action row. It stores no keys itself: typed keys
 * go to the editor, and clearing commits an empty key through it, so both reach the page by the
 * same message. Rows are added in display order after ResetContent, and SetCurSel keeps the button
 * and the editor in step with the selection.
 */
#include "prefs/CHotKeyListCtrl.h"

#include "prefs/CHotKeyWnd.h"
#include "prefs/PrefsIds.h"

#include "controls/CSkinButton.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"

#include <QPainter>

using namespace platform::ui;

namespace {

constexpr int kTextInset = 16;
constexpr COLORREF kOutline = RGB(65, 65, 65);
constexpr COLORREF kHeaderFill = RGB(70, 70, 70);
constexpr COLORREF kOddFill = RGB(49, 49, 49);
constexpr COLORREF kEvenFill = RGB(60, 60, 60);
constexpr COLORREF kSelectedOutline = RGB(103, 133, 198);
constexpr COLORREF kSelectedFill = RGB(52, 94, 190);

} // namespace

CHotKeyListCtrl::CHotKeyListCtrl(QWidget *parent) : QWidget(parent)
{
    Attach(this);
    setFocusPolicy(Qt::StrongFocus);
    m_clear = new controls::CSkinButton(this);
    m_clear->Create(QString(), QRect(0, 0, 20, 20), prefs::hotKeyPage::kClearKeyId, false);
    m_editor = new CHotKeyWnd(this);
}

void CHotKeyListCtrl::SetClearButtonBitmap(int bitmapId)
{
    m_clear->SetBitmap(bitmapId, true);
}

// Drops the selection and hides both child controls along with the rows, because their positions
// and the selected index refer to rows that are gone.
void CHotKeyListCtrl::ResetContent()
{
    m_rows.clear();
    m_selected = -1;
    m_clear->hide();
    m_editor->hide();
    setMinimumHeight(0);
    resize(width(), 0);
    update();
}

void CHotKeyListCtrl::AddRow(Row row)
{
    m_rows.push_back(std::move(row));
    const int h = GetCount() * kRowHeight;
    // Inside a resizable scroll area the minimum height is what counts: ten rows ask for 240
    // pixels, and the area scrolls when its viewport is lower.
    setMinimumHeight(h);
    resize(width(), h);
    update();
}

void CHotKeyListCtrl::SetRowKeyText(int actionIndex, const QString &keyText)
{
    for (Row &row : m_rows) {
        // Headers hold 0, so they match no index from 0 up; -1 must not be passed, as it would
        // match them.
        if (row.actionIndexPlusOne == actionIndex + 1)
            row.keyText = keyText;
    }
    update();
}

QRect CHotKeyListCtrl::RowRect(int index) const
{
    return QRect(0, index * kRowHeight, width(), kRowHeight);
}

void CHotKeyListCtrl::SetCurSel(int index)
{
    // An index outside the rows clears the selection, so a click below the last row deselects.
    // Hiding the editor abandons a key that was not yet committed.
    m_selected = index >= 0 && index < GetCount() ? index : -1;
    m_editor->hide();
    PlaceClearButton();
    update();
}

void CHotKeyListCtrl::PlaceClearButton()
{
    if (m_selected < 0 || GetRow(m_selected).isHeader) {
        m_clear->hide();
        return;
    }
    const QRect r = RowRect(m_selected);
    // A 20-pixel button in a 24-pixel row sits 2 pixels below the row's top.
    m_clear->move(r.right() - m_clear->width(), r.top() + (r.height() - m_clear->height()) / 2);
    m_clear->show();
    m_clear->raise();
}

bool CHotKeyListCtrl::OpenEditor()
{
    if (m_selected < 0 || GetRow(m_selected).isHeader)
        return false;
    const QRect r = RowRect(m_selected);
    // 95 is the key column's 111 less the text inset of 16, so the editor starts where the key
    // text does. In a list 504 wide that is x = 409. It ends at the clear button, which SetCurSel
    // must have placed before.
    const int left = r.right() + 1 - 95;
    m_editor->Open(QRect(left, r.top() + 3, m_clear->x() - left, r.height() - 3), GetRow(m_selected).keyText);
    return true;
}

LRESULT CHotKeyListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // Rows start at 0 without gaps, so y = 50 falls in row 50 / 24 = 2.
        SetCurSel(GET_Y_LPARAM(lParam) / kRowHeight);
        setFocus(Qt::MouseFocusReason);
        return 0;
    case WM_LBUTTONDBLCLK:
        SetCurSel(GET_Y_LPARAM(lParam) / kRowHeight);
        OpenEditor();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == prefs::hotKeyPage::kClearKeyId && HIWORD(wParam) == BN_CLICKED) {
            // Key 0 with no modifiers stands for "no key". Going through the editor lets the page
            // handle it like a typed one.
            m_editor->Commit(0, 0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const UINT vk = static_cast<UINT>(wParam);
        if (vk == VK_UP || vk == VK_DOWN) {
            // Without a selection, -1, both arrows lead to row 0. In an empty list the result is
            // also 0, which SetCurSel turns back into -1. Headers are not skipped.
            SetCurSel(std::clamp(m_selected + (vk == VK_UP ? -1 : 1), 0, std::max(GetCount() - 1, 0)));
            return 0;
        }
        if (vk == VK_LEFT || vk == VK_RIGHT)
            return 0;
        // The first keystroke already counts: it goes on to the editor.
        if (OpenEditor())
            m_editor->SendMessage(message, wParam, lParam);
        return 0;
    }
    default:
        break;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CHotKeyListCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont normal = FontFromLogFont(MakeLogFont(QStringLiteral("Arial"), -12));
    const QFont bold = FontFromLogFont(MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD));
    int actionRow = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const Row &row = GetRow(i);
        const QRect r = RowRect(i);
        const bool selected = i == m_selected;
        // The counter restarts after each header, so the first action of a group always gets
        // kOddFill, however long the group before it was.
        COLORREF fill = row.isHeader ? kHeaderFill : (actionRow++ % 2 == 0 ? kOddFill : kEvenFill);
        if (row.isHeader)
            actionRow = 0;
        COLORREF outline = selected ? kSelectedOutline : kOutline;
        if (selected)
            fill = kSelectedFill;
        painter.setPen(ColorFromRef(outline));
        painter.setBrush(ColorFromRef(fill));
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it
        // is shrunk by one to stay within its row.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(ColorFromRef(m_textColor));
        if (row.isHeader) {
            painter.setFont(bold);
            painter.drawText(r.adjusted(kTextInset, 1, -kTextInset, -1), Qt::AlignLeft | Qt::AlignVCenter, row.text);
            continue;
        }
        const QRect key(r.right() + 1 - kKeyColumnWidth, r.top(), kKeyColumnWidth, r.height());
        painter.setPen(ColorFromRef(outline));
        painter.setBrush(ColorFromRef(selected ? kOddFill : fill));
        painter.drawRect(key.adjusted(0, 0, -1, -1));
        painter.setPen(ColorFromRef(m_textColor));
        painter.setFont(normal);
        painter.drawText(r.adjusted(kTextInset, 1, -kKeyColumnWidth - kTextInset, -1), Qt::AlignLeft | Qt::AlignVCenter,
                         row.text);
        painter.drawText(key.adjusted(kTextInset, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter, row.keyText);
    }
}
