/*
 * Checks two parts of frame-accurate cutting against a plain reference: decoding into pooled
 * buffers, and encoding a picture again with an encoder that stays open. Both tests get their
 * source pictures from decodeAll, which opens a fixture through openFixture and returns frames
 * that outlive their decoder. The pool test compares pixels with samePixels after the pool's owner
 * is gone. The encoder test compares packets byte for byte with those of an encoder opened anew
 * for each step. Failures in the helpers come back as a null input or an empty or short list,
 * which the tests assert on.
 */
#include "components/editengine/PicturePool.h"
#include "components/editengine/SmartCutHeadEncoder.h"
#include "components/editengine/SmartCutInternal.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

using namespace editengine;
using clipwright::test::TestEnv;

namespace {

struct InputDeleter
{
    void operator()(AVFormatContext *ctx) const { avformat_close_input(&ctx); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

// Null when the file can't be opened, its streams can't be read or it has no video; `video` is a
// usable index only with a non-null result.
InputPtr openFixture(const char *name, int &video)
{
    AVFormatContext *ctx = nullptr;
    const QByteArray path = QFile::encodeName(TestEnv::fixture(QString::fromLatin1(name)));
    if (avformat_open_input(&ctx, path.constData(), nullptr, nullptr) < 0)
        return nullptr;
    // Owned from here, so the returns below close the input; a failed avformat_open_input has
    // already freed its context.
    InputPtr in(ctx);
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        return nullptr;
    video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return video >= 0 ? std::move(in) : nullptr;
}

// Every picture of the fixture's video, decoded with the pool's buffers when there is one; the
// decoder is gone when it returns, its pictures kept. More than one thread: frame threads.
std::vector<FramePtr> decodeAll(const char *name, PicturePool *pool, int threads)
{
    std::vector<FramePtr> pictures;
    int v = -1;
    InputPtr in = openFixture(name, v);
    if (!in)
        return pictures;
    const AVCodecParameters *par = in->streams[v]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    CodecPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), par);
    // Threads and buffer callbacks must be set before avcodec_open2, which sets up the decoder
    // from them.
    decoder->thread_count = threads;
    decoder->thread_type = FF_THREAD_FRAME;
    if (pool)
        pool->serve(decoder.get());
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return pictures;
    PacketPtr packet(av_packet_alloc());
    const auto receive = [&] {
        // Each picture moves into the list, so the loop needs a new frame every time; it ends when
        // the decoder wants more input or is drained.
        for (FramePtr frame(av_frame_alloc()); avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
             frame.reset(av_frame_alloc()))
            pictures.push_back(std::move(frame));
    };
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        if (packet->stream_index == v && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // A null packet starts draining: pictures held back for reordering or by frame threads come
    // out only now.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return pictures;
}

// Compares only the visible bytes of each row, as the two frames may have different strides and
// padding.
bool samePixels(const AVFrame *a, const AVFrame *b)
{
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return false;
    for (int plane = 0; plane < 4 && a->data[plane]; ++plane) {
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(a->format), a->width, plane);
        // Planes after the first have half the rows, rounded up: 5 rows of luma go with 3 of
        // chroma.
        const int rows = plane == 0 ? a->height : AV_CEIL_RSHIFT(a->height, 1);
        for (int y = 0; y < rows; ++y)
            if (!b->data[plane] || !std::equal(a->data[plane] + y * a->linesize[plane],
                                               a->data[plane] + y * a->linesize[plane] + bytes,
                                               b->data[plane] + y * b->linesize[plane]))
                return false;
    }
    return true;
}

} // namespace

