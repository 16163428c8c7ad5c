#include "MediaCheck.h"
#include "MatroskaBytes.h"

#include "components/editengine/FaultPlan.h"
#include "components/editengine/GifTask.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"
#include "contracts/EditEngineApi.h"
#include "platform/base/Variant.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Cuts that would hold nothing, or less than their plan, fail with an error that names what is
// missing, and leave nothing behind.

using namespace editengine;
using clipwright::test::TestEnv;

namespace {

using clipwright::test::kMs;

struct Source
{
    const char *fixture;
    bool frameAccurate;
};

// One source of every container and path: the byte copies (Matroska, the transport stream of
// H.264), the packet copy and the frame-accurate cuts.
const Source kSources[] = {
    {"mp4_h264_aac.mp4", false},  {"mkv_h264_aac.mkv", false},   {"webm_vp8_vorbis.webm", false},
    {"ts_h264_aac.ts", false},    {"mpeg2_ts_2audio.ts", false}, {"mpeg2_ps.vob", false},
    {"flv_h264_aac.flv", false},  {"mpeg2_video.m2v", false},    {"h264_es.h264", false},
    {"avi_mpeg4_mp3.avi", false}, {"avi_mpeg4_mp3.avi", true},   {"wmv_wmv2_wmav2.wmv", false},
    {"wmv_wmv2_wmav2.wmv", true}, {"audio_id3.mp3", false},      {"audio_pcm.wav", false},
};

using clipwright::test::filesIn;

enginetest::JobRun cut(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                       bool frameAccurate, const editengine::FaultPlan *faults = nullptr)
{
    KVN_TimeLines root;
    root.timelines.push_back(enginetest::trimTask(source, output, start, stop));
    if (frameAccurate)
        root.timelines[0].groups[0].tracks[0].accuracy = timeline::Accuracy::Frame;
    return enginetest::runJob(root, {}, faults);
}

// A copy of the fixture in a folder of its own, cut to `share` of its size when below 1.
QString copyOf(const QString &fixture, double share = 1.0)
{
    const QString path = TestEnv::makeTempDir() + u'/' + fixture;
    EXPECT_TRUE(QFile::copy(TestEnv::fixture(fixture), path));
    if (share < 1.0) {
        EXPECT_TRUE(QFile::resize(path, static_cast<qint64>(static_cast<double>(QFileInfo(path).size()) * share)));
    }
    return path;
}

} // namespace

// Every path: a fragment the source's data does not reach fails, naming the file and the
// fragment, instead of writing an empty file or the source's last group of pictures.
TEST(EditEngineCutPlan, AFragmentPastTheEndFailsInEveryContainer)
{
    struct Window
    {
        std::int64_t start, stop; // the fixtures last 2 s
        const char *named;
    };
    const Window windows[] = {{5000 * kMs, 6000 * kMs, "from 5.000 s to 6.000 s"},
                              {2500 * kMs, 0, "from 2.500 s to the end"}};
    for (const Source &s : kSources) {
        const QString source = TestEnv::fixture(QString::fromLatin1(s.fixture));
        for (const Window &w : windows) {
            const QString dir = TestEnv::makeTempDir();
            const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
            SCOPED_TRACE(std::string(s.fixture) + (s.frameAccurate ? " frame " : " ") + w.named);
            const enginetest::JobRun run = cut(source, output, w.start, w.stop, s.frameAccurate);
            EXPECT_EQ(run.sequence, QStringLiteral("SET"));
            EXPECT_EQ(run.errorCode, VFW_E_START_TIME_AFTER_END) << run.errorText.toStdString();
            EXPECT_TRUE(run.errorText.contains(source)) << run.errorText.toStdString();
            EXPECT_TRUE(run.errorText.contains(QString::fromLatin1(w.named))) << run.errorText.toStdString();
            EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
        }
    }
}

