/*
 * Writes small timeline files in the legacy XML format to temporary folders and checks what the
 * reader makes of them. LoadFile comes first and decides whether there is a document at all;
 * ReadGroup and ReadView then fill legacy structures from it, and ConvertLegacyGroup turns a group
 * into the current KVN_TimeLineGroup. LoadLegacyTimelineFile covers the whole way from a path to
 * converted groups. The result codes matter as much as the data: from ReadGroup and ReadView,
 * S_FALSE means that something was left out but the rest is usable, while from LoadFile it means
 * that nothing can be read.
 */
#include "timeline/CLegacyTimelineXml.h"

#include "common/QStringPrinter.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "platform/base/Text.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace timeline;
using clipwright::test::TestEnv;

namespace {

// Writes `bytes` to the file `name` in `folder`; returns the file's path.
QString writeFileIn(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    clipwright::test::writeFile(path, bytes);
    return path;
}

// A legacy file as UTF-16LE with its mark.
QString writeLegacy(const QString &body, const QString &name = QStringLiteral("old.xml"))
{
    // The body is wrapped in a root without attributes, as LoadFile accepts no other. The file
    // gets a temporary folder, against which relative paths in the body are resolved.
    return writeFileIn(TestEnv::makeTempDir(), name,
                       platform::toUtf16Le(QStringLiteral("<timeline>") + body + QStringLiteral("</timeline>"), true));
}

// Loads a file and reads group 0 of it.
HRESULT readGroup(const QString &body, LegacyTimelineGroup &group, CLegacyTimelineXml &reader)
{
    // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
    // returns one. The reader belongs to the caller, who can still query it after the group has
    // been read.
    EXPECT_EQ(reader.LoadFile(writeLegacy(body)), S_OK);
    return reader.ReadGroup(0, group);
}

// The file must begin with exactly "<timeline>", either as 8-bit text or as UTF-16LE after its
// mark. A blank, a declaration, a UTF-8 mark or an attribute in the root is enough to refuse it.
// The closing bracket counts too: "<timelines" shares the first nine characters and still fails.
TEST(LegacyTimeline, OnlyFilesBeginningWithTheBareRootLoad)
{
    const QString folder = TestEnv::makeTempDir();
    const QByteArray body = "<group name=\"/o.avi\"/></timeline>";
    const struct
    {
        const char *what;
        QByteArray bytes;
        HRESULT load;
    } kCases[] = {
        {"8-bit", "<timeline>" + body, S_OK},
        {"UTF-16 with mark", platform::toUtf16Le(QStringLiteral("<timeline>") + QString::fromLatin1(body), true), S_OK},
        {"root with attribute", "<timeline a=\"1\">" + body, E_FAIL},
        {"declaration first", "<?xml version=\"1.0\"?><timeline>" + body, E_FAIL},
        {"UTF-8 mark", "\xEF\xBB\xBF<timeline>" + body, E_FAIL},
        {"UTF-16 without mark", platform::toUtf16Le(QStringLiteral("<timeline>") + QString::fromLatin1(body), false),
         E_FAIL},
        {"blank first", " <timeline>" + body, E_FAIL},
        {"current format", platform::toUtf16Le(QStringLiteral("<timelines version=\"2\"></timelines>"), true), E_FAIL},
        {"not well formed", "<timeline><group", S_FALSE},
    };
    int n = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFileIn(folder, QStringLiteral("f%1.xml").arg(n++), c.bytes);
        CLegacyTimelineXml reader;
        EXPECT_EQ(reader.LoadFile(path), c.load);
        std::int32_t count = -1;
        // S_FALSE passes the SUCCEEDED test, so the load result is compared with S_OK itself: a
        // file that is not well formed leaves no document, and counting its groups fails.
        EXPECT_EQ(reader.GetGroupCount(&count), c.load == S_OK ? S_OK : E_FAIL);
        LegacyTimelineGroup group;
        EXPECT_EQ(SUCCEEDED(reader.ReadGroup(0, group)), c.load == S_OK);
    }
    CLegacyTimelineXml reader;
    EXPECT_EQ(reader.LoadFile(folder + QStringLiteral("/missing.xml")), E_FAIL);
    // Without a document the null pointer is not what gets reported: E_FAIL comes first. With a
    // file loaded, the same call gives E_POINTER.
    EXPECT_EQ(reader.GetGroupCount(nullptr), E_FAIL);
}

