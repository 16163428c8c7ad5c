/*
 * Checks how edit jobs are put together: option switches become track flags, cuts become timelines
 * with groups, tracks and clips, and the whole becomes job text or a job file for the engine. Most
 * tests build a small KVN_TimeLines tree by hand or with MakeFragmentTask, pass it to one building
 * step and then look at the tree, which those steps change in place. Parsing the text again, a
 * recording engine configuration and a fake host stand at the edges, so results can be compared
 * without running an edit. Times are whole seconds multiplied by kSecond, and timeline time has to
 * be told apart from a clip's time in its own file.
 */
#include "editing/JobBuilder.h"
#include "editing/OutputNaming.h"

#include "ProbeFixture.h"

#include "contracts/EditEngineApi.h"
#include "core/FileSystemUtils.h"
#include "timeline/CTimelinesXml.h"

#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

using clipwright::test::kSecond;

// Each row gives the options, the type and the H.264 switch with the exact flag word expected, so
// a stray extra bit fails as much as a missing one. In the last row five options give five bits:
// 0x200000 + 0x8000 + 0x4000 + 0x2000 + 0x800 = 0x20E800.
TEST(JobBuilderTest, TrackFlags)
{
    const struct
    {
        editing::TrackFlagOptions options;
        std::int32_t type;
        // Matters for disableVideoFrameAlignment: the rows expect 0x400 for type 12 with H.264,
        // but 0 for type 12 without it and 0 for type 11 with it.
        bool h264;
        std::uint32_t flags;
    } cases[] = {
        {{}, 12, true, 0},
        {{.obeySampleTimes = true, .ignoreTrimmingErrors = true, .hintRtpOption1 = 0}, 4, false, 0x100102},
        {{.hintRtpOption1 = 1}, 4, false, 0x80000},
        {{.disableVideoFrameAlignment = true}, 12, true, 0x400},
        {{.disableVideoFrameAlignment = true}, 12, false, 0},
        {{.disableVideoFrameAlignment = true}, 11, true, 0},
        {{.navigateToInterlacedFields = true,
          .keepMpegClosedCaptions = true,
          .singleThreadModeMpeg2Encoder = true,
          .paddingOnMpegTs = true,
          .keepMpegTsInfo = true},
         5,
         false,
         0x20E800},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editing::GetTrackFlagsFromOptions(c.options, c.type, c.h264), c.flags) << std::hex << c.flags;
}

