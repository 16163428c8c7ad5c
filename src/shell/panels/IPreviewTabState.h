#pragma once

#include <cstdint>

namespace shell {

// The Player tab's preview as a tab switch meets it: the item it shows, its state kept when the
// tab is left, and its full-screen buttons after the tab's reset. GUI thread.
class IPreviewTabState
{
public:
    // The previewed library item; -1 before the first preview.
    virtual std::int32_t ItemId() const = 0;
    // Leaving the Player tab: the position and streams are kept for its next showing.
    virtual void saveTabState() = 0;
    // The full-screen buttons: shown only when the preview has video.
    virtual void updateVideoPanelButtons() = 0;

protected:
    ~IPreviewTabState() = default;
};

} // namespace shell
