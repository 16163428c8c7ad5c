#include "editing/JobBuilder.h"
#include "editing/OutputNaming.h"

#include "ProbeFixture.h"

#include "core/FileSystemUtils.h"
#include "timeline/CTimelinesXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

constexpr std::int64_t kSecond = 10'000'000;

TEST(JobBuilderTest, TrackFlags)
{
    const struct
    {
        editing::TrackFlagOptions options;
        std::int32_t type;
        bool h264;
        std::uint32_t flags;
    } cases[] = {
        {{}, 12, true, 0},
        {{.obeySampleTimes = true, .ignoreTrimmingErrors = true, .hintRtpOption1 = 0}, 4, false, 0x100102},
        {{.hintRtpOption1 = 1}, 4, false, 0x80000},
        {{.disableVideoFrameAlignment = true}, 12, true, 0x400},
        {{.disableVideoFrameAlignment = true}, 12, false, 0},
        {{.disableVideoFrameAlignment = true}, 11, true, 0},
        {{.navigateToInterlacedFields = true, .keepMpegClosedCaptions = true, .singleThreadModeMpeg2Encoder = true,
          .paddingOnMpegTs = true, .keepMpegTsInfo = true},
         5, false, 0x20E800},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editing::GetTrackFlagsFromOptions(c.options, c.type, c.h264), c.flags) << std::hex << c.flags;
}

// Two files of 60 s on one timeline: clips become per-file clips in each file's own time.
TEST(JobBuilderTest, PerFileClips)
{
    KVN_TimeLine timeline = editing::MakeFragmentTask({});
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(4);
    const std::int64_t spans[][2] = {{50, 70}, {0, 60}, {70, 120}, {130, 140}};
    for (int i = 0; i < 4; ++i) {
        track.clips[i].start = spans[i][0] * kSecond;
        track.clips[i].stop = spans[i][1] * kSecond;
        track.clips[i].flags = i == 0 ? timeline::TrackFlag::AudioSilence : 0;
        track.clips[i].src = i % 2 ? QStringLiteral("/m/B.MP4") : QStringLiteral("/m/a.mp4");
    }
    const editing::FindMediaFile find = [](const QString &path, editing::TimelineFile &file) {
        if (path.compare(QStringLiteral("/m/a.mp4"), Qt::CaseInsensitive) == 0)
            file = {QStringLiteral("/m/a.mp4"), QStringLiteral("/m/a.mlmix"), 60 * kSecond};
        else if (path.compare(QStringLiteral("/m/b.mp4"), Qt::CaseInsensitive) == 0)
            file = {QStringLiteral("/m/b.mp4"), QString(), 60 * kSecond};
        else
            return false;
        return true;
    };
    // The file list comes from a group whose clips name the files in timeline order.
    KVN_TimeLine listed = editing::MakeFragmentTask({});
    listed.groups[0].tracks[0].SetClipCount(2);
    listed.groups[0].tracks[0].clips[0].src = QStringLiteral("/M/A.mp4");
    listed.groups[0].tracks[0].clips[1].src = QStringLiteral("/m/b.mp4");
    const auto files = editing::GetGroupClips(listed.groups[0], find);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].timelineStart, 60 * kSecond);
    EXPECT_EQ(files[1].timelineEnd, 120 * kSecond);

    editing::ExpandTimelineClips(timeline, files);
    const struct
    {
        const char *src;
        const char *index;
        std::int64_t start, stop;
        std::uint32_t flags;
    } expected[] = {
        {"/m/a.mp4", "/m/a.mlmix", 50, 60, timeline::TrackFlag::AudioSilence},
        {"/m/b.mp4", "", 0, 10, timeline::TrackFlag::AudioSilence},
        {"/m/a.mp4", "/m/a.mlmix", 0, 60, 0}, // ends at the file's end: nothing of the next
        {"/m/b.mp4", "", 10, 60, 0},
        // 130-140 s lies past both files: it disappears
    };
    ASSERT_EQ(track.clips.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track.clips[i].src, QString::fromLatin1(expected[i].src));
        EXPECT_EQ(track.clips[i].index, QString::fromLatin1(expected[i].index));
        EXPECT_EQ(track.clips[i].start, expected[i].start * kSecond);
        EXPECT_EQ(track.clips[i].stop, expected[i].stop * kSecond);
        EXPECT_EQ(track.clips[i].flags, expected[i].flags);
    }
}

