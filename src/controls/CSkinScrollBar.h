#pragma once

#include "platform/ui/Window.h"

#include <QImage>
#include <QScrollBar>

#include <vector>

class QAbstractScrollArea;

namespace controls {

// A scroll bar painted from a 9 x 3 skin of square parts (columns: up, down, thumb, track for the
// vertical bar, left, right, thumb, track for the horizontal one, corner; rows: normal, hover,
// pressed). It keeps the Windows scroll state (minimum, maximum, page, position, track position)
// in step with Qt's, scrolls its widget and reports every scroll to the widget's window as
// WM_VSCROLL or WM_HSCROLL. GUI thread only.
class CSkinScrollBar : public QScrollBar, public platform::ui::Window
{
public:
    // Part codes, equal to the scroll codes they send; -1 none.
    static constexpr int kNone = -1;
    static constexpr int kThumb = SB_THUMBTRACK;

    CSkinScrollBar(Qt::Orientation orientation, QWidget *parent, QWidget *target);
    ~CSkinScrollBar() override;

    // False (previous look kept) for a null bitmap.
    bool SetBitmap(const QImage &skin);
    int PartSize() const { return m_w; }
    SCROLLINFO GetScrollInfo() const { return m_si; }

    // The geometry along a bar of length d with parts of size w, in bar coordinates.
    struct Geometry
    {
        int d = 0, w = 16;
        SCROLLINFO si;
        bool dragging = false;
        int arrow() const;
        int track() const;
        int thumbLength() const;
        int thumbStart(bool forHitTest) const;
        // [start, end) of a part along the bar.
        std::pair<int, int> part(int code) const;
        int hitTest(int along) const;
    };
    Geometry partGeometry() const;
    QRect GetPartRect(int code) const;
    int HitTest(QPoint point) const;
    int HotPart() const { return m_hot; }
    int PressedPart() const { return m_pressed; }
    bool IsDragging() const { return m_dragging; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    bool vertical() const { return orientation() == Qt::Vertical; }
    int along(QPoint p) const { return vertical() ? p.y() : p.x(); }
    int lastPosition() const;
    void send(int code, int position);
    void scrollBy(int code);
    void onTimer();
    void syncFromQt();
    QImage cell(int column, int row) const;

    QWidget *m_target; // the scrolled widget
    std::vector<QImage> m_cells;
    int m_w = 16;
    SCROLLINFO m_si;
    bool m_dragging = false;
    QPoint m_dragStart;
    int m_dragStartPos = 0;
    int m_pressed = kNone;
    bool m_fastRepeat = false;
    int m_hot = kNone;
    bool m_pressedLeft = false;
    bool m_syncing = false;
    QPoint m_lastPoint{-1, -1};
};

// Gives a scrolling widget two skinned bars (and the skin's corner); false for a null skin.
bool AttachSkinScrollBars(QAbstractScrollArea *area, const QImage &skin);
// Puts plain bars back.
void DetachSkinScrollBars(QAbstractScrollArea *area);

} // namespace controls