// Two files of 60 s on one timeline: clips become per-file clips in each file's own time.
TEST(JobBuilderTest, PerFileClips)
{
    KVN_TimeLine timeline = editing::MakeFragmentTask({});
    // This reference is read again after ExpandTimelineClips, so the expansion has to rewrite the
    // clips inside this same track and not replace the groups or tracks around it.
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(4);
    // Seconds on the joint timeline, where the first file covers 0-60 and the second 60-120. The
    // span 50-70 crosses the border and splits into 50-60 of the first file and 0-10 of the
    // second; 70-120 becomes 10-60 of the second, since 60 is taken off both ends.
    const std::int64_t spans[][2] = {{50, 70}, {0, 60}, {70, 120}, {130, 140}};
    for (int i = 0; i < 4; ++i) {
        track.clips[i].start = spans[i][0] * kSecond;
        track.clips[i].stop = spans[i][1] * kSecond;
        // Only the span that gets split carries the flag, which shows that both of its parts
        // inherit it and that it does not leak into the clips after it.
        track.clips[i].flags = i == 0 ? timeline::TrackFlag::AudioSilence : 0;
        // The source set here does not decide the result: clip 1 names the second file, yet its
        // span 0-60 comes out as the first one. The file is chosen by time alone.
        track.clips[i].src = i % 2 ? QStringLiteral("/m/B.MP4") : QStringLiteral("/m/a.mp4");
    }
    // Stands in for the media lookup. It ignores case and writes back its own spelling of the
    // path, which is why the expected clips are all in lower case. Only the first file has an
    // index, so a clip that kept the index of a neighbouring file would show up.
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
    // Spelled in another case than the lookup's own path, so the file is found only because the
    // lookup ignores case.
    listed.groups[0].tracks[0].clips[0].src = QStringLiteral("/M/A.mp4");
    listed.groups[0].tracks[0].clips[1].src = QStringLiteral("/m/b.mp4");
    const auto files = editing::GetGroupClips(listed.groups[0], find);
    ASSERT_EQ(files.size(), 2u);
    // A file starts where the one before it ends: 0 + 60 = 60 s, and with its own 60 s it ends at
    // 120 s.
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
    // Four spans give four clips only by chance: one span yields two and the last yields none. The
    // check is fatal because the loop below indexes the clips by the expected rows.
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
    // Passed to the naming call and raised by hand after each fragment, so the second fragment is
    // named with 2 and ends up as out0002.mp4.
    std::int32_t counter = 1;
    const QString dir = TestEnv::makeTempDir() + u'/';
    for (int i = 0; i < 2; ++i) {
        editing::FragmentSpec spec;
        spec.start = (10 + 20 * i) * kSecond;
        spec.stop = (15 + 20 * i) * kSecond;
        // Silence is set on the second fragment only, so the round trip is tested with the clip
        // flag both clear and set.
        spec.audioSilence = i == 1;
        spec.sourcePath = dir + QStringLiteral("clip.mp4");
        spec.outputName =
            editing::MakeFragmentOutputName(spec.sourcePath, dir + QStringLiteral("out.mp4"), counter, nullptr);
        ++counter;
        // One fragment has a format and the other has 0, so both a set and a zero out_type must
        // survive the writing and reading.
        spec.outputFormat = i == 0 ? 12 : 0;
        spec.trackFlags = 0x100102;
        spec.accuracy = 1;
        root.timelines.push_back(editing::MakeFragmentTask(spec));
    }
    QString error;
    const QString text = editing::WriteJobText(root, &error);
    ASSERT_FALSE(text.isEmpty());
    // The text in memory carries no byte-order mark; the mark belongs to the file, where its two
    // bytes are checked further down.
    EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
    // Reading back through the parser compares records instead of characters, so a change in
    // layout or attribute order does not break the test.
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
    // FF FE is the little-endian UTF-16 mark. The length is given so that exactly two bytes are
    // compared.
    EXPECT_EQ(file.read(2), QByteArray("\xFF\xFE", 2));
    file.close();
    const QString folder = QFileInfo(path).absolutePath();
    // The file is closed first, since Windows refuses to delete a file that is open this way, and
    // removed before the listing below, so that the listing does not contain it.
    EXPECT_TRUE(QFile::remove(path));
    // Has to be taken before the two name calls: the clean-up loop deletes what is not in this
    // list, and the last check of the test compares the folder with it.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    EXPECT_NE(editing::GetTempJobFileName(), editing::GetTempJobFileName());

    // A name the writer refuses: its message, no text, no file left behind.
    for (QString &name : QDir(folder).entryList(QDir::Files))
        if (!before.contains(name))
            QFile::remove(folder + u'/' + name);
    // The double quotes in the output path are what the writer refuses. One bad group is enough to
    // fail the whole job, although the second timeline is still valid.
    root.timelines[0].groups[0].output = dir + QStringLiteral("say \"hi\".mp4");
    error.clear();
    EXPECT_TRUE(editing::WriteJobText(root, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // Cleared again so that WriteJobFile has to supply its own message and cannot pass on the one
    // left by WriteJobText.
    error.clear();
    EXPECT_TRUE(editing::WriteJobFile(root, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

using JobCompanionsTest = editing_test::ProbeTest;

// The subtitle side files of clip.mp4 become companion groups, ticked or not.
TEST_F(JobCompanionsTest, CompanionOutputs)
{
    // A fresh folder holds just the clip and its three side files, which makes the side file count
    // of 3 predictable.
    const QString dir = TestEnv::makeTempDir() + u'/';
    for (const char *name : {"clip.mp4", "clip.srt", "clip.ass", "clip.txt"})
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), dir + QString::fromLatin1(name)));
    // Starts as a failure, so the check for S_OK passes only if the constructor really reports its
    // result through the pointer.
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(dir + QStringLiteral("clip.mp4"), 0, &hr, editing_test::kProfile, QString(), 0,
                                  kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(probe.GetSideFileCount(), 3);

    // Run with a named output and with none: /out/trip.mp4 gives companions such as /out/trip.srt,
    // while an empty name must stay empty for the companions too.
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
        // Holds indexes of side files. Only index 1 is ticked, yet all three get a group; the tick
        // shows only in the text field of the track, 1 for that one and 0 for the others.
        streams.sideFiles = {1};
        editing::AddCompanionOutputs(timeline, probe, streams);
        // The main group plus three companions. The earlier call on the same timeline added
        // nothing, otherwise the count would be higher.
        ASSERT_EQ(timeline.groupCount(), 4);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const KVN_TimeLineGroup &group = timeline.groups[i + 1];
            const QString side = probe.GetSideFilePath(i);
            EXPECT_EQ(group.output,
                      output.isEmpty() ? QString() : QStringLiteral("/out/trip.") + QFileInfo(side).suffix());
            const KVN_TimeLineTrack &track = group.tracks.at(0);
            EXPECT_EQ(track.text, i == 1 ? 1 : 0);
            EXPECT_EQ(track.video, 0);
            ASSERT_EQ(track.clips.size(), 1u);
            EXPECT_EQ(track.clips[0].src, side);
            // A companion is cut to the same 1-2 s range as the main clip, so the subtitles stay
            // in step with the video.
            EXPECT_EQ(track.clips[0].start, kSecond);
            EXPECT_EQ(track.clips[0].stop, 2 * kSecond);
        }
    }
}

} // namespace

