#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/StreamCopy.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <map>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Decoded;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

QString expectedSequence(int tasks)
{
    return QStringLiteral("S") + QString(tasks, u'T');
}

KVN_TimeLine splitTask(const QString &source, const QString &outdir, const QString &outmask, std::int64_t value,
                       int unit)
{
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups[0];
    group.outdir = outdir;
    group.outmask = outmask;
    group.SetTaskCount(1);
    group.tasks[0].type = timeline::TaskType::Autosplit;
    group.tasks[0].time = value;
    group.tasks[0].timeFormat = unit;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = 1;
    track.audio = 1;
    track.text = 0;
    track.accuracy = timeline::Accuracy::Gop;
    track.SetClipCount(1);
    track.clips[0].src = source;
    track.clips[0].timeFormat = timeline::TimeUnit::Position;
    track.clips[0].start = timeline::Position::Begin;
    track.clips[0].stop = timeline::Position::End;
    return timeline;
}

QStringList splitResults(CEditEngineControl *control)
{
    auto config = ComPtr<IEditEngineControl>(control).as<IModuleConfig>(IID_IModuleConfig);
    Variant count;
    EXPECT_EQ(config->GetValue(&Param::SplitResults, &count), S_OK);
    std::vector<QString> paths(static_cast<std::size_t>(count.toInt32()));
    EditEngineSplitResults record{count.toInt32(), paths.data()};
    Variant block(platform::ByteRef{sizeof record, &record});
    EXPECT_EQ(config->GetValue(&Param::SplitResults, &block), S_OK);
    return QStringList(paths.begin(), paths.end());
}

std::int64_t durationOf(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(ctx, nullptr);
    const std::int64_t d = ctx->duration;
    avformat_close_input(&ctx);
    if (d == AV_NOPTS_VALUE) {
        ADD_FAILURE() << path.toStdString() << " tells no duration";
        return -1;
    }
    return d * 10;
}

// The parts of a split hold every picture and every sound packet of the source once, in order,
// but for a part that ends at an open key frame, which shows that key frame's picture once more
// (the first of the next part) with the sound along it (the next part's first packets). Returns the
// number of seams that repeat a picture.
int expectPartsHoldTheSource(const QString &source, const QStringList &parts)
{
    const Decoded whole = enginetest::decodeFile(source, enginetest::kFixture);
    std::vector<std::uint64_t> pictures;
    QByteArray sound;
    int repeats = 0;
    for (const QString &part : parts) {
        const std::vector<enginetest::Frame> frames = enginetest::decodeFile(part).frames;
        bool repeated = false;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (i == 0 && !pictures.empty() && pictures.back() == frames[i].hash) {
                ++repeats;
                repeated = true;
                continue;
            }
            pictures.push_back(frames[i].hash);
        }
        QByteArray data = enginetest::readAudioPackets(part).data;
        if (repeated) {
            // The longest start of this part's sound that the part before ends with.
            qsizetype overlap = std::min(data.size(), sound.size());
            while (overlap > 0 && !sound.endsWith(data.left(overlap)))
                --overlap;
            data.remove(0, overlap);
        }
        sound += data;
    }
    std::vector<std::uint64_t> expected;
    for (const enginetest::Frame &f : whole.frames)
        expected.push_back(f.hash);
    EXPECT_EQ(pictures, expected) << "every picture once, in order";
    EXPECT_TRUE(sound == enginetest::readAudioPackets(source).data) << "every sound packet once, in order";
    return repeats;
}

// The turn of a file's first video stream as players show it (degrees), 0 when it has none; NaN
// when the file can't be read.
double rotationOf(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nan("");
    double rotation = std::nan("");
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const std::uint8_t *matrix =
            video >= 0 ? av_stream_get_side_data(ctx->streams[video], AV_PKT_DATA_DISPLAYMATRIX, nullptr) : nullptr;
        rotation = video < 0 ? std::nan("")
                   : matrix  ? std::abs(av_display_rotation_get(reinterpret_cast<const std::int32_t *>(matrix)))
                             : 0.0;
    }
    avformat_close_input(&ctx);
    return rotation;
}

} // namespace

