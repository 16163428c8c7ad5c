#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"
#include "components/editengine/IndexTask.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SmartCut.h"
#include "components/editengine/StreamCopy.h"

#include "common/TestEnv.h"
#include "common/TimeUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

using clipwright::test::kFrame;

struct Picture
{
    std::int64_t time = 0; // 100-ns from the file's start
    bool intra = false;
    bool bidirectional = false;
    std::vector<std::uint8_t> luma;
};

struct Decoding
{
    std::vector<Picture> pictures;
    std::int64_t firstAudio = INT64_MIN;
    std::int64_t audioFrame = 0;
    int errors = 0;
};

// Every picture's luma plane in presentation order, and the first audio packet.
Decoding decodeAll(const QString &path)
{
    Decoding result;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return result;
    avformat_find_stream_info(ctx, nullptr);
    const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const std::int64_t start = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time * 10 : 0;
    const AVCodec *codec = avcodec_find_decoder(ctx->streams[v]->codecpar->codec_id);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, ctx->streams[v]->codecpar);
    dec->pkt_timebase = ctx->streams[v]->time_base;
    avcodec_open2(dec, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // AVI counts pictures: the last I or P picture of a stream with B-frames comes out without a
    // time, and follows the one before. Any other container times every picture.
    const bool countsPictures = QByteArray(ctx->iformat->name) == "avi";
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            Picture p;
            p.intra = frame->pict_type == AV_PICTURE_TYPE_I;
            p.bidirectional = frame->pict_type == AV_PICTURE_TYPE_B;
            if (frame->best_effort_timestamp == AV_NOPTS_VALUE && (!countsPictures || result.pictures.empty())) {
                ADD_FAILURE() << path.toStdString() << ": picture " << result.pictures.size() << " has no time";
                av_frame_unref(frame);
                continue;
            }
            p.time =
                frame->best_effort_timestamp == AV_NOPTS_VALUE
                    ? result.pictures.back().time + kFrame
                    : av_rescale_q(frame->best_effort_timestamp, ctx->streams[v]->time_base, AVRational{1, 10000000}) -
                          start;
            for (int y = 0; y < frame->height; ++y)
                p.luma.insert(p.luma.end(), frame->data[0] + y * frame->linesize[0],
                              frame->data[0] + y * frame->linesize[0] + frame->width);
            if (frame->decode_error_flags)
                ++result.errors;
            result.pictures.push_back(std::move(p));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, packet) >= 0) {
        if (packet->stream_index == v) {
            if (avcodec_send_packet(dec, packet) < 0)
                ++result.errors;
            drain();
        } else if (packet->stream_index == a && result.firstAudio == INT64_MIN) {
            const AVRational tb = ctx->streams[a]->time_base;
            if (packet->pts == AV_NOPTS_VALUE) {
                ADD_FAILURE() << path.toStdString() << ": the first sound packet has no time";
            } else {
                result.firstAudio = av_rescale_q(packet->pts, tb, AVRational{1, 10000000}) - start;
                result.audioFrame = av_rescale_q(packet->duration, tb, AVRational{1, 10000000});
            }
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    return result;
}

double psnr(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The coding type of the first picture in an MPEG-4 packet (2 = bidirectional), -1 for none.
int vopType(const AVPacket *p)
{
    for (int i = 0; i + 4 < p->size; ++i)
        if (p->data[i] == 0 && p->data[i + 1] == 0 && p->data[i + 2] == 1 && p->data[i + 3] == 0xB6)
            return p->data[i + 4] >> 6;
    return -1;
}

// Rewrites an AVI of MPEG-4 with B-frames the way packing encoders store it: each I or P picture
// shares its chunk with the first B-frame after it, the other B-frames follow one a chunk, and an
// empty picture fills the chunk where the I or P picture is shown; user data before each key frame's
// picture marks the stream as packed. Chunk times stay as they were.
bool writePacked(const QString &source, const QString &target)
{
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(in, nullptr);
    AVFormatContext *out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, "avi", QFile::encodeName(target).constData());
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream *st = avformat_new_stream(out, nullptr);
        avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar);
        st->time_base = in->streams[i]->time_base;
        st->avg_frame_rate = in->streams[i]->avg_frame_rate;
    }
    const int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (avio_open(&out->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out, nullptr) < 0)
        return false;
    const QByteArray marker = QByteArray::fromHex("000001B2") + QByteArray("DivX503b1393p");
    const QByteArray emptyPicture = QByteArray::fromHex("000001B6504F");
    std::vector<QByteArray> group;      // an I or P picture and its B-frames, decode order
    std::vector<AVPacket *> chunkProps; // the video packets of the group, for their times and flags
    auto put = [&](const QByteArray &data, AVPacket *slot) {
        AVPacket *p = av_packet_alloc();
        av_new_packet(p, static_cast<int>(data.size()));
        std::copy(data.begin(), data.end(), p->data);
        av_packet_copy_props(p, slot);
        p->stream_index = v;
        av_interleaved_write_frame(out, p);
        av_packet_free(&p);
    };
    auto flush = [&] {
        if (group.empty())
            return;
        if (group.size() == 1) {
            put(group[0], chunkProps[0]);
        } else {
            put(group[0] + group[1], chunkProps[0]);
            for (std::size_t i = 2; i < group.size(); ++i)
                put(group[i], chunkProps[i - 1]);
            put(emptyPicture, chunkProps.back());
        }
        for (AVPacket *slot : chunkProps)
            av_packet_free(&slot);
        group.clear();
        chunkProps.clear();
    };
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index != v) {
            av_interleaved_write_frame(out, packet);
            continue;
        }
        if (vopType(packet) != 2)
            flush();
        QByteArray data(reinterpret_cast<const char *>(packet->data), packet->size);
        if (packet->flags & AV_PKT_FLAG_KEY) {
            const qsizetype picture = data.indexOf(QByteArray::fromHex("000001B6"));
            data.insert(picture, marker);
        }
        group.push_back(data);
        AVPacket *slot = av_packet_alloc();
        av_packet_copy_props(slot, packet);
        chunkProps.push_back(slot);
        av_packet_unref(packet);
    }
    flush();
    av_packet_free(&packet);
    const bool ok = av_write_trailer(out) >= 0;
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

