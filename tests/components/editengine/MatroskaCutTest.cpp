#include "ByteCutCheck.h"
#include "MatroskaBytes.h"
#include "MediaCheck.h"

#include "components/editengine/Bitstreams.h"
#include "components/editengine/Ebml.h"
#include "components/editengine/MatroskaCut.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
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

// The container's duration and whether a seek to `at` (100-ns) lands on a key frame at or before it, within
// a group of the fixtures' (at most 5 s).
struct Container
{
    std::int64_t duration = 0;
    bool seekLandsOnKeyFrame = false;
};

Container openContainer(const QString &path, std::int64_t at)
{
    Container c;
    enginetest::lookIntoContainer(path, [&](AVFormatContext *ctx, std::int64_t duration, int video) {
        c.duration = duration;
        if (video < 0)
            return;
        const AVRational tb = ctx->streams[video]->time_base;
        const std::int64_t target = av_rescale_q(at, {1, 10'000'000}, tb);
        if (avformat_seek_file(ctx, video, INT64_MIN, target, target, 0) < 0)
            return;
        AVPacket *p = av_packet_alloc();
        while (av_read_frame(ctx, p) >= 0) {
            const bool mine = p->stream_index == video;
            if (mine && p->pts == AV_NOPTS_VALUE)
                ADD_FAILURE() << path.toStdString() << ": the picture a seek lands on has no time";
            c.seekLandsOnKeyFrame = mine && (p->flags & AV_PKT_FLAG_KEY) && p->pts <= target &&
                                    p->pts > target - av_rescale_q(6 * 10'000'000, {1, 10'000'000}, tb);
            av_packet_unref(p);
            if (mine)
                break;
        }
        av_packet_free(&p);
    });
    return c;
}

} // namespace

// What an open file tells the cut: the file's and each stream's times and parameters.
std::string describeStreams(const AVFormatContext *ctx)
{
    std::ostringstream s;
    s << "file start " << ctx->start_time << " duration " << ctx->duration << " rate " << ctx->bit_rate << " from "
      << ctx->duration_estimation_method << "\n";
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *st = ctx->streams[i];
        const AVCodecParameters *p = st->codecpar;
        s << "stream " << i << " codec " << p->codec_id << " format " << p->format << " " << p->width << "x"
          << p->height << " aspect " << p->sample_aspect_ratio.num << "/" << p->sample_aspect_ratio.den << " delay "
          << p->video_delay << " profile " << p->profile << " level " << p->level << " bits " << p->bits_per_raw_sample
          << " fields " << p->field_order << " colour " << p->color_range << "," << p->color_primaries << ","
          << p->color_trc << "," << p->color_space << "," << p->chroma_location << " audio " << p->sample_rate << "x"
          << p->ch_layout.nb_channels << " frame " << p->frame_size << " rates " << st->r_frame_rate.num << "/"
          << st->r_frame_rate.den << " " << st->avg_frame_rate.num << "/" << st->avg_frame_rate.den << " start "
          << st->start_time << " duration " << st->duration << "\n";
    }
    return s.str();
}

// Up to `count` packets read next: stream, times, place and flags.
std::string describePackets(InputFile &in, int count)
{
    std::ostringstream s;
    AVPacket *p = av_packet_alloc();
    for (int n = 0; n < count && in.read(p) >= 0; ++n) {
        s << p->stream_index << " " << p->pts << " " << p->dts << " " << p->duration << " " << p->pos << " " << p->flags
          << "\n";
        av_packet_unref(p);
    }
    av_packet_free(&p);
    return s.str();
}

