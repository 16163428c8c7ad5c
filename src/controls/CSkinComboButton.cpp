/*
 * Opens a popup list under the button on a press and gives it the focus on release. The list
 * answers with messages tagged kListValue, and WindowProc turns a choice into shown text, an edit
 * colour and a command to the parent. Create makes the list and, if asked, the edit, so the entry
 * methods check for a null list. Setting and reading the text follow one rule: the edit holds it
 * when there is one, otherwise the caption does.
 */
#include "controls/CSkinComboButton.h"

#include "controls/ControlIds.h"

namespace controls {

namespace {
// SetOwner hands this tag to the list, and WindowProc answers 0 to list messages whose lParam
// differs.
constexpr int kListValue = 3;
} // namespace

CSkinComboButton::CSkinComboButton(QWidget *parent) : CSkinButton(parent) {}

CSkinComboButton::~CSkinComboButton() = default;

bool CSkinComboButton::Create(const QString &text, const QRect &rect, int id, bool visible)
{
    CSkinButton::Create(text, rect, id, visible);
    m_list = new CSkinASPopupList(this);
    m_list->SetOwner(this, kListValue);
    // The edit is made only here, so SetEditable(true) after Create leaves m_edit null and the
    // caption in use.
    if (m_editable) {
        m_edit = new CSkinEditBase(this);
        m_edit->SetDlgCtrlID(comboButton::kEditId);
        // A 200 x 34 button gives the edit 166 x 24 at (4, 6), which leaves 30 pixels free on the
        // right. std::max keeps a very small button from producing a negative size.
        m_edit->setGeometry(rect.width() > 0 ? QRect(4, 6, std::max(width() - 34, 0), std::max(height() - 10, 0))
                                             : QRect());
        m_edit->SetBkColor(RGB(0x31, 0x31, 0x31));
        m_edit->SetTextColor(RGB(237, 240, 242));
        m_edit->SetFocusNotify(this, comboButton::kEditId);
        // textChanged fires for setText as well as for typing, so putting a different text into
        // the edit through SetShownText also reaches the parent as kEditChanged.
        QObject::connect(m_edit, &QLineEdit::textChanged, this,
                         [this] { platform::ui::Window::NotifyCommand(m_edit, EN_CHANGE); });
        m_edit->show();
    }
    // Every state shows the pressed caption colour set before the window existed.
    SetTextColor(m_pressedTextColor);
    SetHoverTextColor(m_pressedTextColor);
    SetPressedTextColor(m_pressedTextColor);
    SetDisabledTextColor(m_textColor);
    SetTextAlign(TA_LEFT);
    SetTextMargins(5, 5, -1, -1);
    return true;
}

int CSkinComboButton::AddString(const QString &text)
{
    return m_list ? m_list->ListBox().AddString(text) : static_cast<int>(LB_ERR);
}

int CSkinComboButton::InsertString(int index, const QString &text)
{
    if (!m_list)
        return static_cast<int>(LB_ERR);
    const int at = m_list->ListBox().InsertString(index, text);
    m_list->ListBox().SetCurSel(at);
    SetShownText(text);
    return at;
}

int CSkinComboButton::DeleteString(int index)
{
    return m_list ? m_list->ListBox().DeleteString(index) : static_cast<int>(LB_ERR);
}

void CSkinComboButton::ResetContent()
{
    if (m_list)
        m_list->ListBox().ResetContent();
    ClearShownText();
}

int CSkinComboButton::GetCount() const
{
    return m_list ? m_list->ListBox().GetCount() : 0;
}

int CSkinComboButton::GetCurSel() const
{
    return m_list ? m_list->ListBox().GetCurSel() : 0;
}

QString CSkinComboButton::GetLBText(int index) const
{
    return m_list ? m_list->ListBox().GetText(index) : QString();
}

void CSkinComboButton::SetCurSel(int index)
{
    if (!m_list)
        return;
    m_list->ListBox().SetCurSel(index);
    SetShownText(m_list->ListBox().GetText(index));
}

int CSkinComboButton::SelectString(int start, const QString &prefix)
{
    if (!m_list)
        return static_cast<int>(LB_ERR);
    const int found = m_list->ListBox().SelectString(start, prefix);
    // A failed search empties the shown text instead of keeping the old one.
    SetShownText(found >= 0 ? m_list->ListBox().GetText(found) : QString());
    return found;
}

void CSkinComboButton::SetShownText(const QString &text)
{
    if (m_editable && m_edit)
        m_edit->setText(text);
    else
        SetWindowText(text);
    update();
}

QString CSkinComboButton::GetWindowText() const
{
    if (m_editable && m_edit)
        return m_edit->text();
    return Window::GetWindowText();
}

void CSkinComboButton::SetListColors(COLORREF text, COLORREF selectedText, COLORREF selectedBackground,
                                     COLORREF background, COLORREF frame)
{
    if (m_list)
        m_list->ListBox().SetColors(text, selectedText, selectedBackground, background, frame);
}

void CSkinComboButton::SetListFont(LOGFONTW font)
{
    if (m_list)
        m_list->ListBox().SetLogFont(std::move(font));
}

void CSkinComboButton::SetListItemBorder(bool border)
{
    if (m_list)
        m_list->ListBox().SetItemBorder(border);
}

void CSkinComboButton::SetListItemHeight(int height)
{
    if (m_list)
        m_list->ListBox().SetItemHeight(height);
}

void CSkinComboButton::UpdateEditColor()
{
    if (!m_editable || !m_edit)
        return;
    // Pressed wins over hovered, and hovered over the resting shade.
    m_edit->SetBkColor(m_mouseDown ? RGB(0x1A, 0x1A, 0x1A) : m_hover ? RGB(0x80, 0x80, 0x80) : RGB(0x31, 0x31, 0x31));
}

void CSkinComboButton::OnHoverChanged(int entered, IHoverCB *source)
{
    if (m_editable && m_edit)
        m_edit->SetBkColor(RGB(0x80, 0x80, 0x80));
    CSkinButton::OnHoverChanged(entered, source);
}

void CSkinComboButton::OnLButtonDown(QPoint point)
{
    // The base handler runs first, so UpdateEditColor at the end reads the button state it leaves.
    CSkinButton::OnLButtonDown(point);
    if (m_list) {
        // Five entries of 20 pixels give 103 and an empty list 3; the list opens at the button's
        // lower left corner in screen coordinates.
        const int height = m_list->ListBox().GetItemHeight() * m_list->ListBox().GetCount() + 3;
        m_list->ShowAt(mapToGlobal(QPoint(0, this->height())), width() - 1, height);
    }
    UpdateEditColor();
}

void CSkinComboButton::OnLButtonUp(QPoint point)
{
    CSkinButton::OnLButtonUp(point);
    if (m_list && m_list->isVisible())
        m_list->ListBox().setFocus(Qt::PopupFocusReason);
    UpdateEditColor();
}

void CSkinComboButton::OnMouseLeave()
{
    CSkinButton::OnMouseLeave();
    UpdateEditColor();
}

LRESULT CSkinComboButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_POPUP_LIST_CHOSEN:
        if (lParam != kListValue)
            return 0;
        // The text is in place before the parent hears of the choice, so its handler can already
        // read it with GetWindowText.
        SetShownText(m_list->ListBox().GetText(m_list->ListBox().GetCurSel()));
        UpdateEditColor();
        Window::NotifyCommand(this, kEntryChosen);
        return 1;
    case WM_POPUP_LIST_CLOSED:
        if (lParam != kListValue)
            return 0;
        UpdateEditColor();
        return 1;
    case WM_EDIT_FOCUS_LOST:
    case WM_EDIT_FOCUS_GAINED:
        return lParam == comboButton::kEditId ? 1 : 0;
    case WM_COMMAND:
        // The edit's notification is passed on under this button's own id, so the parent deals
        // with one control.
        if (LOWORD(wParam) == comboButton::kEditId && HIWORD(wParam) == EN_CHANGE) {
            Window::NotifyCommand(this, kEditChanged);
            return 0;
        }
        return CSkinButton::WindowProc(message, wParam, lParam);
    case WM_SIZE:
        // The bottom edge stays 4 pixels above the button's, as in Create (6 + h - 10 equals 7 + h
        // - 11), with the top one pixel lower.
        if (m_editable && m_edit)
            m_edit->setGeometry(4, 7, std::max(width() - 34, 0), std::max(height() - 11, 0));
        return CSkinButton::WindowProc(message, wParam, lParam);
    default:
        return CSkinButton::WindowProc(message, wParam, lParam);
    }
}

} // namespace controls
