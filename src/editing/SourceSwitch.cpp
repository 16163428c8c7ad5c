/*
 * Edits the timeline records when an edited source is rebuilt, and tells which clips a removal
 * takes and which camera a path names. The functions share no state and look at the first group's
 * first track, apart from the second camera's group and the marker list. Stream numbers in the
 * records count from 1 with 0 for none, while the change counts from 0 with -1 for none, so adding
 * 1 converts both cases.
 */
#include "editing/SourceSwitch.h"

#include <algorithm>

namespace editing {

bool RewriteEditedStreams(KVN_TimeLine &timeline, const EditedStreamChange &change)
{
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return false;
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.video = change.preview[0] + 1;
    track.audio = change.preview[1] + 1;
    track.text = change.preview[2] + 1;
    // The new index replaces the preview's for its own kind only: preview {0, 1, -1} with kind 1
    // and index 2 gives video 1, audio 3, text 0.
    switch (change.kind) {
    case 0: track.video = change.newIndex + 1; break;
    case 1: track.audio = change.newIndex + 1; break;
    case 2: track.text = change.newIndex + 1; break;
    default: break;
    }
    // The camera not shown goes along as the further video stream. It follows the chosen one on
    // every change, so switching back and forth never leaves both cameras on one stream.
    if (change.xblbSource && track.extraVideo.size() <= 1 && (track.video == 1 || track.video == 2))
        track.extraVideo = {track.video == 1 ? 2 : 1};
    if (change.twoCameraEdit && timeline.groups.size() >= 2 && !timeline.groups[1].tracks.empty())
        timeline.groups[1].tracks[0].video = change.preview[0] + 1;
    return true;
}

void DropMarkersAt(KVN_TimeLineView &view, std::int64_t end)
{
    std::erase_if(view.markers, [end](const KVN_TimeLineMarker &marker) { return marker.time == end; });
}

std::vector<TimelineClipRef> ClipsToRemove(const KVN_TimeLine &timeline, std::int64_t position, bool all)
{
    std::vector<TimelineClipRef> out;
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty())
        return out;
    const std::vector<KVN_TimeLineClip> &clips = timeline.groups[0].tracks[0].clips;
    // Clips 100 and 50 long span 0 to 99 and 100 to 149, so position 100 takes clip 1 and position
    // 150 takes none.
    std::int64_t start = 0;
    for (int n = 0; n < static_cast<int>(clips.size()); ++n) {
        const KVN_TimeLineClip &clip = clips[static_cast<std::size_t>(n)];
        const std::int64_t length = clip.stop;
        if (all) {
            out.push_back({n, clip.src});
        } else if (start <= position && position < start + length) {
            out.push_back({n, clip.src});
            break;
        }
        start += length;
    }
    return out;
}

bool PathNamesCamera(const QString &path, int camera)
{
    return path.contains(QStringLiteral("CAM%1").arg(camera + 1));
}

} // namespace editing
