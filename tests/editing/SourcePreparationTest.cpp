/*
 * Covers the decisions taken between picking a path and opening it: what kind of file it is, where
 * a remuxed copy goes, which AVI demultiplexer the profile names, whether frame accuracy is
 * offered and how times are first shown. Most tests are tables over plain functions that need no
 * media. The last one probes fixture files through ProbeTest, because comparing formats takes
 * complete CMediaTypeChecker results.
 */
#include "editing/SourcePreparation.h"

#include "ProbeFixture.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include "platform/graph/MediaGuids.h"
#include "platform/graph/MediaType.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace editing;

using clipwright::test::q;

// Packs four characters with the first in the lowest byte, which is why the loop runs backwards:
// "WMV2" gives 0x32564D57. The code must have at least four characters, as code[3] is read first.
// The case is kept, so "div3" and "DIV3" give different GUIDs.
GUID subtypeOf(const char *code)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(code[i]);
    return GUID::fromFourCC(value);
}

TEST(SourcePreparationTest, PathsAreDispatchedByTheirLastExtension)
{
    // The extension is compared without regard to case and must belong to the file name: a dot in
    // a folder's name does not count, and of two extensions the last decides. A bare "CWP" is
    // still a project, while "/a/cwp" is media.
    const struct
    {
        const char *path;
        OpenKind kind;
    } rows[] = {
        {"/a/b.cwp", OpenKind::Project},  {"/a/b.CwP", OpenKind::Project},   {"/a/b.pp", OpenKind::PreviewProject},
        {"/a/b.xtl", OpenKind::TaskList}, {"/a/b.jxtl", OpenKind::JoinList}, {"/a/b.mp4", OpenKind::Media},
        {"/a/cwp", OpenKind::Media},      {"/a.cwp/movie", OpenKind::Media}, {"/a/b.cwp.mp4", OpenKind::Media},
        {"CWP", OpenKind::Project},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ClassifyOpenPath(q(row.path)), row.kind) << row.path;

    // Unlike the project extensions above, this one is matched in lower case only.
    EXPECT_TRUE(IsMpeg2IndexPath(q("/x/movie.mlmix")));
    EXPECT_FALSE(IsMpeg2IndexPath(q("/x/movie.MLMIX"))) << "probed like any other file";
    EXPECT_FALSE(IsMpeg2IndexPath(q("/x.mlmix/movie.mp4")));
}

TEST(SourcePreparationTest, FoldersAndRemuxTargets)
{
    EXPECT_EQ(FolderOfPath(q("/media/in/movie.mp4")), q("/media/in"));
    EXPECT_EQ(FolderOfPath(q("/movie.mp4")), QString()) << "the root's separator is at position 0";
    EXPECT_EQ(FolderOfPath(q("movie.mp4")), QString());

    // The folder is put in front of bare names only. A name that has its own folder stays as it
    // is, and an empty name or an empty folder adds nothing, so no lone separator appears.
    EXPECT_EQ(CompleteFileName(q("movie.mp4"), q("/media/in")), q("/media/in/movie.mp4"));
    EXPECT_EQ(CompleteFileName(q("/other/movie.mp4"), q("/media/in")), q("/other/movie.mp4"));
    EXPECT_EQ(CompleteFileName(q("movie.mp4"), QString()), q("movie.mp4"));
    EXPECT_EQ(CompleteFileName(QString(), q("/media/in")), QString());

    // A separator at the end of the folder is not doubled, and only the last extension moves
    // behind ".Remuxed", so "a.b.asf" keeps its "a.b".
    EXPECT_EQ(RemuxTargetPath(q("/in/talk.wmv"), q("/out")), q("/out/talk.Remuxed.wmv"));
    EXPECT_EQ(RemuxTargetPath(q("/in/talk.wmv"), q("/out/")), q("/out/talk.Remuxed.wmv"));
    EXPECT_EQ(RemuxTargetPath(q("/in/a.b.asf"), q("/out")), q("/out/a.b.Remuxed.asf"));

    // The job copies the whole source: one clip from its beginning to its end.
    CTimelinesXml reader;
    // The job text is read back with the project reader, so the test depends on what the text
    // means and not on its exact spelling.
    ASSERT_EQ(reader.LoadString(RemuxJobText(q("/in/talk.wmv"), q("/out/talk.Remuxed.wmv"))), S_OK);
    KVN_TimeLine job;
    ASSERT_EQ(reader.ReadTimeline(job), S_OK);
    ASSERT_EQ(job.groups.size(), 1u);
    EXPECT_EQ(job.groups[0].output, q("/out/talk.Remuxed.wmv"));
    ASSERT_EQ(job.groups[0].tracks.size(), 1u);
    const KVN_TimeLineTrack &track = job.groups[0].tracks[0];
    EXPECT_EQ(track.video, 1);
    EXPECT_EQ(track.audio, 1);
    ASSERT_EQ(track.clips.size(), 1u);
    EXPECT_EQ(track.clips[0].src, q("/in/talk.wmv"));
    // With the Position unit, start and stop hold the codes Begin and End instead of times, so the
    // job can be written without knowing the duration.
    EXPECT_EQ(track.clips[0].timeFormat, timeline::TimeUnit::Position);
    EXPECT_EQ(track.clips[0].start, timeline::Position::Begin);
    EXPECT_EQ(track.clips[0].stop, timeline::Position::End);
}

