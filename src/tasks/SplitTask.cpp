/*
 * Translates between split settings and the task record that the engine's job carries. The record
 * has one value and a unit, and the unit alone says whether the value is a duration, a size or a
 * number of parts.
 */
#include "tasks/SplitTask.h"

#include "timeline/TimelineCodes.h"

#include <algorithm>
#include <cstdint>

namespace tasks {

KVN_TimeLineTask MakeSplitTask(const SplitSettings &given)
{
    // Never a split of an unknown kind or into fewer than two parts.
    SplitSettings settings = given;
    // Works on a copy, so the caller's settings stay as given.
    settings.Normalize();
    KVN_TimeLineTask task;
    task.type = timeline::TaskType::Autosplit;
    switch (settings.type) {
    case SplitSettings::BySize:
        task.time = settings.size;
        task.timeFormat = timeline::TimeUnit::Bytes;
        break;
    case SplitSettings::IntoParts:
        task.time = settings.parts;
        task.timeFormat = timeline::TimeUnit::Parts;
        break;
    default:
        task.time = settings.duration;
        task.timeFormat = timeline::TimeUnit::Units100ns;
        break;
    }
    return task;
}

// On false neither settings nor sources has been touched. On success only the type and its own
// value change; the values of the other two types stay.
bool LoadSplitTask(const KVN_TimeLine &task, SplitSettings &settings, QStringList &sources)
{
    if (task.groups.empty() || task.groups[0].tasks.empty() ||
        task.groups[0].tasks[0].type != timeline::TaskType::Autosplit)
        return false;
    const KVN_TimeLineTask &split = task.groups[0].tasks[0];
    switch (split.timeFormat) {
    case timeline::TimeUnit::Parts:
        settings.type = SplitSettings::IntoParts;
        // A stored value of 1 or less becomes 2, and one above the int range stops at INT32_MAX
        // before the cast.
        settings.parts = static_cast<int>(std::clamp<std::int64_t>(split.time, 2, INT32_MAX));
        break;
    case timeline::TimeUnit::Bytes:
        settings.type = SplitSettings::BySize;
        settings.size = split.time;
        break;
    default:
        settings.type = SplitSettings::ByDuration;
        settings.duration = split.time;
        break;
    }
    sources.clear();
    if (!task.groups[0].tracks.empty())
        for (const KVN_TimeLineClip &clip : task.groups[0].tracks[0].clips)
            sources << clip.src;
    return true;
}

void FillSplitTask(const KVN_TimeLine &stored, const SplitSettings &settings, KVN_TimeLine &out)
{
    // The whole record is taken over first, so tracks, clips and any further tasks survive; only
    // the first task is replaced. A missing group or task is made so that index 0 exists.
    out.Assign(stored);
    if (out.groups.empty())
        out.SetGroupCount(1);
    if (out.groups[0].tasks.empty())
        out.groups[0].SetTaskCount(1);
    out.groups[0].tasks[0] = MakeSplitTask(settings);
}

} // namespace tasks