namespace {

// The engine's options as a record of what was set.
class RecordingConfig : public platform::RefCounted<platform::graph::IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        // Both pointers are dereferenced unchecked, so callers must pass a key and a value.
        // Entries are appended in call order and pile up over several calls until a test clears
        // them.
        set.emplace_back(*parameter, *value);
        if (value->type() == platform::Variant::Type::Bytes)
            bytes = value->toBytes().size;
        return S_OK;
    }
    HRESULT GetValue(const GUID *, platform::Variant *) override { return E_NOTIMPL; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }

    std::vector<std::pair<GUID, platform::Variant>> set;
    // Size of the latest byte block. Values of other types leave it as it was, so it can be read
    // after a mix of settings.
    std::size_t bytes = 0;
};

// Plays the application's side of BuildJobText. Its public fields are switches a test sets before
// a build, and its methods leave recognisable values in the tree (video 1, 11 or 12, compatibility
// 7), so a test can tell which host step has touched a track or group.
class FakeJobHost : public editing::IJobHost
{
public:
    bool CopyStreamSelection(KVN_TimeLineTrack &track) override
    {
        track.video = 1;
        track.audio = 1;
        return copies;
    }
    // Marks the first track of each camera's task with its camera (video 11 and 12).
    bool CopyCameraStreamSelection(KVN_TimeLines &root, std::size_t first) override
    {
        // Stops at the end of the list, so a root with a single task from this index on gets only
        // 11. The tasks of the two cameras must stand next to each other, the first camera's
        // first.
        for (std::size_t camera = 0; camera < 2 && first + camera < root.timelines.size(); ++camera)
            root.timelines[first + camera].groups.at(0).tracks.at(0).video = 11 + static_cast<std::int32_t>(camera);
        return copies;
    }
    // True means that the job must not be built, the opposite sense of the two copy methods, where
    // false stops it.
    bool CheckStreamsSelected() override { return refuse; }
    void ApplyTrimMode(KVN_TimeLineGroup &group) override { group.compatibility = 7; }
    editing::EditingStreams GetEditingStreams() override { return streams; }
    bool FindMediaFile(const QString &path, editing::TimelineFile &file) override
    {
        // Matches the path exactly, case included. On a miss the caller's record is left
        // untouched; on a hit only the path and duration are filled in.
        const auto it = files.find(path);
        if (it == files.end())
            return false;
        file.path = path;
        file.duration = it->second;
        return true;
    }
    bool HasTwoCameraItem() override { return twoCameras; }

    bool copies = true;
    bool refuse = false;
    bool twoCameras = false;
    editing::EditingStreams streams;
    std::map<QString, std::int64_t> files; // known media files and their durations
};

