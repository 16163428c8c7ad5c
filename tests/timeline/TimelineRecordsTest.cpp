/*
 * Exercises the timeline record tree: the values a fresh record starts with, deep copies made by
 * AddGroup and Assign, resizing and clearing, and the comparison done by IsEqual. makeGroup builds
 * a filled group and expectSameGroup checks two groups field by field. The copy tests change or
 * destroy the source after copying, so storage shared between source and copy would show up as a
 * failed check.
 */
#include "timeline/TimelineRecords.h"

#include <gtest/gtest.h>

using namespace timeline;

namespace {

// Clip i starts at i * 10 and names "/in/i.avi", so three clips start at 0, 10 and 20 and a
// swapped or repeated clip is noticed. A caller that needs an expected value can call this again
// with the same arguments instead of keeping the first result.
KVN_TimeLineGroup makeGroup(const QString &output, std::int32_t clips)
{
    KVN_TimeLineGroup group;
    group.output = output;
    group.outdir = QStringLiteral("/out");
    group.outmask = QStringLiteral("%name%");
    group.out_type = OutType::Mp4;
    group.compatibility = Compatibility::GeoVision;
    // The count has to be set before tasks[0] is touched, because a fresh group holds no task to
    // index.
    group.SetTaskCount(1);
    group.tasks[0].type = TaskType::Autosplit;
    group.tasks[0].time = 42;
    group.tasks[0].timeFormat = TimeUnit::Parts;
    group.SetTrackCount(1);
    // The reference stays usable because the track count is not changed again after it is taken.
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = 1;
    track.extraAudio = {2, 3};
    track.SetClipCount(clips);
    for (std::int32_t i = 0; i < clips; ++i) {
        track.clips[i].start = i * 10;
        track.clips[i].src = QStringLiteral("/in/%1.avi").arg(i);
    }
    return group;
}

// Checks the fields that makeGroup fills and no others, so a difference in a clip's stop or flags
// passes unnoticed here. The counts use ASSERT because the loops index both sides by the count of
// a; a failed ASSERT leaves this helper, not the calling test.
void expectSameGroup(const KVN_TimeLineGroup &a, const KVN_TimeLineGroup &b)
{
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.outdir, b.outdir);
    EXPECT_EQ(a.outmask, b.outmask);
    EXPECT_EQ(a.out_type, b.out_type);
    EXPECT_EQ(a.compatibility, b.compatibility);
    ASSERT_EQ(a.taskCount(), b.taskCount());
    for (int i = 0; i < a.taskCount(); ++i) {
        EXPECT_EQ(a.tasks[i].type, b.tasks[i].type);
        EXPECT_EQ(a.tasks[i].time, b.tasks[i].time);
        EXPECT_EQ(a.tasks[i].timeFormat, b.tasks[i].timeFormat);
    }
    ASSERT_EQ(a.trackCount(), b.trackCount());
    for (int t = 0; t < a.trackCount(); ++t) {
        EXPECT_EQ(a.tracks[t].video, b.tracks[t].video);
        EXPECT_EQ(a.tracks[t].extraAudio, b.tracks[t].extraAudio);
        ASSERT_EQ(a.tracks[t].clipCount(), b.tracks[t].clipCount());
        for (int c = 0; c < a.tracks[t].clipCount(); ++c) {
            EXPECT_EQ(a.tracks[t].clips[c].start, b.tracks[t].clips[c].start);
            EXPECT_EQ(a.tracks[t].clips[c].src, b.tracks[t].clips[c].src);
        }
    }
}

} // namespace

