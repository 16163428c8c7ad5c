/*
 * Carries out the faults a plan describes: a source file cut short once, read errors over a range
 * of offsets, and writers held until released. The stall flag changes under m_stallLock, and
 * waiters look again at each wake.
 */
#include "components/editengine/FaultPlan.h"

#include <QFile>

#include <unistd.h>

namespace editengine {

namespace {

void truncateSource(const FaultPlan &plan)
{
    if (plan.truncated.load())
        return;
    const std::lock_guard lock(plan.truncateLock);
    // Asked again under the lock, since two threads may both have passed the first test.
    if (plan.truncated.load())
        return;
    (void)::truncate(QFile::encodeName(plan.truncatePath).constData(), plan.truncateAt);
    plan.truncated = true;
}

} // namespace

void FaultPlan::stallWriters(bool on)
{
    {
        const std::lock_guard lock(m_stallLock);
        m_writersStalled = on;
    }
    m_stallChanged.notify_all();
}

// `leave` runs with m_stallLock held and is asked again only on a wake, so a change to its answer
// needs wakeStalledWriters.
void FaultPlan::waitWhileWritersStalled(const std::function<bool()> &leave) const
{
    std::unique_lock lock(m_stallLock);
    m_stallChanged.wait(lock, [&] { return !m_writersStalled || leave(); });
}

bool FaultPlan::waitWhileWritersStalledFor(std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_stallLock);
    return m_stallChanged.wait_for(lock, bound, [&] { return !m_writersStalled; });
}

void FaultPlan::wakeStalledWriters() const
{
    {
        // Taken so that a writer between its look at `leave` and its wait does not miss the wake.
        const std::lock_guard lock(m_stallLock);
    }
    m_stallChanged.notify_all();
}

int plannedReadError(const FaultPlan *plan, std::int64_t offset)
{
    if (!plan)
        return 0;
    if (!plan->truncatePath.isEmpty() && !plan->truncateOnCopy && offset >= plan->truncateAt)
        truncateSource(*plan);
    // Only the offset passed counts, with readTo excluded: 100 to 200 fails at 199 but not at 200.
    return plan->readError && offset >= plan->readFrom && offset < plan->readTo ? plan->readError : 0;
}

void truncateAtCopy(const FaultPlan *plan)
{
    if (plan && !plan->truncatePath.isEmpty() && plan->truncateOnCopy)
        truncateSource(*plan);
}

} // namespace editengine
