#include "ByteCutCheck.h"
#include "MediaCheck.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"
#include "components/editengine/TransportStreamCut.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <set>
#include <span>

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Decoded;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kMs;
constexpr int kPacket = 188;

// The PIDs of a transport stream's packets, in file order.
std::vector<int> packetPids(const QString &path)
{
    QFile file(path);
    std::vector<int> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData() + at);
        pids.push_back(p[0] == 0x47 ? ((p[1] & 0x1f) << 8) | p[2] : -1);
    }
    return pids;
}

// The PMT's PID, from the first PAT.
int pmtPid(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.read(1 << 20);
    for (qsizetype at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData() + at);
        if (((p[1] & 0x1f) << 8 | p[2]) != 0 || !(p[1] & 0x40))
            continue;
        const std::uint8_t *section = p + 5 + p[4];
        return ((section[10] & 0x1f) << 8) | section[11]; // the first program's PID
    }
    return -1;
}

using Context = enginetest::TestContext;

} // namespace

// The byte copy keeps the very pictures the packet copy keeps, with the source's times, PIDs and
// program tables, and the sound within one audio frame of the pictures at both ends.
TEST(EditEngineTransportStream, TheByteCopyKeepsThePicturesOfThePacketCopy)
{
    const QString dir = TestEnv::makeTempDir();
    using Range = enginetest::CutRange;
    const Range shortRanges[] = {
        {"start on a key frame", 480 * kMs, 1500 * kMs},
        {"start between key frames", 700 * kMs, 1500 * kMs},
        {"to the end", 700 * kMs, 0},
        {"at the very start", 0, 900 * kMs},
        {"inside one group", 1000 * kMs, 1100 * kMs},
    };
    const Range longRanges[] = {
        {"an end chosen while the middle is copied", 1300 * kMs, 22'500 * kMs},
        {"the copy's first reach guessed from the bytes before the start", 2500 * kMs, 22'900 * kMs},
    };
    struct Source
    {
        const char *fixture;
        std::span<const Range> ranges;
    };
    const Source sources[] = {
        {"ts_h264_aac.ts", shortRanges},
        {"mpeg2_ts_2audio.ts", shortRanges},
        {"ts_h264_aac_long.ts", longRanges},
    };
    for (const auto &[fixture, ranges] : sources) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const std::set<int> sourcePids = [&] {
            const std::vector<int> all = packetPids(source);
            return std::set<int>(all.begin(), all.end());
        }();
        const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
        ASSERT_TRUE(in.ok);
        for (const Range &r : ranges) {
            SCOPED_TRACE(std::string(fixture) + ": " + r.name);
            const QString bytes = dir + QStringLiteral("/bytes.ts");
            const QString packets = dir + QStringLiteral("/packets.ts");
            ASSERT_EQ(enginetest::trimByJob(source, bytes, r.start, r.stop), QStringLiteral("ST"));
            ASSERT_EQ(enginetest::trimByPackets(&FaultPlan::transportStreamCut, source, packets, r.start, r.stop),
                      QStringLiteral("ST"));

            const Decoded out = enginetest::decodeFile(bytes);
            const Decoded reference = enginetest::decodeFile(packets);
            // The same pictures, in the same order: the clean key frame at or before the start,
            // contiguous, up to the same last picture.
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSamePictures(out, reference, false));
            // The source's times: the first picture is timed as in the source.
            const auto first = std::find_if(in.frames.begin(), in.frames.end(),
                                            [&](const enginetest::Frame &f) { return f.hash == out.frames[0].hash; });
            ASSERT_NE(first, in.frames.end());
            EXPECT_EQ(out.frames.front().time, first->time);
            EXPECT_TRUE(out.monotonic);
            // The sound starts and ends within one audio frame of the pictures.
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSoundAlongPictures(out, in));
            // The program tables come first, and every PID is the source's.
            const std::vector<int> pids = packetPids(bytes);
            ASSERT_GE(pids.size(), 2u);
            EXPECT_EQ(pids[0], 0);
            EXPECT_EQ(pids[1], pmtPid(source));
            for (int pid : std::set<int>(pids.begin(), pids.end()))
                EXPECT_TRUE(sourcePids.count(pid)) << "PID " << pid;
        }
    }
}