// A Matroska H.264 video whose sequence parameter set bounds its reorder depth opens without
// decoding, and the cut must find what the decoding open finds: the same parameters and times,
// the same packets from the start (the probe's own are never handed on), after seeks and after a
// rewind. Rows: B-frames, none (constrained baseline), an origin two hours in, another muxer,
// and files that open as before (two videos, VP8).
TEST(EditEngineMatroska, StreamsFromTheSequenceAreThoseDecodingFinds)
{
    for (const char *fixture : {"mkv_h264_aac_long.mkv", "mkv_h264_ac3.mkv", "mkv_far_video.mkv",
                                "mkv_h264_aac_gst.mkv", "mkv_2video.mkv", "mkv_vp8_vorbis_srt.mkv"}) {
        SCOPED_TRACE(fixture);
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        InputFile decoded, sequence;
        QString errorText;
        ASSERT_EQ(decoded.open(source, errorText, InputMode::Streams), S_OK) << errorText.toStdString();
        ASSERT_EQ(sequence.open(source, errorText, InputMode::StreamsFromSequence), S_OK) << errorText.toStdString();
        EXPECT_EQ(describeStreams(sequence.context()), describeStreams(decoded.context()));
        EXPECT_EQ(describePackets(sequence, 40), describePackets(decoded, 40));
        const std::int64_t length = decoded.context()->duration;
        const std::int64_t start = std::max<std::int64_t>(0, decoded.context()->start_time);
        for (const int percent : {30, 70, 95}) {
            SCOPED_TRACE(percent);
            const std::int64_t at = start + av_rescale(length, percent, 100);
            ASSERT_GE(decoded.seek(-1, at, AVSEEK_FLAG_BACKWARD), 0);
            ASSERT_GE(sequence.seek(-1, at, AVSEEK_FLAG_BACKWARD), 0);
            EXPECT_EQ(describePackets(sequence, 30), describePackets(decoded, 30));
        }
        ASSERT_EQ(decoded.rewind(errorText), S_OK);
        ASSERT_EQ(sequence.rewind(errorText), S_OK);
        EXPECT_EQ(describePackets(sequence, 40), describePackets(decoded, 40));
    }
}