// A phone's portrait video keeps its turn in every output of a key-frame cut that can hold it.
TEST(EditEngineJobs, EveryOutputOfATurnedVideoKeepsItsTurn)
{
    const QString rotated = TestEnv::fixture(QStringLiteral("mp4_rotated90.mp4"));
    const QString plain = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    ASSERT_EQ(rotationOf(rotated), 90.0);
    ASSERT_EQ(rotationOf(plain), 0.0);
    struct Fragment
    {
        QString source;
        std::int64_t start;
        std::int64_t stop;
    };
    struct Case
    {
        const char *name;
        const char *extension;
        int outType;
        std::vector<Fragment> clips; // of one output; a split when empty
        double rotation;             // of every output; NaN when the job is refused
    };
    const std::int64_t ms = kSecond / 1000;
    const Case cases[] = {
        {"trim", "mp4", 0, {{rotated, 500 * ms, 1500 * ms}}, 90},
        {"two fragments", "mp4", 0, {{rotated, 100 * ms, 700 * ms}, {rotated, 1100 * ms, 1700 * ms}}, 90},
        {"join", "mp4", 0, {{rotated, 0, 0}, {rotated, 0, 0}}, 90},
        {"into Matroska", "mkv", timeline::OutType::Matroska, {{rotated, 500 * ms, 1500 * ms}}, 0},
        {"split", "mp4", 0, {}, 90},
        {"join of unlike turns", "mp4", 0, {{rotated, 0, 0}, {plain, 0, 0}}, std::nan("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/out.") + QString::fromLatin1(c.extension);
        KVN_TimeLines root;
        if (c.clips.empty()) {
            root.timelines.push_back(splitTask(rotated, dir, QStringLiteral("part[n]"), 2, timeline::TimeUnit::Parts));
        } else {
            root.timelines.push_back(enginetest::trimTask(c.clips[0].source, output, c.clips[0].start,
                                                          c.clips[0].stop, c.outType));
            KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
            track.SetClipCount(static_cast<std::int32_t>(c.clips.size()));
            for (std::size_t i = 0; i < c.clips.size(); ++i) {
                track.clips[i].src = c.clips[i].source;
                track.clips[i].start = c.clips[i].start;
                track.clips[i].stop = c.clips[i].stop;
            }
        }
        const enginetest::JobRun run = enginetest::runJob(root);
        if (std::isnan(c.rotation)) {
            EXPECT_EQ(run.sequence, QStringLiteral("SET"));
            EXPECT_TRUE(run.errorText.contains(QStringLiteral("shown turned otherwise"))) << run.errorText.toStdString();
            EXPECT_FALSE(QFileInfo::exists(output));
            continue;
        }
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();
        const QStringList outputs = c.clips.empty() ? splitResults(run.engine.get()) : QStringList{output};
        ASSERT_EQ(outputs.size(), c.clips.empty() ? 2 : 1);
        for (const QString &o : outputs) {
            EXPECT_EQ(rotationOf(o), c.rotation) << o.toStdString();
            EXPECT_FALSE(enginetest::decodeFile(o).frames.empty()) << o.toStdString();
        }
    }
}

TEST(EditEngineJobs, AJoinOfTwoFilesPlaysAsOneWithItsSideFilesShifted)
{
    // The second case joins a Matroska copy of the second file (another time base, and packets
    // without decode times) into a transport stream, whose bitstream filter each packet passes.
    const QString dir = TestEnv::makeTempDir();
    const QString mkv = dir + QStringLiteral("/clip.mkv");
    KVN_TimeLines remux;
    remux.timelines.push_back(
        enginetest::trimTask(TestEnv::fixture(QStringLiteral("clip.mp4")), mkv, 0, 0, timeline::OutType::Matroska));
    ASSERT_EQ(enginetest::runJob(remux).sequence, expectedSequence(1));
    struct Case
    {
        QString second;
        const char *output;
        int outType;
    };
    const Case cases[] = {{TestEnv::fixture(QStringLiteral("clip.mp4")), "joined.mp4", 0},
                          {mkv, "joined.ts", timeline::OutType::MpgTs}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString first = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
        const QString &second = c.second;
        const QString output = dir + u'/' + QString::fromLatin1(c.output);
        const QString subtitles = output + QStringLiteral(".srt");

        KVN_TimeLines root;
        KVN_TimeLine timeline = enginetest::trimTask(first, output, 0, 0, c.outType);
        KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        track.SetClipCount(2);
        track.clips[0].src = first;
        track.clips[1].src = second;
        timeline.groups[0].SetTaskCount(1);
        timeline.groups[0].tasks[0].type = timeline::TaskType::Joining;
        // The side-file group: the first row has no subtitles, the second its .srt.
        KVN_TimeLine side = enginetest::trimTask(QString(), subtitles, 0, 0, timeline::OutType::Srt, 0, 0, 1);
        side.groups[0].tracks[0].SetClipCount(2);
        side.groups[0].tracks[0].clips[1].src = TestEnv::fixture(QStringLiteral("clip.srt"));
        timeline.AddGroup(side.groups[0]);
        root.timelines.push_back(std::move(timeline));

        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();

        const Decoded a = enginetest::decodeFile(first);
        const Decoded b = enginetest::decodeFile(second);
        const Decoded joined = enginetest::decodeFile(output);
        ASSERT_EQ(joined.frames.size(), a.frames.size() + b.frames.size());
        const std::int64_t frame = a.frames[1].time - a.frames[0].time;
        for (std::size_t i = 0; i < joined.frames.size(); ++i) {
            const std::uint64_t expected = i < a.frames.size() ? a.frames[i].hash : b.frames[i - a.frames.size()].hash;
            ASSERT_EQ(joined.frames[i].hash, expected) << "frame " << i;
            if (i > 0) {
                const std::int64_t step = joined.frames[i].time - joined.frames[i - 1].time;
                ASSERT_GE(step, frame / 2) << "frame " << i;
                ASSERT_LE(step, frame + frame / 2) << "frame " << i;
            }
        }
        EXPECT_TRUE(joined.monotonic);
        EXPECT_NEAR(static_cast<double>(durationOf(output)), 4.0 * kSecond, 0.1 * kSecond);

        // The subtitles of the second row start after the first row's length.
        QFile srt(subtitles);
        ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(srt.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("00:00:02,2"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Second line")));
    }
}

TEST(EditEngineJobs, AJoinThatCannotBeWrittenIsRefusedUnlessItsErrorsAreIgnored)
{
    struct Case
    {
        const char *second;
        std::uint32_t flags;
        const char *sequence;
        bool written;
    };
    const Case cases[] = {
        {"webm_vp8_vorbis.webm", 0, "SET", false}, // another video format cannot follow in one stream
        {"mp4_h264_aac_320.mp4", 0, "SET", false}, // nor pictures of another size
        {"missing.mp4", 0, "SET", false},          // a source that does not exist
        {"missing.mp4", timeline::TrackFlag::IgnoreTrimmingErrors, "ST", true}, // ...is left out
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        const QString dir = TestEnv::makeTempDir();
        const QString first = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
        KVN_TimeLines root;
        KVN_TimeLine timeline = enginetest::trimTask(first, dir + QStringLiteral("/joined.mp4"), 0, 0);
        KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        track.flags = c.flags;
        track.SetClipCount(2);
        track.clips[0].src = first;
        track.clips[1].src = TestEnv::fixture(QString::fromLatin1(c.second));
        root.timelines.push_back(std::move(timeline));
        EXPECT_EQ(enginetest::runJob(root).sequence, QString::fromLatin1(c.sequence));
        EXPECT_EQ(QFileInfo::exists(dir + QStringLiteral("/joined.mp4")), c.written);
        if (!c.written) {
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing written";
        }
        if (c.written) {
            EXPECT_EQ(enginetest::decodeFile(dir + QStringLiteral("/joined.mp4")).frames.size(),
                      enginetest::decodeFile(first).frames.size());
        }
    }
}

TEST(EditEngineJobs, AFileThatFailsToReadEndsItsTaskWithAnErrorAndNoOutput)
{
    const QString source = TestEnv::fixture(QStringLiteral("avi_dv.avi"));
    ASSERT_GT(QFileInfo(source).size(), 3'000'000);
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "trim");
        const QString dir = TestEnv::makeTempDir();
        KVN_TimeLines root;
        root.timelines.push_back(split
                                     ? splitTask(source, dir, QStringLiteral("part_[n]"), 2, timeline::TimeUnit::Parts)
                                     : enginetest::trimTask(source, dir + QStringLiteral("/cut.avi"), 0, 0));
        // The header and the index at the end read well; the middle of the file does not.
        editengine::FaultPlan faults;
        faults.readError = EIO;
        faults.readFrom = 1'500'000;
        faults.readTo = 3'000'000;
        const enginetest::JobRun run = enginetest::runJob(root, {}, &faults);
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        if (!split) {
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
}

TEST(EditEngineJobs, SplitsGiveThePartsAskedNamedByTheMask)
{
    const QString source = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    const std::int64_t size = QFileInfo(source).size();
    struct Case
    {
        const char *name;
        std::int64_t value;
        int unit;
        int parts;
    };
    const Case cases[] = {
        {"by duration", 3 * kSecond, timeline::TimeUnit::Units100ns, 4},
        {"by size", size / 3, timeline::TimeUnit::Bytes, 3},
        {"into parts", 4, timeline::TimeUnit::Parts, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = TestEnv::makeTempDir() + QStringLiteral("/missing/sub");
        KVN_TimeLines root;
        root.timelines.push_back(splitTask(source, dir, QStringLiteral("part[n:3,n_start=1]"), c.value, c.unit));
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();
        const QStringList parts = splitResults(run.engine.get());
        ASSERT_EQ(parts.size(), c.parts);
        std::int64_t total = 0;
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].toStdString(),
                      (dir + QStringLiteral("/part%1.mp4").arg(i + 1, 3, 10, QLatin1Char('0'))).toStdString());
            const Decoded part = enginetest::decodeFile(parts[i]);
            ASSERT_FALSE(part.frames.empty());
            EXPECT_TRUE(part.monotonic);
            total += static_cast<std::int64_t>(part.frames.size());
            const std::int64_t duration = durationOf(parts[i]);
            if (c.unit == timeline::TimeUnit::Units100ns && i + 1 < parts.size()) {
                EXPECT_NEAR(static_cast<double>(duration), 3.0 * kSecond, 0.25 * kSecond);
            } else if (c.unit == timeline::TimeUnit::Parts) {
                EXPECT_NEAR(static_cast<double>(duration), 2.5 * kSecond, 0.25 * kSecond);
            } else if (c.unit == timeline::TimeUnit::Bytes && i + 1 < parts.size()) {
                EXPECT_NEAR(static_cast<double>(QFileInfo(parts[i]).size()), static_cast<double>(c.value),
                            0.05 * static_cast<double>(c.value));
            }
        }
        EXPECT_EQ(total, 250) << "every frame in exactly one part";
        expectPartsHoldTheSource(source, parts);
    }
}

TEST(EditEngineJobs, AJoinOfFilesPackedDifferentlyIsRepackedAsTheOutputNeeds)
{
    // The MP4 file's pictures are prefixed by their lengths and its sound has no frame headers;
    // the transport stream's pictures start with start codes and its sound frames with ADTS headers.
    const QString mp4 = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    const QString ts = TestEnv::fixture(QStringLiteral("ts_h264_aac.ts"));
    struct Case
    {
        const QString &first;
        const QString &second;
        const char *output;
        int outType;
    };
    const Case cases[] = {
        {mp4, ts, "joined.mp4", 0},
        {mp4, ts, "joined.mkv", timeline::OutType::Matroska},
        {mp4, ts, "joined.ts", timeline::OutType::MpgTs},
        {ts, mp4, "joined.mp4", timeline::OutType::Mp4},
        {ts, mp4, "joined.mkv", timeline::OutType::Matroska},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 + %2 into %3")
                .arg(QFileInfo(c.first).fileName(), QFileInfo(c.second).fileName(), QString::fromLatin1(c.output))
                .toStdString());
        const QString output = TestEnv::makeTempDir() + u'/' + QString::fromLatin1(c.output);
        KVN_TimeLines root;
        KVN_TimeLine timeline = enginetest::trimTask(c.first, output, 0, 0, c.outType);
        KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        track.SetClipCount(2);
        track.clips[0].src = c.first;
        track.clips[1].src = c.second;
        root.timelines.push_back(std::move(timeline));
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();

        EXPECT_EQ(enginetest::decodeErrors(output), 0);
        const Decoded a = enginetest::decodeFile(c.first);
        const Decoded b = enginetest::decodeFile(c.second);
        const Decoded joined = enginetest::decodeFile(output);
        ASSERT_EQ(joined.frames.size(), a.frames.size() + b.frames.size());
        for (std::size_t i = 0; i < joined.frames.size(); ++i) {
            const std::uint64_t expected = i < a.frames.size() ? a.frames[i].hash : b.frames[i - a.frames.size()].hash;
            ASSERT_EQ(joined.frames[i].hash, expected) << "frame " << i;
        }
        EXPECT_NEAR(static_cast<double>(joined.audioDuration), static_cast<double>(a.audioDuration + b.audioDuration),
                    0.1 * kSecond);
        if (QByteArray(c.output).endsWith(".ts")) {
            EXPECT_EQ(enginetest::readAudioPackets(output).adts,
                      static_cast<int>(enginetest::readAudioPackets(output).times.size()));
        } else {
            EXPECT_EQ(enginetest::readAudioPackets(output).adts, 0) << "no ADTS header inside the container's frames";
        }
    }
}

