#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

namespace controls {

constexpr std::uint16_t LBN_KILLFOCUS = 5;

// The owner-drawn list of a popup list: fixed item height, a text inset, an optional frame per
// item, and its own colours and font. A press on an entry other than the selected one selects it
// and tells the popup; the mouse reaches the list's window procedure from the area its entries are
// drawn in. The highlighted entry (drawn as selected) follows the selection, the mouse over the
// entries and the popup's arrow keys. GUI thread only.
class CSkinASPopupListBox : public QListWidget, public platform::ui::Window
{
public:
    explicit CSkinASPopupListBox(QWidget *parent = nullptr);
    ~CSkinASPopupListBox() override;

    void SetColors(COLORREF text, COLORREF selectedText, COLORREF selectedBackground, COLORREF background,
                   COLORREF frame);
    void SetItemBorder(bool border) { m_itemFrame = border; viewport()->update(); }
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    void SetLogFont(LOGFONTW font);

    int AddString(const QString &text);
    int InsertString(int index, const QString &text);
    int DeleteString(int index);
    void ResetContent() { clear(); }
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentRow(); }
    // -1 clears the selection; LB_ERR for an index outside the entries.
    int SetCurSel(int index);
    QString GetText(int index) const;
    // The first entry from start on (wrapping) whose text begins with the prefix, any case, selected;
    // LB_ERR when none.
    int SelectString(int start, const QString &prefix);
    // The entry drawn highlighted, -1 for none; setting it leaves the selection as it is.
    int GetHighlight() const { return m_highlight; }
    void SetHighlight(int index);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // The keyboard arriving keeps the selection as it is (none when the owner's value has no entry).
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class PopupListDelegate;
    // The mouse over the entries as a window message; Qt's own handling only when the window
    // procedure leaves it to the default.
    void mouseMessage(QMouseEvent *event, UINT message);
    int m_highlight = -1;
    int m_itemHeight = 28;
    int m_textInset = 12;
    bool m_itemFrame = true;
    LOGFONTW m_font;
    COLORREF m_textColor = RGB(237, 237, 242);
    COLORREF m_selectedTextColor = RGB(237, 237, 242);
    COLORREF m_selectedBackground = RGB(52, 94, 190);
    COLORREF m_background = RGB(26, 26, 26);
    COLORREF m_frameColor = RGB(26, 26, 26);
};

// A drop-down list in a popup window: shown without taking the activation, it reports a chosen
// entry (a press on another entry, or Enter on the highlighted one), then hides, and its closing
// on focus loss to its owner. GUI thread only.
class CSkinASPopupList : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinASPopupList(QWidget *ownerWidget);
    ~CSkinASPopupList() override;

    void SetOwner(platform::ui::Window *owner, int value);
    // The owner's button that opens the list: pressed while the list shows, it closes it.
    void SetToggleButton(QWidget *button) { m_toggle = button; }
    // The field typed into: a character typed while the list has the keyboard closes the list and
    // goes to the field (null: the list searches its entries).
    void SetTypingTarget(QWidget *field) { m_typingTarget = field; }
    CSkinASPopupListBox &ListBox() { return m_list; }
    // Places the popup at a screen point with a size, shows it without activation and gives its
    // list the keyboard focus.
    void ShowAt(QPoint screen, int width, int height);
    void Hide();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // While the list shows: Esc and a press anywhere else close it; the arrow keys move the
    // highlight and Enter chooses the highlighted entry, whether the keyboard is on the list or on
    // the window that opened it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hides the list and tells the owner it closed without a choice.
    void closeList();
    // Tells the owner the selected entry was chosen, then hides the list.
    void choose();
    // A key of the list's own while it shows; true when it was taken.
    bool listKey(const QKeyEvent &key);

    CSkinASPopupListBox m_list;
    platform::ui::Window *m_owner = nullptr;
    int m_value = 0;
    QPointer<QWidget> m_toggle;
    QPointer<QWidget> m_typingTarget;
    bool m_filtering = false;
};

} // namespace controls
