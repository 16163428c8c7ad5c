#pragma once

#include "timeline/TimelineRecords.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace medialib {

// Library items dropped at a point of the view (client coordinates), by item id.
struct DropRecord
{
    std::vector<std::int32_t> ids;
    QPoint point;
};

// The program's drag format of library items: their ids, never addresses.
inline constexpr char kMediaLibElementFormat[] = "MediaLibElement";
QByteArray SerializeItemIds(const std::vector<std::int32_t> &ids);
// The ids of a payload; a payload of the wrong length gives none.
std::vector<std::int32_t> ParseItemIds(const QByteArray &payload);

// One library item dropped onto a timeline: a clip over the whole file.
struct DroppedItem
{
    QString path;
    QString indexPath;
    std::int64_t duration = 0; // 100-ns units
};

// How a drop changes the first track of the edited timeline.
struct ClipInsertion
{
    std::vector<KVN_TimeLineClip> clips;        // the new clip list
    std::vector<KVN_TimeLineMarker> markers;    // the old markers, those at or after the drop moved
    std::vector<KVN_TimeLineMarker> newMarkers; // the cut-out interval around the drop, when marked
    std::int64_t growth = 0;                    // new length - old length
};

// Inserts whole-file clips at dropTime without cutting any clip: the containing clip is repeated
// after the new ones and, when the insertion is marked, four interval markers make it play only
// up to the drop before them and only from the drop after them. At or after the end the clips
// are appended; at 0 or before (or into no clips) they come first.
ClipInsertion PlanClipInsertion(const std::vector<KVN_TimeLineClip> &oldClips,
                                const std::vector<KVN_TimeLineMarker> &oldMarkers, std::int64_t dropTime,
                                bool marked, const std::vector<DroppedItem> &items);

// Appends whole-file clips to a stored timeline text (a tab that is not being edited): with two
// groups each item's companion clip goes to the second group (companions[i], empty path: none); the
// paths join the timeline's file list when it has one, and the last marker moves later by the
// added length. False, text unchanged, when the text cannot be read or written.
bool AppendItemsToTimelineText(QString &text, const std::vector<DroppedItem> &items,
                               const std::vector<DroppedItem> &companions);

// Whether a drop at dropTime is marked: unless it lies inside the timeline and the last marker at
// or before it has its state flag clear; with no marker at or before it, it is marked.
bool IsInsertionMarked(const std::vector<KVN_TimeLineMarker> &markers, std::int64_t dropTime, std::int64_t length);

} // namespace medialib