namespace {

// Mostly three-second parts: each starts at the first point at or after its boundary where nothing
// shown from there on needs what came before, or, when no such point comes before the next
// boundary, at the first open key frame, which the part before shows once more at its end with the
// sound along it, so that every part keeps the sound of all the pictures it shows. One row a test,
// so that the rows run apart.
constexpr std::int64_t kAskedPart = 3 * kSecond;
constexpr int kByTime = timeline::TimeUnit::Units100ns;

struct SplitCase
{
    const char *fixture;
    int parts;
    int unit = kByTime;
    std::int64_t value = kAskedPart; // for a split by size: 35 % of the file
    bool openSeams = false;          // every seam at an open key frame, repeating its picture
};

const SplitCase kSplitCases[] = {
    {"split_h264_aac_gop2s.mkv", 3}, // key frames every 2 s: parts of 4, 4 and 2 s
    {"split_h264_aac.mp4", 4},       // every 0.2 s: at 0, 3, 6 and 9 s
    {"split_mpeg2_open.vob", 3},     // open groups every 0.6 s, clean ones every 2 s
    {"split_mpeg2_open.ts", 3},
    {"split_mpeg2_allopen.vob", 4, kByTime, kAskedPart, true}, // open groups of 0.6 s only: at 0, 3, 6 and 9 s
    {"split_mpeg2_allopen.ts", 4, kByTime, kAskedPart, true},
    {"split_mpeg2_allopen.vob", 3, timeline::TimeUnit::Parts, 3, true},
    {"split_mpeg2_allopen.ts", 3, timeline::TimeUnit::Bytes, 0, true},
    // Made in three slices: the key picture repeated at the end of the third part begins inside
    // another's PES packet in the source, which gives it no time.
    {"split_mpeg2_allopen_t3.vob", 4, kByTime, kAskedPart, true},
    // At a low rate several pictures share a PES packet, and those begun inside one have no time.
    {"mpeg2_lowrate.vob", 4, kByTime, kAskedPart, true},
    {"mpeg2_lowrate.ts", 4, kByTime, kAskedPart, true},
    {"split_h264_open.ts", 3}, // some key frames open groups, some don't
    {"split_audio.mp3", 4},    // sound alone: at 0, 3, 6 and 9 s
    {"split_audio.wav", 4},
    {"split_audio.mp3", 4, timeline::TimeUnit::Parts, 4},
    {"split_audio.wav", 3, timeline::TimeUnit::Bytes, 0},
    {"split_audio_first.ts", 3}, // its first packets are sound, stored and shown before the video
    // HEVC whose key pictures are followed in the stream by pictures shown before them.
    {"mp4_hevc_aac_open.mp4", 4, kByTime, kAskedPart, true},
};

std::string splitCaseName(const ::testing::TestParamInfo<SplitCase> &info)
{
    std::string name = info.param.fixture;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    const int unit = info.param.unit;
    return name + (unit == timeline::TimeUnit::Parts   ? "_inParts"
                   : unit == timeline::TimeUnit::Bytes ? "_bySize"
                                                       : "_byTime");
}

class EditEngineSplits : public ::testing::TestWithParam<SplitCase>
{};

} // namespace

