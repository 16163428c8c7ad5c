#pragma once

#include <cstdint>

namespace shell {

// The Player tab's preview as playback drives it: the item it shows and whether it plays (the
// transport's state). GUI thread.
class IPreviewPlayback
{
public:
    // The previewed library item; -1 before the first preview.
    virtual std::int32_t ItemId() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetPlaying(bool playing) = 0;

protected:
    ~IPreviewPlayback() = default;
};

} // namespace shell
