/*
 * Checks how a list of media items becomes one preview timeline, how its stream choice is
 * rewritten in the saved file, and how changes of choice are queued. The first test takes the
 * project through memory, disk and back, so the builder, CTimelinesXml and the rewriting must
 * agree on the numbering of streams. The other two need no files: one judges path names, the other
 * drives PreviewChangeQueue with a callback that submits to the queue again.
 */
#include "../common/TestEnv.h"

#include "editing/PreviewProject.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <gtest/gtest.h>

namespace {

// Only the second item has an index path, so a mix-up of the two path fields shows up in clips[1].
// The lengths add up to the 55'000'000 expected of PreviewProjectLength.
const std::vector<editing::PreviewClipSource> kTwoItems = {
    {QStringLiteral("/media/a.mp4"), QString(), 20'000'000},
    {QStringLiteral("/media/b.mpg"), QStringLiteral("/idx/b.idx"), 35'000'000},
};

} // namespace

TEST(PreviewProject, ItemsPlayBackToBackAndStreamChangesAreWrittenBack)
{
    KVN_TimeLines root;
    // Choices count streams from 0 with -1 for none, while the track counts from 1 with 0 for
    // none: {0, 1, -1} becomes 1, 2, 0.
    editing::BuildPreviewProject(kTwoItems, {0, 1, -1}, root);
    ASSERT_EQ(root.timelineCount(), 1);
    const KVN_TimeLineTrack &track = root.timelines[0].groups.at(0).tracks.at(0);
    EXPECT_EQ(std::make_tuple(track.video, track.audio, track.text), std::make_tuple(1, 2, 0));
    ASSERT_EQ(track.clipCount(), 2);
    // The second clip starts at 0, not at 20'000'000: start and stop are times within its own
    // source, not on the timeline.
    EXPECT_EQ(std::make_tuple(track.clips[1].start, track.clips[1].stop, track.clips[1].src, track.clips[1].index),
              std::make_tuple(std::int64_t{0}, std::int64_t{35'000'000}, kTwoItems[1].path, kTwoItems[1].indexPath));
    EXPECT_EQ(editing::PreviewProjectLength(kTwoItems), 55'000'000);

    const QString path = clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/preview.cwp");
    CTimelinesXml writer;
    ASSERT_EQ(writer.Save(path, root, nullptr, true), S_OK);
    // The same shift by one applies on disk: {-1, 0, 2} must read back as 0, 1, 3, with both clips
    // still there.
    ASSERT_EQ(editing::RewritePreviewProjectStreams(path, {-1, 0, 2}), S_OK);
    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadFile(path), S_OK);
    KVN_TimeLine back;
    ASSERT_EQ(reader.ReadTimeline(back), S_OK);
    const KVN_TimeLineTrack &rewritten = back.groups.at(0).tracks.at(0);
    EXPECT_EQ(std::make_tuple(rewritten.video, rewritten.audio, rewritten.text), std::make_tuple(0, 1, 3));
    EXPECT_EQ(rewritten.clipCount(), 2);
    EXPECT_TRUE(FAILED(editing::RewritePreviewProjectStreams(path + QStringLiteral(".missing"), {0, 0, 0})));
}

TEST(PreviewProject, TheLastItemDecidesTheRearCamera)
{
    struct Row
    {
        std::vector<const char *> paths;
        bool rear;
    };
    // The tag is matched in upper case only, and a CAM1 in the same name outweighs CAM2. With two
    // items the order alone turns the answer round.
    const Row rows[] = {
        {{"/r/rec_CAM2_0001.mp4"}, true},
        {{"/r/rec_CAM1_CAM2.mp4"}, false},
        {{"/r/rec_cam2_0001.mp4"}, false},
        {{"/r/rec_CAM2_0001.mp4", "/r/other.mp4"}, false},
        {{"/r/other.mp4", "/r/rec_CAM2_0001.mp4"}, true},
    };
    for (const Row &row : rows) {
        std::vector<editing::PreviewClipSource> items;
        for (const char *p : row.paths)
            items.push_back({QString::fromLatin1(p), QString(), 1});
        EXPECT_EQ(editing::PreviewShowsRearCamera(items), row.rear) << row.paths.back();
    }
}

TEST(PreviewProject, AChangeArrivingDuringAnotherIsAppliedAfterIt)
{
    editing::PreviewChangeQueue queue;
    std::vector<std::tuple<int, int, int, bool>> applied; // kind, old, new, nested
    int depth = 0;
    std::function<void(const editing::PreviewChangeQueue::Change &)> apply;
    apply = [&](const editing::PreviewChangeQueue::Change &c) {
        applied.emplace_back(c.kind, c.oldIndex, c.newIndex, depth > 0);
        ++depth;
        // The first rebuild's wait serves the event loop, where two more clicks arrive.
        if (applied.size() == 1) {
            // Submitted from inside apply, these must wait. The two of kind 1 merge into one
            // change that keeps the first old index and the last new one: 1 to 2 and 2 to 0 give 1
            // to 0.
            queue.Submit({1, 1, 2}, apply);
            queue.Submit({1, 2, 0}, apply);
            queue.Submit({2, -1, 0}, apply);
        }
        --depth;
    };
    queue.Submit({1, 0, 1}, apply);
    const std::vector<std::tuple<int, int, int, bool>> expected = {
        {1, 0, 1, false}, {1, 1, 0, false}, {2, -1, 0, false}};
    EXPECT_EQ(applied, expected) << "no change runs inside another; the last per kind wins";
    EXPECT_FALSE(queue.IsBusy());
}