// An AVI or WMV cut short (its index and most of its pictures lost): a range past what is left
// fails at frame and key-frame accuracy alike, while one within it is still cut.
TEST(EditEngineCutPlan, ATruncatedFileIsCutOnlyWhereItHasPictures)
{
    for (const char *fixture : {"avi_mpeg4_mp3.avi", "wmv_wmv2_wmav2.wmv"}) {
        const QString source = copyOf(QString::fromLatin1(fixture), 0.3);
        for (const bool frameAccurate : {true, false}) {
            SCOPED_TRACE(std::string(fixture) + (frameAccurate ? " frame" : " key frame"));
            const QString dir = TestEnv::makeTempDir();
            const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
            const enginetest::JobRun past = cut(source, output, 700 * kMs, 1500 * kMs, frameAccurate);
            EXPECT_EQ(past.sequence, QStringLiteral("SET"));
            EXPECT_EQ(past.errorCode, VFW_E_START_TIME_AFTER_END) << past.errorText.toStdString();
            EXPECT_TRUE(past.errorText.contains(source)) << past.errorText.toStdString();
            EXPECT_TRUE(filesIn(dir).isEmpty());

            // Within what is left, the cut holds the pictures a cut of the whole file holds (at frame
            // accuracy all of them are encoded again, so only their number is compared).
            const QString whole = dir + QStringLiteral("/whole.") + QFileInfo(source).suffix();
            const enginetest::JobRun within = cut(source, output, 120 * kMs, 300 * kMs, frameAccurate);
            EXPECT_EQ(within.sequence, QStringLiteral("ST")) << within.errorText.toStdString();
            const enginetest::JobRun reference =
                cut(TestEnv::fixture(QString::fromLatin1(fixture)), whole, 120 * kMs, 300 * kMs, frameAccurate);
            ASSERT_EQ(reference.sequence, QStringLiteral("ST")) << reference.errorText.toStdString();
            const std::vector<enginetest::Frame> got = enginetest::decodeFile(output).frames;
            const std::vector<enginetest::Frame> expected = enginetest::decodeFile(whole).frames;
            ASSERT_EQ(got.size(), expected.size());
            ASSERT_FALSE(got.empty());
            for (std::size_t i = 0; !frameAccurate && i < got.size(); ++i)
                EXPECT_EQ(got[i].hash, expected[i].hash) << "at picture " << i;
        }
    }
}

// A source that becomes shorter while it is cut (at 30 % of its bytes) fails in every path, naming
// the source, and leaves nothing under the output's name.
TEST(EditEngineCutPlan, ASourceThatShrinksWhileItIsCutFails)
{
    for (const Source &s : kSources) {
        SCOPED_TRACE(std::string(s.fixture) + (s.frameAccurate ? " frame" : ""));
        const QString source = copyOf(QString::fromLatin1(s.fixture));
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
        const qint64 size = QFileInfo(source).size();
        editengine::FaultPlan shrinking;
        shrinking.truncatePath = source;
        shrinking.truncateAt = size * 3 / 10;
        const enginetest::JobRun run = cut(source, output, 0, 0, s.frameAccurate, &shrinking);
        EXPECT_LT(QFileInfo(source).size(), size) << "the source was cut while it was read";
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_EQ(run.errorCode, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(source)) << run.errorText.toStdString();
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
    }
    // The byte copies' ranges: the source shrinks after its packets were read, as its bytes are
    // copied. The source is at fault, not the output.
    for (const char *fixture : {"mkv_h264_aac_long.mkv", "ts_h264_aac_long.ts"}) {
        SCOPED_TRACE(std::string(fixture) + " while its bytes are copied");
        const QString source = copyOf(QString::fromLatin1(fixture));
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
        editengine::FaultPlan shrinking;
        shrinking.truncatePath = source;
        shrinking.truncateAt = QFileInfo(source).size() / 2;
        shrinking.truncateOnCopy = true;
        const enginetest::JobRun run = cut(source, output, 0, 0, false, &shrinking);
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_EQ(run.errorCode, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(source)) << run.errorText.toStdString();
        EXPECT_FALSE(run.errorText.contains(output)) << run.errorText.toStdString();
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
    }
}

// Readers on several threads that reach past the cut at once all read the shortened source: none
// goes on while another is still cutting it.
TEST(EditEngineCutPlan, EveryReaderPastTheCutFindsTheSourceShortened)
{
    const QString source = copyOf(QStringLiteral("mkv_h264_aac_long.mkv"));
    const qint64 size = QFileInfo(source).size();
    FaultPlan shrinking;
    shrinking.truncatePath = source;
    shrinking.truncateAt = size / 2;
    std::atomic<bool> go{false};
    std::vector<qint64> seen(4, -1);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        readers.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            EXPECT_EQ(plannedReadError(&shrinking, size - 1), 0);
            seen[i] = QFileInfo(source).size();
        });
    }
    go = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_TRUE(shrinking.truncated.load());
    for (const qint64 bytes : seen)
        EXPECT_EQ(bytes, size / 2);
}