// The job written as text reads back as the same records; a refused path leaves no job file.
TEST(JobBuilderTest, JobTextAndFiles)
{
    KVN_TimeLines root;
    std::int32_t counter = 1;
    const QString dir = TestEnv::makeTempDir() + u'/';
    for (int i = 0; i < 2; ++i) {
        editing::FragmentSpec spec;
        spec.start = (10 + 20 * i) * kSecond;
        spec.stop = (15 + 20 * i) * kSecond;
        spec.audioSilence = i == 1;
        spec.sourcePath = dir + QStringLiteral("clip.mp4");
        spec.outputName = editing::MakeFragmentOutputName(spec.sourcePath, dir + QStringLiteral("out.mp4"), counter,
                                                          nullptr);
        ++counter;
        spec.outputFormat = i == 0 ? 12 : 0;
        spec.trackFlags = 0x100102;
        spec.accuracy = 1;
        root.timelines.push_back(editing::MakeFragmentTask(spec));
    }
    QString error;
    const QString text = editing::WriteJobText(root, &error);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    CTimelinesXml reader;
    ASSERT_EQ(reader.LoadString(text), S_OK);
    ASSERT_EQ(reader.CountTimelineNodes(QStringLiteral("timeline")), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        platform::xml::Node node;
        ASSERT_EQ(reader.GetTimelineNode(QStringLiteral("timeline"), i, node), S_OK);
        KVN_TimeLine back;
        ASSERT_EQ(reader.ParseTimeline(node, back), S_OK);
        const KVN_TimeLine &made = root.timelines[i];
        ASSERT_EQ(back.groupCount(), 1);
        EXPECT_EQ(back.groups[0].output, made.groups[0].output);
        EXPECT_EQ(back.groups[0].out_type, made.groups[0].out_type);
        const KVN_TimeLineTrack &track = back.groups[0].tracks.at(0);
        EXPECT_EQ(track.flags, 0x100102u);
        EXPECT_EQ(track.accuracy, 1);
        const KVN_TimeLineClip &clip = track.clips.at(0);
        EXPECT_EQ(clip.start, made.groups[0].tracks[0].clips[0].start);
        EXPECT_EQ(clip.stop, made.groups[0].tracks[0].clips[0].stop);
        // The reader gives each clip its track's flags too.
        EXPECT_EQ(clip.flags & timeline::TrackFlag::AudioSilence, made.groups[0].tracks[0].clips[0].flags);
        EXPECT_EQ(clip.src, made.groups[0].tracks[0].clips[0].src);
    }
    EXPECT_EQ(root.timelines[1].groups[0].output, dir + QStringLiteral("out0002.mp4"));

    // A job file starts with the byte-order mark and is a new file of the temporary folder.
    const QString path = editing::WriteJobFile(root, &error);
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("\xFF\xFE", 2));
    file.close();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_TRUE(QFile::remove(path));
    const QStringList before = QDir(folder).entryList(QDir::Files);
    EXPECT_NE(editing::GetTempJobFileName(), editing::GetTempJobFileName());

    // A name the writer refuses: its message, no text, no file left behind.
    for (QString &name : QDir(folder).entryList(QDir::Files))
        if (!before.contains(name))
            QFile::remove(folder + u'/' + name);
    root.timelines[0].groups[0].output = dir + QStringLiteral("say \"hi\".mp4");
    error.clear();
    EXPECT_TRUE(editing::WriteJobText(root, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_TRUE(editing::WriteJobFile(root, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

using JobCompanionsTest = editing_test::ProbeTest;

// The subtitle side files of clip.mp4 become companion groups, ticked or not.
TEST_F(JobCompanionsTest, CompanionOutputs)
{
    const QString dir = TestEnv::makeTempDir() + u'/';
    for (const char *name : {"clip.mp4", "clip.srt", "clip.ass", "clip.txt"})
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), dir + QString::fromLatin1(name)));
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(dir + QStringLiteral("clip.mp4"), 0, &hr, editing_test::kProfile, QString(), 0,
                                  kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(probe.GetSideFileCount(), 3);

    for (const QString &output : {QStringLiteral("/out/trip.mp4"), QString()}) {
        editing::FragmentSpec spec;
        spec.start = kSecond;
        spec.stop = 2 * kSecond;
        spec.sourcePath = dir + QStringLiteral("clip.mp4");
        spec.outputName = output;
        KVN_TimeLine timeline = editing::MakeFragmentTask(spec);
        editing::EditingStreams streams;
        editing::AddCompanionOutputs(timeline, probe, streams);
        EXPECT_EQ(timeline.groupCount(), 1); // no stream selection: nothing added
        streams.exists = true;
        streams.sideFiles = {1};
        editing::AddCompanionOutputs(timeline, probe, streams);
        ASSERT_EQ(timeline.groupCount(), 4);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const KVN_TimeLineGroup &group = timeline.groups[i + 1];
            const QString side = probe.GetSideFilePath(i);
            EXPECT_EQ(group.output, output.isEmpty() ? QString()
                                                     : QStringLiteral("/out/trip.") + QFileInfo(side).suffix());
            const KVN_TimeLineTrack &track = group.tracks.at(0);
            EXPECT_EQ(track.text, i == 1 ? 1 : 0);
            EXPECT_EQ(track.video, 0);
            ASSERT_EQ(track.clips.size(), 1u);
            EXPECT_EQ(track.clips[0].src, side);
            EXPECT_EQ(track.clips[0].start, kSecond);
            EXPECT_EQ(track.clips[0].stop, 2 * kSecond);
        }
    }
}

} // namespace
