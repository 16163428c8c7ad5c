#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"

#include "common/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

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

constexpr std::int64_t kFrame = 400'000; // 25 frames per second

struct Picture
{
    std::int64_t time = 0; // 100-ns from the file's start
    bool intra = false;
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
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            Picture p;
            p.intra = frame->pict_type == AV_PICTURE_TYPE_I;
            p.time =
                av_rescale_q(frame->best_effort_timestamp, ctx->streams[v]->time_base, AVRational{1, 10000000}) - start;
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
            result.firstAudio = av_rescale_q(packet->pts, tb, AVRational{1, 10000000}) - start;
            result.audioFrame = av_rescale_q(packet->duration, tb, AVRational{1, 10000000});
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

} // namespace

// Frame-accurate cuts of each codec: the output holds exactly the pictures asked, the ones encoded
// again close to the source, the copied ones bit-identical, with rising times and the audio
// starting within one audio frame of the video.
TEST(SmartCutTest, CutsAtTheFramesAsked)
{
    const char *const fixtures[] = {"avi_mpeg4_mp3.avi", "avi_msmpeg4v2.avi",  "avi_msmpeg4v3.avi",
                                    "avi_h263.avi",      "wmv_wmv1_wmav2.wmv", "wmv_wmv2_wmav2.wmv"};
    // Pictures [first, end) by their number in the source; the fixtures have a key frame every 12
    // pictures, so the first range starts inside a group and ends inside another, the second
    // starts on a key frame and the third lies inside the first group.
    struct Range
    {
        int first, end;
    };
    const Range ranges[] = {{13, 33}, {0, 6}, {3, 9}};
    const QString dir = TestEnv::makeTempDir();
    for (const char *fixture : fixtures) {
        const QString source = TestEnv::fixture(QString::fromLatin1(fixture));
        const Decoding original = decodeAll(source);
        ASSERT_EQ(original.pictures.size(), 50u) << fixture;
        for (Range range : ranges) {
            if (range.first == 0) // the second key frame and the 6 pictures from it
                for (int i = 1; i < 50; ++i)
                    if (original.pictures[i].intra) {
                        range = {i, i + 6};
                        break;
                    }
            const std::int64_t start = original.pictures[range.first].time;
            const std::int64_t stop = original.pictures[range.end].time;
            // The first picture that is copied: the first key frame at or after the start.
            int firstCopied = range.end;
            for (int i = range.first; i < range.end; ++i)
                if (original.pictures[i].intra) {
                    firstCopied = i;
                    break;
                }
            SCOPED_TRACE(
                QStringLiteral("%1 %2..%3").arg(QLatin1String(fixture)).arg(range.first).arg(range.end).toStdString());
            const QString output = dir + QStringLiteral("/cut_%1_").arg(range.first) + QLatin1String(fixture);
            KVN_TimeLines root;
            root.timelines.push_back(enginetest::trimTask(source, output, start, stop));
            root.timelines[0].groups[0].tracks[0].accuracy = timeline::Accuracy::Frame;
            auto engine = platform::makeCom<CEditEngineControl>();
            auto config = ComPtr<IEditEngineControl>(engine.get()).as<IModuleConfig>(IID_IModuleConfig);
            auto recorder = platform::makeCom<Recorder>();
            ASSERT_EQ(engine->SetCallback(recorder.get()), S_OK);
            const Variant logFolder(dir);
            ASSERT_EQ(config->SetValue(&Param::LogFolder, &logFolder), S_OK);
            const Variant job(enginetest::jobText(root));
            ASSERT_EQ(config->SetValue(&Param::JobText, &job), S_OK);
            ASSERT_EQ(engine->Start(), S_OK);
            ASSERT_TRUE(recorder->waitForStops(1));
            ASSERT_EQ(engine->SetCallback(nullptr), S_OK);
            ASSERT_EQ(recorder->sequence(), QStringLiteral("ST")) << recorder->events()[1].text.toStdString();
            // A fallback to key-frame accuracy would be logged.
            QFile log(dir + QStringLiteral("/KVN_EditEngine.log"));
            if (log.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << log.readAll().toStdString();
                log.remove();
            }

            const Decoding cut = decodeAll(output);
            EXPECT_EQ(cut.errors, 0);
            ASSERT_EQ(static_cast<int>(cut.pictures.size()), range.end - range.first);
            for (int i = 0; i < static_cast<int>(cut.pictures.size()); ++i) {
                SCOPED_TRACE(i);
                const Picture &out = cut.pictures[i];
                const Picture &in = original.pictures[range.first + i];
                if (i > 0) {
                    EXPECT_GT(out.time, cut.pictures[i - 1].time);
                }
                // Times count from the first picture (a container may start it after 0).
                EXPECT_NEAR(out.time - cut.pictures[0].time, in.time - start, kFrame / 4);
                if (range.first + i >= firstCopied) {
                    EXPECT_EQ(out.luma, in.luma);
                } else {
                    EXPECT_GT(psnr(out.luma, in.luma), 35.0);
                }
            }
            ASSERT_NE(cut.firstAudio, INT64_MIN);
            EXPECT_LE(std::abs(cut.firstAudio - cut.pictures[0].time), std::max<std::int64_t>(cut.audioFrame, kFrame));
        }
    }
}