TEST(TimelineRecords, InitialValues)
{
    const KVN_TimeLineClip clip;
    EXPECT_EQ(clip.start, 0);
    EXPECT_EQ(clip.stop, 0);
    EXPECT_EQ(clip.timeFormat, TimeUnit::Units100ns);
    EXPECT_EQ(clip.compatibility, Compatibility::Undefined);
    // An unset stream is -2, which keeps it apart from 0, a value that tests of the track use as a
    // real setting.
    EXPECT_EQ(clip.video, -2);
    EXPECT_EQ(clip.audio, -2);
    EXPECT_EQ(clip.text, -2);
    EXPECT_EQ(clip.accuracy, -2);

    KVN_TimeLineGroup group;
    group.SetTaskCount(2);
    ASSERT_EQ(group.taskCount(), 2);
    // The last of the two tasks is checked to show that records made by SetTaskCount carry the
    // initial values, such as a time of -1, and not plain zeros.
    EXPECT_EQ(group.tasks[1].type, TaskType::Trimming);
    EXPECT_EQ(group.tasks[1].time, -1);
    EXPECT_EQ(group.tasks[1].timeFormat, TimeUnit::Units100ns);
    group.SetTrackCount(1);
    EXPECT_EQ(group.tracks[0].accuracy, -2);
    // A fresh track starts as Original while a fresh clip starts as Undefined, so a clip can be
    // told apart from one that had a value set.
    EXPECT_EQ(group.tracks[0].compatibility, Compatibility::Original);
    group.tracks[0].SetClipCount(3);
    EXPECT_EQ(group.tracks[0].clips[2].compatibility, Compatibility::Undefined);
    group.SetTaskCount(0);
    EXPECT_EQ(group.taskCount(), 0);
    // A negative count is taken as zero and empties the tracks.
    group.SetTrackCount(-1);
    EXPECT_EQ(group.trackCount(), 0);

    // The optional parts of a view are null until someone creates them, so code must test them
    // before use.
    const KVN_TimeLineView view;
    EXPECT_EQ(view.markerCount(), 0);
    EXPECT_FALSE(view.previewStreams);
    EXPECT_FALSE(view.mediaLibrary);
    EXPECT_EQ(view.presentation.scale, 0.0);
    EXPECT_EQ(view.presentation.thumbnails, 1);
    EXPECT_EQ(view.presentation.audio_waveform, 1);
    EXPECT_EQ(view.presentation.mode, PresentationMode::None);
    // Preview streams start at -1, unlike the -2 of clips and tracks.
    EXPECT_EQ(KVN_TimeLinePreviewStreams().audio, -1);
    EXPECT_EQ(KVN_TimeLines().version, 2);
}

TEST(TimelineRecords, AddGroupAppendsAnIndependentDeepCopy)
{
    KVN_TimeLine timeline;
    timeline.AddGroup(makeGroup(QStringLiteral("/a.mp4"), 2));
    const KVN_TimeLineGroup first = makeGroup(QStringLiteral("/a.mp4"), 2);

    KVN_TimeLineGroup argument = makeGroup(QStringLiteral("/b.mp4"), 3);
    timeline.AddGroup(argument);
    ASSERT_EQ(timeline.groupCount(), 2);
    expectSameGroup(timeline.groups[0], first);
    expectSameGroup(timeline.groups[1], argument);

    // The changes reach three depths: the group's own string, a clip's string inside a track, and
    // a track's stream list. The argument's list grows to three entries while the stored one must
    // keep two.
    argument.output = QStringLiteral("/changed");
    argument.tracks[0].clips[0].src = QStringLiteral("/changed.avi");
    argument.tracks[0].extraAudio.push_back(9);
    EXPECT_EQ(timeline.groups[1].output, QStringLiteral("/b.mp4"));
    EXPECT_EQ(timeline.groups[1].tracks[0].clips[0].src, QStringLiteral("/in/0.avi"));
    EXPECT_EQ(timeline.groups[1].tracks[0].extraAudioCount(), 2);

    // A timeline's own group as the argument.
    timeline.AddGroup(timeline.groups[0]);
    // The argument referred into the same container that AddGroup was enlarging, so the copy has
    // to come out right even if the elements move while it grows.
    ASSERT_EQ(timeline.groupCount(), 3);
    expectSameGroup(timeline.groups[2], first);
}

