#include "components/slider/SliderModel.h"
#include "OneTrackTimeline.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineCodes.h"

#include "common/TimeUnits.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

using slider::SliderModel;

namespace {

using clipwright::test::kSecond;

struct ClipRow
{
    const char *src;
    std::int64_t start;
    std::int64_t stop;
    std::uint32_t flags;

    friend bool operator==(const ClipRow &a, const ClipRow &b)
    {
        return QString::fromLatin1(a.src) == QString::fromLatin1(b.src) && a.start == b.start && a.stop == b.stop &&
               a.flags == b.flags;
    }
    friend std::ostream &operator<<(std::ostream &os, const ClipRow &c)
    {
        return os << c.src << " [" << c.start << ", " << c.stop << ") " << c.flags;
    }
};

struct MarkerRow
{
    std::int64_t time;
    std::uint32_t flags;
    std::int32_t position = 0;
};

// A group of two files: a.mp4 from 1 s to 5 s, then b.mp4 from 0 to 6 s (10 s in all).
KVN_TimeLineGroup &addTwoFileGroup(KVN_TimeLine &timeline)
{
    KVN_TimeLineGroup &group = timeline.groups.emplace_back();
    group.output = QStringLiteral("/out/result.mp4");
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = 1;
    track.audio = 2;
    track.SetClipCount(2);
    track.clips[0].src = QStringLiteral("/media/a.mp4");
    track.clips[0].index = QStringLiteral("/media/a.mlmix");
    track.clips[0].start = kSecond;
    track.clips[0].stop = 5 * kSecond;
    track.clips[1].src = QStringLiteral("/media/b.mp4");
    track.clips[1].start = 0;
    track.clips[1].stop = 6 * kSecond;
    return group;
}

// The two-file timeline with a view.
QString twoFileText(const std::vector<MarkerRow> &markers, std::int64_t cursor)
{
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    addTwoFileGroup(timeline);
    timeline.view = std::make_unique<KVN_TimeLineView>();
    for (const MarkerRow &m : markers)
        timeline.view->markers.push_back({m.time, m.flags, m.position});
    timeline.view->sliderTime = cursor;
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    EXPECT_EQ(writer.Save(QString(), root, &buffer, false), S_OK);
    return buffer.GetText();
}

std::vector<ClipRow> clipsOf(const KVN_TimeLine &timeline)
{
    std::vector<ClipRow> rows;
    static std::vector<QByteArray> keep; // the rows point into these texts
    for (const KVN_TimeLineClip &c : timeline.groups.at(0).tracks.at(0).clips) {
        keep.push_back(c.src.toLatin1());
        rows.push_back({keep.back().constData(), c.start, c.stop, c.flags});
    }
    return rows;
}

std::vector<std::pair<std::int64_t, std::uint32_t>> markersOf(const KVN_TimeLineView &view)
{
    std::vector<std::pair<std::int64_t, std::uint32_t>> rows;
    for (const KVN_TimeLineMarker &m : view.markers)
        rows.emplace_back(m.time, m.flags);
    return rows;
}

KVN_TimeLine parse(const QString &text)
{
    CTimelinesXml reader;
    EXPECT_EQ(reader.LoadString(text), S_OK);
    KVN_TimeLine timeline;
    EXPECT_EQ(reader.ReadTimeline(timeline), S_OK);
    return timeline;
}

using Markers = std::vector<std::pair<std::int64_t, std::uint32_t>>;

} // namespace

TEST(SliderTimelineText, MarkerListsRoundTrip)
{
    SliderModel model;
    model.SetLength(10 * kSecond);
    KVN_TimeLineView in;
    // View bits are dropped, the "position" end marker lands on the length, times past it go.
    in.markers = {{0, 0x2 | 0x20, 0}, {4 * kSecond, 0x1, 0}, {0, 0x2, timeline::Position::End}, {12 * kSecond, 0x2, 0}};
    ASSERT_EQ(model.SetMarkerList(in), S_OK);
    KVN_TimeLineView out;
    out.markers.resize(1); // the caller's allocation is not trusted
    ASSERT_EQ(model.GetMarkerList(out), S_OK);
    EXPECT_EQ(markersOf(out), (Markers{{0, 0x2}, {4 * kSecond, 0x1}, {10 * kSecond, 0x2}}));

    KVN_TimeLineView again;
    ASSERT_EQ(model.SetMarkerList(out), S_OK);
    ASSERT_EQ(model.GetMarkerList(again), S_OK);
    EXPECT_EQ(markersOf(again), markersOf(out));
}