// Pictures [first, end) of a source by their number; a range from 0 stands for the second key frame
// and the 6 pictures from it.
struct Range
{
    int first, end;
};

struct Fragment
{
    QString source;
    const Decoding *original = nullptr;
    Range range;
    // Expected at key-frame accuracy (a fallback): from the key frame at or before the start, all
    // copied, with the reference the last B-frames need.
    bool keyFrameOnly = false;
    // Added to the first picture's time for the clip's start (100-ns).
    std::int64_t startShift = 0;
};

// Runs the job through the engine, which must succeed, with what goes wrong as `faults` says; what
// it logged (and the log is removed).
QString runJob(const KVN_TimeLines &root, const QString &dir, const FaultPlan *faults = nullptr)
{
    auto engine = platform::makeCom<CEditEngineControl>(TaskRunner(), faults);
    auto config = ComPtr<IEditEngineControl>(engine.get()).as<IModuleConfig>(IID_IModuleConfig);
    auto recorder = platform::makeCom<Recorder>();
    EXPECT_EQ(engine->SetCallback(recorder.get()), S_OK);
    const Variant logFolder(dir);
    EXPECT_EQ(config->SetValue(&Param::LogFolder, &logFolder), S_OK);
    const Variant job(enginetest::jobText(root));
    EXPECT_EQ(config->SetValue(&Param::JobText, &job), S_OK);
    EXPECT_EQ(engine->Start(), S_OK);
    EXPECT_TRUE(recorder->waitForStops(1));
    EXPECT_EQ(engine->SetCallback(nullptr), S_OK);
    EXPECT_EQ(recorder->sequence(), QStringLiteral("ST")) << recorder->events()[1].text.toStdString();
    QFile file(dir + QStringLiteral("/KVN_EditEngine.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    file.remove();
    return text;
}

// Cuts the fragments, one clip each, into `output` at frame accuracy and checks that it holds exactly
// the pictures asked, the ones encoded again close to the source, the copied ones bit-identical,
// with rising times and the audio starting within one audio frame of the video, and that a
// fallback to key-frame accuracy was logged for the fragments expected so and no other; what goes
// wrong as `faults` says. The log.
QString checkCut(const std::vector<Fragment> &fragments, const QString &output, const QString &dir,
                 const FaultPlan *faults = nullptr)
{
    KVN_TimeLines root;
    root.timelines.push_back(enginetest::trimTask(fragments.front().source, output, 0, 0));
    KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
    track.accuracy = timeline::Accuracy::Frame;
    track.SetClipCount(static_cast<int>(fragments.size()));
    // The source pictures the output must hold, whether each is copied, and when each is due from
    // the output's start: as far from its fragment's start as in its source, each fragment ending a
    // frame after its last picture.
    std::vector<const Picture *> expected;
    std::vector<bool> copied;
    std::vector<std::int64_t> due;
    std::int64_t offset = 0;
    QString name;
    for (std::size_t k = 0; k < fragments.size(); ++k) {
        const std::vector<Picture> &original = fragments[k].original->pictures;
        Range range = fragments[k].range;
        if (range.first == 0)
            for (int i = 1; i < static_cast<int>(original.size()); ++i)
                if (original[i].intra) {
                    range = {i, i + 6};
                    break;
                }
        name +=
            QStringLiteral(" %1 %2..%3").arg(QFileInfo(fragments[k].source).fileName()).arg(range.first).arg(range.end);
        track.clips[k].src = fragments[k].source;
        track.clips[k].start = original[range.first].time + fragments[k].startShift;
        track.clips[k].stop = original[range.end].time;
        if (fragments[k].keyFrameOnly) {
            while (range.first > 0 && !original[range.first].intra)
                --range.first;
            if (original[range.end - 1].bidirectional) {
                while (range.end < static_cast<int>(original.size()) && original[range.end].bidirectional)
                    ++range.end;
                range.end = std::min(range.end + 1, static_cast<int>(original.size()));
            }
            for (int i = range.first; i < range.end; ++i) {
                expected.push_back(&original[i]);
                copied.push_back(true);
                due.push_back(offset + original[i].time - original[range.first].time);
            }
            offset += original[range.end - 1].time + kFrame - original[range.first].time;
            continue;
        }
        // Copied: from the first key frame at or after the start; the B-frames after the last I or
        // P picture before the end refer to one after it and are encoded again.
        int firstCopied = range.end;
        for (int i = range.first; i < range.end; ++i)
            if (original[i].intra) {
                firstCopied = i;
                break;
            }
        int lastCopied = range.end - 1;
        while (lastCopied > firstCopied && original[lastCopied].bidirectional)
            --lastCopied;
        for (int i = range.first; i < range.end; ++i) {
            expected.push_back(&original[i]);
            copied.push_back(i >= firstCopied && i <= lastCopied);
            due.push_back(offset + original[i].time - original[range.first].time);
        }
        offset += original[range.end - 1].time + kFrame - original[range.first].time;
    }
    SCOPED_TRACE(name.toStdString());
    // A fallback to key-frame accuracy would be logged.
    const QString log = runJob(root, dir, faults);
    for (std::size_t k = 0; k < fragments.size(); ++k)
        EXPECT_EQ(log.contains(QStringLiteral("fell back to key-frame accuracy for fragment %1 ").arg(k + 1)),
                  fragments[k].keyFrameOnly)
            << log.toStdString();

    const Decoding cut = decodeAll(output);
    EXPECT_EQ(cut.errors, 0);
    if (cut.pictures.size() != expected.size()) {
        ADD_FAILURE() << cut.pictures.size() << " pictures instead of " << expected.size();
        return log;
    }
    for (std::size_t i = 0; i < cut.pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const Picture &out = cut.pictures[i];
        const Picture &in = *expected[i];
        // A container may start the first picture after 0.
        EXPECT_NEAR(out.time - cut.pictures[0].time, due[i], kFrame / 4);
        if (copied[i]) {
            EXPECT_EQ(out.luma, in.luma);
        } else {
            EXPECT_GT(psnr(out.luma, in.luma), 35.0);
        }
    }
    EXPECT_NE(cut.firstAudio, INT64_MIN);
    if (cut.firstAudio != INT64_MIN) {
        EXPECT_LE(std::abs(cut.firstAudio - cut.pictures[0].time), std::max<std::int64_t>(cut.audioFrame, kFrame));
    }
    return log;
}

// Copies a file with its video stream's header changed by `change`.
bool writeWithHeader(const QString &source, const QString &target,
                     const std::function<void(AVCodecParameters *)> &change)
{
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(in, nullptr);
    AVFormatContext *out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, nullptr, QFile::encodeName(target).constData());
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream *st = avformat_new_stream(out, nullptr);
        avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar);
        st->time_base = in->streams[i]->time_base;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            change(st->codecpar);
    }
    bool ok = avio_open(&out->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(out, nullptr) >= 0;
    AVPacket *packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                             out->streams[packet->stream_index]->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ok = ok && av_write_trailer(out) >= 0;
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

} // namespace

