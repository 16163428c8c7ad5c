/*
 * Tests how the view and its panels turn the edit on a timeline into output: stream choices, kept
 * and cut fragments, whole timelines, batch tasks and project text. The fixture opens the settings
 * store, then creates a view whose timeline control is real, while naming, warning, format check
 * and project writing are answered by overrides. Most tests load a ten-second source with markers,
 * set choices on the save and streams panels, and then compare the structures that come back. The
 * view and its panels share that loaded source and those choices, so a second load or a new
 * setting changes what later calls in the same test return.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include "platform/ui/FrameWindow.h"

#include "ViewTimelineSupport.h"
#include "BatchTaskSupport.h"

#include "SliderViewSupport.h"
#include "common/Text.h"
#include "common/TimeUnits.h"

#include <gtest/gtest.h>

namespace {

using clipwright::test::kSecond;

using clipwright::test::q;

// A view on a real timeline control, with the output-name step and the MPEG probe answered here.
class TaskView final : public SliderView
{
public:
    using SliderView::SliderView;
    QString chosenName; // empty: the user cancels
    // Counts calls of the name step, so a test can tell that a refusal came before the step (count
    // unchanged) or out of it (count up by one).
    int nameAsked = 0;
    int warnings = 0;

protected:
    // The name is overwritten even on a cancel, when it becomes empty. The false return is what
    // tells the caller to stop.
    bool SetOutputFileName(QString &name) override
    {
        ++nameAsked;
        name = chosenName;
        return !chosenName.isEmpty();
    }
    // Counting in place of showing keeps the tests free of a modal box and lets them check that
    // one call warns exactly once.
    void ShowNoTimeIntervalWarning() override { ++warnings; }
    // Decides by the path's ending alone, so no media file has to exist. The comparison is
    // case-sensitive: a library path must end in lower-case ".mpg" to count as MPEG.
    bool IsMpegItem(const MediaLibraryItemInfo &item) const override { return item.m_path.endsWith(q(".mpg")); }

public:
    QByteArray projectBytes; // what the project writer puts into memory
protected:
    // Nothing goes to disk. The writer reports success only if it was given a memory buffer and
    // that buffer took the bytes; with no buffer, saved becomes false.
    QString SaveProjectFile(const QString &, bool, bool &saved, CXmlTextBuffer *memory) override
    {
        saved = memory && memory->Append(projectBytes.constData(), static_cast<std::uint32_t>(projectBytes.size()));
        return QString();
    }
};

// The markers alone decide what is kept. A marker with 0 at the start and another at 10 seconds
// leave everything cut, while kTwoKept keeps 0 to 3 s and 6 to 8 s.
QString tenSecondSourceText(const MarkerList &markers)
{
    return markedSourceText(QStringLiteral("/media/mp4_h264_aac.mp4"), 10 * kSecond, markers,
                            QStringLiteral("/media/mp4_h264_aac.mlmix"));
}


// The members are destroyed in reverse order, so the view goes before the frame and the
// application object it was built on. Keep m_view declared last.
class ViewTasksTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the settings store is opened, and the store is open
        // before the view is created.
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<TaskView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
    }

    // The fixture loaded for editing with the given markers.
    void loadSource(const MarkerList &markers)
    {
        ASSERT_EQ(m_view->control.Model().LoadTimelineXml(tenSecondSourceText(markers), false), S_OK);
        m_view->SetSourcePath(q("/media/mp4_h264_aac.mp4"));
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<TaskView> m_view;
};

// Choices count from 0 in the list but from 1 in a task, where 0 means no stream. In mode 0 the
// video choice {0, 2} becomes stream 1 with 3 as a further stream.
TEST_F(ViewTasksTest, StreamSelectionFollowsTheOutputStreamMode)
{
    KVN_TimeLineTrack untouched;
    EXPECT_FALSE(m_view->FillTaskStreamSelection(untouched)) << "nothing loaded: no stream selection";
    // A refused call must leave the track as it was, so the stream still has its initial value.
    EXPECT_EQ(untouched.video, timeline::kStreamNotSet);

    loadSource(kTwoKept);
    using Ints = std::vector<std::int32_t>;
    // Modes 1, 2 and 3 keep only audio, only video and only text, and drop further streams. The
    // first entry chosen wins, not the lowest: audio {1, 0} gives 2 in mode 1, and text {1, 0}
    // gives 2 in mode 3. Empty choices give 0 for all three.
    const struct
    {
        std::int32_t mode;
        std::array<Ints, 3> selected;
        std::int32_t video, audio, text;
        Ints extraVideo, extraAudio, extraText;
    } rows[] = {
        {0, {Ints{0, 2}, Ints{1}, Ints{0, 1}}, 1, 2, 1, {3}, {}, {2}},
        {1, {Ints{0, 2}, Ints{1, 0}, Ints{0, 1}}, 0, 2, 0, {}, {}, {}},
        {2, {Ints{0, 2}, Ints{1}, Ints{0, 1}}, 1, 0, 0, {}, {}, {}},
        {3, {Ints{0, 2}, Ints{1}, Ints{1, 0}}, 0, 0, 2, {}, {}, {}},
        {0, {Ints{}, Ints{}, Ints{}}, 0, 0, 0, {}, {}, {}},
    };
    for (const auto &row : rows) {
        m_view->panels().save.SetOutputStreamMode(row.mode);
        m_view->panels().streams.SetEditingStreamChoices(row.selected);
        KVN_TimeLineTrack track;
        track.extraAudio = {7}; // stale further streams go
        ASSERT_TRUE(m_view->FillTaskStreamSelection(track));
        EXPECT_EQ((std::array{track.video, track.audio, track.text}), (std::array{row.video, row.audio, row.text}))
            << "mode " << row.mode;
        EXPECT_EQ(track.extraVideo, row.extraVideo) << "mode " << row.mode;
        EXPECT_EQ(track.extraAudio, row.extraAudio) << "mode " << row.mode;
        EXPECT_EQ(track.extraText, row.extraText) << "mode " << row.mode;
    }
}

TEST_F(ViewTasksTest, OutputFragmentsTakeKeptCutOrNeither)
{
    loadSource(kTwoKept);
    // The kept and cut flags work independently. With both set, the fragments come in time order,
    // 0, 3, 6 and 8 s, not the kept ones followed by the cut ones.
    const struct
    {
        bool kept, cut;
        std::vector<std::int64_t> starts;
    } rows[] = {
        {true, false, {0, 6 * kSecond}},
        {false, true, {3 * kSecond, 8 * kSecond}},
        {true, true, {0, 3 * kSecond, 6 * kSecond, 8 * kSecond}},
        {false, false, {}},
    };
    for (const auto &row : rows) {
        std::vector<SliderIntervalInfo> fragments;
        m_view->panels().save.GetOutputFragments(fragments, row.kept, row.cut);
        std::vector<std::int64_t> starts;
        for (const SliderIntervalInfo &fragment : fragments)
            starts.push_back(fragment.start);
        EXPECT_EQ(starts, row.starts) << row.kept << row.cut;
    }
}

// Follows one edit into both halves of a timeline: the group that describes the output, and the
// view part that holds the library, preview streams, files and markers.
TEST_F(ViewTasksTest, TimelinesFromTheEditHoldKeptClipsListsStreamsAndOutput)
{
    shell::MediaLibraryPanel &panel = m_view->panels().mediaLibrary;
    // Only the first file is on the timeline. The second is there to show that the library is
    // stored whole, used or not.
    for (const char *path : {"/media/mp4_h264_aac.mp4", "/media/other.mp4"}) {
        MediaLibraryItemInfo item;
        item.m_path = q(path);
        item.SetIndexPath(q(path) + q(".idx"));
        panel.AddUntiledItem(item);
    }
    loadSource(kTwoKept);
    m_view->panels().streams.SetEditingStreamChoices({std::vector<std::int32_t>{1}, std::vector<std::int32_t>{0}, {}});
    m_view->panels().save.SetOutputFormat(5);
    m_view->panels().save.SetOutputFileNameText(q("/out/cut.mp4"));

    KVN_TimeLines root;
    ASSERT_TRUE(m_view->panels().save.BuildTimelinesFromEditor(root));
    ASSERT_EQ(root.timelineCount(), 1);
    const KVN_TimeLine &timeline = root.timelines[0];
    ASSERT_EQ(timeline.groupCount(), 1);
    const KVN_TimeLineGroup &group = timeline.groups[0];
    EXPECT_EQ(group.out_type, 5);
    EXPECT_EQ(group.output, q("/out/cut.mp4"));
    ASSERT_EQ(group.trackCount(), 1);
    const KVN_TimeLineTrack &track = group.tracks[0];
    ASSERT_EQ(track.clipCount(), 2);
    EXPECT_EQ((std::array{track.clips[0].start, track.clips[0].stop, track.clips[1].start, track.clips[1].stop}),
              (std::array{std::int64_t{0}, 3 * kSecond, 6 * kSecond, 8 * kSecond}));
    // Chosen entries 1 and 0 become task streams 2 and 1; the empty text choice becomes 0.
    EXPECT_EQ((std::array{track.video, track.audio, track.text}), (std::array{2, 1, 0}));
    EXPECT_EQ(track.accuracy, timeline::Accuracy::Gop);

    ASSERT_TRUE(timeline.view);
    const KVN_TimeLineView &view = *timeline.view;
    ASSERT_TRUE(view.mediaLibrary);
    ASSERT_EQ(view.mediaLibrary->entryCount(), 2);
    EXPECT_EQ(view.mediaLibrary->entries[1].src, q("/media/other.mp4"));
    EXPECT_EQ(view.mediaLibrary->entries[1].index, q("/media/other.mp4.idx"));
    ASSERT_TRUE(view.previewStreams);
    // The preview streams keep the same choices counted from 0, with -1 for none, so the two sets
    // of numbers must not be mixed.
    EXPECT_EQ((std::array{view.previewStreams->video, view.previewStreams->audio, view.previewStreams->text}),
              (std::array{1, 0, -1}));
    ASSERT_TRUE(view.timelineFiles);
    // Both clips come from one file, which is listed once.
    ASSERT_EQ(view.timelineFiles->entryCount(), 1);
    EXPECT_EQ(view.timelineFiles->entries[0].src, q("/media/mp4_h264_aac.mp4"));
    // This index comes from the loaded source text. The library entry for the same file was given
    // a path ending in ".idx", and that one isn't used here.
    EXPECT_EQ(view.timelineFiles->entries[0].index, q("/media/mp4_h264_aac.mlmix"));
    EXPECT_EQ(view.presentation.mode, timeline::PresentationMode::Cut);
    // Five markers bound the four intervals, two kept and two cut.
    EXPECT_EQ(view.markerCount(), 5);
}

// The checks run in a fixed order: a source first, then a name, then at least one kept fragment.
// The counters show which of them stopped the call.
TEST_F(ViewTasksTest, BatchTaskNeedsASourceANameAndAFragment)
{
    KVN_TimeLine task;
    EXPECT_FALSE(buildBatchTask(*m_view, task, true, true)) << "nothing loaded";
    EXPECT_EQ(m_view->nameAsked, 0);

    loadSource(kTwoKept);
    EXPECT_FALSE(buildBatchTask(*m_view, task, true, true)) << "name cancelled";
    EXPECT_EQ(m_view->nameAsked, 1);
    // A cancelled name must not reach the save panel, or the next attempt would find a name there
    // and not ask.
    EXPECT_TRUE(m_view->panels().save.GetOutputNaming().fileName.isEmpty());

    m_view->chosenName = q("/out/task.mp4");
    ASSERT_TRUE(buildBatchTask(*m_view, task, true, true));
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().fileName, q("/out/task.mp4"));
    ASSERT_EQ(task.groupCount(), 1);
    EXPECT_EQ(task.groups[0].output, q("/out/task.mp4"));
    EXPECT_EQ(task.groups[0].tracks[0].clipCount(), 2);
    EXPECT_EQ(m_view->warnings, 0);

    // Everything cut: no task, and the warning only when messages are wanted.
    loadSource({{0, 0}, {10 * kSecond, 0}});
    // The last argument turns messages on. Loading this all-cut source doesn't warn by itself, as
    // the count is still 0 after this call.
    EXPECT_FALSE(buildBatchTask(*m_view, task, false, false));
    EXPECT_EQ(m_view->warnings, 0);
    EXPECT_FALSE(buildBatchTask(*m_view, task, false, true));
    EXPECT_EQ(m_view->warnings, 1);
    EXPECT_EQ(m_view->nameAsked, 2) << "the chosen name is kept";
}

// An index is missing only if the clip's file is in the library, is MPEG and has m_indexWanted
// set, while the clip's own index is empty. A timeline without clips also fails.
TEST_F(ViewTasksTest, IndexCheckWantsIndexesOfIndexedMpegFilesOnly)
{
    shell::MediaLibraryPanel &panel = m_view->panels().mediaLibrary;
    const struct
    {
        const char *path;
        std::int32_t indexed;
    } library[] = {{"/media/Indexed.mpg", 1}, {"/media/plain.mpg", 0}, {"/media/movie.mp4", 1}};
    for (const auto &entry : library) {
        MediaLibraryItemInfo item;
        item.m_path = q(entry.path);
        item.m_indexWanted = entry.indexed;
        panel.AddUntiledItem(item);
    }
    // Row 2 finds "/media/indexed.MPG" under "/media/Indexed.mpg", so the lookup ignores case. Row
    // 3 fails through its second clip alone. Row 5 passes because an MP4 needs no index and the
    // other file isn't in the library.
    const struct
    {
        std::vector<std::pair<const char *, const char *>> clips; // source, index
        bool groups;
        bool expected;
    } rows[] = {
        {{}, false, false},
        {{}, true, false},
        {{{"/media/indexed.MPG", "/media/indexed.idx"}}, true, true},
        {{{"/media/movie.mp4", ""}, {"/media/indexed.mpg", ""}}, true, false},
        {{{"/media/plain.mpg", ""}}, true, true},
        {{{"/media/movie.mp4", ""}, {"/media/unknown.mpg", ""}}, true, true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        KVN_TimeLine timeline;
        if (rows[i].groups) {
            timeline.SetGroupCount(1);
            timeline.groups[0].SetTrackCount(1);
            for (const auto &[src, index] : rows[i].clips) {
                KVN_TimeLineClip clip;
                clip.src = q(src);
                clip.index = q(index);
                timeline.groups[0].tracks[0].clips.push_back(std::move(clip));
            }
        }
        EXPECT_EQ(m_view->TimelineHasAllIndexes(timeline), rows[i].expected) << "row " << i;
    }
}

TEST_F(ViewTasksTest, KeptDurationSumsTheKeptClips)
{
    loadSource(kTwoKept);
    // 3 s from the first kept clip and 2 s from the second.
    EXPECT_EQ(m_view->GetKeptDuration(), 5 * kSecond);
    EXPECT_EQ(m_view->warnings, 0);
    loadSource({{0, 0}, {10 * kSecond, 0}});
    EXPECT_EQ(m_view->GetKeptDuration(), 0);
    // An edit that keeps nothing gives a duration of 0 and also raises the warning, so asking for
    // the duration can show a message to the user.
    EXPECT_EQ(m_view->warnings, 1);
}

TEST_F(ViewTasksTest, WholeFileClipsOnlyForFilesOfTheLibrary)
{
    shell::MediaLibraryPanel &panel = m_view->panels().mediaLibrary;
    for (const char *path : {"/media/a.mp4", "/media/b.mkv"}) {
        MediaLibraryItemInfo item;
        item.m_path = q(path);
        panel.AddUntiledItem(item);
    }
    std::vector<KVN_TimeLineClip> clips;
    // Paths match whatever their case, yet the clip keeps the spelling and index passed in, and
    // the order of the request, not that of the library.
    ASSERT_TRUE(m_view->panels().save.AreFilesInMediaLibrary(
        clips, {{q("/MEDIA/B.mkv"), q("/idx/b.idx")}, {q("/media/a.mp4"), {}}}));
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].src, q("/MEDIA/B.mkv"));
    EXPECT_EQ(clips[0].index, q("/idx/b.idx"));
    EXPECT_EQ((std::array{clips[1].start, clips[1].stop}), (std::array<std::int64_t, 2>{0, 0})); // unprobed
    EXPECT_EQ(clips[1].src, q("/media/a.mp4"));

    clips.clear();
    // One file outside the library makes the whole request fail, even though the other is present.
    EXPECT_FALSE(
        m_view->panels().save.AreFilesInMediaLibrary(clips, {{q("/media/a.mp4"), {}}, {q("/media/c.mp4"), {}}}));
}

// The entries of a two-camera job's selection name cameras; both timelines take sound and text of
// the first camera and lose their further streams.
TEST_F(ViewTasksTest, TwoCameraStreamsByTheOutputStreamMode)
{
    KVN_TimeLines none;
    EXPECT_FALSE(m_view->panels().save.FillTimelineStreamSelection(none)) << "nothing loaded";
    loadSource(kTwoKept);
    EXPECT_FALSE(m_view->panels().save.FillTimelineStreamSelection(none)) << "no timelines";

    using Ints = std::vector<std::int32_t>;
    // Video goes by camera: entry 0 switches on the first timeline, entry 1 the second. Sound and
    // text count only if entry 0 is chosen, and then both timelines get them. In the second row
    // audio {1} therefore gives 0 in both.
    const struct
    {
        std::int32_t mode;
        std::array<Ints, 3> selected;
        std::array<std::int32_t, 3> first, second; // video, audio, text
    } rows[] = {
        {0, {Ints{0, 1}, Ints{0}, Ints{0}}, {1, 1, 1}, {1, 1, 1}},
        {0, {Ints{1}, Ints{1}, Ints{}}, {0, 0, 0}, {1, 0, 0}},
        {1, {Ints{0, 1}, Ints{0}, Ints{0}}, {0, 1, 0}, {0, 1, 0}},
        {2, {Ints{0}, Ints{0}, Ints{0}}, {1, 0, 0}, {0, 0, 0}},
        {3, {Ints{0, 1}, Ints{}, Ints{0}}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const auto &row : rows) {
        m_view->panels().save.SetOutputStreamMode(row.mode);
        m_view->panels().streams.SetEditingStreamChoices(row.selected);
        KVN_TimeLines root;
        root.SetCount(2);
        for (KVN_TimeLine &timeline : root.timelines) {
            timeline.SetGroupCount(1);
            timeline.groups[0].SetTrackCount(1);
            KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
            // Known starting values, with further streams filled in below, make it visible that
            // the call sets the numbers and clears the lists.
            track.video = track.audio = track.text = 0;
            track.extraVideo = {2};
            track.extraText = {3};
        }
        ASSERT_TRUE(m_view->panels().save.FillTimelineStreamSelection(root));
        for (int i = 0; i < 2; ++i) {
            const KVN_TimeLineTrack &track = root.timelines[i].groups[0].tracks[0];
            EXPECT_EQ((std::array{track.video, track.audio, track.text}), i == 0 ? row.first : row.second)
                << "mode " << row.mode << " timeline " << i;
            EXPECT_TRUE(track.extraVideo.empty() && track.extraAudio.empty() && track.extraText.empty());
        }
    }
}

TEST_F(ViewTasksTest, ProjectTextWithoutItsByteOrderMark)
{
    EXPECT_TRUE(m_view->panels().save.GetProjectText().isEmpty()) << "nothing written";
    const QString text = q("<timelines version=\"1\"/>");
    // The size counts 16-bit units, so it is doubled to get bytes.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    m_view->projectBytes = QByteArray("\xFF\xFE", 2) + utf16;
    EXPECT_EQ(m_view->panels().save.GetProjectText(), text);
    // Without a mark nothing may be cut off; dropping two bytes regardless would lose the opening
    // "<".
    m_view->projectBytes = utf16;
    EXPECT_EQ(m_view->panels().save.GetProjectText(), text);
}

} // namespace