TEST(SourcePreparationTest, AviDemultiplexerEntryOfTheProfile)
{
    const QString base = q("dmx<type:MPEG2>_EL__dmx<type:MP4>_KV");
    // Choice 1 selects the _KV entry and 0 the _MS entry; 2 leaves the profile alone. An existing
    // AVI entry is replaced where it stands and a missing one is appended after "__". The result
    // is true only if the text changed, so asking for the entry already present gives false.
    const struct
    {
        QString before;
        int choice;
        QString after;
        bool changed;
    } rows[] = {
        {base, 1, base + q("__dmx<type:AVI>_KV"), true},
        {base, 0, base + q("__dmx<type:AVI>_MS"), true},
        {base, 2, base, false},
        {q("dmx<type:AVI>_KV__dmx<type:MP4>_KV"), 0, q("dmx<type:AVI>_MS__dmx<type:MP4>_KV"), true},
        {q("dmx<type:MP4>_KV__dmx<type:AVI>_MS"), 1, q("dmx<type:MP4>_KV__dmx<type:AVI>_KV"), true},
        {q("dmx<type:MP4>_KV__dmx<type:AVI>_MS"), 0, q("dmx<type:MP4>_KV__dmx<type:AVI>_MS"), false},
    };
    for (const auto &row : rows) {
        QString profile = row.before;
        EXPECT_EQ(ApplyAviDemuxerChoice(profile, row.choice), row.changed) << row.before.toStdString();
        EXPECT_EQ(profile, row.after);
    }
}