// Frame-accurate cuts of each codec.
TEST(SmartCutTest, CutsAtTheFramesAsked)
{
    const QString dir = TestEnv::makeTempDir();
    const QString packed = dir + QStringLiteral("/avi_mpeg4_bframes_packed.avi");
    ASSERT_TRUE(writePacked(TestEnv::fixture(QStringLiteral("avi_mpeg4_bframes.avi")), packed));
    const char *const fixtures[] = {"avi_mpeg4_mp3.avi",
                                    "avi_mpeg4_qpel.avi",
                                    "avi_msmpeg4v2.avi",
                                    "avi_msmpeg4v3.avi",
                                    "avi_mpeg4_other.avi",
                                    "avi_mpeg4_other_bframes.avi",
                                    "avi_h263.avi",
                                    "wmv_wmv1_wmav2.wmv",
                                    "wmv_wmv2_wmav2.wmv",
                                    "avi_mpeg4_bframes.avi",
                                    "avi_mpeg4_bframes_closed.avi",
                                    "avi_mpeg4_bframes_qpel.avi",
                                    "packed"};
    // The fixtures have a key frame every 10 or 12 pictures, so the first range starts inside a
    // group and ends inside another, the second starts on a key frame, the third lies inside the
    // first group and the fourth ends on a key frame (with B-frames, the two before it refer to
    // it); the last cases join two fragments and four (more heads than are kept waiting at once).
    const std::vector<std::vector<Range>> cases = {{{13, 33}}, {{0, 6}},  {{3, 9}},
                                                   {{5, 24}},  {{4, 16}}, {{13, 20}, {30, 40}},
                                                   {{3, 8}, {14, 20}, {25, 31}, {37, 45}}};
    for (const char *fixture : fixtures) {
        const QString source =
            QByteArray(fixture) == "packed" ? packed : TestEnv::fixture(QString::fromLatin1(fixture));
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u) << fixture;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            std::vector<Fragment> fragments;
            for (const Range &range : cases[c])
                fragments.push_back({source, &original, range});
            checkCut(fragments, dir + QStringLiteral("/cut_%1_").arg(c) + QLatin1String(fixture), dir);
        }
    }
}