// The index passed to ReadGroup counts group elements alone. The view between the first two takes
// no number, so "/b" is group 1, and 3 is already past the end.
TEST(LegacyTimeline, GroupsAreCountedByNameOnly)
{
    CLegacyTimelineXml reader;
    ASSERT_EQ(reader.LoadFile(writeLegacy(QStringLiteral("<group name=\"/a\"/><view><markers/></view><group "
                                                         "name=\"/b\"/><group name=\"/c\" mode=\"indexation\"/>"))),
              S_OK);
    std::int32_t count = 0;
    EXPECT_EQ(reader.GetGroupCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(reader.GetGroupCount(nullptr), E_POINTER);
    for (int g = 0; g < 3; ++g) {
        LegacyTimelineGroup group;
        EXPECT_EQ(reader.ReadGroup(g, group), S_OK);
        EXPECT_EQ(group.name, QStringLiteral("/") + QChar(u'a' + g));
        EXPECT_EQ(group.trackCount, 0u);
    }
    LegacyTimelineGroup group;
    EXPECT_EQ(reader.ReadGroup(3, group), E_FAIL);
}

// A stream flag comes from a zero that is written out, not from a missing attribute. With
// video="1" alone, audio is read as 0 but VideoOnly is not set; with audio="0" alone, it is. If
// both are missing, each counts as 1. If both are written as 0, no flag is left, not even those
// for sample times and trimming. In the last row, obey_sample_times="2" sets nothing, as only 1
// counts.
TEST(LegacyTimeline, TrackStreamsGiveFlags)
{
    const struct
    {
        const char *attributes;
        std::int32_t video;
        std::int32_t audio;
        std::uint32_t flags;
    } kCases[] = {
        {"video=\"2\" audio=\"0\"", 2, 0, TrackFlag::VideoOnly},
        {"video=\"1\"", 1, 0, 0},
        {"video=\"1\" audio=\"3\"", 1, 3, 0},
        {"video=\"0\"", 0, 0, TrackFlag::AudioOnly},
        {"video=\"0\" audio=\"1\"", 0, 1, TrackFlag::AudioOnly},
        {"audio=\"0\"", 0, 0, TrackFlag::VideoOnly},
        {"audio=\"2\"", 0, 2, 0},
        {"", 1, 1, 0},
        {"video=\"0\" audio=\"0\" obey_sample_times=\"1\" trim_type=\"1\"", 0, 0, 0},
        {"obey_sample_times=\"1\" trim_type=\"1\"", 1, 1, TrackFlag::ObeySampleTimes | TrackFlag::UseSeeking},
        {"video=\"0\" obey_sample_times=\"2\" trim_type=\"1\"", 0, 0, TrackFlag::AudioOnly | TrackFlag::UseSeeking},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.attributes);
        CLegacyTimelineXml reader;
        LegacyTimelineGroup group;
        ASSERT_EQ(readGroup(QStringLiteral("<group name=\"/o\"><track %1/></group>").arg(QLatin1String(c.attributes)),
                            group, reader),
                  S_OK);
        ASSERT_EQ(group.trackCount, 1u);
        EXPECT_EQ(group.tracks[0].video, c.video);
        EXPECT_EQ(group.tracks[0].audio, c.audio);
        EXPECT_EQ(group.tracks[0].flags, c.flags);
    }
}

