#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Time.h"

#include <cstdint>

namespace controls {

// Frame numbers within a second, answered by the main view for the time fields. Times are 100-ns
// units. GUI thread.
class IFrameInSecCB
{
public:
    virtual ~IFrameInSecCB() = default;
    // The number of the frame that holds time, counted from its second's start.
    virtual HRESULT GetFrameInSecond(std::int64_t time, int *frame) = 0;
    // The time of a frame counted from a second's start; frame may be -1 or past the second's last
    // frame, which the implementer resolves into the neighbouring seconds.
    virtual HRESULT GetFrameTime(std::int64_t secondStart, int frame, std::int64_t *time) = 0;
    // The second that holds time as the fields count frames in it, by its clock time (a whole
    // number of seconds). The implementer may start its seconds where the pictures start within a
    // second, so that each second begins with a picture.
    virtual std::int64_t GetFieldSecond(std::int64_t time) { return time - time % platform::kUnitsPerSecond; }
};

// The step buttons' callback: direction +1 or -1.
class IButtonScrollArrowPushedCB
{
public:
    virtual ~IButtonScrollArrowPushedCB() = default;
    virtual void OnArrowPushed(int direction) = 0;
};

} // namespace controls