TEST_F(JobCompanionsTest, SingleOutputJob)
{
    const QString dir = TestEnv::makeTempDir() + u'/';
    for (const char *name : {"clip.mp4", "clip.srt"})
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), dir + QString::fromLatin1(name)));
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(dir + QStringLiteral("clip.mp4"), 0, &hr, editing_test::kProfile, QString(), 0,
                                  kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    // BuildJobText changes the tree it is given, so every attempt starts from a new one.
    const auto makeRoot = [&] {
        KVN_TimeLines root;
        editing::FragmentSpec spec;
        spec.stop = kSecond;
        spec.sourcePath = dir + QStringLiteral("clip.mp4");
        root.timelines.push_back(editing::MakeFragmentTask(spec));
        return root;
    };
    editing::JobSettings settings;
    settings.outputFileName = dir + QStringLiteral("cut.mkv");
    settings.outputFormat = 11;
    settings.trackFlags = 0x2;
    settings.accuracy = 1;
    // Only a pointer is stored, so the probe has to outlive the settings and each build that uses
    // them.
    settings.probe = &probe;
    FakeJobHost host;
    host.streams.exists = true;

    // A failed stream step or no stream ticked: no job.
    host.copies = false;
    // The two refusals are tried one at a time, and each switch is put back before the next step;
    // otherwise the later build would fail for the earlier reason.
    KVN_TimeLines refused = makeRoot();
    EXPECT_TRUE(editing::BuildJobText(refused, settings, host, nullptr).isEmpty());
    host.copies = true;
    host.refuse = true;
    EXPECT_TRUE(editing::BuildJobText(refused, settings, host, nullptr).isEmpty());
    host.refuse = false;

    KVN_TimeLines root = makeRoot();
    const QString text = editing::BuildJobText(root, settings, host, nullptr);
    ASSERT_FALSE(text.isEmpty());
    ASSERT_EQ(root.timelines[0].groupCount(), 2); // the output and the side file's
    const KVN_TimeLineGroup &group = root.timelines[0].groups[0];
    EXPECT_EQ(group.output, settings.outputFileName);
    EXPECT_EQ(group.out_type, 11);
    EXPECT_EQ(group.compatibility, 7);
    EXPECT_EQ(group.tracks[0].flags, 0x2u);
    // The companion takes its name from the final output in the settings: cut.mkv becomes cut.srt
    // beside it. The fragment itself was made without an output name.
    EXPECT_EQ(root.timelines[0].groups[1].output, dir + QStringLiteral("cut.srt"));
    EXPECT_EQ(root.timelines[0].groups[1].tracks[0].text, 0);

    // A GPS data stream counts only with a ticked subtitle; the engine gets the block or an empty one.
    RecordingConfig *engine = new RecordingConfig;
    // A block of known size, so the recorded byte count alone tells whether the engine received it
    // or an empty one.
    const QByteArray gps(88, '\1');
    editing::SetDataStreamParams(root, gps, host.streams, engine);
    EXPECT_EQ(engine->bytes, 0u);
    EXPECT_EQ(root.timelines[0].groups[0].tracks[0].text, 0);
    // Ticking subtitle 0 changes the result of the same call: the recorded size goes from 0 to 88,
    // and the text field of the companion group's track from 0 to 1.
    host.streams.subtitles = {0};
    editing::SetDataStreamParams(root, gps, host.streams, engine);
    EXPECT_EQ(engine->bytes, 88u);
    EXPECT_EQ(root.timelines[0].groups[1].tracks[0].text, 1);
    // Covers both calls, since the record was not cleared between them.
    ASSERT_EQ(engine->set.size(), 2u);
    EXPECT_EQ(engine->set[0].first, editengine::Param::DataStreamType);

    // Smart-mode codec texts only with frame accuracy on, and only those not empty.
    engine->set.clear();
    EXPECT_EQ(editing::SetSmartModeCodecParams(false, QStringLiteral("a"), QStringLiteral("b"), engine), S_OK);
    EXPECT_TRUE(engine->set.empty());
    // The empty first text is skipped without an error. The only entry then stands under
    // SmartCodecMode0, even though its text came as the second one.
    EXPECT_EQ(editing::SetSmartModeCodecParams(true, QString(), QStringLiteral("b"), engine), S_OK);
    ASSERT_EQ(engine->set.size(), 1u);
    EXPECT_EQ(engine->set[0].first, editengine::Param::SmartCodecMode0);
    // Gives up the test's own reference, so it has to follow the last look at the recorded
    // entries.
    engine->Release();
}

