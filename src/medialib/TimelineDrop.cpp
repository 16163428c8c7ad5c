#include "medialib/TimelineDrop.h"

#include "timeline/TimelineCodes.h"

#include <algorithm>

namespace medialib {

namespace {

KVN_TimeLineClip clipOf(const DroppedItem &item)
{
    KVN_TimeLineClip clip;
    clip.start = 0;
    clip.stop = item.duration;
    clip.src = item.path;
    clip.index = item.indexPath;
    return clip;
}

KVN_TimeLineClip copyOf(const KVN_TimeLineClip &clip)
{
    KVN_TimeLineClip copy;
    copy.CopyFrom(clip);
    return copy;
}

std::int64_t lengthOf(const std::vector<KVN_TimeLineClip> &clips)
{
    std::int64_t total = 0;
    for (const KVN_TimeLineClip &clip : clips)
        total += clip.stop - clip.start;
    return total;
}

} // namespace

bool IsInsertionMarked(const std::vector<KVN_TimeLineMarker> &markers, std::int64_t dropTime, std::int64_t length)
{
    if (dropTime <= 0 || dropTime >= length)
        return true;
    const KVN_TimeLineMarker *before = nullptr;
    for (const KVN_TimeLineMarker &marker : markers)
        if (marker.time <= dropTime && (!before || marker.time >= before->time))
            before = &marker;
    return !before || before->flags != 0;
}

ClipInsertion PlanClipInsertion(const std::vector<KVN_TimeLineClip> &oldClips,
                                const std::vector<KVN_TimeLineMarker> &oldMarkers, std::int64_t dropTime,
                                bool marked, const std::vector<DroppedItem> &items)
{
    ClipInsertion plan;
    std::vector<KVN_TimeLineClip> added;
    for (const DroppedItem &item : items)
        added.push_back(clipOf(item));

    if (dropTime <= 0 || oldClips.empty()) {
        plan.clips = std::move(added);
        for (const KVN_TimeLineClip &clip : oldClips)
            plan.clips.push_back(copyOf(clip));
    } else {
        std::int64_t start = 0;
        std::size_t containing = oldClips.size();
        for (std::size_t i = 0; i < oldClips.size(); ++i) {
            const std::int64_t end = start + oldClips[i].stop - oldClips[i].start;
            if (end > dropTime) {
                containing = i;
                break;
            }
            start = end;
        }
        if (containing == oldClips.size()) {
            for (const KVN_TimeLineClip &clip : oldClips)
                plan.clips.push_back(copyOf(clip));
            for (KVN_TimeLineClip &clip : added)
                plan.clips.push_back(std::move(clip));
        } else {
            const std::int64_t firstCopyEnd = start + oldClips[containing].stop - oldClips[containing].start;
            for (std::size_t i = 0; i <= containing; ++i)
                plan.clips.push_back(copyOf(oldClips[i]));
            const std::int64_t addedLength = lengthOf(added);
            for (KVN_TimeLineClip &clip : added)
                plan.clips.push_back(std::move(clip));
            for (std::size_t i = containing; i < oldClips.size(); ++i)
                plan.clips.push_back(copyOf(oldClips[i]));
            if (marked) {
                const std::int64_t secondCopy = firstCopyEnd + addedLength;
                plan.newMarkers = {{dropTime, 0, 0},
                                   {firstCopyEnd, timeline::MarkerFlag::SelectInterval, 0},
                                   {secondCopy, 0, 0},
                                   {secondCopy + (dropTime - start), timeline::MarkerFlag::SelectInterval, 0}};
            }
        }
    }
    plan.growth = lengthOf(plan.clips) - lengthOf(oldClips);
    for (const KVN_TimeLineMarker &marker : oldMarkers) {
        KVN_TimeLineMarker moved = marker;
        if (dropTime > 0 && moved.time >= dropTime)
            moved.time += plan.growth;
        else if (dropTime <= 0)
            moved.time += plan.growth; // everything lies after new clips put first
        plan.markers.push_back(moved);
    }
    return plan;
}

} // namespace medialib