// Follows one group through reading and conversion. Of its six clips, three are dropped: the one
// without a source, the one with the unknown position "middle" and the one in the unknown format
// "frames". The clip without a stop is kept, but with both of its times at 0.
TEST(LegacyTimeline, ClipsConvertWithTheirUnits)
{
    CLegacyTimelineXml reader;
    LegacyTimelineGroup group;
    const HRESULT hr =
        readGroup(QStringLiteral("<group name=\"out.avi\" mode=\"joining\" out_type=\"mp3\">"
                                 "<track out_type=\"mp1\" accuracy=\"frame\" MPEG2_index_file=\"idx/a.mlmix\" "
                                 "as_mode=\"size\" as_value=\"2k\">"
                                 "<clip timeFormat=\"time10ms\" start=\"00:00:01.50\" stop=\"00:00:02.00\" "
                                 "src=\"clips/a.avi\" flags=\"audio_silence\"/>"
                                 "<clip timeFormat=\"position\" start=\"begin\" stop=\"end\" src=\"/abs/b.avi\"/>"
                                 "<clip timeFormat=\"100ns_units\" start=\"7\" stop=\"9\"/>"
                                 "<clip timeFormat=\"position\" start=\"begin\" stop=\"middle\" src=\"c.avi\"/>"
                                 "<clip timeFormat=\"frames\" start=\"1\" stop=\"2\" src=\"d.avi\"/>"
                                 "<clip timeFormat=\"100ns_units\" start=\"7\" src=\"C:\\p\\e.avi\"/>"
                                 "</track></group>"),
                  group, reader);
    EXPECT_EQ(hr, S_FALSE); // three clips were left out
    EXPECT_TRUE(reader.UsesTime10msFormat());
    // The temporary folder was made inside writeLegacy, so it is taken back from the group's name,
    // which the reader has made absolute.
    const QString folder = QFileInfo(group.name).absolutePath();
    EXPECT_EQ(group.name, folder + QStringLiteral("/out.avi"));
    // "mp3" on the group and "mp1" on the track both stand for Mpa, so they do not conflict as
    // "avi" and "wav" do in the test of unreadable groups.
    EXPECT_EQ(group.out_type, OutType::Mpa);
    const LegacyTimelineTrack &track = group.tracks[0];
    EXPECT_EQ(track.clipCount, 3);
    EXPECT_EQ(track.autoSplitMode, 2);
    // The suffix k multiplies by 1024: "2k" gives 2 * 1024 = 2048.
    EXPECT_EQ(track.autoSplitValue, 2048);

    KVN_TimeLineGroup converted;
    ConvertLegacyGroup(converted, group);
    ASSERT_EQ(converted.taskCount(), 1);
    EXPECT_EQ(converted.tasks[0].type, TaskType::Joining);
    EXPECT_EQ(converted.output, group.name);
    ASSERT_EQ(converted.trackCount(), 1);
    const KVN_TimeLineTrack &t = converted.tracks[0];
    EXPECT_EQ(t.accuracy, Accuracy::Frame);
    EXPECT_EQ(t.text, kStreamNotSet);
    ASSERT_EQ(t.clipCount(), 3);
    // After conversion, times are in 100 ns units: "00:00:01.50" is 1.5 s, or 15,000,000. A
    // position keeps its own unit. Relative sources are joined to the file's folder, while
    // "/abs/b.avi" and the path with a drive letter stay as they are.
    const struct
    {
        std::int32_t timeFormat;
        std::int64_t start, stop;
        std::uint32_t flags;
        QString src;
    } kClips[] = {
        {TimeUnit::Units100ns, 15'000'000, 20'000'000, TrackFlag::AudioSilence,
         folder + QStringLiteral("/clips/a.avi")},
        {TimeUnit::Position, Position::Begin, Position::End, 0, QStringLiteral("/abs/b.avi")},
        {TimeUnit::Units100ns, 0, 0, 0, QStringLiteral("C:\\p\\e.avi")},
    };
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const KVN_TimeLineClip &clip = t.clips[static_cast<std::size_t>(c)];
        EXPECT_EQ(clip.timeFormat, kClips[c].timeFormat);
        EXPECT_EQ(clip.start, kClips[c].start);
        EXPECT_EQ(clip.stop, kClips[c].stop);
        EXPECT_EQ(clip.flags, kClips[c].flags);
        EXPECT_EQ(clip.src, kClips[c].src);
        // The index file is given once on the track, yet each clip gets it, resolved against the
        // folder in the same way as a source.
        EXPECT_EQ(clip.index, folder + QStringLiteral("/idx/a.mlmix"));
        EXPECT_EQ(clip.video, kStreamNotSet);
        EXPECT_EQ(clip.compatibility, Compatibility::Undefined);
    }
}

// ReadGroup reports a bad group as E_FAIL, whereas LoadLegacyTimelineFile passes over it and still
// returns S_OK. Of the five groups here, the first three are bad, so "/c" and "/d" end up at
// indexes 0 and 1.
TEST(LegacyTimeline, UnreadableGroupsAreSkipped)
{
    QString tracks;
    for (int t = 0; t < 11; ++t)
        tracks += QStringLiteral("<track><clip src=\"/s%1\"/></track>").arg(t);
    const QString path = writeLegacy(
        QStringLiteral("<group out_type=\"avi\"/>"                                             // no name
                       "<group name=\"/a\" out_type=\"avi\"><track out_type=\"wav\"/></group>" // type conflict
                       "<group name=\"/b\">%1</group>"                                         // eleven tracks
                       "<group name=\"/c\" mode=\"multiplexing\" out_type=\"gif\"><track out_type=\"gif\"/></group>"
                       "<group name=\"/d\" mode=\"indexation\" out_type=\"whatever\"/>")
            .arg(tracks));
    CLegacyTimelineXml reader;
    ASSERT_EQ(reader.LoadFile(path), S_OK);
    LegacyTimelineGroup group;
    EXPECT_EQ(reader.ReadGroup(0, group), E_FAIL);
    EXPECT_EQ(reader.ReadGroup(1, group), E_FAIL);
    EXPECT_EQ(reader.ReadGroup(2, group), E_FAIL);

    std::vector<KVN_TimeLineGroup> groups;
    ASSERT_EQ(LoadLegacyTimelineFile(path, groups), S_OK);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].output, QStringLiteral("/c"));
    EXPECT_EQ(groups[0].out_type, OutType::Gif);
    // The multiplexing mode yields no task entry but keeps its track; the indexation group below
    // is the reverse, with one task and no track. Its unknown output type becomes Raw instead of
    // making the group fail.
    EXPECT_EQ(groups[0].taskCount(), 0);
    EXPECT_EQ(groups[0].trackCount(), 1);
    EXPECT_EQ(groups[1].out_type, OutType::Raw);
    ASSERT_EQ(groups[1].taskCount(), 1);
    EXPECT_EQ(groups[1].tasks[0].type, TaskType::Indexation);
    EXPECT_EQ(groups[1].trackCount(), 0);

    EXPECT_EQ(LoadLegacyTimelineFile(TestEnv::makeTempDir() + QStringLiteral("/none.xml"), groups), E_FAIL);
}

