#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>

#include <cstdint>
#include <vector>

// What the media library control asks of the main view. GUI thread.
class IMediaLibraryHost
{
public:
    virtual bool IsTabletMode() const = 0;
    // 0 the preview player runs, 1 the editing player, 2 none.
    virtual int GetPlayingPlayer() = 0;
    virtual std::int32_t GetPreviewItemId() const = 0;
    // The view's Add Media Files command (a click on the empty library, command 203).
    virtual void OnMediaLibraryAddFiles() = 0;
    // Whether a point (screen coordinates) lies on one of the view's library pane splitters.
    virtual bool IsOnPaneSplitter(QPoint /*globalPoint*/) { return false; }
    // A mouse message at a point (screen coordinates) sent on to the view in its client coordinates.
    virtual void ForwardMouseToView(UINT /*message*/, WPARAM /*keys*/, QPoint /*globalPoint*/) {}
    // The Delete key over a selection: the view removes the items at these shown indices.
    virtual void RemoveMediaLibraryItems(const std::vector<int> & /*indices*/) {}
    // A reordering drop: the moved item goes before the target (after it when after is set).
    virtual void MoveMediaLibraryItem(std::int32_t /*targetId*/, std::int32_t /*movedId*/, bool /*after*/) {}

protected:
    ~IMediaLibraryHost() = default;
};