TEST_P(EditEngineSplits, StartPartsAtCleanPointsAndKeepEveryPictureAndSoundOnce)
{
    const SplitCase &c = GetParam();
    constexpr std::int64_t asked = kAskedPart;
    constexpr int byTime = kByTime;
    const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
    const QString dir = TestEnv::makeTempDir();
    const std::int64_t value = c.unit == timeline::TimeUnit::Bytes ? QFileInfo(source).size() * 35 / 100 : c.value;
    KVN_TimeLines root;
    root.timelines.push_back(splitTask(source, dir, QStringLiteral("part[n]"), value, c.unit));
    const enginetest::JobRun run = enginetest::runJob(root);
    ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();
    const QStringList parts = splitResults(run.engine.get());
    ASSERT_EQ(parts.size(), c.parts);
    EXPECT_EQ(expectPartsHoldTheSource(source, parts), c.openSeams ? c.parts - 1 : 0);

    for (int i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const Decoded video = enginetest::decodeFile(parts[i]);
        const enginetest::AudioPackets sound = enginetest::readAudioPackets(parts[i]);
        ASSERT_FALSE(sound.times.empty());
        EXPECT_EQ(enginetest::decodeErrors(parts[i]), 0);
        if (video.frames.empty()) {
            if (i + 1 < parts.size() && c.unit == byTime) {
                EXPECT_GE(sound.end - sound.times.front(), asked);
                EXPECT_LT(sound.end - sound.times.front(), asked + sound.frame);
            }
            continue;
        }
        const std::int64_t frame = video.frames[1].time - video.frames[0].time;
        const std::int64_t start = video.frames.front().time;
        // A picture shown again at the end of a part is the next part's first.
        const bool repeated = c.openSeams && i + 1 < parts.size();
        const std::int64_t end = video.frames.back().time + frame;
        if (i + 1 < parts.size() && c.unit == byTime) {
            EXPECT_GE(end - (repeated ? frame : 0) - start, asked);
            EXPECT_LT(end - start, asked + 2 * kSecond);
        }
        // At each seam the sound meets the pictures within one of its frames, the picture
        // shown again included.
        if (i > 0) {
            EXPECT_LE(std::abs(sound.times.front() - start), sound.frame);
        }
        if (i + 1 < parts.size()) {
            EXPECT_LE(std::abs(sound.end - end), sound.frame);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EditEngineSplits, ::testing::ValuesIn(kSplitCases), splitCaseName);

TEST(EditEngineJobs, EachGroupOfATimelineKeepsItsOwnClipTimesAndACompanionFollowsTheFirst)
{
    // Two groups of one clip each, then a subtitle output of one clip, which takes the window the
    // first group's copy took. The second group's output is what a timeline of its clip alone gives.
    struct Case
    {
        const char *fixture;
        const char *extension;
        int outType;
    };
    const Case cases[] = {
        {"split_h264_aac.mp4", "mp4", 0},
        {"split_h264_aac.mp4", "ts", timeline::OutType::MpgTs},
        {"split_h264_aac.mp4", "mkv", timeline::OutType::Matroska},
        {"split_audio.mp3", "mp3", 0},
        {"split_audio.wav", "wav", 0},
    };
    constexpr std::int64_t firstStart = 13 * kSecond / 10, firstStop = 47 * kSecond / 10;
    constexpr std::int64_t secondStart = 61 * kSecond / 10, secondStop = 89 * kSecond / 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
        const QString dir = TestEnv::makeTempDir();
        const QString ext = QString::fromLatin1(c.extension);
        const QString second = dir + QStringLiteral("/second.") + ext;
        const QString alone = dir + QStringLiteral("/alone.") + ext;
        KVN_TimeLine timeline =
            enginetest::trimTask(source, dir + QStringLiteral("/first.") + ext, firstStart, firstStop, c.outType);
        timeline.AddGroup(enginetest::trimTask(source, second, secondStart, secondStop, c.outType).groups[0]);
        timeline.AddGroup(enginetest::trimTask(TestEnv::fixture(QStringLiteral("subs_source.srt")),
                                               dir + QStringLiteral("/first.srt"), firstStart, firstStop,
                                               timeline::OutType::Srt, 0, 0, 1)
                              .groups[0]);
        KVN_TimeLines root;
        root.timelines.push_back(std::move(timeline));
        root.timelines.push_back(enginetest::trimTask(source, alone, secondStart, secondStop, c.outType));
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(2)) << run.errorText.toStdString();

        const Decoded whole = enginetest::decodeFile(source, enginetest::kFixture);
        const Decoded out = enginetest::decodeFile(second);
        const Decoded expected = enginetest::decodeFile(alone);
        std::vector<std::uint64_t> pictures, expectedPictures;
        for (const enginetest::Frame &f : out.frames)
            pictures.push_back(f.hash);
        for (const enginetest::Frame &f : expected.frames)
            expectedPictures.push_back(f.hash);
        EXPECT_EQ(pictures, expectedPictures);
        EXPECT_TRUE(enginetest::readAudioPackets(second).data == enginetest::readAudioPackets(alone).data);
        EXPECT_TRUE(out.monotonic);
        std::int64_t firstAnchor = firstStart;
        if (!whole.frames.empty()) {
            // It starts with the picture of the key frame at or before 6.1 s.
            std::int64_t anchor = 0;
            for (std::int64_t k : enginetest::keyFrameTimes(source)) {
                if (k <= secondStart)
                    anchor = k;
                if (k <= firstStart)
                    firstAnchor = k;
            }
            ASSERT_FALSE(pictures.empty());
            const auto at = std::find_if(whole.frames.begin(), whole.frames.end(),
                                         [&](const enginetest::Frame &f) { return f.hash == pictures.front(); });
            ASSERT_NE(at, whole.frames.end());
            EXPECT_EQ(at->time - whole.frames.front().time, anchor);
        } else {
            EXPECT_NEAR(static_cast<double>(out.audioDuration), 2.8 * kSecond, 0.06 * kSecond);
        }
        // The subtitle line of 1.0..1.8 s ends where 1.8 s falls in the first output.
        QFile srt(dir + QStringLiteral("/first.srt"));
        ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(srt.readAll());
        const QString end =
            QStringLiteral(" --> 00:00:00,%1").arg((18 * kSecond / 10 - firstAnchor) / 10'000, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(text.contains(end)) << text.toStdString() << " wanted" << end.toStdString();
    }
}

TEST(EditEngineJobs, ACounterStartedAtPrevIncrementContinuesAcrossTimelines)
{
    const QString source = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    const QString dir = TestEnv::makeTempDir();
    KVN_TimeLines root;
    root.timelines.push_back(
        splitTask(source, dir, QStringLiteral("cut[n:4,n_start=1]"), 2, timeline::TimeUnit::Parts));
    root.timelines.push_back(
        splitTask(source, dir, QStringLiteral("cut[n:4,n_start=prev_increment]"), 3, timeline::TimeUnit::Parts));
    root.timelines[1].groups[0].out_type = timeline::OutType::Matroska;
    const enginetest::JobRun run = enginetest::runJob(root);
    ASSERT_EQ(run.sequence, expectedSequence(2)) << run.errorText.toStdString();
    EXPECT_EQ(splitResults(run.engine.get()),
              QStringList({dir + QStringLiteral("/cut0001.mp4"), dir + QStringLiteral("/cut0002.mp4"),
                           dir + QStringLiteral("/cut0003.mkv"), dir + QStringLiteral("/cut0004.mkv"),
                           dir + QStringLiteral("/cut0005.mkv")}));
}

TEST(EditEngineJobs, RemuxAndCompanionOutputs)
{
    const QString dir = TestEnv::makeTempDir();
    // A remux: begin to end of an ASF file into ASF, which carries a seek index.
    const QString asf = dir + QStringLiteral("/talk.Remuxed.wmv");
    KVN_TimeLines root;
    KVN_TimeLine remux =
        enginetest::trimTask(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), asf, 0, 0, 0, 1, 1);
    remux.groups[0].tracks[0].clips[0].timeFormat = timeline::TimeUnit::Position;
    remux.groups[0].tracks[0].clips[0].start = timeline::Position::Begin;
    remux.groups[0].tracks[0].clips[0].stop = timeline::Position::End;
    root.timelines.push_back(std::move(remux));

    // A cut with its subtitle companion and a group that chooses nothing (writes nothing, no error).
    const QString clip = TestEnv::fixture(QStringLiteral("clip.mp4"));
    KVN_TimeLine cut = enginetest::trimTask(clip, dir + QStringLiteral("/clip_cut.mp4"), 500 * 10'000, 1500 * 10'000);
    KVN_TimeLine subs =
        enginetest::trimTask(TestEnv::fixture(QStringLiteral("clip.srt")), dir + QStringLiteral("/clip_cut.srt"),
                             500 * 10'000, 1500 * 10'000, timeline::OutType::Srt, 0, 0, 1);
    KVN_TimeLine none = enginetest::trimTask(clip, dir + QStringLiteral("/nothing.mp4"), 0, 0, 0, 0, 0, 0);
    KVN_TimeLine gps =
        enginetest::trimTask(TestEnv::fixture(QStringLiteral("clip.txt")), dir + QStringLiteral("/clip_cut.txt"),
                             500 * 10'000, 1500 * 10'000, timeline::OutType::Gps, 0, 0, 1);
    cut.AddGroup(subs.groups[0]);
    cut.AddGroup(gps.groups[0]);
    cut.AddGroup(none.groups[0]);
    root.timelines.push_back(std::move(cut));

    // The same companion beside a transport stream, whose times do not start at 0.
    const QString ts = TestEnv::fixture(QStringLiteral("mpeg2_ts_2audio.ts"));
    KVN_TimeLine tsCut = enginetest::trimTask(ts, dir + QStringLiteral("/ts_cut.ts"), 500 * 10'000, 1500 * 10'000);
    KVN_TimeLine tsSubs =
        enginetest::trimTask(TestEnv::fixture(QStringLiteral("subs_source.srt")), dir + QStringLiteral("/ts_cut.srt"),
                             500 * 10'000, 1500 * 10'000, timeline::OutType::Srt, 0, 0, 1);
    tsCut.AddGroup(tsSubs.groups[0]);
    root.timelines.push_back(std::move(tsCut));

    const enginetest::JobRun run = enginetest::runJob(root);
    ASSERT_EQ(run.sequence, expectedSequence(3)) << run.errorText.toStdString();

    // ASF's simple index object, by its identifier.
    QFile remuxed(asf);
    ASSERT_TRUE(remuxed.open(QIODevice::ReadOnly));
    const QByteArray simpleIndex = QByteArray::fromHex("90080033B1E5CF1189F400A0C90349CB");
    EXPECT_TRUE(remuxed.readAll().contains(simpleIndex)) << "the remuxed ASF file has a seek index";

    // The subtitles are rebased to the video's start: the key frame at or before 0.5 s.
    for (const auto &[video, subtitles] :
         {std::pair{clip, dir + QStringLiteral("/clip_cut.srt")}, std::pair{ts, dir + QStringLiteral("/ts_cut.srt")}}) {
        SCOPED_TRACE(subtitles.toStdString());
        std::int64_t anchor = 0;
        for (std::int64_t k : enginetest::keyFrameTimes(video))
            if (k <= 500 * 10'000)
                anchor = k;
        QFile srt(subtitles);
        ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(srt.readAll());
        const QString second =
            QStringLiteral("00:00:00,%1 --> ").arg((kSecond - anchor) / 10'000, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(text.contains(second)) << text.toStdString() << " wanted " << second.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("First line")));
    }
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/nothing.mp4")));

    // The GPS records of the window, the second of the three.
    QFile track(dir + QStringLiteral("/clip_cut.txt"));
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    const QByteArray records = track.readAll();
    EXPECT_TRUE(records.startsWith("$GPRMC,120001.00")) << records.constData();
    EXPECT_TRUE(records.contains("$GPGGA,120001.00"));
    EXPECT_FALSE(records.contains("120000.00"));
    EXPECT_FALSE(records.contains("120002.00"));
}

// A GPS text file whose first record's seconds are damaged (far past a minute, so that its time
// would not fit in 64 bits; not a number): that record times nothing and is left out, and the
// window is cut by the records after it.
TEST(EditEngineJobs, ADamagedGpsRecordTimesNothing)
{
    const auto record = [](const char *type, const QByteArray &time) {
        return "$GP" + QByteArray(type) + ',' + time + ",A,5546.1234,N,03737.5678,E,10.5,45.0,011226,,,A*00\n";
    };
    QByteArray intact;
    for (const char *time : {"120000.00", "120001.00", "120002.00"})
        intact += record("RMC", time) + record("GGA", time);
    const QByteArray window = record("RMC", "120001.00") + record("GGA", "120001.00");
    struct Case
    {
        const char *what;
        QByteArray seconds; // after the hours and minutes, 1200
    };
    const Case cases[] = {
        {"seconds past the 64-bit range", "800000000000"},
        {"seconds in an exponent far past a minute", "1e300"},
        {"seconds that are no number", "nan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = TestEnv::makeTempDir();
        const QString source = dir + QStringLiteral("/track.txt");
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(record("RMC", "1200" + c.seconds) + intact) > 0);
        file.close();
        const QString output = dir + QStringLiteral("/cut.txt");
        KVN_TimeLines root;
        root.timelines.push_back(
            enginetest::trimTask(source, output, 500 * 10'000, 1500 * 10'000, timeline::OutType::Gps, 0, 0, 1));
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();
        QFile cut(output);
        ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
        EXPECT_EQ(cut.readAll().toStdString(), window.toStdString());
    }
}

TEST(EditEngineJobs, OneStreamOutOfAFileAndOutputsWithoutAName)
{
    const QString dir = TestEnv::makeTempDir();
    struct Case
    {
        const char *fixture;
        int outType;
        const char *output; // empty: the group names no output
        int video, audio, text;
        int videoStreams, audioStreams, textStreams;
    };
    const Case cases[] = {
        {"mp4_h264_aac.mp4", timeline::OutType::Raw, "audio.aac", 0, 1, 0, 0, 1, 0},
        {"mpeg2_ts_2audio.ts", timeline::OutType::Mpa, "second.mp2", 0, 2, 0, 0, 1, 0},
        {"mkv_vp8_vorbis_srt.mkv", timeline::OutType::Srt, "subtitles.srt", 0, 0, 1, 0, 0, 1},
        {"mkv_vp8_vorbis_srt.mkv", timeline::OutType::Matroska, "", 1, 0, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        // A copy beside which the unnamed output may be written.
        const QString source = dir + u'/' + QString::fromLatin1(c.fixture);
        if (!QFileInfo::exists(source)) {
            ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(c.fixture)), source));
        }
        const QString output = *c.output ? dir + u'/' + QString::fromLatin1(c.output) : QString();
        KVN_TimeLines root;
        root.timelines.push_back(
            enginetest::trimTask(source, output, 0, 10'000'000, c.outType, c.video, c.audio, c.text));
        const enginetest::JobRun run = enginetest::runJob(root);
        ASSERT_EQ(run.sequence, expectedSequence(1)) << run.errorText.toStdString();
        // Without a name: the source's folder and title with the first free number.
        const QString written = output.isEmpty() ? dir + QStringLiteral("/mkv_vp8_vorbis_srt_1.mkv") : output;
        const Decoded out = enginetest::decodeFile(written);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.videoStreams, c.videoStreams);
        EXPECT_EQ(out.audioStreams, c.audioStreams);
        EXPECT_EQ(out.textStreams, c.textStreams);
    }
}
