/*
 * Gives graphs a reference clock based on std::chrono::steady_clock, so its time never runs
 * backwards when the system date is changed.
 */
#include "SystemClock.h"

#include <chrono>

namespace platform::graph {

REFERENCE_TIME monotonicNow()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Nanoseconds become 100-ns units, rounded down: 1,234 gives 12.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

HRESULT SystemClock::QueryInterface(const IID &iid, void **object)
{
    return queryInterfaceTable(this, iid, object, {{IID_IReferenceClock, static_cast<IReferenceClock *>(this)}});
}

HRESULT SystemClock::GetTime(REFERENCE_TIME *time)
{
    if (!time)
        return E_POINTER;
    *time = monotonicNow();
    return S_OK;
}

} // namespace platform::graph
