#include "ByteCutCheck.h"
#include "MediaCheck.h"

#include "components/editengine/MediaIo.h"
#include "components/editengine/Mp4Boxes.h"
#include "components/editengine/Mp4Cut.h"

#include "common/Spawn.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Decoded;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kMs;

// What the container says beside the pictures: its duration, the video's turn, whether its chunk
// offsets are 64-bit.
struct Mp4Container
{
    bool ok = false;
    std::int64_t duration = 0;
    QByteArray turn;
    bool wideOffsets = false;
};

Mp4Container openMp4Container(const QString &path)
{
    Mp4Container c;
    c.ok = enginetest::lookIntoContainer(path, [&](AVFormatContext *ctx, std::int64_t duration, int video) {
        c.duration = duration;
        if (video >= 0)
            c.turn = displayMatrixOf(ctx->streams[video]);
    });
    QFile file(path);
    c.wideOffsets = file.open(QIODevice::ReadOnly) && file.readAll().contains("co64");
    return c;
}

// The byte copy alone, made as `arrange` sets its fault plan.
HRESULT cutMp4Alone(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                    const std::function<void(FaultPlan &)> &arrange = {})
{
    return enginetest::cutByBytes(
        [](const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
           ByteCutResult &result, QString &errorText) {
            return cutMp4(request, context, progress, result, errorText);
        },
        source, output, start, stop, InputMode::Header, arrange);
}

// `bytes` written at `at` bytes into a copy of `source`, as `target`; empty when it can't be written.
QString patchedCopy(const QString &source, const QString &target, const std::vector<std::pair<qsizetype, QByteArray>> &patches)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = in.readAll();
    for (const auto &[at, bytes] : patches)
        data.replace(at, bytes.size(), bytes);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size())
        return {};
    return target;
}

// The source's movie header, where the patches of the tests find its boxes.
qsizetype movieAt(const QByteArray &data)
{
    return data.indexOf(QByteArrayLiteral("moov"));
}

} // namespace

// The byte copy keeps the very pictures and times the packet copy keeps, with the sound of the
// packet copy; the output's duration, the video's turn and 64-bit offsets hold. Sources: files whose
// audio and video chunks interleave, the index at the end or at the front, a turned video, a MOV,
// a file with 64-bit chunk offsets (the byte copy's own, made to write them), and HEVC in open groups.
TEST(EditEngineMp4, TheByteCopyKeepsThePicturesOfThePacketCopy)
{
    const QString dir = TestEnv::makeTempDir();
    const QString ten = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    const QString mov = dir + QStringLiteral("/source.mov");
    ASSERT_EQ(enginetest::trimByPackets(&FaultPlan::mp4Cut, ten, mov, 0, 0), QStringLiteral("ST"));
    const QString wide = dir + QStringLiteral("/wide.mp4");
    ASSERT_EQ(cutMp4Alone(ten, wide, 0, 0, [](FaultPlan &plan) { plan.wideMp4Offsets = true; }), S_OK);
    ASSERT_TRUE(openMp4Container(wide).wideOffsets);

    const enginetest::CutRange ranges[] = {
        {"inside groups", 3300 * kMs, 7700 * kMs},
        {"on key frames", 960 * kMs, 1920 * kMs},
        {"to the end", 3300 * kMs, 0},
        {"at the very start", 0, 1200 * kMs},
        {"short, inside one group", 5100 * kMs, 5300 * kMs},
    };
    const QString sources[] = {ten, TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")),
                               TestEnv::fixture(QStringLiteral("mp4_h264_aac_10s_front.mp4")),
                               TestEnv::fixture(QStringLiteral("mp4_rotated90.mp4")), mov, wide,
                               // Open groups whose leading pictures the cut leaves out.
                               TestEnv::fixture(QStringLiteral("mp4_hevc_aac_open.mp4"))};
    for (const QString &source : sources) {
        const QString extension = QFileInfo(source).suffix();
        const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
        ASSERT_TRUE(in.ok);
        const Mp4Container sourceContainer = openMp4Container(source);
        const std::int64_t length = static_cast<std::int64_t>(in.frames.size()) * kFrame;
        for (const enginetest::CutRange &r : ranges) {
            if (r.start >= length || r.stop > length)
                continue;
            SCOPED_TRACE(QFileInfo(source).fileName().toStdString() + ": " + r.name);
            const QString bytes = dir + QStringLiteral("/bytes.") + extension;
            const QString packets = dir + QStringLiteral("/packets.") + extension;
            const FaultPlan counted;
            ASSERT_EQ(enginetest::trimByJob(source, bytes, r.start, r.stop, -1, 0, &counted), QStringLiteral("ST"));
            EXPECT_EQ(counted.mp4Cuts.load(), 1) << "not cut by the byte copy";
            ASSERT_EQ(enginetest::trimByPackets(&FaultPlan::mp4Cut, source, packets, r.start, r.stop),
                      QStringLiteral("ST"));

            const Decoded out = enginetest::decodeFile(bytes);
            const Decoded reference = enginetest::decodeFile(packets);
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSamePictures(out, reference));
            EXPECT_TRUE(out.monotonic);
            EXPECT_EQ(out.frames.front().time, 0);
            // The sound: the packet copy's (which begins with the part of its first frame before
            // the pictures), within one audio frame of the pictures at both ends.
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSoundAlongPictures(out, in));
            EXPECT_EQ(out.firstAudio, reference.firstAudio);
            EXPECT_EQ(out.audioDuration, reference.audioDuration);
            const Mp4Container c = openMp4Container(bytes);
            ASSERT_TRUE(c.ok);
            enginetest::expectContentDuration(c.duration, out);
            EXPECT_EQ(c.turn, sourceContainer.turn);
        }
    }
}