// A sequence parameter set cut short or damaged anywhere is read without fault, and never taken for
// the whole set: the open then decodes as before.
TEST(EditEngineMatroska, ADamagedSequenceIsReadSafely)
{
    InputFile in;
    QString errorText;
    ASSERT_EQ(in.open(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv")), errorText, InputMode::Streams), S_OK)
        << errorText.toStdString();
    const AVCodecParameters *par = in.context()->streams[0]->codecpar;
    ASSERT_EQ(par->codec_id, AV_CODEC_ID_H264);
    // avcC: the first sequence set's length at bytes 6-7, its unit after them.
    ASSERT_GT(par->extradata_size, 8);
    const int length = (par->extradata[6] << 8) | par->extradata[7];
    ASSERT_LE(8 + length, par->extradata_size);
    const std::vector<std::uint8_t> unit(par->extradata + 8, par->extradata + 8 + length);

    H264Sequence whole;
    ASSERT_TRUE(readH264Sequence(unit.data(), length, whole));
    EXPECT_EQ(whole.width, par->width);
    EXPECT_EQ(whole.height, par->height);
    EXPECT_EQ(whole.chromaFormat, 1);
    EXPECT_EQ(whole.bitDepthLuma, 8);

    H264Sequence seq;
    // The last byte may hold only the stop bit; without the one before it, a field is cut.
    for (int size = 0; size < length - 1; ++size)
        EXPECT_FALSE(readH264Sequence(unit.data(), size, seq)) << "a set cut to " << size << " bytes read as whole";
    for (int bit = 8; bit < length * 8; ++bit) {
        std::vector<std::uint8_t> damaged = unit;
        damaged[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        readH264Sequence(damaged.data(), length, seq);
    }
    // Exp-Golomb codes longer than any field: every field past them reads as cut short.
    std::vector<std::uint8_t> zeros(64, 0);
    zeros[0] = 0x67;
    zeros[1] = 100;
    zeros[3] = 40;
    EXPECT_FALSE(readH264Sequence(zeros.data(), static_cast<int>(zeros.size()), seq));
}

// The byte copy keeps the very pictures and times the packet copy keeps, with the sound within one
// audio frame of the pictures at both ends; the output's duration, cues and seeking hold.
TEST(EditEngineMatroska, TheByteCopyKeepsThePicturesOfThePacketCopy)
{
    const QString dir = TestEnv::makeTempDir();
    const enginetest::CutRange ranges[] = {
        {"inside groups", 3300 * kMs, 17700 * kMs},
        {"long, its middle copied while it is planned", 3300 * kMs, 41700 * kMs},
        {"long, from a later key frame", 13300 * kMs, 41700 * kMs},
        {"on a key frame", 4000 * kMs, 16000 * kMs},
        {"to the end", 3300 * kMs, 0},
        {"at the very start", 0, 12000 * kMs},
        {"short, inside one cluster", 5100 * kMs, 5700 * kMs},
        {"short, across clusters", 1500 * kMs, 4300 * kMs},
    };
    for (const char *fixture : {"mkv_h264_aac_long.mkv", "webm_vp9_opus_long.webm", "mkv_h264_aac_long_gops.mkv",
                                "mkv_h264_aac.mkv", "webm_vp8_vorbis.webm"}) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const QString extension = QFileInfo(source).suffix();
        const Decoded in = enginetest::decodeFile(source, enginetest::kFixture);
        ASSERT_TRUE(in.ok);
        const std::int64_t length = static_cast<std::int64_t>(in.frames.size()) * kFrame;
        for (const enginetest::CutRange &r : ranges) {
            if (r.start >= length || r.stop > length)
                continue;
            SCOPED_TRACE(std::string(fixture) + ": " + r.name);
            const QString bytes = dir + QStringLiteral("/bytes.") + extension;
            const QString packets = dir + QStringLiteral("/packets.") + extension;
            const FaultPlan counted;
            ASSERT_EQ(enginetest::trimByJob(source, bytes, r.start, r.stop, -1, 0, &counted), QStringLiteral("ST"));
            EXPECT_EQ(counted.matroskaCuts.load(), 1) << "not cut by the byte copy";
            ASSERT_EQ(enginetest::trimByPackets(&FaultPlan::matroskaCut, source, packets, r.start, r.stop),
                      QStringLiteral("ST"));

            const Decoded out = enginetest::decodeFile(bytes);
            const Decoded reference = enginetest::decodeFile(packets);
            // The same pictures at the same times: the clean key frame at or before the start,
            // contiguous, up to the same last picture, from 0 as the packet copy's.
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSamePictures(out, reference));
            EXPECT_TRUE(out.monotonic);
            EXPECT_EQ(std::min(out.firstAudio, out.frames.front().time), 0);
            // The sound: the packet copy's frames, within one audio frame of the pictures at both
            // ends. (The packet copy moves Opus by its codec delay; the byte copy keeps the source's
            // timing.)
            ASSERT_NO_FATAL_FAILURE(enginetest::expectSoundAlongPictures(out, in));
            EXPECT_LE(std::llabs(out.firstAudio - reference.firstAudio), enginetest::soundTolerance(out));
            EXPECT_EQ(out.audioDuration, reference.audioDuration);
            // The container: its duration is the content's, and a seek lands on a key frame.
            const Container c = openContainer(bytes, (out.frames.front().time + out.frames.back().time) / 2);
            enginetest::expectContentDuration(c.duration, out);
            EXPECT_TRUE(c.seekLandsOnKeyFrame);
        }
    }
}

// A long cut's middle is copied from a guess while the cut is planned; when what goes before it does
// not fit in the room the guess left, the middle is copied again after it, to the same content.
TEST(EditEngineMatroska, AMiddleGuessedWrongIsCopiedAgain)
{
    const QString source = TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv"));
    const QString dir = TestEnv::makeTempDir();
    Decoded decoded[2];
    for (const bool spoiled : {false, true}) {
        SCOPED_TRACE(spoiled ? "spoiled guess" : "guess");
        const QString output = dir + (spoiled ? QStringLiteral("/spoiled.mkv") : QStringLiteral("/guessed.mkv"));
        const HRESULT hr = enginetest::cutByBytes(
            [](const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
               ByteCutResult &result,
               QString &errorText) { return cutMatroska(request, context, progress, result, errorText); },
            source, output, 3300 * kMs, 41700 * kMs, InputMode::StreamsFromSequence,
            [&](FaultPlan &plan) { plan.spoiledGuess = spoiled; });
        ASSERT_EQ(hr, S_OK);
        decoded[spoiled] = enginetest::decodeFile(output);
        ASSERT_TRUE(decoded[spoiled].ok);
    }
    enginetest::expectSameContent(decoded[1], decoded[0]);
}

// Only a cut the byte copy can carry takes it; the others are the packet copy's (a chosen subset
// of the streams, another container).
TEST(EditEngineMatroska, OtherCutsAreLeftToThePacketCopy)
{
    const QString source = TestEnv::fixture(QStringLiteral("mkv_vp8_vorbis_srt.mkv"));
    const QString dir = TestEnv::makeTempDir();
    struct Case
    {
        const char *name;
        int text; // the subtitle stream: -1 all, 0 none
    };
    for (const Case &c : {Case{"all streams", -1}, Case{"without the subtitles", 0}}) {
        SCOPED_TRACE(c.name);
        const QString bytes = dir + QStringLiteral("/bytes.mkv");
        const QString packets = dir + QStringLiteral("/packets.mkv");
        ASSERT_EQ(enginetest::trimByJob(source, bytes, 300 * kMs, 1500 * kMs, -1, c.text), QStringLiteral("ST"));
        ASSERT_EQ(
            enginetest::trimByPackets(&FaultPlan::matroskaCut, source, packets, 300 * kMs, 1500 * kMs, -1, c.text),
            QStringLiteral("ST"));
        const Decoded out = enginetest::decodeFile(bytes);
        const Decoded reference = enginetest::decodeFile(packets);
        ASSERT_NO_FATAL_FAILURE(enginetest::expectSamePictures(out, reference, false));
        EXPECT_EQ(out.textStreams, c.text == 0 ? 0 : 1);
        EXPECT_EQ(out.textPackets, reference.textPackets);
    }
}

// A stopped, failed or measured byte copy follows the output rules: nothing under the final name,
// no temporary file left, the disk-full code; a kernel copy refused falls back to reading and writing.
TEST(EditEngineMatroska, StopsFailuresAndMeasuringFollowTheOutputRules)
{
    enginetest::expectOutputRules(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv")), QStringLiteral("mkv"),
                                  3300 * kMs);
    // Too short for its middle to be guessed: copied once the head is written.
    enginetest::expectOutputRules(TestEnv::fixture(QStringLiteral("mkv_h264_aac_long_gops.mkv")), QStringLiteral("mkv"),
                                  20000 * kMs);
}

namespace {

// The container's tags and each stream's, by FFmpeg's reading.
struct Tags
{
    bool ok = false;
    std::map<std::string, std::string> file;
    std::vector<std::map<std::string, std::string>> streams;
};

Tags readTags(const QString &path)
{
    Tags t;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return t;
    auto copy = [](const AVDictionary *d) {
        std::map<std::string, std::string> m;
        for (const AVDictionaryEntry *e = nullptr; (e = av_dict_get(d, "", e, AV_DICT_IGNORE_SUFFIX));)
            m[QByteArray(e->key).toUpper().toStdString()] = e->value;
        return m;
    };
    t.file = copy(ctx->metadata);
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        t.streams.push_back(copy(ctx->streams[i]->metadata));
    t.ok = true;
    avformat_close_input(&ctx);
    return t;
}

} // namespace

// The byte copy keeps the file's and the streams' tags but the streams' durations, which the cut
// makes wrong; tags it can't read soundly leave the cut to the packet copy, which keeps them too.
TEST(EditEngineMatroska, TagsAreKeptButTheStreamsDurations)
{
    const QString source = TestEnv::fixture(QStringLiteral("mkv_h264_aac_tags.mkv"));
    const QString dir = TestEnv::makeTempDir();
    const Tags in = readTags(source);
    ASSERT_TRUE(in.ok);
    ASSERT_EQ(in.streams.size(), 2u);
    ASSERT_TRUE(in.streams[0].count("DURATION")); // the fixture has what the cut must drop
    // The same file whose first tag has lost its name, which FFmpeg skips.
    const QString damaged = dir + QStringLiteral("/damaged.mkv");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("\x45\xA3\x87"
                                                      "COMMENT"));
        ASSERT_GT(at, 0);
        bytes[at + 1] = '\xA5';
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    struct Case
    {
        const char *name;
        QString source;
        std::int64_t start, stop;
        bool byteCopy;
    };
    const Case cases[] = {
        {"long, its middle copied", source, 3300 * kMs, 41700 * kMs, true},
        {"short", source, 5100 * kMs, 5700 * kMs, true},
        {"damaged tags", damaged, 3300 * kMs, 41700 * kMs, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir + QStringLiteral("/out.mkv");
        QFile::remove(output);
        const FaultPlan counted;
        KVN_TimeLines job;
        job.timelines.push_back(enginetest::trimTask(c.source, output, c.start, c.stop));
        ASSERT_EQ(enginetest::runJob(job, {}, &counted).sequence, QStringLiteral("ST"));
        EXPECT_EQ(counted.matroskaCuts.load(), c.byteCopy ? 1 : 0);
        Tags out = readTags(output);
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.streams.size(), 2u);
        EXPECT_EQ(out.file["TITLE"], "Cut title");
        EXPECT_EQ(out.file["ENCODER"].empty(), false);
        if (c.byteCopy) {
            EXPECT_EQ(out.file["COMMENT"], "A comment");
        }
        EXPECT_EQ(out.streams[0]["PICTURE_NOTE"], "Picture note");
        EXPECT_EQ(out.streams[0]["ENCODER"], in.streams[0].at("ENCODER"));
        EXPECT_EQ(out.streams[1]["COMMENT"], "Sound comment");
        // No duration of the whole source: none, or the packet copy's own.
        for (int s = 0; s < 2; ++s) {
            if (out.streams[s].count("DURATION")) {
                EXPECT_FALSE(c.byteCopy) << "stream " << s;
                EXPECT_NE(out.streams[s]["DURATION"], in.streams[s].at("DURATION")) << "stream " << s;
            }
        }
    }
}

