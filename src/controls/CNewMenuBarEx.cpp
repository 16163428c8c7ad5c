/*
 * Draws an in-window menu bar and runs it by mouse and keyboard. Layout turns the menu's captions
 * into item rectangles, which painting and hit testing share; the state is a highlighted item and
 * an open item, each -1 when there is none. MenuBarWidget forwards paint and mouse events to its
 * CNewMenuBarEx record, while PreTranslate handles keys. Popups come from the widget's own
 * actions, and switching between them goes through messages to the owner window, which must pass
 * them to HandleMessage.
 */
#include "controls/CNewMenuBarEx.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace controls {

using namespace platform::ui; // key codes

namespace {

const QColor kBarBackground(0x31, 0x31, 0x31);
const QColor kHotFace(0x46, 0x46, 0x46);
const QColor kOpenEdge(0xfb, 0xa4, 0x32);
const QColor kCaption(0xf2, 0xf2, 0xf2);
const QColor kGrey(0x80, 0x80, 0x80);

// Main menu letters in the order of its items: File, Edit, View, Navigation, Control, Tools, Help.
constexpr char kAltLetters[] = {'F', 'E', 'V', 'N', 'C', 'T', 'H'};

// Drops the shortcut text after a tab and every ampersand, so "&Open\tCtrl+O" becomes "Open".
QString plainText(QString text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    return text.remove(QLatin1Char('&'));
}

} // namespace

MenuBarWidget::MenuBarWidget(QWidget *parent, CNewMenuBarEx *record) : QMenuBar(parent), m_record(record)
{
    // Highlighting under the mouse needs move events while no button is pressed.
    setMouseTracking(true);
    // Keeps the bar inside the window on platforms with a system-wide menu bar, so that paintEvent
    // draws it.
    setNativeMenuBar(false);
}

void MenuBarWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_record->Paint(p);
}

void MenuBarWidget::mouseMoveEvent(QMouseEvent *e)
{
    const int item = m_record->HitTest(e->position().toPoint());
    // Over the empty part of the bar the last highlight stays until the mouse leaves or presses
    // there.
    if (item >= 0)
        m_record->SetHotItem(item);
}

void MenuBarWidget::mousePressEvent(QMouseEvent *e)
{
    const int item = m_record->HitTest(e->position().toPoint());
    if (item < 0)
        m_record->SetHotItem(-1);
    else if (item != m_record->GetOpenItem())
        m_record->OpenItem(item);
}

void MenuBarWidget::leaveEvent(QEvent *)
{
    // With a popup open the highlight stays, since the mouse has to leave the bar to reach the
    // popup.
    if (m_record->GetOpenItem() < 0)
        m_record->SetHotItem(-1);
}

bool MenuBarWidget::event(QEvent *e)
{
    // The Alt-letter map of the window opens the menus, not Qt's mnemonics.
    if (e->type() == QEvent::Shortcut)
        return true;
    return QMenuBar::event(e);
}

CNewMenuBarEx::CNewMenuBarEx() = default;

CNewMenuBarEx::~CNewMenuBarEx() = default;

void CNewMenuBarEx::SetOwner(Window *owner, MenuBarWidget *bar)
{
    m_owner = owner;
    m_bar = bar;
    if (m_bar)
        m_bar->setFixedHeight(m_height);
}

// Stores the pointer without taking ownership, so the menu must stay alive while the bar uses it.
void CNewMenuBarEx::SetMenu(platform::ui::Menu *menu)
{
    m_menu = menu;
    Layout();
}

void CNewMenuBarEx::ClearItems()
{
    m_items.clear();
    m_hot = m_open = -1;
}

void CNewMenuBarEx::Layout()
{
    m_items.clear();
    if (!m_menu || !m_bar)
        return;
    const QFontMetrics metrics(m_bar->font());
    int x = 3;
    // Items sit edge to edge from x = 3: captions 30 and 40 pixels wide give widths 45 and 55,
    // starting at 3 and 48.
    for (int i = 0; i < m_menu->GetMenuItemCount(); ++i) {
        const QString text = plainText(m_menu->GetMenuString(static_cast<UINT>(i), MF_BYPOSITION));
        const int width = metrics.horizontalAdvance(text) + 15;
        m_items.push_back({text, QRect(x, 0, width, m_height)});
        x += width;
    }
    repaint();
}

QRect CNewMenuBarEx::ItemRect(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)].rect : QRect();
}

int CNewMenuBarEx::HitTest(QPoint point) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[static_cast<std::size_t>(i)].rect.contains(point))
            return i;
    return -1;
}

void CNewMenuBarEx::repaint()
{
    if (m_bar)
        m_bar->update();
}

int CNewMenuBarEx::SetHotItem(int index)
{
    if (index >= GetItemCount())
        return 0;
    if (index == m_hot)
        return 1;
    m_hot = index < 0 ? -1 : index;
    repaint();
    return 1;
}

int CNewMenuBarEx::OpenItem(int index)
{
    if (index < 0 || index >= GetItemCount() || !m_bar)
        return 0;
    if (index == m_open)
        return 1;
    SetHotItem(index);
    m_open = index;
    const QList<QAction *> actions = m_bar->actions();
    // Item and action are matched by position. An entry without a popup stays highlighted, leaves
    // nothing open and still returns 1.
    QMenu *popup = index < actions.size() ? actions.at(index)->menu() : nullptr;
    if (!popup) {
        m_open = -1;
        return 1;
    }
    m_popup = popup;
    popup->removeEventFilter(this);
    popup->installEventFilter(this);
    // Drops the connection from an earlier opening of the same popup; otherwise popupClosed would
    // be connected once more each time.
    QObject::disconnect(popup, &QMenu::aboutToHide, this, nullptr);
    QObject::connect(popup, &QMenu::aboutToHide, this, [this, popup] {
        // SWITCH_TO clears m_popup before hiding, so a popup closed by a switch does not reset the
        // state here.
        if (m_popup == popup)
            popupClosed();
    });
    // Returns at once, without waiting for a choice. For the first item at height 29 the popup's
    // corner is at (3, 30) in the bar: bottom row 28 plus 2.
    popup->popup(m_bar->mapToGlobal(ItemRect(index).bottomLeft() + QPoint(0, 2)));
    repaint();
    return 1;
}