// A two-camera project: the second camera's output is a copy named with the other tag, each
// timeline expanded from its own project group; without the camera item one output of group 0.
TEST(JobBuilderTest, TwoCameraProject)
{
    const QString dir = TestEnv::makeTempDir() + u'/';
    KVN_TimeLines project;
    project.SetCount(1);
    project.timelines[0].SetGroupCount(2);
    const char *cameras[] = {"/v/trip_CAM1.mp4", "/v/trip_CAM2.mp4"};
    // One project group per camera, each with a single 60 s file, so the group index doubles as
    // the camera index in the checks below.
    for (int g = 0; g < 2; ++g) {
        KVN_TimeLineGroup &group = project.timelines[0].groups[static_cast<std::size_t>(g)];
        group.SetTrackCount(1);
        group.tracks[0].SetClipCount(1);
        group.tracks[0].clips[0].src = QString::fromLatin1(cameras[g]);
        group.tracks[0].clips[0].stop = 60 * kSecond;
    }
    const QString projectPath = dir + QStringLiteral("trip.cwp");
    // The project is saved and probed because BuildJobText gets it through the probe in the
    // settings, not as a tree.
    ASSERT_EQ(CTimelinesXml().Save(projectPath, project, nullptr, true), S_OK);
    CMediaTypeChecker probe;
    ASSERT_TRUE(probe.ProbeTimelineFile(projectPath, {}, 0));
    ASSERT_EQ(probe.GetFileType(), 20);

    const auto build = [&](bool twoCameras, const QString &outputName) {
        KVN_TimeLines root;
        editing::FragmentSpec spec;
        // The cut 5-15 s lies within the one file of each camera, which starts at 0 on the
        // timeline, so the expanded clip keeps the same times.
        spec.start = 5 * kSecond;
        spec.stop = 15 * kSecond;
        spec.sourcePath = projectPath;
        root.timelines.push_back(editing::MakeFragmentTask(spec));
        editing::JobSettings settings;
        settings.outputFileName = outputName;
        settings.probe = &probe;
        FakeJobHost host;
        host.twoCameras = twoCameras;
        host.files = {{QString::fromLatin1(cameras[0]), 60 * kSecond}, {QString::fromLatin1(cameras[1]), 60 * kSecond}};
        // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be
        // used in a lambda that returns the tree.
        EXPECT_FALSE(editing::BuildJobText(root, settings, host, nullptr).isEmpty());
        return root;
    };
    const struct
    {
        // The tag is swapped in either direction, so the output named by the user always belongs
        // to the first timeline. A name with neither tag is taken over as it is.
        const char *output, *second;
    } rows[] = {{"/out/trip_CAM1.mp4", "/out/trip_CAM2.mp4"},
                {"/out/trip_CAM2.mp4", "/out/trip_CAM1.mp4"},
                {"/out/trip.mp4", "/out/trip.mp4"}};
    for (const auto &row : rows) {
        const KVN_TimeLines root = build(true, QString::fromLatin1(row.output));
        ASSERT_EQ(root.timelines.size(), 2u) << row.output;
        for (std::size_t t = 0; t < 2; ++t) {
            const KVN_TimeLineGroup &group = root.timelines[t].groups[0];
            EXPECT_EQ(group.output, QString::fromLatin1(t == 0 ? row.output : row.second));
            ASSERT_EQ(group.tracks[0].clips.size(), 1u);
            const KVN_TimeLineClip &clip = group.tracks[0].clips[0];
            EXPECT_EQ(clip.src, QString::fromLatin1(cameras[t]));
            EXPECT_EQ(clip.start, 5 * kSecond);
            EXPECT_EQ(clip.stop, 15 * kSecond);
            EXPECT_EQ(group.tracks[0].video, 11 + static_cast<std::int32_t>(t))
                << "each camera's output takes the cameras' stream choice, not the single source's";
        }
    }
    // Even with a camera tag in the output name there is one timeline only: the host's answer
    // decides about the split, not the name.
    const KVN_TimeLines single = build(false, QStringLiteral("/out/trip_CAM1.mp4"));
    ASSERT_EQ(single.timelines.size(), 1u);
    EXPECT_EQ(single.timelines[0].groups[0].tracks[0].clips[0].src, QString::fromLatin1(cameras[0]));
}

