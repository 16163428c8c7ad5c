#pragma once

class CPlayerAdvBase;
class ISliderControl;
class QWidget;

namespace shell {

// The view's steps the layout takes part in, each a virtual of the view that a subclass may
// replace: the layout asks through here, so that an override takes effect (several come back to
// the layout panel itself when not replaced). GUI thread.
class ILayoutSteps
{
public:
    virtual ~ILayoutSteps() = default;

    // The layout, the column's width in it and the timeline control it places (null before the
    // first update made it).
    virtual void RecalcLayout() = 0;
    virtual ISliderControl *TimelineControl() const = 0;
    virtual int LayoutMediaLibraryWidth() const = 0;
    virtual void PlaceDragFilesWindow() = 0;
    virtual void UpdateMediaLibraryPanel() = 0;

    // Full screen and the frame's menu drawing.
    virtual QWidget *FullScreenVideoWindow() const = 0;
    virtual bool IsFullScreenSuspended() const = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void EnableMenuDrawing(bool on) = 0;

    // The players, their windows and the second camera's.
    virtual CPlayerAdvBase *EditingPlayer() const = 0;
    virtual CPlayerAdvBase *PreviewPlayer() const = 0;
    virtual void AttachVideoWindows() = 0;
    virtual bool IsFirstCameraSelected() const = 0;
    virtual bool HasTwoCameraItem() = 0;
    virtual void KeepSecondCameraWindowInPlace() = 0;
};

} // namespace shell