namespace {

// Makes the fixture's first video picture at or after `fromMs` that is shown after its decode (a
// reference picture ahead of its B-pictures) last to the end of 64-bit ticks: its presentation time
// plus its duration is one past the largest time, while its decode time plus its duration is not.
// Its simple block becomes a block group of the same length, the block and a duration, the picture's
// last unit the shorter for it. False when no such picture is found.
bool makeEndlessPicture(const QString &fixture, QByteArray &bytes, std::int64_t fromMs)
{
    const auto byte = [&](std::int64_t at) { return static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(at)]); };
    const auto unitLength = [&](std::int64_t at) {
        return (std::int64_t{byte(at)} << 24) | (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
    };
    // The block's element (a simple block with a 2-byte size), its picture's time and its size.
    std::int64_t element = -1, pts = 0, size = 0;
    enginetest::lookIntoContainer(fixture, [&](AVFormatContext *ctx, std::int64_t, int video) {
        const AVStream *st = video < 0 ? nullptr : ctx->streams[video];
        if (!st || av_cmp_q(st->time_base, AVRational{1, 1000}) != 0 || st->codecpar->extradata_size < 5 ||
            (st->codecpar->extradata[4] & 3) != 3)
            return; // pictures in units of 4-byte lengths, timed in milliseconds
        AVPacket *p = av_packet_alloc();
        while (element < 0 && av_read_frame(ctx, p) >= 0) {
            const std::int64_t at = p->pos - 3;
            if (p->stream_index == video && !(p->flags & AV_PKT_FLAG_KEY) && p->pts != AV_NOPTS_VALUE &&
                p->dts != AV_NOPTS_VALUE && p->pts > p->dts && p->pts >= fromMs && at > 0 && at + 3 < bytes.size() &&
                byte(at) == kSimpleBlock && (byte(at + 1) & 0xC0) == 0x40 &&
                (byte(at + 3) & 0x80)) { // a track number of one byte
                element = at;
                pts = p->pts;
                size = ((byte(at + 1) & 0x3F) << 8) | byte(at + 2);
            }
            av_packet_unref(p);
        }
        av_packet_free(&p);
    });
    // The block group takes 13 bytes more than the simple block: its header, the block's and the
    // duration's (2 + 8 bytes).
    constexpr std::int64_t kTaken = 13;
    const std::int64_t picture = element + 3 + 4; // after the track, the time and the flags
    const std::int64_t end = element + 3 + size;
    std::int64_t last = -1, at = picture; // the length field of the picture's last unit
    while (element >= 0 && at + 4 <= end) {
        last = at;
        at += 4 + unitLength(at);
    }
    if (last < 0 || at != end || unitLength(last) <= kTaken)
        return false;
    const std::int64_t lastLength = unitLength(last);
    Bytes block(bytes.begin() + element + 3, bytes.begin() + end - kTaken);
    block[3] &= 0x0E; // a block's flags: no key flag
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(last - element - 3 + i)] =
            static_cast<std::uint8_t>((lastLength - kTaken) >> (24 - 8 * i));
    Bytes duration, group, inner;
    const auto endless = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - pts + 1);
    putUnsigned(duration, 0x9B, endless, 8); // BlockDuration
    putId(inner, kBlock);
    putSize(inner, block.size(), 2);
    inner.insert(inner.end(), block.begin(), block.end());
    inner.insert(inner.end(), duration.begin(), duration.end());
    putId(group, kBlockGroup);
    putSize(group, inner.size(), 2);
    group.insert(group.end(), inner.begin(), inner.end());
    if (static_cast<std::int64_t>(group.size()) != 3 + size)
        return false;
    bytes.replace(element, static_cast<qsizetype>(group.size()),
                  QByteArray(reinterpret_cast<const char *>(group.data()), static_cast<qsizetype>(group.size())));
    return true;
}