// A start just before a key frame: the output starts with that key frame, copied.
TEST(SmartCutTest, StartsJustBeforeAKeyFrame)
{
    const QString dir = TestEnv::makeTempDir();
    for (const char *fixture : {"avi_mpeg4_mp3.avi", "avi_msmpeg4v3.avi"}) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const Decoding original = decodeAll(source);
        int key = 1;
        while (key < static_cast<int>(original.pictures.size()) && !original.pictures[key].intra)
            ++key;
        ASSERT_LT(key + 6, static_cast<int>(original.pictures.size())) << fixture;
        checkCut({{source, &original, {key, key + 6}, false, -1}},
                 dir + QStringLiteral("/early_") + QLatin1String(fixture), dir);
    }
}

// Fragments of two files joined: each file's head is encoded again and its pictures copied under
// the first file's stream header.
TEST(SmartCutTest, JoinsFragmentsOfTwoFiles)
{
    const QString dir = TestEnv::makeTempDir();
    const QString packed = dir + QStringLiteral("/avi_mpeg4_bframes_packed.avi");
    ASSERT_TRUE(writePacked(TestEnv::fixture(QStringLiteral("avi_mpeg4_bframes.avi")), packed));
    const auto path = [&](const char *name) {
        return QByteArray(name) == "packed" ? packed : TestEnv::fixture(QString::fromLatin1(name));
    };
    struct Join
    {
        const char *first, *second;
        Range secondRange;
    };
    // The second fragment starts inside a group, or on a key frame (nothing encoded again before it).
    const Join joins[] = {{"avi_mpeg4_mp3.avi", "avi_mpeg4_qpel.avi", {30, 40}},
                          {"avi_mpeg4_mp3.avi", "avi_mpeg4_qpel.avi", {0, 6}},
                          {"avi_mpeg4_qpel.avi", "avi_mpeg4_mp3.avi", {0, 6}},
                          {"avi_mpeg4_bframes.avi", "avi_mpeg4_bframes_closed.avi", {30, 40}},
                          {"avi_mpeg4_bframes_closed.avi", "packed", {30, 40}},
                          {"packed", "avi_mpeg4_bframes_qpel.avi", {30, 40}},
                          {"avi_mpeg4_bframes.avi", "avi_mpeg4_bframes_qpel.avi", {0, 6}},
                          {"avi_mpeg4_mp3.avi", "avi_mpeg4_other.avi", {0, 6}},
                          {"wmv_wmv2_wmav2.wmv", "wmv_wmv2_wmav2.wmv", {30, 40}}};
    for (std::size_t c = 0; c < std::size(joins); ++c) {
        const Decoding first = decodeAll(path(joins[c].first));
        const Decoding second = decodeAll(path(joins[c].second));
        const QString output = dir + QStringLiteral("/join_%1.").arg(c) + QFileInfo(path(joins[c].first)).suffix();
        checkCut({{path(joins[c].first), &first, {13, 20}}, {path(joins[c].second), &second, joins[c].secondRange}},
                 output, dir);
    }
}

