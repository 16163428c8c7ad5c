/*
 * Shows a drop-down list in its own frameless window and reports the outcome to an owner by window
 * messages. The list box turns Qt mouse events into window messages, keeps the selection and a
 * separate highlight, and notifies the popup when a press selects another entry. The popup then
 * sends WM_POPUP_LIST_CHOSEN and hides; closing without a choice sends WM_POPUP_LIST_CLOSED. As
 * the window is shown without activation, an application-wide event filter, installed by ShowAt()
 * and removed in hideEvent(), catches outside presses and keys meanwhile. SetOwner() must come
 * before showing for the owner to hear of either outcome.
 */
#include "controls/CSkinASPopupList.h"

#include "platform/ui/Keyboard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace controls {

using platform::ui::ColorFromRef;
using platform::ui::Window;

// Draws an entry: its rectangle one pixel taller, filled with the (selected) background and
// framed in the frame colour (or the background's), the text inset and centred vertically.
class PopupListDelegate : public QStyledItemDelegate
{
public:
    explicit PopupListDelegate(CSkinASPopupListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The highlight decides the look, not Qt's own selection state, so the mouse and arrow
        // keys can move it without selecting.
        const bool selected = index.row() == m_list->m_highlight;
        const COLORREF bk = selected ? m_list->m_selectedBackground : m_list->m_background;
        // The extra pixel lets the bottom frame line fall on the first row of the next entry, so
        // neighbours share a line instead of showing a double one.
        const QRect r = option.rect.adjusted(0, 0, 0, 1);
        p->save();
        p->setPen(ColorFromRef(m_list->m_itemFrame ? m_list->m_frameColor : bk));
        p->setBrush(ColorFromRef(bk));
        // A one-pixel pen makes drawRect cover one pixel more than the given width and height,
        // hence the reduction by 1.
        p->drawRect(r.adjusted(0, 0, -1, -1));
        const QRect text = option.rect.adjusted(m_list->m_textInset, 1, 0, -1);
        p->setPen(ColorFromRef(selected ? m_list->m_selectedTextColor : m_list->m_textColor));
        p->setFont(platform::ui::FontFromLogFont(m_list->m_font));
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(10, m_list->m_itemHeight);
    }

private:
    CSkinASPopupListBox *m_list;
};

CSkinASPopupListBox::CSkinASPopupListBox(QWidget *parent) : QListWidget(parent)
{
    m_font = platform::ui::MakeLogFont(QStringLiteral("Arial"), -14, 0);
    setItemDelegate(new PopupListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one entry for all of them, which holds because sizeHint gives each the
    // same height.
    setUniformItemSizes(true);
    SetColors(m_textColor, m_selectedTextColor, m_selectedBackground, m_background, m_frameColor);
    // Moves without a button pressed reach the list: the entry under the mouse is highlighted.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Every change of the selection (by the owner, a press, a search) highlights the new entry.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) { SetHighlight(row); });
    Attach(this);
}

CSkinASPopupListBox::~CSkinASPopupListBox() = default;

void CSkinASPopupListBox::SetColors(COLORREF text, COLORREF selectedText, COLORREF selectedBackground,
                                   COLORREF background, COLORREF frame)
{
    m_textColor = text;
    m_selectedTextColor = selectedText;
    m_selectedBackground = selectedBackground;
    m_background = background;
    m_frameColor = frame;
    // The palette colours the area that no entry covers, which the delegate does not paint.
    QPalette p = palette();
    p.setColor(QPalette::Base, ColorFromRef(background));
    setPalette(p);
    viewport()->update();
}

void CSkinASPopupListBox::SetItemHeight(int height)
{
    m_itemHeight = height;
    // The view keeps the entry positions it has worked out, so a new height shows only after a
    // fresh layout.
    doItemsLayout();
}

void CSkinASPopupListBox::SetLogFont(LOGFONTW font)
{
    m_font = std::move(font);
    viewport()->update();
}

int CSkinASPopupListBox::AddString(const QString &text)
{
    addItem(text);
    return count() - 1;
}

// An index outside the list appends: with three entries, -1 inserts at 3 and returns 3.
int CSkinASPopupListBox::InsertString(int index, const QString &text)
{
    if (index < 0 || index > count())
        index = count();
    insertItem(index, text);
    return index;
}

int CSkinASPopupListBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return static_cast<int>(LB_ERR);
    // takeItem hands over ownership of the entry, so it must be deleted here. The result is the
    // number of entries left.
    delete takeItem(index);
    return count();
}

// Moves the highlight too, through the currentRowChanged connection, but sends no LBN_SELCHANGE.
// An owner can therefore preselect an entry without it counting as a choice.
int CSkinASPopupListBox::SetCurSel(int index)
{
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        return index == -1 ? -1 : static_cast<int>(LB_ERR);
    }
    setCurrentRow(index);
    return index;
}

void CSkinASPopupListBox::SetHighlight(int index)
{
    const int row = index >= 0 && index < count() ? index : -1;
    // Mouse moves within one entry arrive here repeatedly; the early return avoids a repaint for
    // each.
    if (row == m_highlight)
        return;
    m_highlight = row;
    viewport()->update();
}

