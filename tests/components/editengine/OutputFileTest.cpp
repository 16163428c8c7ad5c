#include "MediaCheck.h"

#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"

#include "common/Spawn.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"
#include "core/PartialOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
}

using namespace editengine;
using clipwright::test::endedProcessId;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

using clipwright::test::kMs;

using clipwright::test::filesIn;
using clipwright::test::writeFile;

// A folder on a tmpfs of a few pages, mounted in a mount namespace of the test's own thread (the
// threads it starts inherit it; nothing outside the process sees the mount). Empty when the test
// may not mount: then only the injected failures are tried.
class SmallDisk
{
public:
    explicit SmallDisk(int bytes)
    {
        static const bool isolated =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QString dir = TestEnv::makeTempDir();
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (isolated && ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                options.constData()) == 0)
            m_dir = dir;
    }
    ~SmallDisk()
    {
        if (!m_dir.isEmpty())
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &dir() const { return m_dir; }

private:
    QString m_dir;
};

// A cut from 300 ms to the end on each road: the muxer (an MP4 into Matroska) and the byte copies.
struct RoadCut
{
    const char *fixture;
    int outType;
    const char *output;
};
const RoadCut kRoadCuts[] = {{"mp4_h264_aac.mp4", 0, "cut.mp4"},
                             {"mp4_h264_aac.mp4", 11, "cut.mkv"},
                             {"mkv_h264_aac_long.mkv", 0, "cut.mkv"},
                             {"ts_h264_aac_long.ts", 0, "cut.ts"}};

} // namespace

// A disk that fills up while a cut is written ends it with the disk-full code and a text naming the
// write that failed, never the trailer's "success"; nothing is left, not even the temporary file.
// The muxer's output meets the full disk in its writer thread, after the trailer was written to
// memory; the byte copies meet it in their own writes.
TEST(EditEngineOutput, AFullDiskEndsTheCutWithTheFailedWriteNamedAndNothingLeft)
{
    const QString diskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool injected : {false, true}) {
        for (const RoadCut &c : kRoadCuts) {
            SCOPED_TRACE(std::string(injected ? "injected: " : "tmpfs: ") + c.fixture + " to " + c.output);
            SmallDisk disk(16 << 10);
            if (!injected && disk.dir().isEmpty()) {
                std::fprintf(stderr, "no tmpfs can be mounted here: only the injected failure is tried\n");
                continue;
            }
            const QString dir = injected ? TestEnv::makeTempDir() : disk.dir();
            const QString output = dir + QLatin1Char('/') + QString::fromLatin1(c.output);
            enginetest::TestContext context;
            QString errorText;
            if (injected)
                context.plan.writeError = ENOSPC;
            editengine::JobState job;
            const HRESULT hr = runStreamCopyTask(
                enginetest::trimTask(TestEnv::fixture(QString::fromLatin1(c.fixture)), output, 300 * kMs, 0, c.outType),
                0, 0, job, context, errorText);
            EXPECT_EQ(hr, E_DISK_FULL);
            EXPECT_TRUE(errorText.contains(output)) << errorText.toStdString();
            EXPECT_FALSE(errorText.contains(QStringLiteral("Success"))) << errorText.toStdString();
            EXPECT_TRUE(errorText.contains(diskFull)) << errorText.toStdString();
            EXPECT_EQ(filesIn(dir), QStringList());
        }
    }
}

// Any other failed write ends the cut with the system's reason too, on every road: the byte copies
// meet it in the kernel's copy of the kept bytes (a long cut, so that the middle is copied), the
// muxer in its writer thread.
TEST(EditEngineOutput, AFailedWriteNamesTheSystemsReason)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
    for (const RoadCut &c : kRoadCuts) {
        SCOPED_TRACE(std::string(c.fixture) + " to " + c.output);
        const QString dir = TestEnv::makeTempDir();
        const QString output = dir + QLatin1Char('/') + QString::fromLatin1(c.output);
        enginetest::TestContext context;
        QString errorText;
        context.plan.writeError = EIO;
        editengine::JobState job;
        const HRESULT hr = runStreamCopyTask(
            enginetest::trimTask(TestEnv::fixture(QString::fromLatin1(c.fixture)), output, 300 * kMs, 0, c.outType), 0,
            0, job, context, errorText);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_TRUE(errorText.contains(output)) << errorText.toStdString();
        EXPECT_TRUE(errorText.contains(reason)) << errorText.toStdString();
        EXPECT_EQ(filesIn(dir), QStringList());
    }
}