// Only a cut the byte copy can carry takes it; the others are the packet copy's, to the same
// pictures and sound: a file without its table of key frames, a chosen subset of the streams,
// another container, uncompressed sound (read in packets of many table samples), edit lists that
// end before the pictures or the sound do, a movie time scale the cut's 32-bit durations can't
// hold, and a join of two ranges.
TEST(EditEngineMp4, OtherCutsAreLeftToThePacketCopy)
{
    const QString dir = TestEnv::makeTempDir();
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const qsizetype moov = movieAt(original);
    ASSERT_GE(moov, 0);

    const QString pcm = dir + QStringLiteral("/pcm.mov");
    clipwright::test::Spawn made("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                            QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-map"),
                                            QStringLiteral("0"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                                            QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), pcm});
    ASSERT_TRUE(made.finish(std::chrono::milliseconds(60'000), "ffmpeg making a MOV with PCM sound"));

    // An edit list of one edit ending at 1 s (movie time base of milliseconds): the first track's
    // (the pictures') or the second's (the sound's). Its duration follows the version and flags
    // and the count.
    const qsizetype videoEdit = original.indexOf(QByteArrayLiteral("elst"), moov);
    const qsizetype audioEdit = original.indexOf(QByteArrayLiteral("elst"), videoEdit + 4);
    ASSERT_GE(videoEdit, 0);
    ASSERT_GE(audioEdit, 0);
    const QByteArray oneSecond("\x00\x00\x03\xe8", 4);
    const QString videoEditEnds = patchedCopy(source, dir + QStringLiteral("/video_edit.mp4"), {{videoEdit + 12, oneSecond}});
    const QString audioEditEnds = patchedCopy(source, dir + QStringLiteral("/audio_edit.mp4"), {{audioEdit + 12, oneSecond}});
    // A movie time scale near 2^32 ticks a second, the edit lists set aside (their times are in it).
    std::vector<std::pair<qsizetype, QByteArray>> fineScale{
        {original.indexOf(QByteArrayLiteral("mvhd"), moov) + 16, QByteArray("\xf0\x00\x00\x00", 4)}};
    for (qsizetype at = original.indexOf(QByteArrayLiteral("edts"), moov); at >= 0;
         at = original.indexOf(QByteArrayLiteral("edts"), at + 4))
        fineScale.emplace_back(at, QByteArrayLiteral("free"));
    const QString fineMovieScale = patchedCopy(source, dir + QStringLiteral("/fine_scale.mp4"), fineScale);
    ASSERT_FALSE(videoEditEnds.isEmpty());
    ASSERT_FALSE(audioEditEnds.isEmpty());
    ASSERT_FALSE(fineMovieScale.isEmpty());

    struct Case
    {
        const char *name;
        QString source;
        const char *extension;
        int audio; // -1 every audio stream, 0 none
    };
    const Case cases[] = {
        {"no key frame table", TestEnv::fixture(QStringLiteral("mp4_h264_nostss.mp4")), "mp4", -1},
        {"without the sound", source, "mp4", 0},
        {"into Matroska", source, "mkv", -1},
        {"PCM sound in a MOV", pcm, "mov", -1},
        {"the pictures' edit ends early", videoEditEnds, "mp4", -1},
        {"the sound's edit ends early", audioEditEnds, "mp4", -1},
        {"a movie time scale past 32-bit durations", fineMovieScale, "mp4", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bytes = dir + QStringLiteral("/bytes.") + QLatin1String(c.extension);
        const QString packets = dir + QStringLiteral("/packets.") + QLatin1String(c.extension);
        const FaultPlan counted;
        ASSERT_EQ(enginetest::trimByJob(c.source, bytes, 300 * kMs, 1500 * kMs, c.audio, 0, &counted),
                  QStringLiteral("ST"));
        EXPECT_EQ(counted.mp4Cuts.load(), 0);
        ASSERT_EQ(enginetest::trimByPackets(&FaultPlan::mp4Cut, c.source, packets, 300 * kMs, 1500 * kMs, c.audio),
                  QStringLiteral("ST"));
        enginetest::expectSamePictures(enginetest::decodeFile(bytes), enginetest::decodeFile(packets));
        const enginetest::AudioPackets sound = enginetest::readAudioPackets(bytes);
        const enginetest::AudioPackets reference = enginetest::readAudioPackets(packets);
        EXPECT_EQ(sound.times, reference.times);
        EXPECT_TRUE(sound.data == reference.data) << "the sound differs";
    }
    {
        SCOPED_TRACE("two ranges joined");
        const QString output = dir + QStringLiteral("/joined.mp4");
        QFile::remove(output);
        KVN_TimeLine task = enginetest::trimTask(source, output, 100 * kMs, 600 * kMs);
        KVN_TimeLineClip second = task.groups.front().tracks.front().clips.front();
        second.start = 1200 * kMs;
        second.stop = 1800 * kMs;
        task.groups.front().tracks.front().clips.push_back(second);
        KVN_TimeLines job;
        job.timelines.push_back(std::move(task));
        const FaultPlan counted;
        ASSERT_EQ(enginetest::runJob(job, {}, &counted).sequence, QStringLiteral("ST"));
        EXPECT_EQ(counted.mp4Cuts.load(), 0);
        EXPECT_TRUE(enginetest::decodeFile(output).ok);
    }
}

// A stopped, failed or measured byte copy follows the output rules: nothing under the final name,
// no temporary file left, the disk-full code; a kernel copy refused falls back to reading and writing.
TEST(EditEngineMp4, StopsFailuresAndMeasuringFollowTheOutputRules)
{
    int cuts = 0;
    enginetest::expectOutputRules(TestEnv::fixture(QStringLiteral("split_h264_aac.mp4")), QStringLiteral("mp4"),
                                  3300 * kMs, &cuts);
    EXPECT_GT(cuts, 0);
}

// A movie header whose tables are damaged is never cut by the byte copy: the packet copy takes the
// file, and what it can't read ends the run with an error. Most rows write over the fields that
// follow a table's version and flags; each patch goes to the first box of its type in the movie
// header, a second patch of a type to the second box.
TEST(EditEngineMp4, DamagedTablesAreLeftToThePacketCopy)
{
    const QString dir = TestEnv::makeTempDir();
    const QByteArray far("\x7f\xff\xff\xf0", 4);
    struct Patch
    {
        const char *box;
        qsizetype at; // from the box's type
        QByteArray bytes;
    };
    struct Damage
    {
        const char *name;
        std::vector<Patch> patches;
        const char *fixture = "mp4_h264_aac.mp4";
        std::int64_t stop = 1500 * kMs; // 0: to the end
    };
    const Damage damages[] = {
        // A count far more entries than the box holds.
        {"stts count", {{"stts", 8, far}}},
        {"ctts count", {{"ctts", 8, far}}},
        {"stss count", {{"stss", 8, far}}},
        {"stsc count", {{"stsc", 8, far}}},
        {"stco count", {{"stco", 8, far}}},
        {"elst count", {{"elst", 8, far}}},
        // A size for every sample far past the file.
        {"stsz size", {{"stsz", 8, far}}},
        // One size for every sample (which leaves the box short) and more samples than the file holds.
        {"stsz count", {{"stsz", 8, QByteArray("\x00\x00\x00\x01\x00\x40\x00\x00", 8)}}},
        // Pictures timed in seconds, each lasting 2^32 - 1 of them, the edit lists set aside: the
        // later ones lie past 64-bit 100-ns times, from which a long cut's layout is guessed.
        {"picture times past 64 bits",
         {{"mdhd", 16, QByteArray("\x00\x00\x00\x01", 4)},
          {"stts", 16, QByteArray("\xff\xff\xff\xff", 4)},
          {"edts", 0, QByteArrayLiteral("free")},
          {"edts", 0, QByteArrayLiteral("free")}},
         "split_h264_aac.mp4",
         0},
    };
    for (const Damage &d : damages) {
        const QString fixture = TestEnv::fixture(QString::fromLatin1(d.fixture));
        QFile file(fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        std::vector<std::pair<qsizetype, QByteArray>> patches;
        std::map<std::string, qsizetype> found; // per box type, the last one patched
        for (const Patch &p : d.patches) {
            const auto last = found.find(p.box);
            const qsizetype from = last == found.end() ? movieAt(original) : last->second + 4;
            if (const qsizetype at = original.indexOf(QByteArray(p.box), from); at >= 0) {
                patches.emplace_back(at + p.at, p.bytes);
                found[p.box] = at;
            }
        }
        if (patches.size() < d.patches.size())
            continue; // the fixture has no such table
        SCOPED_TRACE(d.name);
        const QString source = patchedCopy(fixture, dir + QStringLiteral("/damaged.mp4"), patches);
        ASSERT_FALSE(source.isEmpty());
        const QString output = dir + QStringLiteral("/cut.mp4");
        QFile::remove(output);
        KVN_TimeLines job;
        job.timelines.push_back(enginetest::trimTask(source, output, 300 * kMs, d.stop));
        const FaultPlan counted;
        const enginetest::JobRun run = enginetest::runJob(job, {}, &counted);
        EXPECT_EQ(counted.mp4Cuts.load(), 0);
        if (run.sequence != QStringLiteral("ST")) {
            EXPECT_FALSE(QFileInfo::exists(output)) << run.errorText.toStdString();
        }
    }
}

// A long cut's middle is copied from a guess while the cut is planned; when the plan does not fit
// around it, the middle is copied again after the head, to the same content. The guess is laid out
// for the chunk offsets' width as well: 32 or 64 bits.
TEST(EditEngineMp4, AMiddleGuessedWrongIsCopiedAgain)
{
    const QString source = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    const QString dir = TestEnv::makeTempDir();
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64-bit offsets" : "32-bit offsets");
        Decoded decoded[2];
        for (const bool spoiled : {false, true}) {
            SCOPED_TRACE(spoiled ? "spoiled guess" : "guess");
            const QString output = dir + (spoiled ? QStringLiteral("/spoiled.mp4") : QStringLiteral("/guessed.mp4"));
            ASSERT_EQ(cutMp4Alone(source, output, 3300 * kMs, 0,
                                  [&](FaultPlan &plan) {
                                      plan.wideMp4Offsets = wide;
                                      plan.spoiledGuess = spoiled;
                                  }),
                      S_OK);
            EXPECT_EQ(openMp4Container(output).wideOffsets, wide);
            decoded[spoiled] = enginetest::decodeFile(output);
            ASSERT_TRUE(decoded[spoiled].ok);
        }
        enginetest::expectSameContent(decoded[1], decoded[0]);
    }
}

// The tables' times are scaled without FFmpeg before its libraries may be loaded, to the very values
// FFmpeg gives (a long cut's layout is guessed from them): halves, negative times, either rounding,
// products past 64 bits; what does not fit is left to FFmpeg.
TEST(EditEngineMp4, TableTimesScaleAsFfmpegScalesThem)
{
    struct Row
    {
        std::int64_t a, b, c;
    };
    const Row rows[] = {
        {0, 10'000'000, 90'000},
        {1, 1, 2},
        {3, 1, 2},
        {-3, 1, 2},
        {-1, 10'000'000, 44'100},
        {45'000, 10'000'000, 90'000},
        {123'456'789, 1'000, 4'294'967'295},
        {-123'456'789'012, 48'000, 1'000},
        {INT64_MAX / 3, 7, 11},
        {INT64_MAX, 10'000'000, 3},
        {-INT64_MAX, 10'000'000, 10'000'001},
        {INT64_MAX, 1, 1},
        {7, 0, 5},
        {7, 5, 0},
        {7, -5, 3},
        {INT64_MIN, 1, 1},
    };
    for (const Row &r : rows) {
        for (const bool nearest : {true, false}) {
            SCOPED_TRACE(std::to_string(r.a) + " * " + std::to_string(r.b) + " / " + std::to_string(r.c) +
                         (nearest ? " to the nearest" : " down"));
            const std::int64_t ffmpeg = av_rescale_rnd(r.a, r.b, r.c, nearest ? AV_ROUND_NEAR_INF : AV_ROUND_DOWN);
            std::int64_t ours = 0;
            if (mp4::rescaleTime(r.a, r.b, r.c, nearest, ours))
                EXPECT_EQ(ours, ffmpeg);
            else
                EXPECT_TRUE(r.b < 0 || r.c <= 0 || r.a == INT64_MIN || ffmpeg == INT64_MIN) << "left to FFmpeg: " << ffmpeg;
        }
    }
}
