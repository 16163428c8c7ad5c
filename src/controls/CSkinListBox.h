#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"

#include <QListWidget>

namespace controls {

// A list of single-line texts drawn as coloured rows of one fixed height, each framed by lines,
// with the text vertically centred inside an inset. The setters only store: the owner repaints.
// GUI thread only.
class CSkinListBox : public QListWidget, public platform::ui::Window
{
public:
    explicit CSkinListBox(QWidget *parent = nullptr);
    ~CSkinListBox() override;

    void SetColors(COLORREF background, COLORREF alternate, COLORREF selected);
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetFrameColor(COLORREF color) { m_frameColor = color; }
    void SetItemHeight(int height);
    int GetItemHeight() const { return m_itemHeight; }
    void SetLogFont(LOGFONTW font);
    void SetAlternateRows(bool on) { m_alternate = on; }
    // which: 1 the vertical bar, 0 the horizontal one; a kept bar shows even when nothing scrolls.
    void KeepScrollBar(int which, bool keep);

    // The row's picture: rect is the item rectangle.
    void DrawItem(QPainter &dc, const QRect &rect, int index, bool selected) const;

private:
    class Delegate;

    int m_itemHeight = 20;
    int m_textInset = 16;
    LOGFONTW m_font;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_selectedColor = RGB(139, 176, 229);
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    bool m_alternate = false;
    // No caller turns alternate rows on; a step darker than white.
    COLORREF m_alternateColor = RGB(240, 240, 240);
    COLORREF m_frameColor = RGB(255, 255, 255);
};

} // namespace controls