// Runs frame-accurate cuts directly: stops at an input percent when asked, and keeps the task
// percents reported with the input they were reported for.
class InterruptingContext : public RunContext
{
public:
    bool stopRequested() const override { return stop; }
    void setInput(int index, const QString &) override { input = index; }
    void setOutput(int, const QString &) override {}
    void setPercents(int inputPercent, int, int taskPercent) override
    {
        stop = stop || (stopAt >= 0 && inputPercent >= stopAt);
        if (fullAt >= 0 && inputPercent >= fullAt)
            plan.writeError = ENOSPC;
        taskPercents.emplace_back(input, taskPercent);
    }
    void setOutputSize(std::int64_t bytes) override { size = bytes; }
    void addSplitResult(const QString &) override {}
    bool measureOnly() const override { return measure; }
    void log(const QString &line) override { logged.append(line); }
    const FaultPlan *faults() const override { return &plan; }

    FaultPlan plan;
    int stopAt = -1;
    int fullAt = -1; // the disk is full from this input percent on
    bool stop = false;
    bool measure = false;
    std::int64_t size = 0;
    int input = -1;
    std::vector<std::pair<int, int>> taskPercents;
    QStringList logged;
};

// A stop or a full disk at any point of a frame-accurate cut ends it with E_ABORT or E_DISK_FULL,
// its threads joined and no file left; a measuring run writes nothing and gives the size a real
// run writes.
TEST(SmartCutTest, EndsCleanlyAnywhereAndMeasuresWithoutWriting)
{
    const QString dir = TestEnv::makeTempDir();
    for (const char *fixture : {"avi_mpeg4_mp3.avi", "avi_mpeg4_bframes.avi", "wmv_wmv2_wmav2.wmv"}) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u) << fixture;
        const QString output = dir + QStringLiteral("/out.") + QFileInfo(source).suffix();
        KVN_TimeLines root;
        root.timelines.push_back(
            enginetest::trimTask(source, output, original.pictures[13].time, original.pictures[45].time));
        root.timelines[0].groups[0].tracks[0].accuracy = timeline::Accuracy::Frame;
        const auto run = [&](InterruptingContext &context) {
            JobState job;
            QString errorText;
            return runSmartCutTask(root.timelines[0], 0, 0, job, context, errorText);
        };
        InterruptingContext real;
        ASSERT_EQ(run(real), S_OK) << fixture;
        const std::int64_t written = QFileInfo(output).size();
        ASSERT_TRUE(QFile::remove(output));
        InterruptingContext measuring;
        measuring.measure = true;
        EXPECT_EQ(run(measuring), S_OK) << fixture;
        EXPECT_EQ(measuring.size, written) << fixture;
        for (const int stopAt : {0, 10, 40, 70, 95}) {
            SCOPED_TRACE(stopAt);
            InterruptingContext stopped;
            stopped.stopAt = stopAt;
            EXPECT_EQ(run(stopped), E_ABORT) << fixture;
            InterruptingContext full;
            full.fullAt = stopAt;
            EXPECT_EQ(run(full), E_DISK_FULL) << fixture;
        }
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{}) << fixture;
    }
}