// A cut made on the first camera's files, split per camera: each camera's task cuts its own files at
// the cut's timeline times, so a cut in a later file lands in the same later file of each camera.
TEST(JobBuilderTest, TwoCameraCutsAtTheirTimelineTimes)
{
    const QString projectPath = QStringLiteral("/v/trip.cwp");
    const QString files[2][2] = {{QStringLiteral("/v/a_CAM1.mp4"), QStringLiteral("/v/b_CAM1.mp4")},
                                 {QStringLiteral("/v/a_CAM2.mp4"), QStringLiteral("/v/b_CAM2.mp4")}};
    // Lengths by position, the same for both cameras. The second file therefore starts at 60 s on
    // either timeline, and a cut has equal file times for both cameras.
    const std::int64_t durations[2] = {60 * kSecond, 40 * kSecond};
    KVN_TimeLine project;
    project.SetGroupCount(2);
    for (std::size_t camera = 0; camera < 2; ++camera) {
        KVN_TimeLineGroup &group = project.groups[camera];
        group.SetTrackCount(1);
        for (std::size_t f = 0; f < 2; ++f) {
            KVN_TimeLineClip &clip = group.tracks[0].clips.emplace_back();
            clip.src = files[camera][f];
            clip.stop = durations[f];
        }
    }
    const editing::FindMediaFile find = [&](const QString &path, editing::TimelineFile &file) {
        for (const auto &camera : files)
            for (std::size_t f = 0; f < 2; ++f)
                if (camera[f] == path) {
                    file.path = path;
                    file.duration = durations[f];
                    return true;
                }
        return false;
    };
    // A cut as an index into a camera's files and a range in that file's own time. The same record
    // serves as input for the first camera and as the expected result for both.
    struct Cut
    {
        std::size_t file;
        std::int64_t start, stop;
    };
    const struct
    {
        const char *name;
        // In the first row 10-20 s of the second file is 70-80 s on the timeline, which leads back
        // to 10-20 s of the other camera's second file. Taken as timeline times, 10-20 s would
        // land in the first file. The cut across both files must stay two clips, 50-60 s and 0-10
        // s.
        std::vector<Cut> cuts;
    } rows[] = {
        {"inside the second file", {{1, 10 * kSecond, 20 * kSecond}}},
        {"inside the first file", {{0, 50 * kSecond, 55 * kSecond}}},
        {"across both files", {{0, 50 * kSecond, 60 * kSecond}, {1, 0, 10 * kSecond}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KVN_TimeLines root;
        root.SetCount(1);
        KVN_TimeLineGroup &group = root.timelines[0].groups.emplace_back();
        group.output = QStringLiteral("/out/trip_CAM1.mp4");
        group.SetTrackCount(1);
        for (const Cut &cut : row.cuts) {
            KVN_TimeLineClip &clip = group.tracks[0].clips.emplace_back();
            clip.src = files[0][cut.file];
            clip.start = cut.start;
            clip.stop = cut.stop;
        }
        // The split adds a timeline to the root, which can move the existing ones in memory. The
        // group reference above must not be used after this call, so the checks go through root
        // again.
        editing::SplitTwoCameraTask(root, 0, projectPath, QStringLiteral("/out/trip_CAM2.mp4"), project, find);
        ASSERT_EQ(root.timelines.size(), 2u);
        EXPECT_EQ(root.timelines[1].groups.at(0).output, QStringLiteral("/out/trip_CAM2.mp4"));
        // The first camera is checked as well: its task has to come out with the cuts it went in
        // with.
        for (std::size_t camera = 0; camera < 2; ++camera) {
            SCOPED_TRACE(camera + 1);
            const std::vector<KVN_TimeLineClip> &clips = root.timelines[camera].groups.at(0).tracks.at(0).clips;
            ASSERT_EQ(clips.size(), row.cuts.size());
            for (std::size_t i = 0; i < clips.size(); ++i) {
                EXPECT_EQ(clips[i].src, files[camera][row.cuts[i].file]);
                EXPECT_EQ(clips[i].start, row.cuts[i].start);
                EXPECT_EQ(clips[i].stop, row.cuts[i].stop);
            }
        }
    }
}

} // namespace