// Moves every cluster by `moveMs` and, unless it is 0, states the file's length (its Info's duration
// in ticks) as `lengthMs`.
bool moveClusters(QByteArray &bytes, std::uint64_t moveMs, double lengthMs = 0)
{
    if (!enginetest::retimeClusters(bytes, [&](int, std::uint64_t time) { return time + moveMs; }))
        return false;
    if (lengthMs == 0)
        return true;
    const qsizetype at = bytes.indexOf(QByteArray("\x44\x89\x88", 3)); // a duration of 8 bytes
    if (at < 0)
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &lengthMs, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes[at + 3 + i] = static_cast<char>(bits >> (56 - 8 * i));
    return true;
}

} // namespace

// Blocks or a file whose times lie past those the copy takes for sound ones leave the cut to the packet
// copy, whatever part of it meets them (the run is under the sanitizers): a picture that lasts to the
// end of 64-bit ticks, read with a short cut's head, a long cut's head or its tail; a file that starts
// 30 s short of the largest 100-ns time, cut to a stop past it; a file stated to last until 10 ms
// short of it, from a start of 1 s, cut to its end.
TEST(EditEngineMatroska, DamagedTimesAreLeftToThePacketCopy)
{
    const QString fixture = TestEnv::fixture(QStringLiteral("mkv_h264_aac_long.mkv"));
    const QString dir = TestEnv::makeTempDir();
    constexpr std::uint64_t kLastMs = std::numeric_limits<std::int64_t>::max() / kMs; // the largest 100-ns time
    struct Case
    {
        const char *name;
        std::function<bool(QByteArray &)> damage;
        std::int64_t start, stop; // stop 0: to the end
    };
    const auto endlessPictureFrom = [&](std::int64_t ms) {
        return [&fixture, ms](QByteArray &bytes) { return makeEndlessPicture(fixture, bytes, ms); };
    };
    const Case cases[] = {
        {"an endless picture in a short cut", endlessPictureFrom(3100), 2900 * kMs, 3500 * kMs},
        {"an endless picture in a long cut's head", endlessPictureFrom(3100), 2900 * kMs, 41700 * kMs},
        {"an endless picture in a long cut's tail", endlessPictureFrom(40800), 3300 * kMs, 41700 * kMs},
        {"a start near the largest time", [&](QByteArray &bytes) { return moveClusters(bytes, kLastMs - 30'000); },
         3300 * kMs, 41700 * kMs},
        {"a length near the largest time",
         [&](QByteArray &bytes) { return moveClusters(bytes, 1000, static_cast<double>(kLastMs - 10)); }, 3300 * kMs,
         0},
    };
    QFile in(fixture);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = original;
        ASSERT_TRUE(c.damage(bytes));
        const QString source = dir + QStringLiteral("/damaged.mkv");
        QFile damaged(source);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(damaged.write(bytes), bytes.size());
        damaged.close();
        const QString output = dir + QStringLiteral("/cut.mkv");
        const HRESULT hr = enginetest::cutByBytes(
            [](const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
               ByteCutResult &result,
               QString &errorText) { return cutMatroska(request, context, progress, result, errorText); },
            source, output, c.start, c.stop, InputMode::StreamsFromSequence);
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}