TEST(SliderTimelineText, LoadedTimelineFillsRecordsWithKeptIntervalsPerFile)
{
    SliderModel model;
    const QString text =
        twoFileText({{0, 0x2}, {3 * kSecond, 0}, {6 * kSecond, 0x2 | 0x1}, {10 * kSecond, 0}}, 7 * kSecond);
    ASSERT_EQ(model.LoadTimelineXml(text, false), S_OK);
    EXPECT_EQ(model.GetLength(), 10 * kSecond);
    EXPECT_EQ(model.GetPosition(), 7 * kSecond);
    EXPECT_EQ(model.GetClipStartTime(0), 0);
    EXPECT_EQ(model.GetClipStartTime(1), 4 * kSecond);

    // Sizes come from the control, whatever the record held.
    KVN_TimeLine filled;
    filled.SetGroupCount(1);
    filled.groups[0].SetTrackCount(1);
    filled.groups[0].tracks[0].SetClipCount(5);
    filled.view = std::make_unique<KVN_TimeLineView>();
    filled.view->SetMarkerCount(1);
    ASSERT_EQ(model.GetEditedTimeline(filled), S_OK);
    EXPECT_EQ(clipsOf(filled), (std::vector<ClipRow>{{"/media/a.mp4", kSecond, 4 * kSecond, 0},
                                                     {"/media/b.mp4", 2 * kSecond, 6 * kSecond, 0x1000}}));
    EXPECT_EQ(filled.groups[0].tracks[0].clips[0].index, QStringLiteral("/media/a.mlmix"));
    EXPECT_EQ(filled.groups[0].tracks[0].audio, 2);
    EXPECT_EQ(markersOf(*filled.view), (Markers{{0, 0x2}, {3 * kSecond, 0}, {6 * kSecond, 0x3}, {10 * kSecond, 0}}));
    EXPECT_EQ(filled.view->sliderTime, 7 * kSecond);

    // The playback timeline: the same kept pieces, one clip per file piece.
    const QString playback = model.GetPlaybackTimelineXml();
    ASSERT_FALSE(playback.isEmpty());
    EXPECT_EQ(clipsOf(parse(playback)), clipsOf(filled));

    // A kept interval over the files' boundary is cut there.
    model.KeepInterval(1);
    KVN_TimeLine all;
    ASSERT_EQ(model.GetEditedTimeline(all), S_OK);
    EXPECT_EQ(clipsOf(all), (std::vector<ClipRow>{{"/media/a.mp4", kSecond, 4 * kSecond, 0},
                                                  {"/media/a.mp4", 4 * kSecond, 5 * kSecond, 0},
                                                  {"/media/b.mp4", 0, 2 * kSecond, 0},
                                                  {"/media/b.mp4", 2 * kSecond, 6 * kSecond, 0x1000}}));
    EXPECT_EQ(clipsOf(parse(model.GetPlaybackTimelineXml())), clipsOf(all));
}

TEST(SliderTimelineText, FullTimelineTextLoadsBackTheSame)
{
    SliderModel first;
    ASSERT_EQ(first.LoadTimelineXml(twoFileText({}, 0), false), S_OK);
    ASSERT_EQ(first.AddMarkerAt(2 * kSecond), 2 * kSecond);
    ASSERT_EQ(first.AddMarkerAt(7 * kSecond), 7 * kSecond);
    first.CutInterval(1);
    ASSERT_EQ(first.SetIntervalAudioSilence(2, true), S_OK);
    first.SetPosition(5 * kSecond);
    const QString text = first.GetTimelineXml();
    EXPECT_EQ(parse(text).groups.at(0).output, QStringLiteral("/out/result.mp4"));

    SliderModel second;
    ASSERT_EQ(second.LoadTimelineXml(text, false), S_OK);
    KVN_TimeLine a;
    KVN_TimeLine b;
    ASSERT_EQ(first.GetEditedTimeline(a), S_OK);
    ASSERT_EQ(second.GetEditedTimeline(b), S_OK);
    EXPECT_EQ(clipsOf(a), clipsOf(b));
    EXPECT_EQ(markersOf(*a.view), markersOf(*b.view));
    EXPECT_EQ(b.view->sliderTime, 5 * kSecond);
    EXPECT_EQ(second.GetTimelineXml(), text);
}