// The task's progress runs once through all of its clips and outputs.
TEST(SmartCutTest, ReportsProgressAcrossClipsAndOutputs)
{
    const QString dir = TestEnv::makeTempDir();
    const QString source = TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3.avi"));
    const Decoding original = decodeAll(source);
    ASSERT_EQ(original.pictures.size(), 50u);
    KVN_TimeLine task = enginetest::trimTask(source, dir + QStringLiteral("/a.avi"), 0, 0);
    task.groups.push_back(std::move(enginetest::trimTask(source, dir + QStringLiteral("/b.avi"), 0, 0).groups[0]));
    for (KVN_TimeLineGroup &group : task.groups) {
        KVN_TimeLineTrack &track = group.tracks[0];
        track.accuracy = timeline::Accuracy::Frame;
        track.SetClipCount(2);
        for (int k = 0; k < 2; ++k) {
            track.clips[k].src = source;
            track.clips[k].start = original.pictures[5 + 20 * k].time;
            track.clips[k].stop = original.pictures[15 + 20 * k].time;
        }
    }
    InterruptingContext context;
    JobState job;
    QString errorText;
    ASSERT_EQ(runSmartCutTask(task, 0, 0, job, context, errorText), S_OK) << errorText.toStdString();
    ASSERT_FALSE(context.taskPercents.empty());
    int highest = 0;
    for (const auto &[input, percent] : context.taskPercents) {
        SCOPED_TRACE(input);
        EXPECT_LE(percent, (input + 1) * 25); // each of the four clips a quarter of the task
        EXPECT_GE(percent, input * 25);
        highest = std::max(highest, percent);
    }
    EXPECT_GE(highest, 90);
}

