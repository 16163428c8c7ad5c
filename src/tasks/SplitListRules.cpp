#include "tasks/SplitListRules.h"

#include "core/FileNameUtils.h"
#include "timeline/TimelineCodes.h"

namespace tasks {

bool IsExcludedSplitExtension(const QString &path)
{
    static const QStringList kExcluded{QStringLiteral("IFO"),   QStringLiteral("BUP"), QStringLiteral("mlmix"),
                                       QStringLiteral("txt"),   QStringLiteral("pdf"), QStringLiteral("cwp"),
                                       QStringLiteral("inx"),   QStringLiteral("xtl"), QStringLiteral("jxtl"),
                                       QStringLiteral("grf"),   QStringLiteral("jpg"), QStringLiteral("zip"),
                                       QStringLiteral("mpaidx")};
    return kExcluded.contains(GetFileExtension(path), Qt::CaseInsensitive);
}

MoveButtons MoveButtonsEnabled(int firstSelected, int rows)
{
    MoveButtons state;
    const int last = rows - 1;
    if (firstSelected == 0) {
        state.down = rows >= 2;
    } else if (firstSelected == last) {
        state.up = rows >= 2;
    } else if (firstSelected + 1 != rows) {
        // Neither the first nor the last row; no selection (-1) counts here as well.
        state.up = state.down = true;
    }
    return state;
}

ListMenuState ListMenuEnabled(const std::vector<int> &selected, int rows)
{
    ListMenuState state;
    state.deleteSelected = !selected.empty();
    state.clearSelectAllStart = rows > 0;
    const bool one = selected.size() == 1;
    state.moveUp = one && selected.front() > 0;
    state.moveDown = one && selected.front() < rows - 1;
    state.openAndExplore = one;
    return state;
}

ValueProblem ValidateSplitValues(const SplitSettings &settings)
{
    if (settings.type == SplitSettings::BySize && settings.size <= 0)
        return {"spl_split_tsp_size_should_be_more_than_zero", "Size value should be more than zero!"};
    if (settings.type == SplitSettings::ByDuration && settings.duration <= 0)
        return {"spl_split_tsp_time_should_be_more_than_zero", "Time value should be more than zero!"};
    return {};
}

KVN_TimeLineTask MakeSplitTask(const SplitSettings &given)
{
    // Never a split of an unknown kind or into fewer than two parts.
    SplitSettings settings = given;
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

bool LoadSplitTask(const KVN_TimeLine &task, SplitSettings &settings, QStringList &sources)
{
    if (task.groups.empty() || task.groups[0].tasks.empty() ||
        task.groups[0].tasks[0].type != timeline::TaskType::Autosplit)
        return false;
    const KVN_TimeLineTask &split = task.groups[0].tasks[0];
    switch (split.timeFormat) {
    case timeline::TimeUnit::Parts:
        settings.type = SplitSettings::IntoParts;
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
    out.Assign(stored);
    if (out.groups.empty())
        out.SetGroupCount(1);
    if (out.groups[0].tasks.empty())
        out.groups[0].SetTaskCount(1);
    out.groups[0].tasks[0] = MakeSplitTask(settings);
}

} // namespace tasks
