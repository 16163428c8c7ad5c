/*
 * Checks how a list of probed files is turned into the timeline that joins them, and which name,
 * extension and dialog filter the output gets. The facts of each file are filled in by hand,
 * passed to BuildJoinTimeline as pointers, and the resulting timeline is read back down through
 * its groups, tracks and clips. Group 0 holds the join itself and carries the option flags and the
 * joining task; a later group holds the side files. The first row decides much of the result, so
 * the cases vary that row's type, streams and video subtype.
 */
#include "tasks/JoinJob.h"

#include "media/MediaSubtypes.h"
#include "timeline/TimelineCodes.h"

#include "platform/graph/MediaGuids.h"

#include <gtest/gtest.h>

using tasks::JoinFileFacts;
using tasks::JoinRunOptions;

namespace {

// The default type 12 stands for MP4 in the cases below, and 1 for AVI. Fields left alone, such as
// the video subtype and the side files, keep their defaults, and some tests depend on that.
JoinFileFacts file(const QString &path, int type = 12)
{
    JoinFileFacts f;
    f.path = path;
    f.fileType = type;
    f.videoStreams = 1;
    f.audioStreams = 1;
    return f;
}

// The result points into the caller's vector, so that vector must outlive it and must not grow
// meanwhile. The tests pass named vectors for this reason.
std::vector<const JoinFileFacts *> pointers(const std::vector<JoinFileFacts> &files)
{
    std::vector<const JoinFileFacts *> p;
    for (const JoinFileFacts &f : files)
        p.push_back(&f);
    return p;
}

// Reads the first track only, so a test that cares about the number of tracks checks it
// separately.
QStringList clipSources(const KVN_TimeLineGroup &group)
{
    QStringList sources;
    for (const KVN_TimeLineClip &clip : group.tracks.at(0).clips)
        sources << clip.src;
    return sources;
}

} // namespace

// The braces give a bool, a number and two more bools. In these cases -1 as the number adds no
// flag, 0 adds 0x100000 and 1 adds 0x80000. The fourth value adds nothing of its own beside the
// third: both set still give just 0x200000.
TEST(JoinJob, TimelineJoinsTheRowsInListOrderWithTheOptionsFlags)
{
    const std::vector<JoinFileFacts> rows{file(QStringLiteral("/m/b.avi"), 1), file(QStringLiteral("/m/a.avi"), 1)};
    const struct
    {
        JoinRunOptions options;
        std::uint32_t flags;
    } kCases[] = {
        {{}, 0u},
        {{true, -1, false, false}, 0x8000u},
        {{false, 0, false, false}, 0x100000u},
        {{false, 1, false, false}, 0x80000u},
        {{false, -1, true, true}, 0x200000u},
        {{true, 1, true, false}, 0x8000u | 0x80000u | 0x200000u},
    };
    for (const auto &c : kCases) {
        KVN_TimeLine timeline;
        tasks::BuildJoinTimeline(pointers(rows), QStringLiteral("/o/j.avi"), {}, c.options, timeline);
        // Fatal on a mismatch, because the next line indexes the group.
        ASSERT_EQ(timeline.groupCount(), 1);
        const KVN_TimeLineGroup &group = timeline.groups[0];
        EXPECT_EQ(group.output, u"/o/j.avi");
        ASSERT_EQ(group.trackCount(), 1);
        EXPECT_EQ(group.tracks[0].flags, c.flags);
        EXPECT_EQ(clipSources(group), (QStringList{QStringLiteral("/m/b.avi"), QStringLiteral("/m/a.avi")}))
            << "list order, not sorted";
        for (const KVN_TimeLineClip &clip : group.tracks[0].clips) {
            EXPECT_EQ(clip.timeFormat, timeline::TimeUnit::Position);
            EXPECT_EQ(clip.start, timeline::Position::Begin);
            EXPECT_EQ(clip.stop, timeline::Position::End);
        }
    }
    // No rows give no group at all, not a group with an empty track.
    KVN_TimeLine empty;
    tasks::BuildJoinTimeline({}, QStringLiteral("/o/j.avi"), {}, {}, empty);
    EXPECT_EQ(empty.groupCount(), 0);
}

// A choice of -1 asks for every stream of a kind and 0 for none. All three kinds ask for -1 here,
// but the first file has only sound, so video and text are turned into 0 while audio stays -1.
TEST(JoinJob, StreamChoicesAreNoneForKindsTheFirstFileLacks)
{
    JoinFileFacts audio = file(QStringLiteral("/m/a.mp3"), 3);
    audio.videoStreams = 0;
    const std::vector<JoinFileFacts> rows{audio, audio};
    KVN_TimeLine timeline;
    tasks::BuildJoinTimeline(pointers(rows), QStringLiteral("/o/j.mp3"), {-1, -1, -1}, {}, timeline);
    const KVN_TimeLineTrack &track = timeline.groups.at(0).tracks.at(0);
    EXPECT_EQ(track.video, 0);
    EXPECT_EQ(track.audio, -1);
    EXPECT_EQ(track.text, 0);
}