// A head with no key frame after it runs to the fragment's end: its many runs of pictures are
// encoded a few at a time.
TEST(SmartCutTest, EncodesAHeadWithoutAKeyFrameAfterIt)
{
    const QString dir = TestEnv::makeTempDir();
    const QString source = TestEnv::fixture(QStringLiteral("avi_mpeg4_onekey.avi"));
    const Decoding original = decodeAll(source);
    ASSERT_EQ(original.pictures.size(), 50u);
    checkCut({{source, &original, {2, 49}}}, dir + QStringLiteral("/out.avi"), dir);
}

// A fragment whose head can't be encoded to fit the stream (custom quantiser matrices, WMV2 coding
// options other than the encoder's) is cut at key-frame accuracy instead: the job succeeds, the
// fallback is logged and nothing of the failed attempt is left beside the output.
TEST(SmartCutTest, FallsBackToKeyFrameAccuracy)
{
    const QString dir = TestEnv::makeTempDir();
    const QString sources = TestEnv::makeTempDir();
    // The loop filter bit, after the rate: pictures still decode, with other options than the
    // encoder's.
    const QString wmv2 = sources + QStringLiteral("/wmv2_loop_filter.wmv");
    ASSERT_TRUE(
        writeWithHeader(TestEnv::fixture(QStringLiteral("wmv_wmv2_wmav2.wmv")), wmv2, [](AVCodecParameters *par) {
            if (par->extradata_size >= 4)
                par->extradata[2] ^= 0x40;
        }));
    for (const QString &source : {TestEnv::fixture(QStringLiteral("avi_mpeg4_matrix.avi")), wmv2}) {
        SCOPED_TRACE(source.toStdString());
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u);
        const QString name = QStringLiteral("out.") + QFileInfo(source).suffix();
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, dir + QLatin1Char('/') + name, original.pictures[13].time,
                                                      original.pictures[33].time));
        root.timelines[0].groups[0].tracks[0].accuracy = timeline::Accuracy::Frame;
        const QString log = runJob(root, dir);
        EXPECT_TRUE(log.contains(QStringLiteral("Frame-accurate cut fell back to key-frame accuracy")))
            << log.toStdString();
        const Decoding cut = decodeAll(dir + QLatin1Char('/') + name);
        EXPECT_EQ(cut.errors, 0);
        ASSERT_FALSE(cut.pictures.empty());
        EXPECT_TRUE(cut.pictures.front().intra);
        EXPECT_GE(cut.pictures.size(), 20u);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QFile::remove(dir + QLatin1Char('/') + name);
    }
}

// A fragment whose head fails is cut again at key-frame accuracy alone: the fragments before and
// after it stay frame-accurate and the reason is logged; a head that leaves a wrong reference for
// the copied pictures after it (they decode, but otherwise than in the source) is caught by the
// seam's check and falls back alike.
TEST(SmartCutTest, FallsBackForTheFailedFragmentOnly)
{
    const QString dir = TestEnv::makeTempDir();
    struct Case
    {
        const char *fixture;
        bool wrongReference; // else the head fails to encode
        std::vector<Range> ranges;
        int failing;
        const char *reason; // in the log
    };
    const Case cases[] = {
        {"avi_mpeg4_mp3.avi", false, {{3, 9}, {13, 33}, {35, 45}}, 1, "made to fail"},
        // The first of four falls back to the file's first key frame, which the source shows for
        // two frames (an empty chunk follows it); the second head is finished while the fourth
        // fragment is cut.
        {"avi_mpeg4_mp3.avi", false, {{3, 8}, {14, 20}, {25, 31}, {37, 45}}, 0, "made to fail"},
        {"wmv_wmv2_wmav2.wmv", false, {{13, 20}, {25, 33}}, 0, "made to fail"},
        {"avi_mpeg4_bframes.avi", false, {{3, 9}, {13, 33}, {35, 45}}, 1, "made to fail"},
        // The copied pictures decode without errors but show the head's changes: only comparing
        // them with the source's finds that.
        {"avi_msmpeg4v3.avi", true, {{3, 9}, {13, 33}}, 1, "otherwise than the source"},
        {"wmv_wmv2_wmav2.wmv", true, {{13, 33}, {35, 45}}, 0, "otherwise than the source"},
        // B-frames copied after the key frame refer to the head's last picture.
        {"avi_mpeg4_bframes.avi", true, {{13, 33}, {35, 45}}, 0, "its seam"},
    };
    for (const Case &c : cases) {
        const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u) << c.fixture;
        std::vector<Fragment> fragments;
        for (const Range &range : c.ranges)
            fragments.push_back({source, &original, range, fragments.size() == static_cast<std::size_t>(c.failing)});
        FaultPlan faults;
        (c.wrongReference ? faults.wrongReference : faults.failedHead) = c.failing;
        const QString output = dir + QStringLiteral("/fallback.") + QFileInfo(source).suffix();
        const QString log = checkCut(fragments, output, dir, &faults);
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << log.toStdString();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(output).fileName()});
        QFile::remove(output);
    }
}

