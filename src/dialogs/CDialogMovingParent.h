#pragma once

#include "platform/ui/Dialog.h"

#include <QPoint>

// A caption-less dialog that the user moves by dragging its body; while dragged, its owner travels
// with it so that the dialog stays centred on it. As a child window (a page) it hands the mouse to
// its parent, so that the whole parent moves. GUI thread.
class CDialogMovingParent : public platform::ui::Dialog
{
public:
    explicit CDialogMovingParent(int templateId, QWidget *parent = nullptr);

    bool IsDragging() const { return m_dragging; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnLButtonDown(WPARAM flags, QPoint point);
    void OnLButtonUp(WPARAM flags, QPoint point);
    // False when the move was handed to the parent (no handling of its own).
    bool OnMouseMove(WPARAM flags, QPoint point);
    void OnMove();

    // For a dialog whose owner keeps its place while the dialog is dragged.
    void setOwnerFollows(bool follows) { m_ownerFollows = follows; }

private:
    bool forwardToParent(UINT message, WPARAM wParam, LPARAM lParam);

    bool m_dragging = false;
    QPoint m_dragStart;
    bool m_ownerFollows = true;
};