// Reading stops at the first marker it cannot use, and the markers before it are kept. A marker
// without a time ends it with S_FALSE, so the valid third marker of the second row is missing; an
// unknown position or format gives E_FAIL. A marker without timeFormat is read as a clock time:
// "00:00:01.00" becomes 10,000,000.
TEST(LegacyTimeline, ViewMarkers)
{
    const struct
    {
        const char *markers;
        HRESULT result;
        std::vector<KVN_TimeLineMarker> expected;
    } kCases[] = {
        {"<m timeFormat=\"100ns_units\" time=\"5\" flags=\"select_interval|audio_silence\"/>"
         "<m time=\"00:00:01.00\" flags=\"collapse_interval\"/><m timeFormat=\"position\" time=\"end\"/>",
         S_OK,
         {{5, MarkerFlag::SelectInterval | MarkerFlag::AudioSilence, 0},
          {10'000'000, MarkerFlag::CollapseInterval, 0},
          {0, 0, static_cast<std::int32_t>(Position::End)}}},
        {"<m timeFormat=\"100ns_units\" time=\"5\"/><m/><m time=\"00:00:01.00\"/>", S_FALSE, {{5, 0, 0}}},
        {"<m timeFormat=\"100ns_units\" time=\"5\"/><m timeFormat=\"position\" time=\"mid\"/>", E_FAIL, {{5, 0, 0}}},
        {"<m timeFormat=\"frames\" time=\"5\"/>", E_FAIL, {}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.markers);
        CLegacyTimelineXml reader;
        ASSERT_EQ(reader.LoadFile(
                      writeLegacy(QStringLiteral("<view><markers>%1</markers></view>").arg(QLatin1String(c.markers)))),
                  S_OK);
        KVN_TimeLineView view;
        // Seven leftover markers have to be gone after reading, even in the row that fails at its
        // first marker and expects an empty list.
        view.SetMarkerCount(7);
        EXPECT_EQ(reader.ReadView(view), c.result);
        ASSERT_EQ(view.markers.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(view.markers[i].time, c.expected[i].time);
            EXPECT_EQ(view.markers[i].flags, c.expected[i].flags);
            EXPECT_EQ(view.markers[i].position, c.expected[i].position);
        }
    }
    CLegacyTimelineXml reader;
    ASSERT_EQ(reader.LoadFile(writeLegacy(QStringLiteral("<view/>"))), S_OK);
    KVN_TimeLineView view;
    // A view without a markers element is a failure, not an empty list.
    EXPECT_EQ(reader.ReadView(view), E_FAIL);
}

// The lookup is exact and case-sensitive, and an unknown name gets 13, the code of "raw": "AVI"
// gives 13 where "avi" gives 1. Two names may share a code, as "wmv" and "wma" do.
TEST(LegacyTimeline, OutTypeNames)
{
    const struct
    {
        const char *name;
        std::int32_t code;
    } kCases[] = {{"avi", 1},     {"wmv", 2},      {"wma", 2},      {"mp1", 3},  {"mpg_ps", 4},   {"mpg_ts", 5},
                  {"mpg_ves", 6}, {"mpg1_sys", 7}, {"mpg1_ves", 8}, {"wav", 9},  {"avc_ves", 10}, {"matroska", 11},
                  {"mp4", 12},    {"raw", 13},     {"gif", 18},     {"flv", 13}, {"AVI", 13}};
    for (const auto &c : kCases)
        EXPECT_EQ(LookupLegacyOutType(QLatin1String(c.name)), c.code) << c.name;
}

} // namespace
