#pragma once

#include "Interfaces.h"

namespace platform::graph {

// The reference clock graphs use by default: a monotonic clock in 100-ns units. Any thread.
class SystemClock final : public RefCounted<IReferenceClock>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT GetTime(REFERENCE_TIME *time) override;
};

} // namespace platform::graph