TEST(SliderTimelineText, MalformedTextChangesNothingAndKeptMarkersAreClamped)
{
    SliderModel model;
    ASSERT_EQ(model.LoadTimelineXml(twoFileText({{0, 2}, {3 * kSecond, 0}, {8 * kSecond, 2}, {10 * kSecond, 0}}, 0), false),
              S_OK);
    KVN_TimeLineView before;
    ASSERT_EQ(model.GetMarkerList(before), S_OK);
    for (const char *bad : {"", "<timelines><timeline>", "not xml at all", "<other/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(model.LoadTimelineXml(QString::fromLatin1(bad), false), E_FAIL);
        KVN_TimeLineView after;
        ASSERT_EQ(model.GetMarkerList(after), S_OK);
        EXPECT_EQ(markersOf(after), markersOf(before));
        EXPECT_EQ(model.GetLength(), 10 * kSecond);
    }

    // A shorter timeline with the markers kept: those past its end go, the end edge moves in.
    const QString shorter =
        slidertest::oneTrackTimeline({slidertest::clipOf(QStringLiteral("/media/a.mp4"), 0, 5 * kSecond)});
    ASSERT_FALSE(shorter.isEmpty());
    ASSERT_EQ(model.LoadTimelineXml(shorter, true), S_OK);
    KVN_TimeLineView kept;
    ASSERT_EQ(model.GetMarkerList(kept), S_OK);
    EXPECT_EQ(markersOf(kept), (Markers{{0, 2}, {3 * kSecond, 0}, {5 * kSecond, 2}}));
}

// Clip times a damaged project states, at the ends of their type: a clip stopping before its start
// is left out without overflowing, and the clips whose lengths no longer add up stay out.
TEST(SliderTimelineText, ClipTimesAtTheEndsOfTheirTypeLayOutWithoutOverflow)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Clip
    {
        std::int64_t start;
        std::int64_t stop;
    };
    const struct
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<std::int64_t> offsets; // of the clips laid out
        std::int64_t length;
    } rows[] = {
        {"a clip stopping at the earliest time", {{kSecond, kMin}, {0, 6 * kSecond}}, {0}, 6 * kSecond},
        {"lengths adding up past the latest time", {{0, kMax}, {0, 6 * kSecond}}, {0}, kMax},
        {"a clip ending at the latest time after another",
         {{0, 6 * kSecond}, {kMax - kSecond, kMax}},
         {0, 6 * kSecond},
         7 * kSecond},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<KVN_TimeLineClip> clips;
        for (const Clip &c : row.clips)
            clips.push_back(slidertest::clipOf(QStringLiteral("/media/a.mp4"), c.start, c.stop));
        const QString text = slidertest::oneTrackTimeline(std::move(clips));
        ASSERT_FALSE(text.isEmpty());
        SliderModel model;
        ASSERT_EQ(model.LoadTimelineXml(text, false), S_OK);
        EXPECT_EQ(model.GetLength(), row.length);
        std::vector<std::int64_t> offsets;
        for (const SliderModel::Clip &clip : model.Clips())
            offsets.push_back(clip.offset);
        EXPECT_EQ(offsets, row.offsets);
    }
}

namespace {

// What a project or a built timeline can hold that the text of it says differently: clips that
// leave their streams to the track, a track without video, flags, codes, further streams, a view
// with every part, clip times in the time-code unit and a second group.
KVN_TimeLine handedOverTimeline(int row)
{
    KVN_TimeLine timeline;
    for (int g = 0; g < (row == 2 ? 2 : 1); ++g)
        addTwoFileGroup(timeline).tracks[0].video = row == 1 ? timeline::kNoStream : 1;
    KVN_TimeLineGroup &group = timeline.groups[0];
    KVN_TimeLineTrack &track = group.tracks[0];
    if (row == 0) {
        group.out_type = timeline::OutType::Asf;
        group.compatibility = timeline::Compatibility::GeoVision;
        track.text = 3;
        track.accuracy = timeline::Accuracy::Frame;
        // A flag no text names (the text carries it nowhere) beside one it names.
        track.flags = timeline::TrackFlag::IgnoreTrimmingErrors | timeline::TrackFlag::TrimOverlappedIntervals;
        track.extraAudio = {4, track.audio, 4}; // the main stream and a repeat: its text leaves them out
        track.clips[0].audio = 3;
        track.clips[1].flags = timeline::TrackFlag::AudioSilence;
        timeline.view = std::make_unique<KVN_TimeLineView>();
        KVN_TimeLineView &view = *timeline.view;
        view.markers = {{0, 0x2, 0}, {3 * kSecond, 0x1 | 0x2, 0}, {7 * kSecond, 0x10, 0}, {10 * kSecond, 0, 0}};
        view.sliderTime = 4 * kSecond;
        view.presentation.scale = 1.0 / 3.0;
        view.presentation.scroll = 2 * kSecond;
        view.presentation.mode = timeline::PresentationMode::Keep;
        view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
        view.previewStreams->audio = 1;
        view.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
        view.mediaLibrary->entries = {{QStringLiteral("/media/a.mp4"), QStringLiteral("/media/a.mlmix")}};
        view.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    }
    if (row == 2) {
        track.clips[0].timeFormat = timeline::TimeUnit::Time10ms;
        track.clips[1].stop = 0; // no length: not laid out
    }
    return timeline;
}

QString textOf(const KVN_TimeLine &timeline)
{
    QString text;
    EXPECT_TRUE(WriteTimelineText(timeline, text));
    return text;
}

} // namespace

