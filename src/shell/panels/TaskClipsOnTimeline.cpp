#include "shell/panels/TaskClipsOnTimeline.h"

#include "components/slider/SliderApi.h"
#include "timeline/TimelineCodes.h"

#include "platform/base/HResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace shell {

namespace {

// A clip's times as the engine cuts them: a stop of 0 or less (0 to 0 included, the whole file)
// runs to the file's end, a start below 0 is the file's start; a clip timed in positions is the
// whole file unless it stops at the beginning. The file's end reads as the largest time.
KVN_TimeLineClip asTheEngineCuts(KVN_TimeLineClip clip)
{
    constexpr std::int64_t kFileEnd = std::numeric_limits<std::int64_t>::max();
    if (clip.timeFormat == timeline::TimeUnit::Position) {
        clip.stop = clip.stop == timeline::Position::Begin ? 0 : kFileEnd;
        clip.start = 0;
    } else {
        clip.start = std::max<std::int64_t>(0, clip.start);
        if (clip.stop <= 0)
            clip.stop = kFileEnd;
    }
    return clip;
}

// For each clip (as the engine cuts it), the file on the control's timeline that holds it: the
// files taken in the clips' order, so a file met twice takes its clips in turn; files.size() for
// a clip of a file the timeline does not hold.
std::vector<std::size_t> holdingFiles(const std::vector<KVN_TimeLineClip> &files,
                                      const std::vector<KVN_TimeLineClip> &clips)
{
    const auto holds = [](const KVN_TimeLineClip &file, const KVN_TimeLineClip &clip) {
        return file.src == clip.src && clip.start < file.stop && clip.stop > file.start;
    };
    const auto find = [&files, &holds](const KVN_TimeLineClip &clip, std::size_t first) {
        std::size_t file = first;
        while (file < files.size() && !holds(files[file], clip))
            ++file;
        return file;
    };
    std::vector<std::size_t> holding;
    std::size_t from = 0;
    for (const KVN_TimeLineClip &clip : clips) {
        std::size_t file = find(clip, from);
        if (file == files.size())
            file = find(clip, 0);
        if (file != files.size())
            from = file;
        holding.push_back(file);
    }
    return holding;
}

// The files on the control's timeline, in order; empty without any.
std::vector<KVN_TimeLineClip> timelineFiles(ISliderControl &control)
{
    KVN_TimeLine full;
    if (FAILED(control.GetTimeline(full)) || full.groups.empty() || full.groups[0].tracks.empty())
        return {};
    return full.groups[0].tracks[0].clips;
}

// The clips of a task whose times leave the file's start or end open get the times of the file
// on the control's timeline that holds them, as an edit of that file builds its clips.
void closeOpenClipTimes(ISliderControl &control, KVN_TimeLine &task)
{
    const std::vector<KVN_TimeLineClip> files = timelineFiles(control);
    for (KVN_TimeLineGroup &group : task.groups)
        for (KVN_TimeLineTrack &track : group.tracks) {
            std::vector<KVN_TimeLineClip> cut;
            for (const KVN_TimeLineClip &clip : track.clips)
                cut.push_back(asTheEngineCuts(clip));
            const std::vector<std::size_t> holding = holdingFiles(files, cut);
            for (std::size_t i = 0; i < track.clips.size(); ++i) {
                KVN_TimeLineClip &clip = track.clips[i];
                const bool open = clip.timeFormat == timeline::TimeUnit::Position || clip.start < 0 || clip.stop <= 0;
                if (!open || holding[i] == files.size())
                    continue;
                const KVN_TimeLineClip &held = files[holding[i]];
                clip.start = std::max(cut[i].start, held.start);
                clip.stop = std::min(cut[i].stop, held.stop);
                clip.timeFormat = timeline::TimeUnit::Units100ns;
            }
        }
}

} // namespace

std::vector<KVN_TimeLineMarker> clipsAsKeptMarkers(ISliderControl &control, const KVN_TimeLine &task)
{
    std::vector<KVN_TimeLineMarker> markers;
    const std::vector<KVN_TimeLineClip> files = timelineFiles(control);
    if (task.groups.empty() || task.groups[0].tracks.empty() || files.empty())
        return markers;
    std::vector<KVN_TimeLineClip> clips;
    for (const KVN_TimeLineClip &clip : task.groups[0].tracks[0].clips)
        clips.push_back(asTheEngineCuts(clip));
    const std::vector<std::size_t> holding = holdingFiles(files, clips);
    std::vector<std::pair<std::int64_t, std::int64_t>> kept;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // A clip of a file the timeline does not hold has no place on it.
        if (holding[i] == files.size())
            continue;
        const KVN_TimeLineClip &clip = clips[i];
        const KVN_TimeLineClip &held = files[holding[i]];
        const std::int64_t offset = control.GetClipStartTime(static_cast<std::int32_t>(holding[i]));
        kept.emplace_back(offset + std::max(clip.start, held.start) - held.start,
                          offset + std::min(clip.stop, held.stop) - held.start);
    }
    std::sort(kept.begin(), kept.end());
    for (const auto &[start, stop] : kept) {
        if (!markers.empty() && markers.back().time > start) {
            // Overlapping clips make one fragment.
            if (stop > markers.back().time)
                markers.back().time = stop;
            continue;
        }
        if (!markers.empty() && markers.back().time == start)
            markers.back().flags = slider::MarkerBit::Kept;
        else
            markers.push_back({start, slider::MarkerBit::Kept, 0});
        markers.push_back({stop, 0, 0});
    }
    // The timeline starts with a cut-out part when the first fragment starts later.
    if (!markers.empty() && markers.front().time > 0)
        markers.insert(markers.begin(), KVN_TimeLineMarker{0, 0, 0});
    return markers;
}

bool isListedTaskAsBuilt(ISliderControl *control, KVN_TimeLine listed, KVN_TimeLine built)
{
    if (control)
        closeOpenClipTimes(*control, listed);
    for (KVN_TimeLine *timeline : {&built, &listed})
        for (KVN_TimeLineGroup &group : timeline->groups)
            for (KVN_TimeLineTrack &track : group.tracks)
                track.CompleteAsRead();
    return listed.IsEqual(built);
}

} // namespace shell