// Every name the file system takes works, the longest ones included: the temporary file's name is
// short, whatever the output's.
TEST(EditEngineOutput, OutputsNamedAsLongAsTheFileSystemAllowsAreWritten)
{
    struct Case
    {
        const char *fixture;
        const char *extension; // the muxer's, or a byte copy's
    };
    const Case cases[] = {{"mp4_h264_aac.mp4", "mp4"}, {"mkv_h264_aac_long.mkv", "mkv"}, {"ts_h264_aac_long.ts", "ts"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const QString dir = TestEnv::makeTempDir();
        const QString extension = QString::fromLatin1(c.extension);
        for (const int length : {254, 255}) {
            const QString name =
                QString(length - 1 - extension.size(), QLatin1Char('n')) + QLatin1Char('.') + extension;
            ASSERT_EQ(QFile::encodeName(name).size(), length);
            enginetest::TestContext context;
            const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
            EXPECT_EQ(enginetest::runTrimTask(source, dir + QLatin1Char('/') + name, 300 * kMs, 1500 * kMs, context),
                      S_OK)
                << length;
            const enginetest::Decoded out = enginetest::decodeFile(dir + QLatin1Char('/') + name);
            EXPECT_TRUE(out.ok);
            EXPECT_FALSE(out.frames.empty());
        }
        EXPECT_EQ(filesIn(dir).size(), 2) << filesIn(dir).join(QLatin1Char(' ')).toStdString();
    }
}

// A stream whose container needs a bitstream filter is never written unconverted: a filter that
// can't start ends the task with an error naming the filter and the stream, and leaves no file.
TEST(EditEngineOutput, ABitstreamFilterThatCannotStartEndsTheTask)
{
    struct Case
    {
        int outType;
        const char *output;
    };
    const Case cases[] = {{5, "cut.ts"}, {10, "cut.h264"}, {1, "cut.avi"}};
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString dir = TestEnv::makeTempDir();
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, dir + QLatin1Char('/') + QString::fromLatin1(c.output), 0,
                                                      1500 * kMs, c.outType));
        FaultPlan faults;
        faults.filterStartError = ENOSYS;
        const enginetest::JobRun run = enginetest::runJob(root, {}, &faults);
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_TRUE(run.errorText.contains(QStringLiteral("\"h264_mp4toannexb\""))) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(QStringLiteral("stream 0 (h264)"))) << run.errorText.toStdString();
        EXPECT_EQ(filesIn(dir), QStringList());
    }
}

// A writer thread that keeps the muxer waiting for room in its queue (a stalled disk) doesn't keep
// the task from ending: once Stop is asked, the write gives up with ECANCELED and the output is
// discarded; without a stop the bytes all arrive once the writer moves again.
TEST(EditEngineOutput, StopEndsTheWaitForAStalledWriter)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        const QString dir = TestEnv::makeTempDir();
        const QString path = dir + QStringLiteral("/out.bin");
        FaultPlan faults;
        OutputFile file(&faults);
        QString errorText;
        ASSERT_EQ(file.open(path, false, errorText), S_OK);
        faults.stallWriters(true);
        std::atomic<bool> stopFlag{false};
        std::atomic<bool> returned{false};
        // More than the writer's queue holds.
        const std::vector<std::uint8_t> bytes(8 << 20, 0x5a);
        std::thread muxer([&] {
            const TaskStopScope scope(stopFlag);
            avio_write(file.io(), bytes.data(), static_cast<int>(bytes.size()));
            avio_flush(file.io());
            returned = true;
        });
        EXPECT_FALSE(returned.load()) << "the queue should be full while the writer is stalled";
        if (stop)
            stopFlag = true;
        else
            faults.stallWriters(false);
        EXPECT_TRUE(waitFor([&] { return returned.load(); }, kWaitBound, "the write to return"));
        faults.stallWriters(false);
        muxer.join();
        if (stop) {
            EXPECT_EQ(file.error(), ECANCELED);
            EXPECT_NE(file.commit(errorText), S_OK);
            EXPECT_EQ(filesIn(dir), QStringList());
        } else {
            EXPECT_EQ(file.error(), 0);
            EXPECT_EQ(file.commit(errorText), S_OK) << errorText.toStdString();
            EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(bytes.size()));
        }
    }
}

