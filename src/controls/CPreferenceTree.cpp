/*
 * Stacks latching buttons in a column, one for each page record, and shows the page of the chosen
 * one. AddItem gives the button at index i the control id i + 1, and WindowProc turns a click's id
 * back into that index. Clicks and SetCurSel both end in SelectPage, which switches the pages and
 * tells the parent window; latching the buttons is left to those two callers. m_buttons and
 * m_pages grow together, so one index serves both.
 */
#include "controls/CPreferenceTree.h"

#include "controls/CSkinPushButton.h"

#include <QPainter>

namespace controls {

using platform::ui::Window;

CPreferenceTree::CPreferenceTree(QWidget *parent) : QWidget(parent)
{
    hide();
    Attach(this);
}

CPreferenceTree::~CPreferenceTree() = default;

bool CPreferenceTree::Create(const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    setVisible(visible);
    return true;
}

// A null record uses up neither an id nor a row. With frames 30 high, three records get tops 0, 30
// and 60 and ids 1, 2 and 3.
void CPreferenceTree::AddItem(PreferencePageRecord *record)
{
    if (!record)
        return;
    auto *button = new CSkinPushButton(this);
    // Set before the frame size is read below, which sizes this button and places the next.
    button->SetBitmap(record->bitmapId, false);
    button->SetTextAlign(TA_LEFT);
    button->SetTextMargins(11, -1, -1, -1);
    button->SetTextColor(RGB(0xF2, 0xF2, 0xF2));
    button->SetHoverTextColor(RGB(0xF2, 0xF2, 0xF2));
    button->SetPressedTextColor(RGB(0xF2, 0xF2, 0xF2));
    button->SetDisabledTextColor(RGB(0x80, 0x80, 0x80));
    LOGFONTW font = platform::ui::MakeLogFont(QStringLiteral("Verdana"), -11, FW_NORMAL, CLEARTYPE_QUALITY);
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    button->SetFont(&font);
    button->Create(record->caption, QRect(0, m_nextTop, button->FrameWidth(), button->FrameHeight()), m_nextId, false);
    m_nextTop += button->FrameHeight();
    ++m_nextId;
    button->show();
    m_buttons.push_back(button);
    m_pages.push_back(record);
}

CSkinPushButton *CPreferenceTree::Button(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void CPreferenceTree::ReleaseAll()
{
    for (CSkinPushButton *button : m_buttons)
        button->SetPressed(false);
}

// An index outside the pages hides them all, and is still stored and reported to the owner.
void CPreferenceTree::SelectPage(int index)
{
    if (index == m_selected)
        return;
    if (!m_pages.empty()) {
        for (int i = 0; i < static_cast<int>(m_pages.size()); ++i) {
            QWidget *page = m_pages[static_cast<std::size_t>(i)]->page;
            if (i != index && page)
                page->hide();
        }
        if (index >= 0 && index < static_cast<int>(m_pages.size())) {
            if (QWidget *page = m_pages[static_cast<std::size_t>(index)]->page) {
                if (!page->isVisible())
                    page->show();
                page->repaint();
            }
        }
    }
    // Stored before the message goes out: SendMessage runs the owner's handler at once, and that
    // may call GetCurSel.
    m_selected = index;
    if (Window *owner = Window::FromWidget(parentWidget()))
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(GetDlgCtrlID()), 0),
                           static_cast<LPARAM>(GetSafeHwnd().value()));
}

int CPreferenceTree::SetCurSel(int index)
{
    if (index < 0)
        return 0;
    if (index >= GetCount())
        return GetCount();
    // Choosing the current page again relatches its button, but SelectPage then returns early and
    // the owner hears nothing.
    ReleaseAll();
    m_buttons[static_cast<std::size_t>(index)]->SetPressed(true);
    SelectPage(index);
    return 0;
}

void CPreferenceTree::SetItemText(int index, const QString &text)
{
    if (CSkinPushButton *button = Button(index)) {
        button->SetWindowText(text);
        button->update();
    }
}

void CPreferenceTree::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), platform::ui::ColorFromRef(m_bkColor));
}

LRESULT CPreferenceTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        // Ids above 100 go on to DefWindowProc, so clicks switch pages for the first 100 buttons
        // at most.
        if (id >= 1 && id <= 100 && id <= GetCount()) {
            // The clicked button stays latched by its own press.
            for (int i = 0; i < GetCount(); ++i)
                if (i != id - 1)
                    m_buttons[static_cast<std::size_t>(i)]->SetPressed(false);
            SelectPage(id - 1);
            return 0;
        }
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(message, wParam, lParam);
}

} // namespace controls