TEST(SourcePreparationTest, FrameAccuracyByContainerAndCodec)
{
    // The codec counts only together with its container: XVID is accepted for type 1 but not for
    // type 12, and WMV2 for type 2 but not for type 0. Lower-case codes are accepted too, although
    // their GUIDs differ.
    const struct
    {
        std::int32_t type;
        const char *fourCC;
        bool capable;
    } rows[] = {
        {2, "WMV2", true},  {2, "WVC1", true},   {2, "MSS2", true},  {2, "MP43", false}, {1, "XVID", true},
        {1, "DIV3", true},  {1, "div3", true},   {1, "DX50", true},  {1, "h263", true},  {1, "FMP4", false},
        {1, "H264", false}, {12, "XVID", false}, {0, "WMV2", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(IsFrameAccuracyCapable(row.type, subtypeOf(row.fourCC)), row.capable)
            << row.type << ' ' << row.fourCC;

    // DIV3 in a VIDEOINFOHEADER reads as MP43, compression included; another format block keeps it.
    VIDEOINFOHEADER info;
    // The code is stored twice, in the header's biCompression and in the subtype. Both are checked
    // after the call, since a half-converted type would contradict itself.
    info.bmiHeader = platform::graph::makeBitmapInfoHeader(160, 120, GUID::fromFourCC("DIV3").data1, 24);
    platform::graph::MediaType div3 = platform::graph::makeVideoInfo(GUID::fromFourCC("DIV3"), info);
    NormalizeDiv3(div3);
    EXPECT_EQ(div3.subtype, GUID::fromFourCC("MP43"));
    BITMAPINFOHEADER header;
    ASSERT_TRUE(platform::graph::readBitmapInfoHeader(div3, header));
    EXPECT_EQ(header.biCompression, GUID::fromFourCC("MP43").data1);
    platform::graph::MediaType other(MEDIATYPE_Video, GUID::fromFourCC("DIV3"), FORMAT_VideoInfo2);
    NormalizeDiv3(other);
    EXPECT_EQ(other.subtype, GUID::fromFourCC("DIV3"));
}

TEST(SourcePreparationTest, FirstTimeDisplayAndSingleFrames)
{
    const GUID h264 = GUID::fromFourCC("H264");
    // Mode 1 needs both flags and more than one second: 10'000'000 units are exactly one second
    // and give 0, one frame of 400'000 more gives 1. MSS2 stays at 0 even with five seconds.
    EXPECT_EQ(InitialTimeMode(true, 1, 10'000'000, h264, true), 0) << "one second shows time only";
    EXPECT_EQ(InitialTimeMode(true, 1, 10'400'000, h264, true), 1);
    EXPECT_EQ(InitialTimeMode(true, 1, 50'000'000, GUID::fromFourCC("MSS2"), true), 0);
    EXPECT_EQ(InitialTimeMode(true, 1, 50'000'000, h264, false), 0);
    EXPECT_EQ(InitialTimeMode(false, 1, 50'000'000, h264, true), 0);

    // A single frame means that the duration holds the frame time exactly once, rounded down:
    // 700'000 / 400'000 is 1, 800'000 gives 2 and 300'000 gives 0. A frame time of zero must
    // answer false and not be divided by.
    EXPECT_TRUE(IsSingleFrameDuration(400'000, 400'000));
    EXPECT_TRUE(IsSingleFrameDuration(700'000, 400'000));
    EXPECT_FALSE(IsSingleFrameDuration(800'000, 400'000));
    EXPECT_FALSE(IsSingleFrameDuration(300'000, 400'000)) << "shows frame 0";
    EXPECT_FALSE(IsSingleFrameDuration(10'400'000, 400'000)) << "a second and a frame";
    EXPECT_FALSE(IsSingleFrameDuration(400'000, 0));
}

TEST(SourcePreparationTest, ItemsGoToMatchingTabsThenToNewGroups)
{
    // Formats by the tens digit: 1x and 2x.
    const auto same = [](std::int32_t a, std::int32_t b) { return a / 10 == b / 10; };
    const std::map<int, std::vector<std::int32_t>> tabs = {{3, {10}}, {5, {}}, {7, {11}}};
    // 12 matches the items of tabs 3 and 7 and goes to both, as does 13. 20 matches no tab and
    // opens a group, 30 opens another, and 21 joins 20 although 30 came between. Tab 5 is empty,
    // so nothing can match it and it is missing from the result.
    const TabAssignment result = GroupItemsByTab({12, 20, 30, 21, 13}, tabs, same);
    EXPECT_EQ(result.toTabs, (std::map<int, std::vector<std::int32_t>>{{3, {12, 13}}, {7, {12, 13}}}));
    EXPECT_EQ(result.newGroups, (std::vector<std::vector<std::int32_t>>{{20, 21}, {30}}));
}

// The derived class gives these tests a suite name of their own while the hive and filter setup is
// inherited.
class ProbeFormatTest : public editing_test::ProbeTest
{};

TEST_F(ProbeFormatTest, FrameRateDoesNotSplitAFormat)
{
    const auto probe = [](const char *name) {
        HRESULT hr = E_FAIL;
        return CMediaTypeChecker(clipwright::test::TestEnv::fixture(q(name)), 0, &hr, editing_test::kProfile, QString(),
                                 0, kProbeStreams);
    };
    const CMediaTypeChecker wmv24 = probe("wmv_wmv2_24.wmv"), wmv60 = probe("wmv_wmv2_60.wmv");
    const CMediaTypeChecker small = probe("mp4_h264_interlaced.mp4"), wide = probe("mp4_h264_3840.mp4");
    const CMediaTypeChecker withAudio = probe("mp4_h264_aac.mp4");
    // Pins the container first: two probes that recognised nothing might also compare as equal,
    // and the next check would then prove little.
    ASSERT_EQ(wmv24.GetFileType(), 2);
    EXPECT_TRUE(ProbesHaveSameFormat(wmv24, wmv60)) << "24 and 60 frames a second";
    EXPECT_TRUE(ProbesHaveSameFormat(small, small));
    EXPECT_FALSE(ProbesHaveSameFormat(small, wide)) << "another picture size";
    EXPECT_FALSE(ProbesHaveSameFormat(small, withAudio)) << "another stream count";
    EXPECT_FALSE(ProbesHaveSameFormat(wmv24, small)) << "another container";
}

} // namespace
