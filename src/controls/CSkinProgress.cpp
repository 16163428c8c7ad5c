/*
 * Draws a progress bar from four pieces of one bitmap strip. SetBitmap cuts the pieces and stores
 * their sizes, SetPos stores the position, and both ask for a repaint, in which paintEvent
 * computes the fill afresh from the current width.
 */
#include "controls/CSkinProgress.h"

#include "controls/CMemDC.h"
#include "controls/SkinArt.h"
#include "platform/ui/Painting.h"

#include <QPainter>

namespace controls {

CSkinProgress::CSkinProgress(QWidget *parent) : QWidget(parent)
{
    // Each paint goes through the memory DC for the whole client area, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    Attach(this);
}

bool CSkinProgress::Create(const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    setVisible(visible);
    return true;
}

bool CSkinProgress::SetBitmap(int id)
{
    const QImage strip = LoadSkinBitmap(id, "CSkinProgress");
    if (strip.isNull())
        return false;
    // Start column and width: columns 0-1, 2-4, 5-7 and 8-9 of the strip.
    m_leftEnd = platform::ui::CutBitmapColumns(strip, 0, 2);
    m_emptyTile = platform::ui::CutBitmapColumns(strip, 2, 3);
    m_filledTile = platform::ui::CutBitmapColumns(strip, 5, 3);
    m_rightEnd = platform::ui::CutBitmapColumns(strip, 8, 2);
    m_endWidth = 2;
    m_tileWidth = 3;
    m_endHeight = m_tileHeight = platform::ui::LogicalSize(strip).height();
    update();
    return true;
}

void CSkinProgress::SetPos(int position)
{
    if (position > m_range)
        return;
    m_position = position;
    update();
}

// Uses the same formula as paintEvent, and the two must change together. At width 104, position 50
// gives 100 * 50 / 100 = 50. Position 4 gives 4, too short for one three-pixel tile, so the result
// is 2.
int CSkinProgress::FillEnd() const
{
    if (width() < 2 * m_endWidth)
        return m_endWidth;
    const int fill = (width() - 2 * m_endWidth) * m_position / m_range;
    return fill - 2 > m_endWidth ? fill : m_endWidth;
}

void CSkinProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    CMemDC mem(painter, &client, true);
    if (m_leftEnd.isNull())
        return;
    const int w = client.width();
    const int h = m_endHeight;
    mem->drawImage(QPoint(0, 0), m_leftEnd);
    // A bar narrower than its two ends gets only the ends.
    if (w >= 2 * m_endWidth) {
        // One tile stretched over the whole track between the ends; the fill is drawn over it.
        mem->drawImage(QRect(m_endWidth, 0, w - 2 * m_endWidth, h), m_emptyTile);
        const int fill = (w - 2 * m_endWidth) * m_position / m_range;
        // The filled tile at every x, one pixel apart, so that the fill covers x from 2 to fill.
        for (int x = m_endWidth; x < fill - 2; ++x)
            mem->drawImage(QPoint(x, 0), m_filledTile);
    }
    mem->drawImage(QPoint(w - m_endWidth, 0), m_rightEnd);
}

LRESULT CSkinProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Claims the erase as done, which avoids flicker before the paint.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(message, wParam, lParam);
}

} // namespace controls