// A read or write failure ends the task with its error: nothing is cut again, nothing is left.
TEST(SmartCutTest, ReadAndWriteFailuresEndTheTask)
{
    const QString dir = TestEnv::makeTempDir();
    for (const char *fixture : {"avi_mpeg4_mp3.avi", "avi_mpeg4_bframes.avi"}) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u) << fixture;
        for (const bool reading : {true, false}) {
            SCOPED_TRACE(reading ? "read" : "write");
            KVN_TimeLine task = enginetest::trimTask(source, dir + QStringLiteral("/out.avi"), original.pictures[13].time,
                                                     original.pictures[45].time);
            task.groups[0].tracks[0].accuracy = timeline::Accuracy::Frame;
            InterruptingContext context;
            if (reading) {
                context.plan.readError = EIO;
                context.plan.readFrom = QFileInfo(source).size() / 2;
            } else {
                context.plan.writeError = EIO;
            }
            JobState job;
            QString errorText;
            const HRESULT hr = runEngineTask(task, 0, 0, job, context, errorText);
            EXPECT_EQ(hr, platform::hresultFromErrno(EIO)) << fixture << " " << errorText.toStdString();
            EXPECT_FALSE(errorText.isEmpty());
            EXPECT_EQ(context.logged, QStringList{}) << fixture;
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{}) << fixture;
        }
    }
}

// The pictures encoded again are written into the finished file while it still has its temporary
// name: the work sees the complete bytes there, nothing is under the final name yet, and a result
// other than S_OK leaves no file at all.
TEST(SmartCutTest, FinishedFileIsWorkedOnBeforeItIsRenamed)
{
    const QString dir = TestEnv::makeTempDir();
    const QString path = dir + QStringLiteral("/out.avi");
    for (const HRESULT result : {S_OK, S_FALSE, E_FAIL}) {
        SCOPED_TRACE(result);
        QString errorText;
        OutputFile out;
        ASSERT_EQ(out.open(path, false, errorText), S_OK);
        avio_write(out.io(), reinterpret_cast<const unsigned char *>("ROOMROOM"), 8);
        QByteArray seen;
        bool finalExisted = true;
        const HRESULT hr = out.commit(errorText, [&](const QString &written) {
            finalExisted = QFileInfo::exists(path);
            QFile file(written);
            if (!file.open(QIODevice::ReadWrite))
                return E_FAIL;
            seen = file.read(8);
            file.seek(4);
            file.write("FULL");
            return result;
        });
        EXPECT_EQ(hr, result);
        EXPECT_EQ(seen, QByteArray("ROOMROOM"));
        EXPECT_FALSE(finalExisted);
        QFile file(path);
        if (result == S_OK) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("ROOMFULL"));
        } else {
            EXPECT_FALSE(file.exists());
        }
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                  result == S_OK ? QStringList{QStringLiteral("out.avi")} : QStringList{});
        QFile::remove(path);
    }
}