// What io() is given lands in the file as given, whatever the sizes of its writes: small ones are
// gathered (more than a chunk of them, which the writer thread writes), large ones written from the
// caller's memory with the small ones before them, and seeks go back over bytes still gathered or
// queued, which a later write must not be overwritten by.
TEST(EditEngineOutput, WritesOfEverySizeLandAsGiven)
{
    struct Step
    {
        std::int64_t seekTo; // before the writes; -1: none
        int size;            // of each write
        int count;
    };
    const Step steps[] = {
        {-1, 100, 3},       {-1, 64 << 10, 2}, {-1, 10, 1},      {50, 20000, 1},  // small, large, back over both
        {-1, 1000, 3000},   {2000000, 9000, 1},                                  // chunks queued, a large write over them
        {-1, 7, 5},         {200 << 10, 5, 1}, {0, 16, 1},       {-1, 300 << 10, 1}, // a gathered run left for a seek
        {3 << 20, 40, 2},   {-1, 12 << 10, 1}, {-1, 30, 3},      {4 << 20, 10000, 1}, // then a large write elsewhere
        {1 << 20, 100, 1},
    };
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/out.bin");
    OutputFile file;
    QString errorText;
    ASSERT_EQ(file.open(path, false, errorText), S_OK) << errorText.toStdString();
    std::vector<std::uint8_t> expected;
    std::int64_t at = 0;
    int written = 0;
    for (const Step &step : steps) {
        if (step.seekTo >= 0) {
            ASSERT_EQ(avio_seek(file.io(), step.seekTo, SEEK_SET), step.seekTo);
            at = step.seekTo;
        }
        for (int i = 0; i < step.count; ++i, ++written) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(step.size));
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<std::uint8_t>(written * 7 + k % 251);
            avio_write(file.io(), bytes.data(), step.size);
            const auto end = static_cast<std::size_t>(at) + bytes.size();
            expected.resize(std::max(expected.size(), end));
            std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
            at += step.size;
        }
    }
    ASSERT_EQ(file.commit(errorText), S_OK) << errorText.toStdString();
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), expected.size());
    const auto first = std::mismatch(expected.begin(), expected.end(), bytes.begin(),
                                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    EXPECT_EQ(first.first, expected.end()) << "first wrong byte at " << (first.first - expected.begin());
}

// A muxer's run of packets, sound ones of a few hundred bytes between pictures of tens of KB, each
// after its field writes, and a few that outgrow a chunk: the bytes reach the file in few calls,
// each writing about a chunk (256 KB) or more, and land as given.
TEST(EditEngineOutput, ARunOfPacketsIsWrittenInFewCalls)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/out.bin");
    FaultPlan faults;
    OutputFile file(&faults);
    QString errorText;
    ASSERT_EQ(file.open(path, false, errorText), S_OK) << errorText.toStdString();
    std::vector<std::uint8_t> expected;
    for (int k = 0; k < 400; ++k) {
        const int size = k % 2 ? 300 + k % 97 : k % 101 == 0 ? (3 << 20) / 2 : 8000 + (k * 4099) % 90000;
        avio_wb32(file.io(), static_cast<unsigned>(size));
        avio_wb32(file.io(), static_cast<unsigned>(k));
        for (const unsigned field : {static_cast<unsigned>(size), static_cast<unsigned>(k)}) {
            for (int shift = 24; shift >= 0; shift -= 8)
                expected.push_back(static_cast<std::uint8_t>(field >> shift));
        }
        std::vector<std::uint8_t> packet(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < packet.size(); ++i)
            packet[i] = static_cast<std::uint8_t>(k * 13 + i % 241);
        avio_write(file.io(), packet.data(), size);
        expected.insert(expected.end(), packet.begin(), packet.end());
    }
    ASSERT_EQ(file.commit(errorText), S_OK) << errorText.toStdString();
    const int chunks = static_cast<int>(expected.size() >> 18) + 1;
    EXPECT_LE(faults.outputWriteCalls.load(), chunks + 2) << expected.size() << " bytes";
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

// A writer held by its fault plan lets go when its output is discarded: the discard does not wait
// for the stall to end.
TEST(EditEngineOutput, DiscardEndsTheStallOfAWriter)
{
    const QString dir = TestEnv::makeTempDir();
    FaultPlan faults;
    OutputFile file(&faults);
    QString errorText;
    ASSERT_EQ(file.open(dir + QStringLiteral("/out.bin"), false, errorText), S_OK);
    faults.stallWriters(true);
    const std::vector<std::uint8_t> bytes(1 << 10, 0x5a);
    avio_write(file.io(), bytes.data(), static_cast<int>(bytes.size()));
    avio_flush(file.io());
    std::atomic<bool> discarded{false};
    std::thread owner([&] {
        file.discard();
        discarded = true;
    });
    EXPECT_TRUE(waitFor([&] { return discarded.load(); }, kWaitBound, "the discard to return"));
    faults.stallWriters(false);
    owner.join();
    EXPECT_EQ(filesIn(dir), QStringList());
}

