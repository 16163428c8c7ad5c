#pragma once

#include <cstdint>

namespace shell {

// What the playback asks of the timeline panel: whether the mouse holds the cursor, and the marker
// editor's movie length, moved marker and current pair as the playing position moves. GUI thread.
class IPlaybackTimeline
{
public:
    virtual bool isCursorPressed() const = 0;
    // The edit's length on the timeline, measured when asked after it was forgotten.
    virtual std::int64_t movieLength() = 0;
    virtual void forgetMovieLength() = 0;
    // No marker counts as being dragged any more.
    virtual void forgetMovedMarker() = 0;
    // The current marker pair taken from the cursor's position; true when it changed.
    virtual bool updateCurrentPairFromPosition() = 0;
    // The selection fields follow where the cursor was put.
    virtual void followCursor() = 0;

protected:
    ~IPlaybackTimeline() = default;
};

} // namespace shell
