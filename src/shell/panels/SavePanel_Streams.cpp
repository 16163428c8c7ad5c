/*
 * Carries the streams chosen for editing into jobs and tasks, in three forms. editingStreams sorts
 * the subtitle choice into embedded streams and side files. FillTaskStreamSelection writes the
 * choice of one source into one track, and FillTimelineStreamSelection spreads it over the two
 * timelines of a camera pair. In tracks, streams count from 1 and 0 means none, and the output
 * stream mode decides which kinds are written.
 */
#include "shell/panels/SavePanel.h"

#include "shell/panels/IEditingStreams.h"

#include "editing/JobBuilder.h"
#include "timeline/TimelineRecords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The streams chosen for editing as the jobs and tasks carry them: into a task's track by the
// output stream mode, and into the two timelines of a two-camera task by camera.

namespace shell {

editing::EditingStreams SavePanel::editingStreams() const
{
    editing::EditingStreams streams;
    streams.exists = m_streams.HasEditingStreamSelection();
    // Kind 2 is the subtitles. The indexes are passed on as they are, from 0, unlike the numbers
    // written into tracks.
    for (const std::int32_t index : m_streams.GetEditingStreams(2)) {
        if (m_streams.IsSideFileStream(2, index))
            streams.sideFiles.push_back(index);
        else
            streams.subtitles.push_back(index);
    }
    return streams;
}

// Without a selection the track is left untouched and the result is false. Otherwise the track's
// old streams are dropped first, so a kind that the mode leaves out or that has no choice ends as
// 0.
bool SavePanel::FillTaskStreamSelection(KVN_TimeLineTrack &track)
{
    if (!m_streams.HasEditingStreamSelection())
        return false;
    const std::int32_t mode = m_output.streamMode;
    const auto fill = [](const std::vector<std::int32_t> &selected, std::int32_t &first,
                         std::vector<std::int32_t> &more, bool takeFurther) {
        if (selected.empty())
            return;
        // Indexes from 0 become numbers from 1: a selection of {2, 0} gives first = 3 and, when
        // further streams are taken, more = {1}.
        first = selected[0] + 1;
        if (takeFurther)
            for (std::size_t i = 1; i < selected.size(); ++i)
                more.push_back(selected[i] + 1);
    };
    track.video = track.audio = track.text = 0;
    track.extraVideo.clear();
    track.extraAudio.clear();
    track.extraText.clear();
    // Mode 0 takes all three kinds with their further streams. Modes 1, 2 and 3 take only audio,
    // video or text, and only the first stream chosen.
    if (mode == 0 || mode == 2)
        fill(m_streams.GetEditingStreams(0), track.video, track.extraVideo, mode == 0);
    if (mode == 0 || mode == 1)
        fill(m_streams.GetEditingStreams(1), track.audio, track.extraAudio, mode == 0);
    if (mode == 0 || mode == 3)
        fill(m_streams.GetEditingStreams(2), track.text, track.extraText, mode == 0);
    return true;
}

// Here a video index names a camera, not a stream of one file: index 0 is the timeline at first,
// index 1 the one after it.
bool SavePanel::FillTimelineStreamSelection(KVN_TimeLines &root, std::size_t first)
{
    if (!m_streams.HasEditingStreamSelection() || first >= root.timelines.size())
        return false;
    // The first track of each of the two timelines (the second may be missing); a stream the
    // cameras' choice does not give is none, whatever the track held before.
    std::array<KVN_TimeLineTrack *, 2> tracks{};
    // With first = 2 and three timelines only tracks[0] is filled; tracks[1] stays null, which is
    // why each use below tests the pointer.
    for (std::size_t i = 0; i < tracks.size() && first + i < root.timelines.size(); ++i) {
        KVN_TimeLine &timeline = root.timelines[first + i];
        if (!timeline.groups.empty() && !timeline.groups[0].tracks.empty()) {
            tracks[i] = &timeline.groups[0].tracks[0];
            tracks[i]->video = tracks[i]->audio = tracks[i]->text = 0;
        }
    }
    const std::int32_t mode = m_output.streamMode;
    const auto selects = [](const std::vector<std::int32_t> &selected, std::int32_t camera) {
        return std::find(selected.begin(), selected.end(), camera) != selected.end();
    };
    const std::vector<std::int32_t> video = m_streams.GetEditingStreams(0);
    if (!video.empty() && (mode == 0 || mode == 2)) {
        // The number is 1 for both cameras, because each timeline counts the streams of its own
        // file. Choosing only index 1 leaves the first timeline's video at 0.
        if (tracks[0] && selects(video, 0))
            tracks[0]->video = 1;
        if (tracks[1] && selects(video, 1))
            tracks[1]->video = 1;
    }
    // Sound and text do not go by camera: index 0 being chosen gives both tracks stream 1, and any
    // other choice leaves them at 0.
    const auto bothFromFirst = [&](int kind, std::int32_t KVN_TimeLineTrack::*field) {
        if (!selects(m_streams.GetEditingStreams(kind), 0))
            return;
        for (KVN_TimeLineTrack *track : tracks)
            if (track)
                track->*field = 1;
    };
    if (mode == 0 || mode == 1)
        bothFromFirst(1, &KVN_TimeLineTrack::audio);
    if (mode == 0 || mode == 3)
        bothFromFirst(2, &KVN_TimeLineTrack::text);
    for (KVN_TimeLineTrack *track : tracks) {
        if (!track)
            continue;
        track->extraVideo.clear();
        track->extraAudio.clear();
        track->extraText.clear();
    }
    return true;
}

} // namespace shell