// The writer's own account: an output whose stream holds much less than its fragments planned is
// refused, naming the output and the stream; one within a group of pictures of its plan is kept.
// The group is the output's spacing of key frames, else the source's: a single group is no excuse.
TEST(EditEngineCutPlan, AnOutputThatHoldsLessThanPlannedIsNotKept)
{
    struct Case
    {
        const char *fixture;
        int pictures;         // the first ones written, in file order
        std::int64_t planned; // 100-ns
        bool kept;
    };
    const Case cases[] = {
        {"mp4_h264_aac.mp4", 10, 2000 * kMs, false},        // 0.4 s of 2 s
        {"mp4_h264_aac.mp4", 50, 2000 * kMs, true},         // all of it
        {"mp4_h264_aac.mp4", 40, 2000 * kMs, true},         // short by less than a group of 0.48 s
        {"h264_es_long.h264", 50, 4000 * kMs, false},       // one group of 2 s, half the plan
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.pictures));
        const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
        InputFile in;
        QString errorText;
        ASSERT_EQ(in.open(source, errorText), S_OK);
        const int video = in.streamsOf(Kind::Video).front();
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/cut.mkv");
        Muxer mux;
        ASSERT_EQ(mux.create(av_guess_format("matroska", nullptr, nullptr), output, false,
                             {in.context()->streams[video]}, true, in.context(), errorText),
                  S_OK);
        AVPacket *packet = av_packet_alloc();
        for (int written = 0; written < c.pictures && in.read(packet) >= 0; av_packet_unref(packet)) {
            if (packet->stream_index != video)
                continue;
            ASSERT_EQ(mux.write(packet, 0, in.context()->streams[video]->time_base, 0), S_OK);
            ++written;
        }
        av_packet_free(&packet);
        mux.endFragment({c.planned});
        const HRESULT hr = mux.finish(errorText);
        if (!c.kept) {
            EXPECT_EQ(hr, VFW_E_FILE_TOO_SHORT);
            EXPECT_TRUE(errorText.contains(output)) << errorText.toStdString();
            EXPECT_TRUE(errorText.contains(QStringLiteral("video stream 1"))) << errorText.toStdString();
            EXPECT_TRUE(filesIn(dir).isEmpty());
        } else {
            EXPECT_EQ(hr, S_OK) << errorText.toStdString();
            EXPECT_TRUE(QFileInfo::exists(output));
        }
    }
}

// A byte copy checks what it wrote, not its plan: video stamped two hours after the sound leaves a
// 0.7 s..1.5 s cut with no sound and at most a picture, and it fails as the packet copy's does.
TEST(EditEngineCutPlan, AStreamStampedFarFromTheOthersFailsTheCut)
{
    // The later range makes the search for the start open the file afresh.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {{700 * kMs, 1500 * kMs}, {3300 * kMs, 7700 * kMs}};
    for (const char *fixture : {"mkv_far_video.mkv", "ts_far_video.ts", "mp4_far_video.mp4"}) {
        for (const auto &[start, stop] : ranges) {
            SCOPED_TRACE(std::string(fixture) + " from " + std::to_string(start / kMs) + " ms");
            const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
            const QString dir = TestEnv::makeTempDir();
            const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
            const enginetest::JobRun run = cut(source, output, start, stop, false);
            EXPECT_EQ(run.sequence, QStringLiteral("SET"));
            EXPECT_TRUE(FAILED(run.errorCode)) << run.errorText.toStdString();
            EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
        }
    }
}

namespace {

// A copy of the fixture in a folder of its own with `bytes` written over it at `at`.
QString damagedCopyOf(const QString &fixture, qint64 at, const QByteArray &bytes)
{
    const QString path = copyOf(fixture);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.seek(at));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

qint64 offsetOf(const QString &fixture, const QByteArray &what)
{
    QFile file(TestEnv::fixture(fixture));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 at = file.readAll().indexOf(what);
    EXPECT_GE(at, 0) << what.toStdString();
    return at;
}

} // namespace

