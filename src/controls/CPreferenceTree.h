#pragma once

#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace controls {

class CSkinPushButton;

// What the tree reads of a page record of the preferences window (which owns the records).
struct PreferencePageRecord
{
    int bitmapId = 0;
    QWidget *page = nullptr; // the page's window, made before the record is added; may be null
    QString caption;
};

// The column of page buttons on the left of the preferences window: one latching button per
// page, the selected page shown and the others hidden; a change of page is a WM_COMMAND (tree id)
// to the owner. GUI thread only.
class CPreferenceTree : public QWidget, public platform::ui::Window
{
public:
    explicit CPreferenceTree(QWidget *parent = nullptr);
    ~CPreferenceTree() override;

    bool Create(const QRect &rect, int id, bool visible = true);
    // The record is not owned and must outlive the tree.
    void AddItem(PreferencePageRecord *record);
    // 0, or the number of pages when the index is too large; a negative index does nothing.
    int SetCurSel(int index);
    int GetCurSel() const { return m_selected; }
    void SetItemText(int index, const QString &text);
    void SelectPage(int index);
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    CSkinPushButton *Button(int index) const;
    int GetCount() const { return static_cast<int>(m_buttons.size()); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ReleaseAll();

    std::vector<CSkinPushButton *> m_buttons; // children of the tree
    int m_nextTop = 0;
    std::vector<PreferencePageRecord *> m_pages;
    int m_selected = -1;
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_nextId = 1;
};

} // namespace controls
