#pragma once

#include "platform/ui/Window.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

namespace controls {

// What the three skinned sliders share: a track cut into left, fill, background and right parts,
// a four-frame thumb strip (normal, pressed, hover, disabled), a 64-bit position over 0..range,
// and WM_HSCROLL on press (code 4) and during a drag (code 5), never on release; the position's
// low 16 bits travel in the high word and receivers read the whole one with GetPos. GUI thread.
class CSliderBase : public QWidget, public platform::ui::Window
{
public:
    explicit CSliderBase(QWidget *parent = nullptr);
    ~CSliderBase() override;

    bool Create(const QRect &rect, int id);
    // False (previous parts kept) for a missing bitmap.
    bool SetTrackBitmaps(const QImage &bitmap, int left, int fill, int background, int right);
    bool SetThumbBitmap(const QImage &strip);
    int GetBitmapHeight() const;

    QRect GetTrackRect() const;
    int XFromPos(std::int64_t pos) const;
    std::int64_t PosFromX(int x) const;
    QRect GetThumbRect() const;
    int GetThumbState(QPoint point) const;
    int LastDrawnThumbState() const { return m_lastThumbState; }
    bool IsDragging() const { return m_dragging; }
    // Ends a drag and the pointer tracking, giving the capture back, as a release would but without
    // moving; for a modal window that opens meanwhile.
    void EndTracking();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The position a pointer x gives (the ticks slider snaps it).
    virtual void MoveTo(std::int64_t pos);
    virtual void Notify(std::uint16_t code) = 0;
    virtual bool CapturesMouse() const { return true; }
    virtual void OnLeave();
    virtual void DrawExtras(QPainter &) {}
    virtual void RefreshTooltip() {}
    void sendScroll(platform::ui::Window *target, bool post, std::uint16_t code);
    void setPosition(std::int64_t pos);

    QImage m_left, m_right, m_fill, m_background, m_thumb;
    bool m_thumbAlpha = false;
    bool m_partsSet = false;
    bool m_thumbSet = false;
    bool m_dragging = false;
    bool m_trackingLeave = false;
    std::int64_t m_pos = 0;
    std::int64_t m_range = 100;
    int m_lastThumbState = 0;
    std::int64_t m_previousPos = 0;
    QPoint m_lastPoint{-1, -1};
};

} // namespace controls