// Damaged blocks of a Matroska file whose subtitle stream has few packets, some holding none of them,
// some ending the data before them: every cut ends, and a failure gives times within the file and
// names only the kinds of stream there are (the run is under the sanitizers).
TEST(EditEngineCutPlan, DamagedMatroskaBlocksGiveSensibleResults)
{
    const QString fixture = QStringLiteral("mkv_vp8_vorbis_srt.mkv");
    const qint64 size = QFileInfo(TestEnv::fixture(fixture)).size();
    const qint64 clusters = offsetOf(fixture, QByteArray::fromHex("1f43b675"));
    const QRegularExpression seconds(QStringLiteral("(\\d+\\.\\d+) s"));
    for (const double at : {0.0, 0.02, 0.1, 0.3, 0.6, 0.9}) {
        for (const QByteArray &bytes : {QByteArray(24, '\xff'), QByteArray(400, '\0')}) {
            const qint64 offset = clusters + static_cast<qint64>(static_cast<double>(size - clusters) * at);
            const QString source = damagedCopyOf(fixture, offset, bytes);
            for (const bool frameAccurate : {false, true}) {
                for (const std::int64_t start : {std::int64_t{0}, 300 * kMs}) {
                    SCOPED_TRACE("at byte " + std::to_string(offset) + " of " + std::to_string(bytes.size()) +
                                 (frameAccurate ? " frame" : " key frame") + " from " + std::to_string(start));
                    const QString dir = TestEnv::makeTempDir();
                    const enginetest::JobRun run =
                        cut(source, dir + QStringLiteral("/cut.mkv"), start, start ? 1700 * kMs : 0, frameAccurate);
                    ASSERT_TRUE(run.sequence == QStringLiteral("ST") || run.sequence == QStringLiteral("SET"))
                        << run.sequence.toStdString();
                    if (run.sequence == QStringLiteral("ST"))
                        continue;
                    EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
                    const std::string text = run.errorText.toStdString();
                    for (auto m = seconds.globalMatch(run.errorText); m.hasNext();)
                        EXPECT_LE(m.next().captured(1).toDouble(), 3.0) << text;
                    EXPECT_FALSE(run.errorText.contains(QStringLiteral("video stream 2"))) << text;
                    EXPECT_FALSE(run.errorText.contains(QStringLiteral("audio stream 2"))) << text;
                }
            }
        }
    }
}

// A file whose header lost its stream list holds nothing to cut: the message says that it is
// damaged or unreadable, in every road, and nothing is left.
TEST(EditEngineCutPlan, ADamagedHeaderIsNamedAsSuch)
{
    struct Case
    {
        const char *fixture;
        QByteArray marker; // where the damage starts
        bool frameAccurate;
    };
    const Case cases[] = {
        {"avi_mpeg4_mp3.avi", "LIST", false},
        {"avi_mpeg4_mp3.avi", "LIST", true},
        {"avi_mpeg4_mp3.avi", "strl", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " at " + c.marker.toStdString() + (c.frameAccurate ? " frame" : ""));
        const QString fixture = QString::fromLatin1(c.fixture);
        const QString source = damagedCopyOf(fixture, offsetOf(fixture, c.marker), QByteArray(66, 'X'));
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
        for (const bool whole : {true, false}) {
            const enginetest::JobRun run = cut(source, output, 0, whole ? 0 : 1000 * kMs, c.frameAccurate);
            EXPECT_EQ(run.sequence, QStringLiteral("SET"));
            EXPECT_TRUE(FAILED(run.errorCode));
            EXPECT_TRUE(run.errorText.contains(source)) << run.errorText.toStdString();
            EXPECT_TRUE(run.errorText.contains(QStringLiteral("damaged or unreadable"))) << run.errorText.toStdString();
            EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
        }
    }
}