// Decoders served by one pool, one after the other, show the pictures the decoder's own buffers
// show, and their pictures outlive the decoders and the pool; one with frame threads keeps its own.
TEST(PicturePoolTest, DecodersShowThePicturesTheirOwnBuffersShow)
{
    for (const char *fixture :
         {"avi_mpeg4_mp3.avi", "avi_mpeg4_bframes.avi", "avi_msmpeg4v3.avi", "avi_h263.avi", "wmv_wmv2_wmav2.wmv"}) {
        SCOPED_TRACE(fixture);
        const std::vector<FramePtr> own = decodeAll(fixture, nullptr, 1);
        ASSERT_FALSE(own.empty());
        // Declared outside the block below, so that the pictures are compared after the test has
        // let go of the pool.
        std::vector<FramePtr> first;
        std::vector<FramePtr> second;
        std::vector<FramePtr> threaded;
        {
            auto pool = std::make_shared<PicturePool>();
            first = decodeAll(fixture, pool.get(), 1);
            // The first run's pictures are still held here: a buffer handed out again too early
            // would change their pixels and fail the comparison below.
            second = decodeAll(fixture, pool.get(), 1);
            threaded = decodeAll(fixture, pool.get(), 3);
        }
        for (const std::vector<FramePtr> *pooled : {&first, &second, &threaded}) {
            ASSERT_EQ(pooled->size(), own.size());
            for (std::size_t i = 0; i < own.size(); ++i)
                EXPECT_TRUE(samePixels((*pooled)[i].get(), own[i].get())) << "picture " << i;
        }
    }
}

// An encoder of rooms takes a picture again at another quantiser (its times only rise): each
// packet is the one a new encoder at that quantiser makes, with the picture's own time.
TEST(HeadEncoderTest, EncodesAPictureAgainAsANewEncoderWould)
{
    int v = -1;
    InputPtr in = openFixture("avi_mpeg4_mp3.avi", v);
    ASSERT_TRUE(in);
    const AVStream *st = in->streams[v];
    std::vector<FramePtr> pictures = decodeAll("avi_mpeg4_mp3.avi", nullptr, 1);
    ASSERT_GE(pictures.size(), 3u);
    EncoderOptions options;
    options.name = QStringLiteral("mpeg4");
    options.intraOnly = true;
    options.threads = 1;
    options.quantizer = 3;
    // (picture, quantiser) in the order the encoder takes them: misses step up, the next picture
    // keeps the step.
    const std::pair<std::size_t, int> steps[] = {{0, 3}, {0, 4}, {0, 8}, {1, 8}, {2, 8}, {2, 31}};
    QString errorText;
    HeadEncoder kept;
    // Opened once for all steps, while the loop opens a new encoder for each.
    ASSERT_EQ(kept.open(st, pictures[0].get(), options, errorText), S_OK) << errorText.toStdString();
    for (const auto &[picture, quantizer] : steps) {
        SCOPED_TRACE(testing::Message() << "picture " << picture << " at " << quantizer);
        std::vector<PacketPtr> again;
        std::vector<PacketPtr> fresh;
        const auto into = [](std::vector<PacketPtr> &packets) {
            return [&packets](AVPacket *p) {
                // The clone holds its own reference to the data, so the packet stays valid after
                // the callback returns.
                packets.emplace_back(av_packet_clone(p));
                return S_OK;
            };
        };
        AVFrame *frame = pictures[picture].get();
        frame->pts = static_cast<std::int64_t>(picture);
        kept.setQuantizer(quantizer);
        ASSERT_EQ(kept.encode(frame, st, errorText, into(again)), S_OK) << errorText.toStdString();

        EncoderOptions alone = options;
        alone.quantizer = quantizer;
        HeadEncoder encoder;
        // The frame has been through the kept encoder, so its time is set again for both to start
        // from the same one.
        frame->pts = static_cast<std::int64_t>(picture);
        ASSERT_EQ(encoder.open(st, frame, alone, errorText), S_OK) << errorText.toStdString();
        ASSERT_EQ(encoder.encode(frame, st, errorText, into(fresh)), S_OK);
        // Flushes the new encoder, so a delayed packet would count too; the kept one is not
        // flushed and must give its packet within the encode call.
        ASSERT_EQ(encoder.encode(nullptr, st, errorText, into(fresh)), S_OK);

        ASSERT_EQ(again.size(), 1u);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(again[0]->pts, fresh[0]->pts);
        // The time follows the picture, not the number of encodes: picture 0 is taken three times
        // and has time 0 in each packet.
        EXPECT_EQ(again[0]->pts, av_rescale_q(static_cast<std::int64_t>(picture), st->time_base, kept.timeBase()));
        // Must hold before the bytes are compared, as std::equal reads as many from the second
        // packet as the first one has.
        ASSERT_EQ(again[0]->size, fresh[0]->size);
        EXPECT_TRUE(std::equal(again[0]->data, again[0]->data + again[0]->size, fresh[0]->data));
    }
}