QString CSkinASPopupListBox::GetText(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

int CSkinASPopupListBox::SelectString(int start, const QString &prefix)
{
    const int n = count();
    for (int k = 0; k < n; ++k) {
        // The search begins after start and reaches start itself last: with five entries and start
        // 3 the order is 4, 0, 1, 2, 3. A negative start begins at entry 0. In an empty list the
        // loop does not run, so there is no division by zero.
        const int i = ((start < 0 ? 0 : start + 1) + k) % n;
        if (item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            return i;
        }
    }
    return static_cast<int>(LB_ERR);
}

void CSkinASPopupListBox::mouseMessage(QMouseEvent *event, UINT message)
{
    const QPoint p = event->position().toPoint();
    // A move event carries no button of its own, so it is exempt from the left-button test. Other
    // buttons are ignored and left to the parent.
    if (event->button() != Qt::LeftButton && message != WM_MOUSEMOVE) {
        event->ignore();
        return;
    }
    if (DeliverInput(message, platform::ui::MouseKeyFlags(event->buttons(), event->modifiers()),
                     MAKEPOINTLPARAM(p.x(), p.y()))) {
        switch (message) {
        case WM_LBUTTONDOWN:
            QListWidget::mousePressEvent(event);
            break;
        case WM_LBUTTONUP:
            QListWidget::mouseReleaseEvent(event);
            break;
        case WM_LBUTTONDBLCLK:
            QListWidget::mouseDoubleClickEvent(event);
            break;
        default:
            QListWidget::mouseMoveEvent(event);
            break;
        }
        return;
    }
    event->accept();
}

void CSkinASPopupListBox::mousePressEvent(QMouseEvent *event)
{
    mouseMessage(event, WM_LBUTTONDOWN);
}

void CSkinASPopupListBox::mouseReleaseEvent(QMouseEvent *event)
{
    mouseMessage(event, WM_LBUTTONUP);
}

void CSkinASPopupListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    mouseMessage(event, WM_LBUTTONDBLCLK);
}

void CSkinASPopupListBox::mouseMoveEvent(QMouseEvent *event)
{
    mouseMessage(event, WM_MOUSEMOVE);
}

void CSkinASPopupListBox::focusInEvent(QFocusEvent *event)
{
    // Qt makes an entry current when a view without one gains the focus. Restoring the earlier row
    // keeps "no selection" intact, and the highlight follows through currentRowChanged.
    const int selected = currentRow();
    QListWidget::focusInEvent(event);
    if (currentRow() != selected)
        setCurrentRow(selected);
}