// The source lives in an inner block and is destroyed before the checks, so the copy must own its
// groups, its view and the view's optional parts.
TEST(TimelineRecords, AssignedCopiesOutliveTheirSource)
{
    KVN_TimeLine copy;
    {
        KVN_TimeLine source;
        source.AddGroup(makeGroup(QStringLiteral("/a.mp4"), 2));
        // A fresh timeline has no view; ResetView creates one and has to run before the pointer is
        // followed.
        source.ResetView();
        source.view->SetMarkerCount(2);
        source.view->markers[1].time = 77;
        source.view->previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
        source.view->previewStreams->audio = 1;
        source.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
        source.view->mediaLibrary->name = QStringLiteral("lib");
        source.view->mediaLibrary->SetCount(1);
        source.view->mediaLibrary->entries[0].src = QStringLiteral("/m.avi");
        source.view->sliderTime = 5;
        source.view->presentation.mode = PresentationMode::Keep;
        copy.Assign(source);
    }
    ASSERT_EQ(copy.groupCount(), 1);
    expectSameGroup(copy.groups[0], makeGroup(QStringLiteral("/a.mp4"), 2));
    ASSERT_TRUE(copy.view);
    ASSERT_EQ(copy.view->markerCount(), 2);
    EXPECT_EQ(copy.view->markers[1].time, 77);
    ASSERT_TRUE(copy.view->previewStreams);
    EXPECT_EQ(copy.view->previewStreams->audio, 1);
    ASSERT_TRUE(copy.view->mediaLibrary);
    EXPECT_EQ(copy.view->mediaLibrary->name, QStringLiteral("lib"));
    EXPECT_EQ(copy.view->mediaLibrary->entries[0].src, QStringLiteral("/m.avi"));
    // The source did not create this list, so the copy must leave it null and not make an empty
    // one.
    EXPECT_FALSE(copy.view->timelineFiles);
    EXPECT_EQ(copy.view->sliderTime, 5);
    EXPECT_EQ(copy.view->presentation.mode, PresentationMode::Keep);

    // Assigning a timeline without a view drops the destination's view.
    copy.Assign(KVN_TimeLine());
    EXPECT_EQ(copy.groupCount(), 0);
    EXPECT_FALSE(copy.view);
}

// Assign replaces the view's parts as a whole: a part present in the source is copied, and a part
// absent there is removed from the destination.
TEST(TimelineRecords, ViewAssignFollowsTheSourcesParts)
{
    KVN_TimeLineView withLists;
    withLists.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    withLists.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    withLists.timelineFiles->SetCount(2);

    KVN_TimeLineView view;
    view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
    view.SetMarkerCount(4);
    view.sliderTime = 9;
    view.Clear();
    EXPECT_EQ(view.markerCount(), 0);
    EXPECT_FALSE(view.previewStreams);
    EXPECT_EQ(view.sliderTime, 0);

    view.Assign(withLists);
    ASSERT_TRUE(view.mediaLibrary);
    ASSERT_TRUE(view.timelineFiles);
    // Different addresses prove that the list was cloned; the next check shows that its two
    // entries came along.
    EXPECT_NE(view.timelineFiles.get(), withLists.timelineFiles.get());
    EXPECT_EQ(view.timelineFiles->entryCount(), 2);

    KVN_TimeLineView withoutFiles;
    withoutFiles.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    // The view still holds the timeline files of the previous Assign, so this one has to reset
    // that pointer and keep a media library.
    view.Assign(withoutFiles);
    EXPECT_TRUE(view.mediaLibrary);
    EXPECT_FALSE(view.timelineFiles);
}

TEST(TimelineRecords, TrackAssignCopiesEmptyFurtherStreams)
{
    KVN_TimeLineTrack source;
    source.audio = 0;
    source.flags = TrackFlag::VideoOnly;
    source.extraVideo = {2};
    source.SetClipCount(1);
    source.clips[0].src = QStringLiteral("/x.avi");
    source.clips[0].accuracy = Accuracy::Frame;

    KVN_TimeLineTrack track;
    // Puts old streams in the destination. The source has no further audio, and an Assign that
    // skipped empty lists would leave 4 and 5 behind.
    track.extraAudio = {4, 5};
    track.Assign(source);
    EXPECT_EQ(track.extraAudioCount(), 0);
    EXPECT_EQ(track.extraVideo, std::vector<std::int32_t>{2});
    EXPECT_EQ(track.audio, 0);
    EXPECT_EQ(track.flags, TrackFlag::VideoOnly);
    ASSERT_EQ(track.clipCount(), 1);
    EXPECT_EQ(track.clips[0].src, QStringLiteral("/x.avi"));
    EXPECT_EQ(track.clips[0].accuracy, Accuracy::Frame);
}

