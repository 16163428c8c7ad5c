/*
 * Carries out a drop of library items on a timeline. Item ids travel as a little-endian byte
 * payload, and the dropped items then take one of two paths. A stored timeline text is parsed,
 * extended at its end and written back, while for an edited timeline a plan of clips and markers
 * is computed from the old lists, which stay untouched, and returned. Both paths build their new
 * clips with the same helper, and nothing is kept between calls.
 */
#include "medialib/TimelineDrop.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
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

// Works from a const clip, so the old list stays whole and one of its clips can enter the plan
// twice.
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

QByteArray SerializeItemIds(const std::vector<std::int32_t> &ids)
{
    QByteArray payload;
    for (const std::int32_t id : ids) {
        // Unsigned, so that a negative id shifts as a plain bit pattern: 258 becomes 02 01 00 00
        // and -1 becomes FF FF FF FF.
        const auto value = static_cast<std::uint32_t>(id);
        for (int shift = 0; shift < 32; shift += 8)
            payload.append(static_cast<char>((value >> shift) & 0xFF));
    }
    return payload;
}

std::vector<std::int32_t> ParseItemIds(const QByteArray &payload)
{
    std::vector<std::int32_t> ids;
    if (payload.size() % 4 != 0)
        return ids;
    for (qsizetype at = 0; at < payload.size(); at += 4) {
        // Each byte passes through uint8_t first, because a signed char from 0x80 up would
        // sign-extend and set the higher bits too.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(payload[at + i])) << (8 * i);
        ids.push_back(static_cast<std::int32_t>(value));
    }
    return ids;
}

bool AppendItemsToTimelineText(QString &text, const std::vector<DroppedItem> &items,
                               const std::vector<DroppedItem> &companions)
{
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline)) || timeline.groups.empty())
        return false;
    // Guarantees that tracks[0] exists in both groups the loop below appends to.
    for (KVN_TimeLineGroup &group : timeline.groups)
        if (group.tracks.empty())
            group.SetTrackCount(1);
    std::int64_t added = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        added += items[i].duration;
        timeline.groups[0].tracks[0].clips.push_back(clipOf(items[i]));
        // The companion list may be shorter than the items. A companion's own duration does not
        // count in the added length.
        if (timeline.groups.size() > 1 && i < companions.size() && !companions[i].path.isEmpty())
            timeline.groups[1].tracks[0].clips.push_back(clipOf(companions[i]));
        if (timeline.view && timeline.view->timelineFiles)
            timeline.view->timelineFiles->entries.push_back({items[i].path, items[i].indexPath});
    }
    if (timeline.view && !timeline.view->markers.empty()) {
        // The markers need not be in time order. Of several sharing the latest time, max_element
        // picks the first, and only that one moves.
        auto last = std::max_element(timeline.view->markers.begin(), timeline.view->markers.end(),
                                     [](const KVN_TimeLineMarker &a, const KVN_TimeLineMarker &b) { return a.time < b.time; });
        last->time += added;
    }
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0] = std::move(timeline);
    return WriteTimelinesText(root, text);
}


bool IsInsertionMarked(const std::vector<KVN_TimeLineMarker> &markers, std::int64_t dropTime, std::int64_t length)
{
    if (dropTime <= 0 || dropTime >= length)
        return true;
    const KVN_TimeLineMarker *before = nullptr;
    // Works on an unsorted list: the latest time not after the drop wins, and among equal times
    // the one further down the list.
    for (const KVN_TimeLineMarker &marker : markers)
        if (marker.time <= dropTime && (!before || marker.time >= before->time))
            before = &marker;
    return !before || before->flags != 0;
}

// Example used below: old clips A (length 100) and B (50), one new item N (30), dropped at 120. B
// spans 100 to 150 and contains the drop, so the list becomes A B N B.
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
            // Strict, so a drop exactly on a boundary belongs to the clip that starts there. With
            // no such clip the drop is at or past the end.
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
                // In the example the first B ends at 150 and the second starts at 180. The markers
                // fall at 120, 150, 180 and 200, which flags 120 to 150 and 180 to 200 at their
                // closing ends.
                const std::int64_t secondCopy = firstCopyEnd + addedLength;
                plan.newMarkers = {{dropTime, 0, 0},
                                   {firstCopyEnd, timeline::MarkerFlag::SelectInterval, 0},
                                   {secondCopy, 0, 0},
                                   {secondCopy + (dropTime - start), timeline::MarkerFlag::SelectInterval, 0}};
            }
        }
    }
    // Includes the repeated clip, not just the new ones: 80 in the example. An old marker at 130,
    // 30 into B, moves to 210, which is 30 into the second B.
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