// An output written into a folder where a crashed run left its partial file removes that file; its
// own partial file is named after this process and locked while it is written, and nothing but the
// output is left.
TEST(EditEnginePartialOutputs, SavingIntoAFolderRemovesWhatACrashedRunLeft)
{
    const std::uint32_t ended = endedProcessId();
    ASSERT_NE(ended, 0u);
    const QString dir = TestEnv::makeTempDir();
    const QString crashed = partialOutputPath(dir, ended, 0x1234);
    writeFile(crashed, QByteArrayLiteral("partial"));

    OutputFile file;
    QString errorText;
    ASSERT_EQ(file.open(dir + QStringLiteral("/out.bin"), false, errorText), S_OK) << errorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(crashed));
    const QStringList partial = filesIn(dir);
    ASSERT_EQ(partial.size(), 1) << partial.join(u' ').toStdString();
    EXPECT_EQ(partialOutputWriter(partial[0]), static_cast<std::uint32_t>(::getpid()));
    const int probe = ::open(QFile::encodeName(dir + u'/' + partial[0]).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the writer holds no lock";
    ::close(probe);

    const std::uint8_t bytes[] = {1, 2, 3, 4};
    avio_write(file.io(), bytes, sizeof bytes);
    ASSERT_EQ(file.commit(errorText), S_OK) << errorText.toStdString();
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("out.bin")});
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/out.bin")).size(), 4);
}

namespace {

// How the pictures of a program stream row are laid out.
enum class Pictures {
    Plain,     // shown in the order they are stored
    Seam,      // every other one closed by a sequence end code, as where a join puts two sources
    Reordered, // stored ahead of those shown before them: decode times differ from the times shown
};

// The time at which the k-th picture stored is shown, and its decode time, in frames.
std::int64_t shownAt(int k, Pictures pictures)
{
    if (pictures != Pictures::Reordered)
        return k;
    return k == 0 ? 1 : k % 3 == 1 ? k + 3 : k; // I P B B P B B ...: 1 4 2 3 7 5 6 ...
}

} // namespace