LRESULT CSkinASPopupListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const QModelIndex at = indexAt(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // A press on the selected entry or on empty space changes nothing and sends no notice, so
        // the popup stays open. A double click is treated like a press.
        if (at.isValid() && at.row() != currentRow()) {
            setCurrentRow(at.row());
            viewport()->update();
            Window::NotifyCommand(this, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const QModelIndex at = indexAt(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // Off the entries the last highlight stays, so Enter can still choose it.
        if (at.isValid())
            SetHighlight(at.row());
        return 0;
    }
    case WM_LBUTTONUP:
        return 0;
    case WM_KILLFOCUS:
        Window::NotifyCommand(this, LBN_KILLFOCUS);
        return DefWindowProc(message, wParam, lParam);
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

CSkinASPopupList::CSkinASPopupList(QWidget *ownerWidget)
    : QWidget(ownerWidget, Qt::Tool | Qt::FramelessWindowHint), m_list(this)
{
    // Leaves the owner's window active while the popup appears, which is why keys and outside
    // presses need the event filter.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_list.SetDlgCtrlID(popupList::kListId);
    hide();
    Attach(this);
}

CSkinASPopupList::~CSkinASPopupList() = default;

void CSkinASPopupList::SetOwner(Window *owner, int value)
{
    m_owner = owner;
    m_value = value;
}

void CSkinASPopupList::ShowAt(QPoint screen, int width, int height)
{
    setGeometry(QRect(screen, QSize(width, height)));
    setEnabled(true);
    // A highlight the mouse left at the last showing goes back to the owner's selection.
    m_list.SetHighlight(m_list.GetCurSel());
    // The window must be visible before its list can receive the focus.
    show();
    m_list.setFocus(Qt::PopupFocusReason);
    // Shown without the activation, the list would not learn of a click elsewhere from a focus
    // change: the application's input is watched while it shows.
    if (!m_filtering) {
        // The flag keeps installing and removing paired when ShowAt() is called again while the
        // list is already showing.
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void CSkinASPopupList::Hide()
{
    hide();
}

void CSkinASPopupList::hideEvent(QHideEvent *event)
{
    // The filter is removed here rather than in the closing methods, so each way of hiding the
    // window is covered.
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    QWidget::hideEvent(event);
    // The keyboard the list had goes back to the field it belongs to, once the hiding has taken
    // the activation away from the list's window.
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    // Guarded pointers, because the field or the popup may be destroyed before the timer fires.
    // With the owner as its context, the call is dropped if the owner goes first.
    QPointer<QWidget> target = m_typingTarget ? m_typingTarget.data() : owner;
    QPointer<QWidget> list = this;
    QTimer::singleShot(0, owner, [target, list] {
        // If another window has become active in the meantime, the user has moved on and the focus
        // is left there.
        QWidget *active = QApplication::activeWindow();
        if (!target || !target->isVisible() || (active && active != list))
            return;
        target->window()->activateWindow();
        target->setFocus(Qt::PopupFocusReason);
    });
}

// The message goes out before hiding, while the owner can read the selection from the list.
void CSkinASPopupList::choose()
{
    if (m_owner)
        m_owner->SendMessage(WM_POPUP_LIST_CHOSEN, 0, m_value);
    hide();
}

// Hiding comes first, so the owner already finds the list hidden when the message arrives, and a
// later focus loss in WindowProc reports nothing. A call while hidden does nothing.
void CSkinASPopupList::closeList()
{
    if (!isVisible())
        return;
    hide();
    if (m_owner)
        m_owner->SendMessage(WM_POPUP_LIST_CLOSED, 0, m_value);
}

bool CSkinASPopupList::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events for the whole application, including objects that are not widgets;
    // these pass untouched, and so does everything while the list is hidden.
    if (!isVisible() || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Comparing windows counts the list, its viewport and its scroll bar as inside.
    const bool inside = widget->window() == this;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (inside)
            return false;
        // A press on the button that opened the list only closes it (it must not open it again).
        const bool onToggle = m_toggle && (widget == m_toggle || m_toggle->isAncestorOf(widget));
        // A press elsewhere closes the list and still reaches its target, because the filter
        // returns false; a press on the toggle button is swallowed.
        closeList();
        return onToggle;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeList();
            return true;
        }
        // Shown without the activation, the list leaves the keyboard on the window that opened it:
        // the list's keys are taken from there too.
        const QWidget *owner = parentWidget();
        if ((inside || (owner && widget->window() == owner->window())) && listKey(*key))
            return true;
        // Typing is redirected only when the key was sent to the popup; with the keyboard still in
        // the owner's window the key reaches its widget normally. Keys such as Backspace yield no
        // printable character and stay with the list.
        const QString text = key->text();
        if (!inside || !m_typingTarget || text.isEmpty() || !text.at(0).isPrint())
            return false;
        // closeList() calls into the owner, which might destroy the field, so the pointer is
        // checked again afterwards.
        QPointer<QWidget> field = m_typingTarget;
        closeList();
        if (!field)
            return true;
        field->setFocus(Qt::OtherFocusReason);
        // The key was addressed to the list, so an equal event is built and sent to the field;
        // otherwise the first typed character would be lost.
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat());
        QApplication::sendEvent(field, &typed);
        return true;
    }
    default:
        return false;
    }
}

bool CSkinASPopupList::listKey(const QKeyEvent &key)
{
    // Shortcuts with Ctrl, Alt or Meta are left to the rest of the application. Shift and the
    // keypad flag do not matter, so the keypad's Enter works too.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int count = m_list.GetCount();
    const int highlight = m_list.GetHighlight();
    switch (key.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (count == 0)
            return true;
        const bool down = key.key() == Qt::Key_Down;
        // Without a highlight, Down starts at the first entry and Up at the last. Otherwise the
        // move stops at the ends: with five entries, Down on entry 4 stays on 4.
        const int next = highlight < 0 ? (down ? 0 : count - 1)
                                       : std::clamp(highlight + (down ? 1 : -1), 0, count - 1);
        m_list.SetHighlight(next);
        m_list.scrollToItem(m_list.item(next));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing highlighted, Enter closes the list as a cancel.
        if (highlight < 0) {
            closeList();
            return true;
        }
        // SetCurSel sends no notice, so choose() is called directly. This also lets Enter confirm
        // the entry that is already selected, which a press does not.
        m_list.SetCurSel(highlight);
        choose();
        return true;
    default:
        return false;
    }
}

void CSkinASPopupList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The list covers all but the outermost pixel on each side, so this fill shows as a thin
    // border.
    p.fillRect(rect(), QColor(77, 77, 77));
}

LRESULT CSkinASPopupList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The limit of 0 keeps the size from going negative when the popup is narrower or lower
        // than 2 pixels.
        m_list.setGeometry(1, 1, std::max(width() - 2, 0), std::max(height() - 2, 0));
        return 0;
    case WM_ERASEBKGND:
        m_list.viewport()->repaint();
        return 1;
    case WM_COMMAND:
        // A press on another entry ends here: the list has already moved its selection, so
        // choose() can report it at once.
        if (LOWORD(wParam) == popupList::kListId && HIWORD(wParam) == LBN_SELCHANGE) {
            choose();
            return 0;
        }
        if (LOWORD(wParam) == popupList::kListId && HIWORD(wParam) == LBN_KILLFOCUS) {
            // Choosing or closing also takes the focus from the list; the visibility test keeps a
            // focus loss that arrives after hiding from being reported as a closing.
            if (isVisible()) {
                hide();
                if (m_owner)
                    m_owner->SendMessage(WM_POPUP_LIST_CLOSED, 0, m_value);
            }
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
