#pragma once

class MediaLibraryItemInfo;
class QWidget;

namespace shell {

// What the stream selection asks of the main view. GUI thread.
class IStreamSelectionPanelHost
{
public:
    // The view's window: the dialog's parent and the owner it returns under.
    virtual QWidget *GetViewWidget() const = 0;
    // The Stream Selection command enabled while a selection exists, greyed without one.
    virtual void EnableStreamSelectionCommand(bool enabled) = 0;
    // The first (which 1) or second (which 2) camera's file of a two-camera item; null without one.
    virtual const MediaLibraryItemInfo *FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const = 0;

protected:
    ~IStreamSelectionPanelHost() = default;
};

} // namespace shell