// A header whose times are enormous (a video frame of 68 years, so that its packets' times near the
// top of the 64-bit range): the copy ends and its progress stays within 0-100 (the run is under the
// sanitizers, which stop an overflow of the figure).
TEST(EditEngineCutPlan, EnormousTimesKeepTheProgressInRange)
{
    struct Case
    {
        const char *what;
        const char *fixture;
        QByteArray marker;   // the stream header's type; the time scale and rate follow 20 bytes on
        QByteArray timeBase; // little-endian scale and rate
        std::int64_t start;
    };
    const QByteArray frameOf68Years = QByteArray::fromHex("ffffff7f01000000");
    const Case cases[] = {
        {"whole file", "avi_mpeg4_mp3.avi", "vids", frameOf68Years, 0},
        {"from a time", "avi_mpeg4_mp3.avi", "vids", frameOf68Years, 1000 * kMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString fixture = QString::fromLatin1(c.fixture);
        const QString source = damagedCopyOf(fixture, offsetOf(fixture, c.marker) + 20, c.timeBase);
        const QString dir = TestEnv::makeTempDir();
        enginetest::TestContext context;
        std::vector<int> percents;
        context.onPercent = [&](int percent) { percents.push_back(percent); };
        (void)enginetest::runTrimTask(source, dir + QStringLiteral("/cut.avi"), c.start, 0, context);
        EXPECT_FALSE(percents.empty());
        for (const int percent : percents) {
            EXPECT_GE(percent, 0);
            EXPECT_LE(percent, 100);
        }
    }
}

namespace {

// The roads a damaged stream header is taken through.
enum class Road { FrameAccurate, SplitByDuration, SplitBySoundIntoTenParts, Muted, Gif, GifOfTwoClips, GifAtARate };

// The job of one road over `source`, its outputs in `dir`: a cut of [start, stop) (100-ns) into
// cut.avi, a split of the whole file (0.5 s parts, or ten by the sound alone), or a GIF of
// [start, stop) (of two clips of it) into cut.gif.
KVN_TimeLines roadJob(Road road, const QString &source, const QString &dir, std::int64_t start, std::int64_t stop)
{
    KVN_TimeLines root;
    if (road == Road::SplitByDuration || road == Road::SplitBySoundIntoTenParts) {
        const bool byParts = road == Road::SplitBySoundIntoTenParts;
        root.timelines.push_back(enginetest::trimTask(source, QString(), 0, 0, 0, byParts ? 0 : -1));
        KVN_TimeLineGroup &group = root.timelines[0].groups[0];
        group.outdir = dir;
        group.outmask = QStringLiteral("part[n]");
        group.SetTaskCount(1);
        group.tasks[0].type = timeline::TaskType::Autosplit;
        group.tasks[0].time = byParts ? 10 : 500 * kMs;
        group.tasks[0].timeFormat = byParts ? timeline::TimeUnit::Parts : timeline::TimeUnit::Units100ns;
        return root;
    }
    const bool gif = road == Road::Gif || road == Road::GifOfTwoClips || road == Road::GifAtARate;
    const QString output = dir + (gif ? QStringLiteral("/cut.gif") : QStringLiteral("/cut.avi"));
    root.timelines.push_back(enginetest::trimTask(source, output, start, stop, gif ? timeline::OutType::Gif : 0));
    KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
    if (road == Road::FrameAccurate)
        track.accuracy = timeline::Accuracy::Frame;
    if (road == Road::Muted)
        track.clips[0].flags |= timeline::TrackFlag::AudioSilence;
    if (road == Road::GifOfTwoClips) {
        track.SetClipCount(2);
        for (KVN_TimeLineClip &clip : track.clips) {
            clip.src = source;
            clip.start = start;
            clip.stop = stop;
        }
    }
    return root;
}

// Runs the job on an engine that makes GIFs of five pictures 0.2 s apart, or with `atARate` of ten
// pictures a second.
enginetest::JobRun runGifJob(const KVN_TimeLines &root, bool atARate)
{
    EditEngineGifSettings gif;
    gif.exportMode = atARate ? 1 : 0;
    gif.maxFrames = 5;
    gif.delay = 20;
    gif.fps = 10;
    return enginetest::runJob(root, {}, nullptr, [&](IModuleConfig &config) {
        const platform::Variant settings(platform::ByteRef{sizeof gif, &gif});
        EXPECT_EQ(config.SetValue(&editengine::Param::GifSettings, &settings), S_OK);
    });
}

} // namespace

// Stream headers of extreme rates and lengths: a picture shorter than a 100-ns unit (2147483647 a
// second), pictures or sound frames of 68 years, which put the file's times and length near the
// top of the 64-bit range. Every road ends with its output or an error that names the source, and
// leaves nothing behind when it fails (the run is under the sanitizers, which stop a division by
// zero or an overflow). A muted fragment or a GIF at a fixed rate, which would fill the 68 years
// with silence or pictures, is refused rather than run for ever (the run ends within 60 s).
TEST(EditEngineCutPlan, ExtremeStreamRatesEndInAnOutputOrAnErrorNamingTheSource)
{
    struct Case
    {
        const char *what;
        const char *fixture;
        QByteArray marker; // the stream header's type: its scale, rate, start and length follow 20 bytes on
        QByteArray header; // little-endian scale and rate, then start and length when given
        Road road;
        std::int64_t start, stop;
        const char *failure; // a text the error holds; null when the output is written
    };
    const QByteArray shorterThanAUnit = QByteArray::fromHex("01000000ffffff7f");
    const QByteArray of68Years = QByteArray::fromHex("ffffff7f01000000");
    const Case cases[] = {
        {"pictures shorter than 100 ns, frame-accurate from past the end", "avi_msmpeg4v3.avi", "vids",
         shorterThanAUnit, Road::FrameAccurate, 524'190 * kMs, (524'190 + 550'580) * kMs,
         "frame-accurately: its video states 2147483647 pictures a second"},
        {"pictures shorter than 100 ns, frame-accurate from 0.5 s", "avi_msmpeg4v3.avi", "vids", shorterThanAUnit,
         Road::FrameAccurate, 500 * kMs, 1500 * kMs, "2147483647 pictures a second"},
        {"pictures shorter than 100 ns, frame-accurate from the start", "avi_msmpeg4v3.avi", "vids", shorterThanAUnit,
         Road::FrameAccurate, 0, 0, "2147483647 pictures a second"},
        {"sound frames of 68 years, frame-accurate", "avi_msmpeg4v3.avi", "auds", of68Years, Road::FrameAccurate,
         524'190 * kMs, (524'190 + 550'580) * kMs, "lies past the end"},
        {"pictures of 68 years, split by duration", "avi_msmpeg4v3.avi", "vids", of68Years, Road::SplitByDuration, 0, 0,
         nullptr},
        {"sound frames of 68 years, split into parts by the sound", "avi_msmpeg4v3.avi", "auds", of68Years,
         Road::SplitBySoundIntoTenParts, 0, 0, nullptr},
        {"pictures of 68 years, GIF", "avi_msmpeg4v3.avi", "vids", of68Years, Road::Gif, 0, 0, nullptr},
        {"a length of 68,000 years, GIF from 1 s", "avi_msmpeg4v3.avi", "vids",
         of68Years + QByteArray::fromHex("00000000e8030000"), Road::Gif, 1000 * kMs, 0, nullptr},
        {"a length of 29,000 years, GIF of two clips", "avi_msmpeg4v3.avi", "vids",
         of68Years + QByteArray::fromHex("00000000ad010000"), Road::GifOfTwoClips, 0, 0, "past any time"},
        {"pictures of 68 years, muted", "avi_mpeg4_mp3.avi", "vids", of68Years, Road::Muted, 0, 0, "hours of silence"},
        {"pictures of 68 years, GIF at a rate", "avi_mpeg4_mp3.avi", "vids", of68Years, Road::GifAtARate, 0, 0,
         "GIF at a fixed rate of"},
        {"sound frames of 68 years, GIF at a rate", "avi_mpeg4_mp3.avi", "auds", of68Years, Road::GifAtARate, 0, 0,
         "GIF at a fixed rate of"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString fixture = QString::fromLatin1(c.fixture);
        const QString source = damagedCopyOf(fixture, offsetOf(fixture, c.marker) + 20, c.header);
        const QString dir = TestEnv::makeTempDir();
        const KVN_TimeLines job = roadJob(c.road, source, dir, c.start, c.stop);
        const bool gif = c.road == Road::Gif || c.road == Road::GifOfTwoClips || c.road == Road::GifAtARate;
        const enginetest::JobRun run = gif ? runGifJob(job, c.road == Road::GifAtARate) : enginetest::runJob(job);
        const std::string text = run.errorText.toStdString();
        if (!run.sequence.endsWith(u'T')) {
            ADD_FAILURE() << "the run did not end within 60 s";
            continue;
        }
        if (!c.failure) {
            EXPECT_EQ(run.sequence, QStringLiteral("ST")) << text;
            EXPECT_FALSE(filesIn(dir).isEmpty());
            continue;
        }
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_TRUE(run.errorText.contains(source)) << text;
        EXPECT_TRUE(run.errorText.contains(QString::fromLatin1(c.failure))) << text;
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
    }
}

namespace {

// A task runner's context for GIFs at ten pictures a second that asks to stop once its stop was asked
// `patience` times: a loop that never asks keeps running.
class ImpatientContext : public enginetest::TestContext
{
public:
    explicit ImpatientContext(int patience) : m_patience(patience) {}
    bool stopRequested() const override { return ++m_asked > m_patience; }
    EditEngineGifSettings gifSettings() const override
    {
        EditEngineGifSettings gif;
        gif.exportMode = 1;
        gif.fps = 10;
        return gif;
    }

private:
    const int m_patience;
    mutable std::atomic<int> m_asked{0};
};

} // namespace

// A GIF at a fixed rate of a file whose pictures lie an hour apart, or whose sound frames last an
// hour each (so that its last picture is shown for three days): the tens of thousands of pictures
// between two of the source's, or after its last, end at a stop, and nothing is left.
TEST(EditEngineCutPlan, AStopEndsAGifAtAFixedRateBetweenAndAfterTheSourcesPictures)
{
    struct Case
    {
        const char *what;
        QByteArray marker; // the stream header's type: its scale and rate follow 20 bytes on
    };
    const Case cases[] = {{"pictures an hour apart", "vids"}, {"sound frames of an hour", "auds"}};
    const QByteArray ofAnHour = QByteArray::fromHex("100e000001000000"); // little-endian scale and rate
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString fixture = QStringLiteral("avi_mpeg4_mp3.avi");
        const QString source = damagedCopyOf(fixture, offsetOf(fixture, c.marker) + 20, ofAnHour);
        const QString dir = TestEnv::makeTempDir();
        // Shared with the worker, which a run that never ends leaves behind.
        struct Run
        {
            KVN_TimeLine task;
            ImpatientContext context{1000};
            JobState job;
            QString errorText;
            HRESULT result = S_OK;
            std::mutex lock;
            std::condition_variable ended;
            bool done = false;
        };
        const auto run = std::make_shared<Run>();
        run->task = enginetest::trimTask(source, dir + QStringLiteral("/cut.gif"), 0, 0, timeline::OutType::Gif);
        std::thread worker([run] {
            const HRESULT hr = runGifTask(run->task, 0, 0, run->job, run->context, run->errorText);
            const std::lock_guard hold(run->lock);
            run->result = hr;
            run->done = true;
            run->ended.notify_all();
        });
        std::unique_lock hold(run->lock);
        if (!run->ended.wait_for(hold, std::chrono::seconds(60), [&] { return run->done; })) {
            hold.unlock();
            worker.detach();
            ADD_FAILURE() << "the GIF did not end within 60 s of its stop";
            continue;
        }
        hold.unlock();
        worker.join();
        EXPECT_EQ(run->result, E_ABORT) << run->errorText.toStdString();
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
    }
}

namespace {

// The last millisecond whose 100-ns time fits in 64 bits.
constexpr std::uint64_t kLastMs = std::numeric_limits<std::int64_t>::max() / kMs;

// Writes `bytes` over the `nth` (0-based) `box` of an MP4, from `at` bytes after its type; false when
// there are not that many.
bool patchBox(QByteArray &file, const char *box, int nth, qsizetype at, const QByteArray &bytes)
{
    qsizetype found = file.indexOf(QByteArray(box));
    for (int i = 0; i < nth && found >= 0; ++i)
        found = file.indexOf(QByteArray(box), found + 4);
    if (found < 0)
        return false;
    file.replace(found + at, bytes.size(), bytes);
    return true;
}

} // namespace

// Times a damaged Matroska or MP4 file gives its packets at either end of the 64-bit range of 100-ns
// times, on the packet copy's road: a subtitle that lasts to the end of 64-bit milliseconds; clusters
// moved so that the file starts a minute short of the largest time, or so that its last sound frame
// ends past it; pictures timed in seconds, each lasting 2^32 - 1 of them, so that the later ones lie
// past 64-bit times, with the pictures' edit list set aside and the sound's kept. Every cut ends
// with its output or an error that names the source, and leaves nothing behind when it fails (the
// run is under the sanitizers, which stop an overflow).
TEST(EditEngineCutPlan, DamagedPacketTimesEndInAnOutputOrAnErrorNamingTheSource)
{
    struct Case
    {
        const char *what;
        const char *fixture;
        std::function<bool(QByteArray &)> damage;
        std::int64_t start, stop;
        const char *failure; // a text the error holds; null when the output is written
    };
    const auto moveClusters = [](std::uint64_t toMs) {
        return [toMs](QByteArray &bytes) {
            return enginetest::retimeClusters(bytes, [toMs](int, std::uint64_t time) { return time + toMs; });
        };
    };
    const Case cases[] = {
        {"a subtitle lasting to the end of 64-bit milliseconds", "mkv_vp8_vorbis_srt.mkv",
         [](QByteArray &bytes) {
             // The first subtitle's block group: its text shortened by the 6 bytes its duration grows by.
             const qsizetype block = bytes.indexOf(QByteArray::fromHex("a18e8300"));
             if (block < 0)
                 return false;
             bytes.replace(block, 20,
                           QByteArray::fromHex("a188") + bytes.mid(block + 2, 8) +
                               QByteArray::fromHex("9b887fffffffffffffff"));
             return true;
         },
         0, 0, nullptr},
        {"a start a minute short of the largest time, cut from the start", "mkv_h264_aac_long.mkv",
         moveClusters(kLastMs - 60'000), 0, 0, nullptr},
        {"a last sound frame that ends past the largest time", "mkv_h264_aac_long.mkv",
         moveClusters(kLastMs - 48'019 - 10), 1000 * kMs, 0, nullptr},
        {"pictures past 64-bit times, their edit list set aside", "split_h264_aac.mp4",
         [](QByteArray &bytes) {
             return patchBox(bytes, "mdhd", 0, 16, QByteArray::fromHex("00000001")) &&
                    patchBox(bytes, "stts", 0, 16, QByteArray::fromHex("ffffffff")) &&
                    patchBox(bytes, "edts", 0, 0, QByteArrayLiteral("free"));
         },
         300 * kMs, 0, nullptr},
        {"sound past 64-bit times, its edit list set aside", "split_h264_aac.mp4",
         [](QByteArray &bytes) {
             return patchBox(bytes, "mdhd", 1, 16, QByteArray::fromHex("00000001")) &&
                    patchBox(bytes, "stts", 1, 16, QByteArray::fromHex("7fffffff")) &&
                    patchBox(bytes, "edts", 1, 0, QByteArrayLiteral("free"));
         },
         300 * kMs, 1500 * kMs, "can't be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(TestEnv::fixture(QString::fromLatin1(c.fixture)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        ASSERT_TRUE(c.damage(bytes));
        const QString source = TestEnv::makeTempDir() + u'/' + QString::fromLatin1(c.fixture);
        QFile damaged(source);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        ASSERT_EQ(damaged.write(bytes), bytes.size());
        damaged.close();
        const QString dir = TestEnv::makeTempDir();
        KVN_TimeLines job;
        job.timelines.push_back(enginetest::trimTask(source, dir + QStringLiteral("/cut.") + QFileInfo(source).suffix(),
                                                     c.start, c.stop, 0, -1, -1, -1));
        const enginetest::JobRun run = enginetest::runJob(job);
        const std::string text = run.errorText.toStdString();
        if (!c.failure) {
            EXPECT_EQ(run.sequence, QStringLiteral("ST")) << text;
            EXPECT_FALSE(filesIn(dir).isEmpty());
            continue;
        }
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_TRUE(run.errorText.contains(source)) << text;
        EXPECT_TRUE(run.errorText.contains(QString::fromLatin1(c.failure))) << text;
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();
    }
}

// A file cut off while its header still tells its whole length (an MP4 with its index at the front,
// the others' stated lengths): a fragment that asks for more than its data holds fails, naming the
// file, where its data ends and the time asked, and leaves nothing; asked to ignore trimming errors,
// the run writes what there is.
TEST(EditEngineCutPlan, ASourceShorterThanItsHeaderFails)
{
    struct Case
    {
        const char *fixture;
        double share;      // of its bytes kept
        std::int64_t stop; // 0: to the end
        bool frameAccurate;
        const char *asked; // the time asked, named in the message
    };
    const Case cases[] = {
        {"mp4_h264_aac_10s_front.mp4", 0.3, 0, false, "short of 10.000 s"},
        {"mp4_h264_aac_10s_front.mp4", 0.3, 0, true, "short of 10.000 s"},
        {"mp4_h264_aac_10s_front.mp4", 0.3, 8000 * kMs, false, "short of 8.000 s"},
        {"mkv_h264_aac_long.mkv", 0.5, 0, false, "short of 48.0"},
        {"mkv_h264_aac_long.mkv", 0.5, 40000 * kMs, true, "short of 40.000 s"},
        {"webm_vp9_opus_long.webm", 0.5, 0, false, "short of 48.0"},
        {"ts_h264_aac_long.ts", 0.5, 20000 * kMs, false, "short of 20.000 s"},
        {"mpeg2_ps.vob", 0.3, 1900 * kMs, false, "short of 1.900 s"},
        {"audio_id3.mp3", 0.5, 0, false, "short of 2.0"},
        {"audio_pcm.wav", 0.5, 1900 * kMs, false, "short of 1.900 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " to " + std::to_string(c.stop / kMs) + " ms" +
                     (c.frameAccurate ? " frame" : ""));
        const QString source = copyOf(QString::fromLatin1(c.fixture), c.share);
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QStringLiteral("/cut.") + QFileInfo(source).suffix();
        const enginetest::JobRun run = cut(source, output, 100 * kMs, c.stop, c.frameAccurate);
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_EQ(run.errorCode, VFW_E_START_TIME_AFTER_END) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(source)) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(QString::fromLatin1(c.asked))) << run.errorText.toStdString();
        EXPECT_TRUE(filesIn(dir).isEmpty()) << filesIn(dir).join(u' ').toStdString();

        KVN_TimeLines ignoring;
        ignoring.timelines.push_back(enginetest::trimTask(source, output, 100 * kMs, c.stop));
        KVN_TimeLineTrack &track = ignoring.timelines[0].groups[0].tracks[0];
        track.flags |= timeline::TrackFlag::IgnoreTrimmingErrors;
        if (c.frameAccurate)
            track.accuracy = timeline::Accuracy::Frame;
        const enginetest::JobRun kept = enginetest::runJob(ignoring);
        EXPECT_EQ(kept.sequence, QStringLiteral("ST")) << kept.errorText.toStdString();
        EXPECT_TRUE(QFileInfo::exists(output));
        // The engine tells its owner that the output is short, with the same text.
        auto config = platform::ComPtr<IEditEngineControl>(kept.engine.get()).as<IModuleConfig>(IID_IModuleConfig);
        platform::Variant shortOutputs;
        ASSERT_EQ(config->GetValue(&editengine::Param::ShortOutputs, &shortOutputs), S_OK);
        EXPECT_TRUE(shortOutputs.toText().contains(source)) << shortOutputs.toText().toStdString();
        EXPECT_TRUE(shortOutputs.toText().contains(QString::fromLatin1(c.asked)))
            << shortOutputs.toText().toStdString();
    }
}