// A timeline handed over as a record leaves the control as its text would have: the same full
// timeline, playback timeline, edited timeline, markers and cursor.
TEST(SliderTimelineText, RecordsLoadAsTheirTextDoes)
{
    for (int row = 0; row < 3; ++row) {
        for (const bool keepMarkers : {false, true}) {
            SCOPED_TRACE(testing::Message() << "row " << row << (keepMarkers ? " keeping markers" : ""));
            const KVN_TimeLine timeline = handedOverTimeline(row);
            SliderModel typed;
            SliderModel text;
            ASSERT_EQ(typed.SetTimeline(timeline, keepMarkers), S_OK);
            ASSERT_EQ(text.LoadTimelineXml(textOf(timeline), keepMarkers), S_OK);

            EXPECT_EQ(typed.GetLength(), text.GetLength());
            EXPECT_EQ(typed.GetPosition(), text.GetPosition());
            KVN_TimeLineView typedMarkers, textMarkers;
            ASSERT_EQ(typed.GetMarkerList(typedMarkers), S_OK);
            ASSERT_EQ(text.GetMarkerList(textMarkers), S_OK);
            EXPECT_EQ(markersOf(typedMarkers), markersOf(textMarkers));

            KVN_TimeLine typedEdited, textEdited;
            ASSERT_EQ(typed.GetEditedTimeline(typedEdited), S_OK);
            ASSERT_EQ(text.GetEditedTimeline(textEdited), S_OK);
            EXPECT_EQ(textOf(typedEdited), textOf(textEdited));
            EXPECT_EQ(typedEdited.groups[0].tracks[0].flags, textEdited.groups[0].tracks[0].flags);
            EXPECT_EQ(typed.GetPlaybackTimelineXml(), text.GetPlaybackTimelineXml());
            EXPECT_EQ(typed.GetTimelineXml(), text.GetTimelineXml());
            // The text form of the full timeline is the record's, written.
            KVN_TimeLine full;
            ASSERT_EQ(typed.GetTimeline(full), S_OK);
            EXPECT_EQ(textOf(full), typed.GetTimelineXml());
            KVN_TimeLine textFull;
            ASSERT_EQ(text.GetTimeline(textFull), S_OK);
            EXPECT_EQ(full.groups[0].tracks[0].extraAudio, textFull.groups[0].tracks[0].extraAudio);
        }
    }
}

// A project's marker written as the timeline's end in the position unit lands on the end (its text
// form, which keeps the time only, used to put it at 0).
TEST(SliderTimelineText, AnEndMarkerHandedOverLandsOnTheEnd)
{
    KVN_TimeLine timeline;
    addTwoFileGroup(timeline);
    timeline.view = std::make_unique<KVN_TimeLineView>();
    timeline.view->markers = {{0, 0x2, 0}, {3 * kSecond, 0, 0}, {0, 0x2, timeline::Position::End}};
    SliderModel model;
    ASSERT_EQ(model.SetTimeline(timeline, false), S_OK);
    KVN_TimeLineView markers;
    ASSERT_EQ(model.GetMarkerList(markers), S_OK);
    EXPECT_EQ(markersOf(markers), (Markers{{0, 0x2}, {3 * kSecond, 0}, {10 * kSecond, 0x2}}));
}