TEST(TimelineRecords, RootSetCountAndClear)
{
    KVN_TimeLines root;
    root.SetCount(3);
    ASSERT_EQ(root.timelineCount(), 3);
    EXPECT_EQ(root.timelines[2].groupCount(), 0);
    EXPECT_FALSE(root.timelines[2].view);
    root.timelines[0].SetGroupCount(2);
    root.SetCount(1);
    // SetCount starts over instead of keeping the surviving elements: timeline 0 had two groups
    // and comes back with none.
    EXPECT_EQ(root.timelines[0].groupCount(), 0);
    root.Clear();
    EXPECT_EQ(root.timelineCount(), 0);
    EXPECT_EQ(root.version, 2);
}

// The rows marked true show what the comparison passes over: the view, the text stream and the
// further streams. Paths compare by case, so "/OUT/A.MP4" differs from "/out/a.mp4".
TEST(TimelineRecords, IsEqualComparesWhatCutsAndIgnoresTheRest)
{
    // Each row changes one field of a copy; `equal` says whether the copy still compares equal.
    const struct
    {
        const char *name;
        // A plain function pointer is enough because the row lambdas capture nothing.
        void (*change)(KVN_TimeLine &);
        bool equal;
    } rows[] = {
        {"nothing", [](KVN_TimeLine &) {}, true},
        {"view record", [](KVN_TimeLine &t) { t.ResetView(); t.view->sliderTime = 5; }, true},
        {"text stream", [](KVN_TimeLine &t) { t.groups[0].tracks[0].text = 3; }, true},
        {"further streams", [](KVN_TimeLine &t) { t.groups[0].tracks[0].extraAudio = {7}; }, true},
        {"output case", [](KVN_TimeLine &t) { t.groups[0].output = QStringLiteral("/OUT/A.MP4"); }, false},
        {"outmask", [](KVN_TimeLine &t) { t.groups[0].outmask.clear(); }, false},
        {"out_type", [](KVN_TimeLine &t) { t.groups[0].out_type = OutType::None; }, false},
        {"group count", [](KVN_TimeLine &t) { t.SetGroupCount(2); }, false},
        {"task time", [](KVN_TimeLine &t) { t.groups[0].tasks[0].time = 43; }, false},
        {"track video", [](KVN_TimeLine &t) { t.groups[0].tracks[0].video = 2; }, false},
        {"track flags", [](KVN_TimeLine &t) { t.groups[0].tracks[0].flags = 1; }, false},
        {"clip count", [](KVN_TimeLine &t) { t.groups[0].tracks[0].SetClipCount(1); }, false},
        {"clip stop", [](KVN_TimeLine &t) { t.groups[0].tracks[0].clips[1].stop = 9; }, false},
        {"clip accuracy", [](KVN_TimeLine &t) { t.groups[0].tracks[0].clips[0].accuracy = 1; }, false},
        {"clip index case", [](KVN_TimeLine &t) { t.groups[0].tracks[0].clips[0].index = QStringLiteral("/I"); },
         false},
        {"clip source case", [](KVN_TimeLine &t) { t.groups[0].tracks[0].clips[1].src = QStringLiteral("/IN/1.avi"); },
         false},
    };
    KVN_TimeLine original;
    original.AddGroup(makeGroup(QStringLiteral("/out/a.mp4"), 2));
    // Gives the index row something to differ from by case alone: "/i" here against "/I" in the
    // changed copy.
    original.groups[0].tracks[0].clips[0].index = QStringLiteral("/i");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new copy for every row keeps one row's change from reaching the next.
        KVN_TimeLine copy;
        copy.Assign(original);
        row.change(copy);
        EXPECT_EQ(original.IsEqual(copy), row.equal);
        // Asked from both sides, so a count mismatch is met once with the longer record as the
        // caller and once as the argument.
        EXPECT_EQ(copy.IsEqual(original), row.equal);
    }
}