// The cut reads the source from the middle, where a picture's parameter sets come only with the
// next key frame: the engine's log holds no complaint about the ones not seen yet.
TEST(EditEngineTransportStream, ReadingFromTheMiddleLeavesNoParameterSetComplaintsInTheLog)
{
    const QString dir = TestEnv::makeTempDir();
    const QString source = TestEnv::fixture(QStringLiteral("ts_h264_aac_long.ts"));
    KVN_TimeLines root;
    root.timelines.push_back(enginetest::trimTask(source, dir + QStringLiteral("/cut.ts"), 2500 * kMs, 22'900 * kMs));
    const enginetest::JobRun run = enginetest::runJob(root, dir);
    ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
    QFile log(dir + QStringLiteral("/KVN_EditEngine.log"));
    const QByteArray lines = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_FALSE(lines.contains("non-existing")) << lines.left(400).constData();
}

// Streams the user did not choose stay out of the output, a stream that only the tables of the
// second half of the file list included.
TEST(EditEngineTransportStream, StreamsNobodyChoseStayOut)
{
    struct Case
    {
        const char *fixture;
        int audio; // the streams chosen: 0 none, 1 the first
        std::int64_t stop;
        int audioStreams;
    };
    const Case cases[] = {
        {"ts_gains_audio.ts", 0, 10'500 * kMs, 0},
        {"mpeg2_ts_2audio.ts", 1, 1500 * kMs, 1},
    };
    const QString dir = TestEnv::makeTempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString output = dir + QStringLiteral("/") + QString::fromLatin1(c.fixture);
        KVN_TimeLines job;
        job.timelines.push_back(enginetest::trimTask(TestEnv::fixture(QString::fromLatin1(c.fixture)), output,
                                                     700 * kMs, c.stop, 0, -1, c.audio));
        const enginetest::JobRun run = enginetest::runJob(job);
        ASSERT_EQ(run.sequence, QStringLiteral("ST")) << run.errorText.toStdString();
        const Decoded out = enginetest::decodeFile(output);
        ASSERT_TRUE(out.ok);
        EXPECT_FALSE(out.frames.empty());
        EXPECT_EQ(out.audioStreams, c.audioStreams);
    }
}

// A stream the demuxer finds midway, after the copied streams were chosen, is not read.
TEST(EditEngineTransportStream, AStreamFoundMidwayIsNotRead)
{
    InputFile in;
    QString errorText;
    ASSERT_EQ(in.open(TestEnv::fixture(QStringLiteral("ts_gains_audio.ts")), errorText, InputMode::Header), S_OK);
    const std::vector<int> copied(in.context()->nb_streams, 0);
    AvPacketPtr packet(av_packet_alloc());
    while (in.read(packet.get()) >= 0)
        av_packet_unref(packet.get());
    ASSERT_GT(in.context()->nb_streams, copied.size());
    ASSERT_EQ(seekBefore(in, copied, 2 * kSecond, errorText), S_OK);
    for (unsigned i = 0; i < in.context()->nb_streams; ++i)
        EXPECT_EQ(in.context()->streams[i]->discard, i < copied.size() ? AVDISCARD_DEFAULT : AVDISCARD_ALL);
    Context context;
    CleanStart start;
    ASSERT_EQ(findCleanStart(in, copied, 0, 9 * kSecond, context, start, errorText), S_OK);
    for (const AvPacketPtr &p : start.others)
        EXPECT_LT(static_cast<std::size_t>(p->stream_index), copied.size());
}

// A long cut's middle is copied from a guess of its place while the start is planned, and kept; a
// guess that lands elsewhere than planned is copied again, to the very same bytes.
TEST(EditEngineTransportStream, AMiddleGuessedWrongIsCopiedAgain)
{
    const QString dir = TestEnv::makeTempDir();
    struct Case
    {
        const char *fixture;
        enginetest::CutRange range;
    };
    const Case cases[] = {
        {"ts_h264_aac_long.ts", {"between key frames", 2500 * kMs, 22'900 * kMs}},
        {"ts_h264_aac_long.ts", {"to the end", 3000 * kMs, 0}},
        {"ts_h264_aac_long.ts", {"from the start", 0, 0}},
        {"split_mpeg2_open.ts", {"MPEG audio, to the end", 2500 * kMs, 0}},
    };
    const auto cut = [&](const Case &c, bool spoiled, const QString &output) {
        InputFile in;
        QString errorText;
        if (in.open(TestEnv::fixture(QString::fromLatin1(c.fixture)), errorText, InputMode::Header) != S_OK)
            return QByteArray("not opened");
        const std::vector<int> videos = in.streamsOf(Kind::Video);
        if (videos.size() != 1)
            return QByteArray("not one video stream");
        TransportStreamCutRequest request;
        request.input = &in;
        for (unsigned i = 0; i < in.context()->nb_streams; ++i)
            request.copied.push_back(static_cast<int>(i));
        request.video = videos.front();
        request.start = c.range.start;
        request.stop = c.range.stop == 0 ? kEnd : c.range.stop;
        request.output = output;
        Context context;
        context.plan.spoiledGuess = spoiled;
        TransportStreamCutResult result;
        const HRESULT hr = cutTransportStream(request, context, {}, result, errorText);
        if (hr != S_OK)
            return QByteArray("cut: ") + QByteArray::number(static_cast<unsigned>(hr), 16) + " " + errorText.toUtf8();
        EXPECT_EQ(result.middleGuessed, !spoiled) << (spoiled ? "a spoiled guess was kept" : "no guess was kept");
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no output");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.range.name);
        const QByteArray guessed = cut(c, false, dir + QStringLiteral("/guessed.ts"));
        const QByteArray spoiled = cut(c, true, dir + QStringLiteral("/spoiled.ts"));
        ASSERT_TRUE(guessed.startsWith('G')) << guessed.left(200).constData();
        EXPECT_TRUE(spoiled == guessed) << spoiled.left(200).constData();
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

// A stopped, failed or measured byte copy follows the output rules: nothing under the final name,
// no temporary file left, the disk-full code; a kernel copy refused falls back to reading and writing.
TEST(EditEngineTransportStream, StopsFailuresAndMeasuringFollowTheOutputRules)
{
    enginetest::expectOutputRules(TestEnv::fixture(QStringLiteral("ts_h264_aac.ts")), QStringLiteral("ts"), 700 * kMs);
}

// Ranges of a file appended to an output go where the buffered bytes end; a write failure in the
// middle of the appends leaves no file and gives the disk-full code.
TEST(EditEngineTransportStream, AppendedRangesFollowTheBufferedBytes)
{
    const QString dir = TestEnv::makeTempDir();
    const QString sourcePath = dir + QStringLiteral("/source.bin");
    QByteArray source(300'000, '\0');
    for (qsizetype i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7 % 251);
    QFile sourceFile(sourcePath);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadWrite));
    ASSERT_EQ(sourceFile.write(source), source.size());
    ASSERT_TRUE(sourceFile.flush());
    const int fd = sourceFile.handle();

    for (const int refusal : {0, EXDEV}) {
        SCOPED_TRACE(refusal ? "kernel copy refused" : "kernel copy");
        FaultPlan faults;
        faults.kernelCopyRefusal = refusal;
        const QString path = dir + QStringLiteral("/out.bin");
        QString errorText;
        {
            OutputFile out(&faults);
            ASSERT_EQ(out.open(path, false, errorText), S_OK);
            avio_write(out.io(), reinterpret_cast<const unsigned char *>("head"), 4);
            ASSERT_EQ(out.appendFileRange(fd, 1000, 100'000), S_OK);
            avio_write(out.io(), reinterpret_cast<const unsigned char *>("mid"), 3);
            ASSERT_EQ(out.appendFileRange(fd, 200'000, 50'000), S_OK);
            ASSERT_EQ(out.truncate(4 + 100'000 + 3 + 40'000), S_OK);
            avio_write(out.io(), reinterpret_cast<const unsigned char *>("tail"), 4);
            ASSERT_EQ(out.commit(errorText), S_OK);
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() ==
                    "head" + source.mid(1000, 100'000) + "mid" + source.mid(200'000, 40'000) + "tail");
        written.close();
        QFile::remove(path);
    }
    {
        SCOPED_TRACE("disk full between appends");
        const QString path = dir + QStringLiteral("/full.bin");
        QString errorText;
        FaultPlan faults;
        OutputFile out(&faults);
        ASSERT_EQ(out.open(path, false, errorText), S_OK);
        ASSERT_EQ(out.appendFileRange(fd, 0, 100'000), S_OK);
        faults.writeError = ENOSPC;
        EXPECT_EQ(out.appendFileRange(fd, 100'000, 100'000), E_DISK_FULL);
        faults.writeError = 0;
        EXPECT_EQ(out.commit(errorText), E_DISK_FULL);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("source.bin")});
    }
}