void CNewMenuBarEx::popupClosed()
{
    m_popup.clear();
    m_open = -1;
    m_hot = -1;
    repaint();
}

void CNewMenuBarEx::ClearOpenItem()
{
    m_open = -1;
    repaint();
}

void CNewMenuBarEx::SetBarHeight(int height)
{
    m_height = height;
    if (m_bar)
        m_bar->setFixedHeight(height);
    // The item rectangles carry the bar height, so they have to be rebuilt.
    Layout();
}

bool CNewMenuBarEx::eventFilter(QObject *watched, QEvent *event)
{
    // While a popup is open, the mouse over another bar item switches to that item's popup.
    if (event->type() == QEvent::MouseMove && watched == m_popup.data() && m_bar && m_owner) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const QPoint local = m_bar->mapFromGlobal(global);
        const int item = static_cast<int>(
            m_owner->SendMessage(WM_MENUBAR_HIT_TEST, 0, MAKEPOINTLPARAM(local.x(), local.y())));
        // Posted rather than sent, so the popup is not hidden while its own mouse event is still
        // being handled.
        if (item >= 0 && item != m_owner->SendMessage(WM_MENUBAR_GET_OPEN))
            m_owner->PostMessage(WM_MENUBAR_SWITCH_TO, static_cast<WPARAM>(item));
    }
    return false;
}

bool CNewMenuBarEx::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
    switch (message) {
    case WM_MENUBAR_OPEN_ITEM:
        *result = OpenItem(static_cast<int>(wParam));
        return true;
    // The coordinates are read as signed, so a point left of or above the bar stays negative and
    // hits no item.
    case WM_MENUBAR_HIT_TEST:
        *result = HitTest(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return true;
    case WM_MENUBAR_GET_OPEN:
        *result = m_open;
        return true;
    case WM_MENUBAR_SWITCH_TO:
        if (QMenu *open = m_popup.data()) {
            m_popup.clear();
            open->hide();
        }
        // OpenItem does nothing for an index equal to m_open, so this must be cleared before the
        // posted request arrives.
        m_open = -1;
        if (m_owner)
            m_owner->PostMessage(WM_MENUBAR_OPEN_ITEM, wParam);
        *result = 0;
        return true;
    default:
        return false;
    }
}

bool CNewMenuBarEx::PreTranslate(const Msg &msg)
{
    switch (msg.message) {
    case WM_SYSKEYUP:
        if (msg.wParam == VK_ESCAPE) {
            if (m_open < 0)
                SetHotItem(-1);
            return false;
        }
        // Releasing Alt highlights the first item, from where the arrow keys below take over.
        if (msg.wParam == VK_MENU) {
            SetHotItem(0);
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        // The letter's place in the table is the item index: Alt+V gives 2. A listed letter is
        // consumed even if no such item exists.
        for (int i = 0; i < static_cast<int>(sizeof kAltLetters); ++i) {
            if (msg.wParam == static_cast<WPARAM>(kAltLetters[i])) {
                if (m_owner)
                    m_owner->SendMessage(WM_MENUBAR_SWITCH_TO, static_cast<WPARAM>(i));
                return true;
            }
        }
        return false;
    case WM_KEYDOWN:
        // Plain keys belong to the bar only while an item is highlighted and no popup is open.
        // Left and Right stop at the ends, where the key passes on.
        if (m_open >= 0 || m_hot < 0)
            return false;
        if (msg.wParam == VK_RIGHT && m_hot + 1 < GetItemCount()) {
            SetHotItem(m_hot + 1);
            return true;
        }
        if (msg.wParam == VK_LEFT && m_hot > 0) {
            SetHotItem(m_hot - 1);
            return true;
        }
        if (msg.wParam == VK_DOWN) {
            OpenItem(m_hot);
            return true;
        }
        if (msg.wParam == VK_ESCAPE) {
            SetHotItem(-1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CNewMenuBarEx::Paint(QPainter &p)
{
    if (!m_bar)
        return;
    p.fillRect(m_bar->rect(), kBarBackground);
    p.setFont(m_bar->font());
    for (int i = 0; i < GetItemCount(); ++i) {
        const Item &item = m_items[static_cast<std::size_t>(i)];
        // An item 45 wide and 29 high at x = 3 gets a face from (4, 3), 43 by 23; its open mark is
        // 37 wide, on rows 24 and 25.
        const QRect r = item.rect.adjusted(1, 3, -1, -3);
        if (i == m_hot || i == m_open) {
            p.fillRect(r, kHotFace);
            if (i == m_open)
                p.fillRect(QRect(r.left() + 3, r.bottom() - 1, r.width() - 6, 2), kOpenEdge);
        }
        // The state is read at each paint, so a greyed entry shows at the next repaint without a
        // new layout.
        const UINT state = m_menu ? m_menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) : 0;
        p.setPen(state & (MF_GRAYED | MF_DISABLED) ? kGrey : kCaption);
        p.drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine, item.text);
    }
}

} // namespace controls
