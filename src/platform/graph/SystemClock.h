#pragma once

#include "Interfaces.h"

#include <functional>

namespace platform::graph {

// Where a clock, and whatever paces itself by that clock, reads the time: monotonic, in 100-ns
// units. Called on any thread. Its creator chooses it; `monotonicNow` unless said otherwise.
using TimeSource = std::function<REFERENCE_TIME()>;

// The system's monotonic time in 100-ns units. Any thread.
REFERENCE_TIME monotonicNow();

// The reference clock graphs use by default: a monotonic clock in 100-ns units. Any thread.
class SystemClock final : public RefCounted<IReferenceClock>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT GetTime(REFERENCE_TIME *time) override;
};

} // namespace platform::graph
