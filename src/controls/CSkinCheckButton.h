#pragma once

#include "controls/CSkinButton.h"

namespace controls {

// The two-state buttons' shared part: a four-by-two frame grid (unchecked row, checked row), the
// check state kept in the object (BM_SETCHECK / BM_GETCHECK), painted on their own, and a click
// released inside posted to the parent as WM_COMMAND before the state changes. GUI thread only.
class SkinTwoStateButton : public CSkinButton
{
public:
    bool SetBitmap(int id, bool alpha) override;
    // Filled behind the frame and the caption.
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    UINT GetCheck() const { return m_check; }
    bool IsInside() const { return m_inside; }
    Frame CurrentFrame() const override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    explicit SkinTwoStateButton(QWidget *parent, bool radio);
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_radio;
    COLORREF m_bkColor = RGB(255, 255, 255);
    bool m_inside = false;
    UINT m_check = BST_UNCHECKED;
};

// A check box: a click toggles it (any state other than 1 becomes 1).
class CSkinCheckButton : public SkinTwoStateButton
{
public:
    explicit CSkinCheckButton(QWidget *parent = nullptr) : SkinTwoStateButton(parent, false) {}

protected:
    // The caption placed by DrawText: left, centred or right by the alignment, top-aligned.
    void DrawCaption(QPainter &dc, UINT itemState) override;
};

// A radio button: a click checks it; it never clears itself (its owner unchecks the others).
class CSkinRadioButton : public SkinTwoStateButton
{
public:
    explicit CSkinRadioButton(QWidget *parent = nullptr) : SkinTwoStateButton(parent, true) {}
};

} // namespace controls
