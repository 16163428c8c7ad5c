#pragma once

#include "controls/IHoverCB.h"
#include "controls/SkinArt.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <bitset>
#include <optional>
#include <utility>

class QPainter;

namespace controls {

// A push button drawn from a four-frame strip (normal, pressed, hover, disabled) with a caption,
// a tooltip and hover notifications; it reports BN_CLICKED and, when set, a command id of its own
// to its owner. The widget is its own window: input arrives as window messages through the input
// layer. GUI thread only.
class CSkinButton : public QWidget, public platform::ui::Window, public IHoverCB
{
public:
    explicit CSkinButton(QWidget *parent = nullptr);
    ~CSkinButton() override;

    // Creates the window: a child of the constructor's parent at rect with a control id and caption.
    bool Create(const QString &text, const QRect &rect, int id, bool visible = true);
    bool IsCreated() const { return m_created; }

    // Takes the strip's size, resizes a created button to one frame and makes the default font
    // when none is set; each frame is rendered alone when first needed. False
    // (previous frames, size and id kept) when the art is missing or does not parse.
    virtual bool SetBitmap(int id, bool alpha);
    // Starts rendering, on a worker, the frame of its present state while that frame of the last
    // SetBitmap is still to be made: for an owner that will soon show the button.
    void PrefetchFrame() const;
    bool SetFont(const LOGFONTW *font);
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetHoverTextColor(COLORREF color) { m_hoverTextColor = color; }
    void SetPressedTextColor(COLORREF color) { m_pressedTextColor = color; }
    void SetDisabledTextColor(COLORREF color) { m_disabledTextColor = color; }
    void SetTextAlign(UINT align) { m_textAlign = align; }
    // -1 keeps a margin.
    void SetTextMargins(int left, int top, int right, int bottom);
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
    void SetUseBackgroundColor(bool use) { m_useBackgroundColor = use; }
    void SetHover(bool hover) { m_hover = hover; }
    // 0 switches it off.
    void SetCommandOnMouseUp(UINT command) { m_commandId = command; }
    void SetTooltipText(const QString &text);
    QString GetTooltipText() const { return m_tooltip; }
    // "Play (Space)" + "Ctrl+P" gives "Play (Ctrl+P)", "Stop" + "S" gives "Stop(S)".
    void AddHotkeyToTooltip(const QString &hotkey);
    // What EnableWindow answers: true when the button was disabled before.
    bool Enable(bool enable);
    int GetBitmapId() const { return m_bitmapId; }
    // The caption as drawn: whole when it fits the caption's room, else shortened with an ellipsis
    // (the tooltip then names the whole).
    QString ShownCaption() const;

    // State, for owners and tests.
    int FrameWidth() const { return m_frameWidth; }
    int FrameHeight() const { return m_frameHeight; }
    bool IsHovered() const { return m_hover; }
    bool IsPushed() const { return m_pushed; }
    bool IsMouseDown() const { return m_mouseDown; }
    bool HasFont() const { return m_font.has_value(); }
    LOGFONTW GetLogFont() const { return m_font.value_or(LOGFONTW{}); }
    bool IsAlpha() const { return m_alpha; }
    // The frame the button draws in its present state.
    enum class Frame { Normal, Hover, Pressed, Disabled };
    virtual Frame CurrentFrame() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Frame slots: the unchecked row, then the checked row (check and radio buttons).
    enum Slot { kNormal, kHover, kPressed, kDisabled, kCheckedNormal, kCheckedHover, kCheckedPressed, kCheckedDisabled };

    virtual void DrawItem(QPainter &dc, UINT itemState);
    // The frame for an item state, first match wins: disabled, pressed, hover (when there is a
    // hover frame), normal.
    virtual Frame ChooseFrame(UINT itemState) const;
    // Whether a paint corrects the pushed state to follow the cursor while the mouse is held.
    virtual bool CorrectsPushedState() const { return true; }
    UINT CurrentItemState() const;
    // Frame values follow the slot order of the unchecked row.
    static int SlotOf(Frame frame) { return static_cast<int>(frame); }
    virtual void DrawCaption(QPainter &dc, UINT itemState);
    virtual void DrawBitmap(QPainter &dc, int x, int y, int width, int height, const QImage &frame, UINT itemState);
    void paintEvent(QPaintEvent *event) override;
    // A new caption is drawn at once.
    void changeEvent(QEvent *event) override;

    // The button's own handling of the mouse (the system button's default processing included).
    virtual void OnMouseMove(QPoint point);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(QPoint point);
    virtual void OnLButtonUp(QPoint point);
    // The system button's part of a press and a release: capture and push; release and click.
    void DefaultPress();
    bool DefaultRelease();
    void SetPushed(bool pushed);
    bool Captured() const;
    bool FrameInSlot(int slot) const
    {
        MakePendingFrame(slot);
        return !m_frames[static_cast<std::size_t>(slot)].isNull();
    }
    const QImage &FrameAt(int slot) const
    {
        MakePendingFrame(slot);
        return m_frames[static_cast<std::size_t>(slot)];
    }
    void SetFrame(int slot, QImage frame)
    {
        DropPendingFrame(slot);
        m_frames[static_cast<std::size_t>(slot)] = std::move(frame);
    }
    // A frame of the last SetBitmap, rendered alone when first needed.
    void MakePendingFrame(int slot) const;
    // A frame set otherwise is no longer made from that art.
    void DropPendingFrame(int slot) const;
    // The slot of the unchecked row the present state draws (hover aside).
    int StateSlot() const;
    // During a load: the default font from the window height before the resize.
    void EnsureDefaultFont(int heightBefore);
    QRect WindowRectInParent() const;
    QRect CaptionRect() const;
    QColor CaptionColor(UINT itemState) const;
    QFont CaptionFont() const;
    // The window that gets the command id: the owner, else the parent.
    platform::ui::Window *Owner() const;

    int m_frameWidth = 0;
    int m_frameHeight = 0;
    mutable std::array<QImage, 8> m_frames;
    // The art of the last SetBitmap until its frames are made, in the skin mode of that moment.
    struct PendingArt
    {
        int id = 0;
        bool alpha = false;
        platform::ui::SkinMode mode = platform::ui::SkinMode::Normal;
        std::bitset<4> waiting{0b1111}; // by slot of the unchecked row
        bool logged = false;             // a missing art is logged once
    };
    mutable std::optional<PendingArt> m_pendingArt;
    bool m_mouseDown = false;
    bool m_hover = false;
    QString m_tooltip;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_hoverTextColor = RGB(0, 0, 0);
    COLORREF m_pressedTextColor = RGB(0, 0, 0);
    COLORREF m_disabledTextColor = RGB(100, 100, 100);
    int m_bitmapId = 0;
    std::optional<LOGFONTW> m_font;
    UINT m_textAlign = TA_CENTER;
    int m_marginLeft = 1;
    int m_marginTop = 5;
    int m_marginRight = 0;
    int m_marginBottom = 6;
    bool m_alpha = false;
    bool m_useBackgroundColor = false;
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    UINT m_commandId = 0;
    // The system button's pushed state and capture, and where the mouse was last seen.
    bool m_pushed = false;
    bool m_created = false;
    QPoint m_lastPoint{-1, -1};
};

} // namespace controls