// A program stream muxer leaves the time out of a PES packet whose last few bytes start a picture.
// Pictures of many sizes start at every place in a packet: each one's packet carries its time and,
// where it differs, its decode time, for MPEG-2 and MPEG-1 packet headers, after a sequence end code
// as well.
TEST(EditEngineOutput, EveryPictureOfAProgramStreamStartsInAPacketThatCarriesItsTime)
{
    AVFormatContext *opened = nullptr;
    ASSERT_GE(avformat_open_input(&opened,
                                  QFile::encodeName(TestEnv::fixture(QStringLiteral("mpeg2_video.m2v"))).constData(),
                                  nullptr, nullptr),
              0);
    const platform::av::AvFormatInputPtr in(opened);
    avformat_find_stream_info(in.get(), nullptr);
    const platform::av::AvPacketPtr key(av_packet_alloc());
    while (av_read_frame(in.get(), key.get()) >= 0 && !(key->flags & AV_PKT_FLAG_KEY))
        av_packet_unref(key.get());
    ASSERT_GT(key->size, 2048) << "a key picture larger than a pack";
    const AVStream *source = in->streams[key->stream_index];
    // Key pictures only, each followed by its own count of zero bytes, to which the engine adds its own.
    constexpr int kPictures = 600;
    constexpr AVRational kFrame{1, 25};
    constexpr std::int64_t kFrame100ns = 400'000;
    auto pictureAt = [&](int k, int stuffing, Pictures pictures, int step) {
        platform::av::AvPacketPtr p = platform::av::clonePacket(key.get());
        av_packet_make_writable(p.get());
        static const std::uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xb7};
        const int grow = (k * step) % 509 + stuffing;
        const int end = pictures == Pictures::Seam && k % 2 == 1 ? 4 : 0;
        const int size = p->size;
        av_grow_packet(p.get(), grow + end);
        std::memset(p->data + size, 0, static_cast<std::size_t>(grow));
        std::memcpy(p->data + size + grow, kSequenceEnd, static_cast<std::size_t>(end));
        p->pts = shownAt(k, pictures);
        p->dts = k;
        p->duration = 1;
        p->flags = AV_PKT_FLAG_KEY;
        return p;
    };
    // Each row's sizes start some pictures where the muxer errs.
    const struct
    {
        const char *format;
        Pictures pictures;
        int step; // of the pictures' own zero bytes, modulo 509
    } rows[] = {
        {"vob", Pictures::Plain, 53}, {"mpeg", Pictures::Plain, 53},    {"vob", Pictures::Seam, 29},
        {"mpeg", Pictures::Seam, 29}, {"vob", Pictures::Reordered, 71}, {"mpeg", Pictures::Reordered, 71},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const auto &row = rows[r];
        SCOPED_TRACE(testing::Message() << "row " << r << ": " << row.format);
        const AVOutputFormat *format = av_guess_format(row.format, nullptr, nullptr);
        ASSERT_NE(format, nullptr);
        const QString dir = TestEnv::makeTempDir();

        // The same bytes through the plain muxer leave pictures untimed: the fault is met.
        const QString plain = dir + QStringLiteral("/plain.mpg");
        {
            AVFormatContext *allocated = nullptr;
            ASSERT_GE(avformat_alloc_output_context2(&allocated, format, nullptr, QFile::encodeName(plain).constData()),
                      0);
            const platform::av::AvFormatOutputPtr out(allocated);
            AVStream *st = avformat_new_stream(out.get(), nullptr);
            avcodec_parameters_copy(st->codecpar, source->codecpar);
            st->time_base = kFrame;
            out->packet_size = 2048;
            AVIOContext *file = nullptr;
            ASSERT_GE(avio_open(&file, QFile::encodeName(plain).constData(), AVIO_FLAG_WRITE), 0);
            const platform::av::AvIoPtr io(file);
            out->pb = io.get();
            ASSERT_GE(avformat_write_header(out.get(), nullptr), 0);
            for (int k = 0; k < kPictures; ++k) {
                const platform::av::AvPacketPtr p = pictureAt(k, ProgramStreamTimes::kRoom, row.pictures, row.step);
                av_packet_rescale_ts(p.get(), kFrame, st->time_base);
                ASSERT_GE(av_interleaved_write_frame(out.get(), p.get()), 0);
            }
            ASSERT_GE(av_write_trailer(out.get()), 0);
        }
        const std::vector<mediatest::VideoPacket> untimed = mediatest::readVideoPackets(plain);
        ASSERT_EQ(untimed.size(), static_cast<std::size_t>(kPictures));
        ASSERT_TRUE(std::any_of(untimed.begin(), untimed.end(), [](const mediatest::VideoPacket &v) {
            return v.pts == mediatest::kNoTime;
        })) << "no picture starts where the plain muxer drops its time";

        const QString written = dir + QStringLiteral("/written.mpg");
        QString errorText;
        {
            Muxer mux;
            ASSERT_EQ(mux.create(format, written, false, {in->streams[key->stream_index]}, false, nullptr, errorText),
                      S_OK)
                << errorText.toStdString();
            for (int k = 0; k < kPictures; ++k)
                ASSERT_EQ(mux.write(pictureAt(k, 0, row.pictures, row.step).get(), 0, kFrame, 0), S_OK);
            ASSERT_EQ(mux.finish(errorText), S_OK) << errorText.toStdString();
        }
        const std::vector<mediatest::VideoPacket> packets = mediatest::readVideoPackets(written);
        ASSERT_EQ(packets.size(), static_cast<std::size_t>(kPictures));
        int wrong = 0;
        for (int k = 0; k < kPictures && wrong < 5; ++k) {
            const mediatest::VideoPacket &v = packets[k];
            // The decode time where the header carries one (a reader infers the others from the picture's type).
            const bool both = shownAt(k, row.pictures) != k;
            const bool right =
                v.pts != mediatest::kNoTime &&
                v.pts - packets[0].pts == (shownAt(k, row.pictures) - shownAt(0, row.pictures)) * kFrame100ns &&
                (!both || v.dts - packets[0].dts == k * kFrame100ns);
            if (!right) {
                ++wrong;
                ADD_FAILURE() << "picture " << k << " at byte " << v.pos << ": time " << v.pts << ", decode time "
                              << v.dts;
            }
        }
        EXPECT_EQ(QFileInfo(written).size(), QFileInfo(plain).size()) << "every pack keeps its size";
    }
}
