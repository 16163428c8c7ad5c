#pragma once

#include "controls/SkinArt.h"
#include "platform/ui/Window.h"

#include <QImage>
#include <QWidget>

#include <array>

class QPainter;

namespace controls {

// What a thin button asks of its parent: whether a point (parent client coordinates) lies on the
// parent's panel splitter, whose drags then go to the parent. A parent without it has none.
class IPanelSplitterHitTest
{
public:
    virtual ~IPanelSplitterHitTest() = default;
    virtual bool HitTestPanelSplitter(QPoint point) = 0;
};

// A strip with a small thumb at its centre or one of its ends, drawn from a four-frame strip and
// stretched from the frame's end columns; horizontal, or vertical with its near end at the bottom.
// A double click is a command to the parent; with forwarding on, its mouse input goes to the
// parent as well. GUI thread only.
class CSkinThinButton : public QWidget, public platform::ui::Window
{
public:
    explicit CSkinThinButton(QWidget *parent = nullptr);
    ~CSkinThinButton() override;

    bool Create(const QRect &rect, int id, bool visible = true);
    // Loads four frames (normal, pressed, hover, disabled); the frame's width is the thumb's
    // length, its height the thumb's thickness. False (previous frames kept) without art.
    bool SetBitmap(int id, bool horizontal);
    // 0 centre, 1 near end, 2 far end.
    void SetAlignment(int alignment) { m_alignment = alignment; }
    void SetForwardMouse(bool forward) { m_forwardMouse = forward; }

    // The thumb's rectangle in client coordinates for the current size and alignment.
    QRect ThumbRect() const;
    int ThumbLength() const { return m_thumbLength; }
    int ThumbThickness() const { return m_thumbThickness; }
    bool IsHovered() const { return m_hover; }
    bool IsPushed() const { return m_pushed; }
    bool IsHorizontal() const { return m_horizontal; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum Slot { kNormal, kHover, kPressed, kDisabled };
    // The thumb's offset along a strip of the given length.
    int ThumbLead(int length) const;
    // Draws the horizontal strip of the given length into dc.
    void DrawStrip(QPainter &dc, int length, const QImage &frame) const;
    bool OnParentSplitter(QPoint point) const;
    void SendToParent(UINT message, QPoint point);
    void SetPushed(bool pushed);
    bool Captured() const;

    int m_thumbLength = 0;
    int m_thumbThickness = 0;
    std::array<QImage, 4> m_frames;
    bool m_horizontal = true;
    bool m_mouseDown = false;
    bool m_hover = false;
    int m_alignment = 0;
    bool m_forwardMouse = false;
    bool m_pushed = false;
    QPoint m_lastPoint{-1, -1};
};

} // namespace controls
