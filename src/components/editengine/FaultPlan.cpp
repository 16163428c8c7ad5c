#include "components/editengine/FaultPlan.h"

#include <QFile>

#include <unistd.h>

namespace editengine {

namespace {

void truncateSource(const FaultPlan &plan)
{
    if (!plan.truncated.exchange(true))
        (void)::truncate(QFile::encodeName(plan.truncatePath).constData(), plan.truncateAt);
}

} // namespace

int plannedReadError(const FaultPlan *plan, std::int64_t offset)
{
    if (!plan)
        return 0;
    if (!plan->truncatePath.isEmpty() && !plan->truncateOnCopy && offset >= plan->truncateAt)
        truncateSource(*plan);
    return plan->readError && offset >= plan->readFrom && offset < plan->readTo ? plan->readError : 0;
}

void truncateAtCopy(const FaultPlan *plan)
{
    if (plan && !plan->truncatePath.isEmpty() && plan->truncateOnCopy)
        truncateSource(*plan);
}

} // namespace editengine
