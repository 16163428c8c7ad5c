#pragma once

#include "platform/ui/Window.h"

#include <QImage>
#include <QWidget>

namespace controls {

// A progress bar drawn from a ten-pixel strip cut by columns into a left end (2), the empty
// track's tile (3), the filled tile (3) and a right end (2); the range is 0-100. GUI thread only.
class CSkinProgress : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinProgress(QWidget *parent = nullptr);

    bool Create(const QRect &rect, int id, bool visible = true);
    // False (previous pieces kept) without art. The window keeps its size.
    bool SetBitmap(int id);
    // A position above the range is ignored; a negative one draws no fill.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetPercent() const { return m_position * 100 / m_range; }
    // Where the fill ends (exclusive) for the current width and position; 2 when nothing is filled.
    int FillEnd() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_endWidth = 0;
    int m_endHeight = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    QImage m_leftEnd;
    QImage m_rightEnd;
    QImage m_emptyTile;
    QImage m_filledTile;
    int m_position = 0;
    int m_range = 100;
};

} // namespace controls
