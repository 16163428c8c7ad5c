/*
 * Checks the edits made to a timeline when the user switches streams, drops markers or removes
 * clips. The tests build small timelines in memory with timelineOfGroups, call one function and
 * compare the fields, so no media file is opened. Stream choices count from 0 with -1 for none,
 * while the track fields they end up in count from 1 with 0 for none.
 */
#include "editing/SourceSwitch.h"

#include <gtest/gtest.h>

namespace {

// A timeline of `groups` groups, each of one track whose clips stop at `clipStops`.
KVN_TimeLine timelineOfGroups(int groups, std::vector<std::int64_t> clipStops)
{
    KVN_TimeLine timeline;
    timeline.SetGroupCount(groups);
    for (KVN_TimeLineGroup &group : timeline.groups) {
        group.tracks.resize(1);
        // The number goes into the path as well as the order, so a test can tell from a path which
        // clip it was given. With an empty clipStops the track exists but has no clips.
        for (std::size_t i = 0; i < clipStops.size(); ++i) {
            KVN_TimeLineClip clip;
            clip.stop = clipStops[i];
            clip.src = QStringLiteral("/media/clip%1.mp4").arg(i);
            group.tracks[0].clips.push_back(clip);
        }
    }
    return timeline;
}

TEST(SourceSwitchTest, StreamChangesRewriteTheFirstTrackAndTheOtherCamera)
{
    // A change holds the stream kind (0 video, 1 audio, 2 subtitles), the new index, the preview's
    // choice for the three kinds, the XBLB flag and the two-camera flag. In the first row the
    // preview still says audio 0, yet the track gets 2: the edited kind follows the new index 1.
    // In the XBLB rows extraVideo names the other camera, so video 2 goes with {1} and video 1
    // with {2}, replacing what was there.
    const struct Row
    {
        const char *what;
        editing::EditedStreamChange change;
        std::vector<std::int32_t> extraBefore;
        int video, audio, text;
        std::vector<std::int32_t> extraAfter;
        int secondGroupVideo; // -2: untouched
    } rows[] = {
        {"audio 1 -> 2", {1, 1, {0, 0, -1}, false, false}, {}, 1, 2, 0, {}, -2},
        {"subtitles on", {2, 0, {0, 0, -1}, false, false}, {}, 1, 1, 1, {}, -2},
        {"no video", {0, -1, {-1, 0, -1}, false, false}, {}, 0, 1, 0, {}, -2},
        {"XBLB rear camera", {0, 1, {1, 0, -1}, true, false}, {}, 2, 1, 0, {1}, -2},
        {"XBLB front camera", {0, 0, {0, 0, -1}, true, false}, {}, 1, 1, 0, {2}, -2},
        {"XBLB back to the front camera", {0, 0, {0, 0, -1}, true, false}, {1}, 1, 1, 0, {2}, -2},
        {"XBLB without video adds nothing", {0, -1, {-1, 0, -1}, true, false}, {}, 0, 1, 0, {}, -2},
        {"a pair's second group follows the preview video", {0, 1, {1, 0, -1}, false, true}, {}, 2, 1, 0, {}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        KVN_TimeLine timeline = timelineOfGroups(row.change.twoCameraEdit ? 2 : 1, {10, 20});
        timeline.groups[0].tracks[0].extraVideo = row.extraBefore;
        // Plants a value no stream number can have, so the check below fails if the second group
        // was not written. Its expected 2 is the preview's video index 1 plus one.
        if (row.change.twoCameraEdit)
            timeline.groups[1].tracks[0].video = -2;
        ASSERT_TRUE(editing::RewriteEditedStreams(timeline, row.change));
        const KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        EXPECT_EQ(track.video, row.video);
        EXPECT_EQ(track.audio, row.audio);
        EXPECT_EQ(track.text, row.text);
        EXPECT_EQ(track.extraVideo, row.extraAfter);
        if (row.change.twoCameraEdit) {
            EXPECT_EQ(timeline.groups[1].tracks[0].video, row.secondGroupVideo);
        }
    }
}

// Three levels of emptiness are refused: no group, no track, no clip. The 7 is planted to show
// that a refusal also leaves the stream numbers as they were.
TEST(SourceSwitchTest, TimelinesWithoutAClipAreLeftAlone)
{
    const editing::EditedStreamChange change{1, 1, {0, 0, -1}, false, false};
    KVN_TimeLine none;
    EXPECT_FALSE(editing::RewriteEditedStreams(none, change));
    KVN_TimeLine noTrack = timelineOfGroups(1, {});
    noTrack.groups[0].tracks.clear();
    EXPECT_FALSE(editing::RewriteEditedStreams(noTrack, change));
    KVN_TimeLine noClip = timelineOfGroups(1, {});
    noClip.groups[0].tracks[0].audio = 7;
    EXPECT_FALSE(editing::RewriteEditedStreams(noClip, change));
    EXPECT_EQ(noClip.groups[0].tracks[0].audio, 7);
}

TEST(SourceSwitchTest, OnlyMarkersAtTheEndAreDropped)
{
    KVN_TimeLineView view;
    // The markers are out of order, with 40 between the two at 100. Both at 100 must go, and the
    // rest keep their order rather than being sorted or cut off at the first match.
    for (const std::int64_t time : {0LL, 5LL, 100LL, 40LL, 100LL}) {
        KVN_TimeLineMarker marker;
        marker.time = time;
        view.markers.push_back(marker);
    }
    editing::DropMarkersAt(view, 100);
    ASSERT_EQ(view.markerCount(), 3);
    EXPECT_EQ(view.markers[0].time, 0);
    EXPECT_EQ(view.markers[1].time, 5);
    EXPECT_EQ(view.markers[2].time, 40);
}

TEST(SourceSwitchTest, TheClipUnderThePositionIsTheOneRemoved)
{
    // Laid end to end, the clips cover 0 to 10, 10 to 30 and 30 to 60, the end not included. So 10
    // belongs to the second clip, 59 to the third and 60 to none. With the all flag the position
    // is ignored, even one past the end.
    const KVN_TimeLine timeline = timelineOfGroups(1, {10, 20, 30});
    const struct
    {
        std::int64_t position;
        bool all;
        std::vector<int> clips;
    } rows[] = {
        {0, false, {0}},  {9, false, {0}},  {10, false, {1}}, // on the boundary: the second clip
        {59, false, {2}}, {60, false, {}},  {500, false, {}}, // past the end: none
        {500, true, {0, 1, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.position);
        std::vector<int> got;
        for (const editing::TimelineClipRef &clip : editing::ClipsToRemove(timeline, row.position, row.all)) {
            got.push_back(clip.number);
            EXPECT_EQ(clip.path, QStringLiteral("/media/clip%1.mp4").arg(clip.number));
        }
        EXPECT_EQ(got, row.clips);
    }
}

} // namespace
