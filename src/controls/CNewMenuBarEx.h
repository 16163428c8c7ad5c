#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Window.h"

#include <QMenuBar>
#include <QPointer>

#include <vector>

class QMenu;

namespace platform::ui {
class Menu;
}

namespace controls {

class CNewMenuBarEx;

// The bar widget: a QMenuBar (so the popups are Qt's) painted in the program's look, its hot and
// open items kept by the bar record rather than by Qt.
class MenuBarWidget : public QMenuBar
{
public:
    MenuBarWidget(QWidget *parent, CNewMenuBarEx *record);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *) override {}
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    CNewMenuBarEx *m_record;
};

// The in-window menu bar of a window: lays the top-level items out, paints them, hot-tracks them
// and opens their popups; the Alt-letter map, Alt, Esc and the arrow keys reach it through its
// window's pre-translation. GUI thread only.
class CNewMenuBarEx : public QObject
{
public:
    CNewMenuBarEx();
    ~CNewMenuBarEx() override;

    // The owner window and the bar widget in it (at the top of its client area).
    void SetOwner(platform::ui::Window *owner, MenuBarWidget *bar);
    void SetMenu(platform::ui::Menu *menu);
    void Layout();
    // Item under a point in the bar's coordinates, or -1.
    int HitTest(QPoint point) const;
    bool IsInItems(QPoint point) const { return HitTest(point) >= 0; }
    // 0 for an index at or past the count; 1 otherwise.
    int SetHotItem(int index);
    // 0 for an index outside the items; 1 otherwise.
    int OpenItem(int index);
    void ClearOpenItem();
    int GetHotItem() const { return m_hot; }
    int GetOpenItem() const { return m_open; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    void ClearItems();
    void SetBarHeight(int height);
    int GetBarHeight() const { return m_height; }
    QRect ItemRect(int index) const;
    QMenu *OpenPopup() const { return m_popup.data(); }

    // The window's pre-translation; true eats the message.
    bool PreTranslate(const platform::ui::Msg &msg);
    // The window's messages 0x503, 0x504, 0x505 and 0x601; false for others.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
    void Paint(QPainter &painter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item
    {
        QString text;
        QRect rect;
    };
    void repaint();
    void popupClosed();

    platform::ui::Menu *m_menu = nullptr;
    platform::ui::Window *m_owner = nullptr;
    QPointer<MenuBarWidget> m_bar;
    std::vector<Item> m_items;
    int m_hot = -1;
    int m_open = -1;
    int m_height = 29;
    QPointer<QMenu> m_popup;
};

} // namespace controls
