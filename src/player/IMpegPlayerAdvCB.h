#pragma once

#include "platform/base/HResult.h"

#include <cstdint>

// Receives a player's events: 1 the tick while the graph runs (about every 100 ms), 2 the end of
// the stream. Called on the player's worker thread and on the thread that seeks; never while the
// player holds its command lock.
class IMpegPlayerAdvCB
{
public:
    enum : std::int32_t {
        kEventTick = 1,
        kEventComplete = 2,
    };

    virtual HRESULT OnEvent(std::int32_t event) = 0;

protected:
    ~IMpegPlayerAdvCB() = default;
};
