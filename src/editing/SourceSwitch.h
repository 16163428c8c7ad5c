#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The record side of rebuilding the edited source in place: the stream numbers a project gets when
// the user picks another stream or camera, the markers kept across the reload, and the clips a
// removal takes. Pure functions; any thread.
namespace editing {

// One stream change of the edit: kind 0 video, 1 audio, 2 subtitles; indexes within the kind, -1
// none. `preview` holds the stream dialog's preview indexes.
struct EditedStreamChange
{
    int kind = 0;
    int newIndex = -1;
    std::array<int, 3> preview{-1, -1, -1};
    // The source is one AVI holding two "XBLB" video streams (one per camera).
    bool xblbSource = false;
    // The project's groups are the two cameras of a pair.
    bool twoCameraEdit = false;
};

// Writes the change into the first track of the first group (numbers counted from 1, 0 none) and
// the second camera's group; false, with nothing changed, when the timeline has no group, its first
// group no track or that track no clip.
bool RewriteEditedStreams(KVN_TimeLine &timeline, const EditedStreamChange &change);

// Drops every marker lying exactly at `end` (the control puts one there that a reload would
// duplicate); the others keep their order.
void DropMarkersAt(KVN_TimeLineView &view, std::int64_t end);

// A clip of the first group's first track: its number and its source path.
struct TimelineClipRef
{
    int number = 0;
    QString path;
};
// The clips laid end to end, each as long as its stop value. All of them, or only the first whose
// span holds `position` (start <= position < start + length); none when it lies past the last.
std::vector<TimelineClipRef> ClipsToRemove(const KVN_TimeLine &timeline, std::int64_t position, bool all);

// Whether a path names camera `camera` (0 front, 1 rear) by its "CAM1"/"CAM2" tag.
bool PathNamesCamera(const QString &path, int camera);

} // namespace editing