// The side group is named after the output with the side file's extension, joined.mp4 giving
// joined.srt. It has one clip per row, and the third row, which has no side file, gets an empty
// source so that the clips still line up with those of group 0.
TEST(JoinJob, SideFilesOfTheFirstFileGetAGroupEachAndNoJoiningTask)
{
    JoinFileFacts first = file(QStringLiteral("/m/clip.mp4"));
    first.sideFiles = {QStringLiteral("/m/clip.srt")};
    JoinFileFacts second = file(QStringLiteral("/n/other.mp4"));
    second.sideFiles = {QStringLiteral("/n/other.srt")};
    JoinFileFacts third = file(QStringLiteral("/n/third.mp4"));
    const std::vector<JoinFileFacts> rows{first, second, third};
    KVN_TimeLine timeline;
    tasks::BuildJoinTimeline(pointers(rows), QStringLiteral("/o/joined.mp4"), {}, {true, 1, true, true}, timeline);
    ASSERT_EQ(timeline.groupCount(), 2);
    const KVN_TimeLineGroup &side = timeline.groups[1];
    EXPECT_EQ(side.output, u"/o/joined.srt");
    const KVN_TimeLineTrack &track = side.tracks.at(0);
    EXPECT_EQ(track.video, 0);
    EXPECT_EQ(track.audio, 0);
    EXPECT_EQ(track.text, 1);
    // The options passed in set several flags on a main track, yet none of them reaches the side
    // track.
    EXPECT_EQ(track.flags, 0u);
    EXPECT_EQ(clipSources(side),
              (QStringList{QStringLiteral("/m/clip.srt"), QStringLiteral("/n/other.srt"), QString()}));
    EXPECT_TRUE(timeline.groups[0].tasks.empty());

    // Choosing no text keeps the side group and only sets its track's text choice to 0.
    KVN_TimeLine noText;
    tasks::BuildJoinTimeline(pointers(rows), QStringLiteral("/o/joined.mp4"), {-1, -1, 0}, {}, noText);
    EXPECT_EQ(noText.groups.at(1).tracks.at(0).text, 0);
}

// For type 12 the subtype decides: MPEG-4 Part 2 in either letter case and MPEG-2 get the task,
// H.264 does not. AVI gets it unless the file has GPS chunks.
TEST(JoinJob, JoiningTaskByTheFirstFilesTypeAndVideo)
{
    const struct
    {
        const char *what;
        int type;
        GUID subtype;
        bool gps;
        bool task;
    } kCases[] = {
        {"MP4 with MPEG-4 Part 2", 12, GUID::fromFourCC("MP4V"), false, true},
        {"MP4 with lower-case mp4v", 12, GUID::fromFourCC("mp4v"), false, true},
        {"MP4 with MPEG-2", 12, MEDIASUBTYPE_MPEG2_VIDEO, false, true},
        {"MP4 with H.264", 12, GUID::fromFourCC("H264"), false, false},
        {"AVI", 1, GUID::fromFourCC("XVID"), false, true},
        {"AVI with GPS chunks", 1, GUID::fromFourCC("XVID"), true, false},
    };
    for (const auto &c : kCases) {
        JoinFileFacts f = file(QStringLiteral("/m/a"), c.type);
        f.videoSubtype = c.subtype;
        f.hasGpsChunks = c.gps;
        const std::vector<JoinFileFacts> rows{f, f};
        KVN_TimeLine timeline;
        tasks::BuildJoinTimeline(pointers(rows), QStringLiteral("/o/j"), {}, {}, timeline);
        const auto &tasksOf = timeline.groups.at(0).tasks;
        ASSERT_EQ(tasksOf.size(), c.task ? 1u : 0u) << c.what;
        if (c.task) {
            EXPECT_EQ(tasksOf[0].type, timeline::TaskType::Joining) << c.what;
        }
    }
}

// The title takes the file's base name and a lower-cased extension, so movie.AVI gives
// movie_Joined.avi; without an extension no dot is added.
TEST(JoinJob, DefaultNameAndFilterFollowTheFirstFile)
{
    EXPECT_EQ(tasks::DefaultJoinTitle(QStringLiteral("/m/movie.AVI")), u"movie_Joined.avi");
    EXPECT_EQ(tasks::DefaultJoinTitle(QStringLiteral("/m/mp4_h264_aac.mp4")), u"mp4_h264_aac_Joined.mp4");
    EXPECT_EQ(tasks::DefaultJoinTitle(QStringLiteral("/m/noext")), u"noext_Joined");

    // An empty extension is filled in from the type, as type 2 with video gives asf, while a given
    // one is kept, as mov under the MP4 label. Type 4 has no entry of its own and offers only the
    // general filter.
    const struct
    {
        int type;
        bool video;
        const char *extensionIn;
        const char *extensionOut;
        const char *filter;
    } kCases[] = {
        {1, true, "avi", "avi", "AVI Files (*.avi)|*.avi|All Media Files (*.*)|*.*||"},
        {2, true, "", "asf", "WM/ASF Files (*.asf)|*.asf|All Media Files (*.*)|*.*||"},
        {2, false, "wma", "wma", "Windows Media Audio Files (*.wma)|*.wma|All Media Files (*.*)|*.*||"},
        {10, true, "", "h264", "H264 Video Elementary Files (*.h264)|*.h264|All Media Files (*.*)|*.*||"},
        {12, true, "mov", "mov", "MP4 Files (*.mov)|*.mov|All Media Files (*.*)|*.*||"},
        {4, true, "vob", "vob", "All Media Files (*.*)|*.*||"},
    };
    for (const auto &c : kCases) {
        // A named variable, because the call can write the chosen extension back into it; the
        // second check reads it afterwards.
        QString extension = QString::fromLatin1(c.extensionIn);
        EXPECT_EQ(tasks::JoinOutputFilter(c.type, c.video, extension), QString::fromLatin1(c.filter)) << c.type;
        EXPECT_EQ(extension, QString::fromLatin1(c.extensionOut)) << c.type;
    }
}
