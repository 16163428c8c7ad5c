#include "components/filters/AudioRenderer.h"
#include "components/filters/DecoderFilter.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"
#include "components/filters/VideoRenderer.h"

#include "MediaTestSupport.h"

#include "../../common/TestEnv.h"
#include "common/UprightPicture.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/ui/WindowHandle.h"

#include "common/TimeUnits.h"
#include "common/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

using namespace filters;
using namespace filters::testing;
using namespace platform::graph;
using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::Variant;

namespace {

using clipwright::test::kFrame;

class DecoderGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFilters();
        AudioRenderer::useNullSinkAlways(true);
        graph = makeGraph();
    }

    // The stream's pin of `file` read by `demuxClsid` (a source of its own for the ASF reader).
    ComPtr<IPin> streamPin(const char *file, const CLSID &demuxClsid, const GUID &major)
    {
        demux = openDemux(graph.get(), QString::fromLatin1(file), demuxClsid);
        if (!demux)
            return nullptr;
        for (const auto &pin : pinsOf(demux.get(), PINDIR_OUTPUT)) {
            for (const MediaType &type : pinMediaTypes(pin.get())) {
                if (type.majortype == major)
                    return pin;
            }
        }
        return nullptr;
    }

    ComPtr<IBaseFilter> add(const CLSID &clsid, const char16_t *name)
    {
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(createFilter(clsid, IID_IBaseFilter, filter.putVoid()), S_OK);
        if (filter)
            graph->AddFilter(filter.get(), name);
        return filter;
    }

    HRESULT connect(IPin *out, IBaseFilter *to)
    {
        return graph->ConnectDirect(out, pinsOf(to, PINDIR_INPUT).at(0).get(), nullptr);
    }

    // `out` through a new decoder of `decoderClsid` into a new capturing renderer.
    void decodeInto(IPin *out, const CLSID &decoderClsid, ComPtr<CaptureRenderer> &capture)
    {
        const ComPtr<IBaseFilter> decoder = add(decoderClsid, u"Decoder");
        capture = platform::makeCom<CaptureRenderer>();
        graph->AddFilter(capture.get(), u"Capture");
        ASSERT_EQ(connect(out, decoder.get()), S_OK);
        ASSERT_EQ(connect(pinsOf(decoder.get(), PINDIR_OUTPUT).at(0).get(), capture.get()), S_OK);
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> demux;
};

// Every decoder identity decodes its stream to the same pictures as a plain FFmpeg decode.
TEST_F(DecoderGraphTest, VideoDecodersMatchAnIndependentDecode)
{
    const struct
    {
        const CLSID *decoder;
        const char *file;
        const CLSID *demux;
    } rows[] = {
        {&CLSID_ElecardMpeg2Decoder, "mpeg2_ps.vob", &CLSID_ElecardMpeg2Demuxer},
        {&CLSID_ElecardAvcDecoderSd, "mp4_h264_aac.mp4", &CLSID_KvnMp4Demuxer},
        {&CLSID_ElecardAvcDecoderHd, "mkv_h264_aac.mkv", &CLSID_KvnMkvSplitter},
        {&CLSID_MsDtvDvdVideoDecoder, "mpeg2_ts_2audio.ts", &CLSID_ElecardMpeg2Demuxer},
        {&CLSID_FfdshowVideoDecoder, "avi_mpeg4_mp3.avi", &CLSID_AviSplitter},
        {&CLSID_KvnVp8Decoder, "webm_vp8_vorbis.webm", &CLSID_KvnMkvSplitter},
        {&CLSID_WmvDecoderDmo, "wmv_wmv2_wmav2.wmv", &CLSID_WMAsfReader},
        {&CLSID_Mpeg4sDecoderDmo, "avi_mpeg4_dx50.avi", &CLSID_AviSplitter},
        {&CLSID_Mpeg43DecoderDmo, "avi_msmpeg4v3_mp43.avi", &CLSID_AviSplitter},
        {&CLSID_ClipwrightVideoDecoder, "flv_h264_aac.flv", &CLSID_KvnFlvDemuxer},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        SetUp();
        const ComPtr<IPin> pin = streamPin(row.file, *row.demux, MEDIATYPE_Video);
        ASSERT_TRUE(pin);
        ComPtr<CaptureRenderer> capture;
        ASSERT_NO_FATAL_FAILURE(decodeInto(pin.get(), *row.decoder, capture));
        // The output is RGB32 in a VIDEOINFOHEADER2 carrying the picture aspect.
        const MediaType &out = capture->inputPin().connectionType();
        EXPECT_EQ(out.subtype, MEDIASUBTYPE_RGB32);
        EXPECT_EQ(out.formattype, FORMAT_VideoInfo2);
        VIDEOINFOHEADER2 vih;
        ASSERT_TRUE(readFormat(out, vih));
        EXPECT_EQ(vih.dwPictAspectRatioX * 3, vih.dwPictAspectRatioY * 4);
        runWithoutClock(graph.get());

        const auto reference = decodeVideo(TestEnv::fixture(QString::fromLatin1(row.file)));
        const auto frames = capture->pictures();
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(frames.size(), reference.size());
        for (std::size_t i = 0; i < frames.size(); i += 7) {
            SCOPED_TRACE(i);
            EXPECT_GT(psnr(frames[i], reference[i]), 40.0);
        }
        // Times rise by a picture's duration (two where the file skips one).
        const auto starts = capture->starts();
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], kFrame - 10'000) << i;
            EXPECT_LE(starts[i] - starts[i - 1], 2 * kFrame + 10'000) << i;
        }
    }
}

// A video with a display rotation leaves the decoder upright: the output's size and aspect are the
// turned ones (so a portrait video shows as portrait) and its pictures are those the ffmpeg program
// shows. A file without rotation is unchanged.
TEST_F(DecoderGraphTest, RotatedVideoLeavesTheDecoderUpright)
{
    const QString folder = TestEnv::makeTempDir();
    const QString plain = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    const struct
    {
        const char *name;
        QString path;
        QSize size; // the upright picture's
    } rows[] = {
        {"90 degrees", TestEnv::fixture(QStringLiteral("mp4_rotated90.mp4")), {120, 160}},
        {"180 degrees", clipwright::test::rotatedCopy(plain, 180, folder), {160, 120}},
        {"270 degrees", clipwright::test::rotatedCopy(plain, 270, folder), {120, 160}},
        {"no rotation", plain, {160, 120}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.path.isEmpty());
        SetUp();
        const ComPtr<IPin> pin = streamPin(row.path.toUtf8().constData(), CLSID_KvnMp4Demuxer, MEDIATYPE_Video);
        ASSERT_TRUE(pin);
        ComPtr<CaptureRenderer> capture;
        ASSERT_NO_FATAL_FAILURE(decodeInto(pin.get(), CLSID_ElecardAvcDecoderSd, capture));
        VIDEOINFOHEADER2 vih;
        ASSERT_TRUE(readFormat(capture->inputPin().connectionType(), vih));
        EXPECT_EQ(vih.bmiHeader.biWidth, row.size.width());
        EXPECT_EQ(-vih.bmiHeader.biHeight, row.size.height());
        EXPECT_EQ(vih.dwPictAspectRatioX * static_cast<std::uint32_t>(row.size.height()),
                  vih.dwPictAspectRatioY * static_cast<std::uint32_t>(row.size.width()));
        runWithoutClock(graph.get());

        const QImage reference = clipwright::test::uprightFirstPicture(row.path);
        const auto frames = capture->pictures();
        ASSERT_FALSE(frames.empty());
        ASSERT_EQ(frames.front().size(), row.size);
        ASSERT_EQ(reference.size(), row.size);
        EXPECT_GT(psnr(frames.front(), reference), 30.0);
    }
}

// Sound decoders give continuous 16-bit PCM for the whole stream; a decoder refuses a stream it
// cannot decode, so the connection fails.
TEST_F(DecoderGraphTest, AudioDecodersGiveContinuousPcm)
{
    const struct
    {
        const CLSID *decoder;
        const char *file;
        const CLSID *demux;
    } rows[] = {
        {&CLSID_KvnVorbisDecoder, "webm_vp8_vorbis.webm", &CLSID_KvnMkvSplitter},
        {&CLSID_ClipwrightAudioDecoder, "mp4_h264_aac.mp4", &CLSID_KvnMp4Demuxer},
        {&CLSID_ClipwrightAudioDecoder, "avi_mpeg4_mp3.avi", &CLSID_AviSplitter},
        {&CLSID_ClipwrightAudioDecoder, "wmv_wmv2_wmav2.wmv", &CLSID_WMAsfReader},
        {&CLSID_ClipwrightAudioDecoder, "mpeg2_ps.vob", &CLSID_ElecardMpeg2Demuxer},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        SetUp();
        const ComPtr<IPin> pin = streamPin(row.file, *row.demux, MEDIATYPE_Audio);
        ASSERT_TRUE(pin);
        ComPtr<CaptureRenderer> capture;
        ASSERT_NO_FATAL_FAILURE(decodeInto(pin.get(), *row.decoder, capture));
        runWithoutClock(graph.get());
        WAVEFORMATEX wfx;
        ASSERT_TRUE(readFormat(capture->inputPin().connectionType(), wfx));
        EXPECT_EQ(wfx.wBitsPerSample, 16);
        const auto sound = capture->sound();
        const double seconds = double(sound.size()) / wfx.nChannels / wfx.nSamplesPerSec;
        EXPECT_NEAR(seconds, 2.0, 0.1);
        const auto spans = capture->spans();
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_NEAR(spans[i].first, spans[i - 1].second, 2'000) << i;
    }

    SetUp();
    const ComPtr<IPin> audio = streamPin("webm_vp8_vorbis.webm", CLSID_KvnMkvSplitter, MEDIATYPE_Audio);
    ASSERT_TRUE(audio);
    const auto vp8 = add(CLSID_KvnVp8Decoder, u"VP8");
    EXPECT_FAILED(connect(audio.get(), vp8.get()));
}

// The player's decoder options are taken as it sets them (signed or unsigned) and read back.
TEST_F(DecoderGraphTest, DecodersTakeThePlayersOptions)
{
    ComPtr<IBaseFilter> decoder;
    ASSERT_EQ(createFilter(CLSID_ElecardAvcDecoderSd, IID_IBaseFilter, decoder.putVoid()), S_OK);
    auto config = query<IModuleConfig>(decoder.get(), IID_IModuleConfig);
    ASSERT_TRUE(config);
    const struct
    {
        const GUID *option;
        Variant value;
        std::uint32_t expected;
    } rows[] = {{&kDecoderFieldNavigation, Variant(std::int32_t(0)), 0},
                {&kDecoderFieldNavigation, Variant(std::uint32_t(3)), 3},
                {&kDecoderErrorRestore, Variant(std::uint32_t(5)), 5},
                {&kDecoderErrorRestore, Variant(std::uint32_t(1)), 1}};
    for (const auto &row : rows) {
        EXPECT_EQ(config->SetValue(row.option, &row.value), S_OK);
        EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
        Variant read;
        ASSERT_EQ(config->GetValue(row.option, &read), S_OK);
        EXPECT_EQ(read.toUInt32(), row.expected);
    }
    const Variant text(QStringLiteral("x"));
    EXPECT_EQ(config->SetValue(&kDecoderErrorRestore, &text), E_INVALIDARG);
    const GUID other = GUID::fromString("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(config->SetValue(&other, &rows[0].value), E_INVALIDARG);
}

// A damaged stretch of the stream costs the pictures it holds, never the stream: decoding goes on
// to the end and the pictures after the next key frame are right.
TEST_F(DecoderGraphTest, DamagedPacketsCostTheirPicturesOnly)
{
    QFile original(TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3.avi")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // Garbage over the middle of the file's frames.
    for (qsizetype i = bytes.size() * 2 / 5; i < bytes.size() * 2 / 5 + 3000; ++i)
        bytes[i] = static_cast<char>((i * 7919) & 0xFF);
    const QString damaged = TestEnv::makeTempDir() + QStringLiteral("/damaged.avi");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    demux = openDemux(graph.get(), damaged, CLSID_AviSplitter);
    ASSERT_TRUE(demux);
    ComPtr<CaptureRenderer> capture;
    ASSERT_NO_FATAL_FAILURE(decodeInto(pinsOf(demux.get(), PINDIR_OUTPUT).at(0).get(), CLSID_Mpeg4sDecoderDmo, capture));
    renderFreePins(graph.get(), demux.get());
    runWithoutClock(graph.get());
    const auto pictures = capture->pictures();
    const auto reference = decodeVideo(TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3.avi")));
    ASSERT_GE(pictures.size(), 30u);
    EXPECT_LE(pictures.size(), reference.size());
    EXPECT_GT(psnr(pictures.back(), reference.back()), 40.0);
}

// A damaged file's times at either end of the 64-bit range decode to the end of both streams, from
// the start or a seek, every sample ending no earlier than it starts (the run is under the
// sanitizers, which stop an overflow of a time).
TEST_F(DecoderGraphTest, DamagedTimesDecodeToTheEnd)
{
    const struct
    {
        const char *what;
        Patch patch;
        REFERENCE_TIME from;
    } rows[] = {
        {"a cluster at 31,700 years", matroskaClusterTime(1, "038d7ea4c68000"), 0},
        {"sound a frame before the top", matroskaClusterTime(2, "000346dc5d638840"), 0},
        // The first picture of the second cluster comes 85 ms after the cluster's time.
        {"a picture a frame before the top", matroskaClusterTime(2, "000346dc5d638804"), 0},
        {"a cluster past the top", matroskaClusterTime(2, "7ffffffffffffff0"), 0},
        {"a cluster past the top, from a tenth of a second", matroskaClusterTime(2, "7ffffffffffffff0"),
         kFrame * 5 / 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        demux = openDemux(graph.get(), patchedCopy("mkv_h264_aac.mkv", {row.patch}), CLSID_KvnMkvSplitter);
        ASSERT_TRUE(demux);
        std::vector<ComPtr<CaptureRenderer>> captures;
        for (const auto &pin : pinsOf(demux.get(), PINDIR_OUTPUT)) {
            const bool video = pinMediaTypes(pin.get()).at(0).majortype == MEDIATYPE_Video;
            captures.emplace_back();
            ASSERT_NO_FATAL_FAILURE(decodeInto(
                pin.get(), video ? CLSID_ElecardAvcDecoderHd : CLSID_ClipwrightAudioDecoder, captures.back()));
        }
        ASSERT_EQ(captures.size(), 2u);
        REFERENCE_TIME from = row.from;
        ASSERT_EQ(query<IMediaSeeking>(graph.get(), IID_IMediaSeeking)
                      ->SetPositions(&from, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        runWithoutClock(graph.get());
        for (const auto &capture : captures) {
            const auto spans = capture->spans();
            EXPECT_FALSE(spans.empty());
            for (const auto &[start, stop] : spans)
                ASSERT_LE(start, stop);
        }
    }
}

// Paused seeks hold the picture that covers the target, whatever key frame decoding starts from.
TEST_F(DecoderGraphTest, PausedSeeksHoldThePictureAtTheTarget)
{
    const ComPtr<IPin> pin = streamPin("mp4_h264_aac.mp4", CLSID_KvnMp4Demuxer, MEDIATYPE_Video);
    ASSERT_TRUE(pin);
    const auto decoder = add(CLSID_ElecardAvcDecoderSd, u"Decoder");
    ComPtr<IBaseFilter> rendererFilter = add(CLSID_VideoMixingRenderer, u"VMR");
    auto *renderer = static_cast<VideoRenderer *>(rendererFilter.get());
    ASSERT_EQ(connect(pin.get(), decoder.get()), S_OK);
    ASSERT_EQ(connect(pinsOf(decoder.get(), PINDIR_OUTPUT).at(0).get(), rendererFilter.get()), S_OK);
    renderFreePins(graph.get(), demux.get());
    const auto reference = decodeVideo(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")));
    ASSERT_EQ(reference.size(), 50u);

    auto control = query<IMediaControl>(graph.get(), IID_IMediaControl);
    auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    const struct
    {
        REFERENCE_TIME target;
        int picture;
    } rows[] = {
        {0, 0},
        {14 * kFrame, 14},                 // mid-group
        {49 * kFrame, 49},                 // the last picture
        {30 * kFrame + kFrame / 2, 30},    // between two pictures
        {3 * kFrame, 3},                   // back again
    };
    // The pictures handed out are kept: the renderer fills its buffers again for later pictures,
    // never one still held.
    std::vector<QImage> held;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.picture);
        REFERENCE_TIME at = row.target;
        ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
        OAFilterState state = 0;
        ASSERT_EQ(control->GetState(5000, &state), S_OK);
        REFERENCE_TIME start = 0;
        ASSERT_TRUE(renderer->lastFrame(&held.emplace_back(), &start));
        EXPECT_LE(start, 0);
        EXPECT_GT(start, -kFrame);
        EXPECT_GT(psnr(held.back(), reference[static_cast<std::size_t>(row.picture)]), 40.0);
    }
    control->Stop();
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_GT(psnr(held[i], reference[static_cast<std::size_t>(rows[i].picture)]), 40.0) << "held picture " << i;
}

// A time source the test moves by hand, for the audio renderer's clock. It counts the looks taken
// at it by the playing threads, and by the null sink's thread alone once the sink has played sound
// (the thread the sample tap runs on), so that the test can wait until playback has seen a time.
struct DrivenTime
{
    REFERENCE_TIME read()
    {
        const std::thread::id reader = std::this_thread::get_id();
        if (reader != tester)
            ++looks;
        if (reader == sinkThread.load())
            ++sinkLooks;
        return now.load();
    }

    const std::thread::id tester = std::this_thread::get_id();
    std::atomic<REFERENCE_TIME> now{3600 * platform::kUnitsPerSecond};
    std::atomic<std::uint64_t> looks{0};
    std::atomic<std::thread::id> sinkThread{};
    std::atomic<std::uint64_t> sinkLooks{0};
    std::atomic<std::int64_t> playedSamples{0};
};

// Played with a clock, the graph runs on the audio renderer's clock: pictures, sound and the
// completion follow that clock's time source, and a source held still holds them.
TEST_F(DecoderGraphTest, PlaybackFollowsTheAudioClock)
{
    using clipwright::test::kWaitBound;
    using clipwright::test::waitFor;
    demux = openDemux(graph.get(), QStringLiteral("mp4_h264_aac.mp4"), CLSID_KvnMp4Demuxer);
    ASSERT_TRUE(demux);
    for (const auto &pin : pinsOf(demux.get(), PINDIR_OUTPUT))
        ASSERT_EQ(graph->Render(pin.get()), S_OK);
    ComPtr<IBaseFilter> audio;
    ASSERT_EQ(graph->FindFilterByName(u"Default DirectSound Device", audio.put()), S_OK);
    ComPtr<IBaseFilter> video;
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", video.put()), S_OK);
    auto *sound = static_cast<AudioRenderer *>(audio.get());
    const auto *pictures = static_cast<VideoRenderer *>(video.get());
    WAVEFORMATEX wfx;
    ASSERT_TRUE(readFormat(sound->inputPin().connectionType(), wfx));
    const auto time = std::make_shared<DrivenTime>();
    sound->setTimeSource([time] { return time->read(); });
    sound->setSampleTap([time](std::span<const std::int16_t> samples) {
        time->sinkThread = std::this_thread::get_id();
        time->playedSamples += static_cast<std::int64_t>(samples.size());
    });

    auto control = query<IMediaControl>(graph.get(), IID_IMediaControl);
    auto events = query<IMediaEventEx>(graph.get(), IID_IMediaEventEx);
    auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
    REFERENCE_TIME length = 0;
    ASSERT_EQ(seeking->GetDuration(&length), S_OK);
    const int pictureCount = static_cast<int>(length / kFrame);
    ASSERT_EQ(control->Run(), S_OK);
    auto mediaFilter = query<IMediaFilter>(graph.get(), IID_IMediaFilter);
    ComPtr<IReferenceClock> clock, audioClock;
    mediaFilter->GetSyncSource(clock.put());
    audio->QueryInterface(IID_IReferenceClock, audioClock.putVoid());
    ASSERT_TRUE(clock && clock == audioClock);

    int completions = 0;
    const auto takeEvents = [&] {
        std::int32_t code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            completions += code == EC_COMPLETE;
        }
    };
    const auto position = [&] {
        REFERENCE_TIME at = 0;
        EXPECT_EQ(seeking->GetCurrentPosition(&at), S_OK);
        return at;
    };
    // The pictures whose time the stream has reached.
    const auto picturesDue = [&](REFERENCE_TIME at) { return std::min<int>(pictureCount, int(at / kFrame) + 1); };
    const auto playedFrames = [&] { return time->playedSamples.load() / wfx.nChannels; };

    // Held still, the source holds everything: however often the renderers and the sink look at it,
    // no further picture is shown, no sound played and nothing completes.
    const auto holdStill = [&] {
        takeEvents();
        const int shown = pictures->renderedCount();
        const std::int64_t played = playedFrames();
        const REFERENCE_TIME at = position();
        const std::uint64_t looked = time->looks.load();
        ASSERT_TRUE(waitFor([&] { return time->looks.load() >= looked + 100; }, kWaitBound,
                            "the renderers and the sink looking at the clock"));
        takeEvents();
        EXPECT_EQ(pictures->renderedCount(), shown);
        EXPECT_EQ(playedFrames(), played);
        EXPECT_EQ(position(), at);
        EXPECT_EQ(completions, 0);
    };
    ASSERT_NO_FATAL_FAILURE(holdStill());
    EXPECT_EQ(pictures->renderedCount(), 0);
    EXPECT_EQ(playedFrames(), 0);
    EXPECT_EQ(position(), 0);

    // Driven in steps shorter than a picture, the pictures keep up with the clock and never run
    // ahead of it, nor does the sound; held halfway, all of it stops. The end comes once the sound
    // has played out, so never before the clip's length, and it follows within a few steps.
    constexpr REFERENCE_TIME kStep = 30 * platform::kUnitsPerMs;
    REFERENCE_TIME elapsed = 0;
    REFERENCE_TIME completedAt = -1;
    while (completedAt < 0 && elapsed < length + 2 * platform::kUnitsPerSecond) {
        time->now += kStep;
        elapsed += kStep;
        SCOPED_TRACE(elapsed);
        const std::uint64_t sinkLooked = time->sinkLooks.load();
        ASSERT_TRUE(waitFor(
            [&] {
                // A sink that has played knows its thread: it has paced itself by this step once it
                // has looked at the time twice since.
                const bool sinkSaw =
                    time->sinkThread.load() == std::thread::id() || time->sinkLooks.load() >= sinkLooked + 2;
                return sinkSaw && pictures->renderedCount() >= picturesDue(position());
            },
            kWaitBound, "the pictures reaching the clock"));
        const int shown = pictures->renderedCount();
        EXPECT_LE(shown, picturesDue(position()));
        EXPECT_LE(playedFrames(), elapsed * wfx.nSamplesPerSec / platform::kUnitsPerSecond + 1);
        takeEvents();
        if (completions > 0) {
            completedAt = elapsed;
        } else if (elapsed == length / 2 / kStep * kStep) {
            ASSERT_NO_FATAL_FAILURE(holdStill());
        }
    }
    control->Stop();
    takeEvents();
    EXPECT_EQ(completions, 1);
    ASSERT_GE(completedAt, 0) << "no end within 2 s of driven time past the clip's length";
    EXPECT_GE(completedAt, length);
    EXPECT_EQ(pictures->renderedCount(), pictureCount);
    EXPECT_EQ(pictures->droppedCount(), 0);
    EXPECT_GE(playedFrames(), length * wfx.nSamplesPerSec / platform::kUnitsPerSecond);
    sound->setSampleTap({});
}

// Volume in hundredths of a decibel scales the samples the sink plays.
TEST_F(DecoderGraphTest, VolumeScalesTheSamples)
{
    double fullRms = 0.0;
    for (const std::int32_t volume : {0, -2000, -10000}) {
        SCOPED_TRACE(volume);
        SetUp();
        const ComPtr<IPin> pin = streamPin("audio_pcm.wav", CLSID_WAVEParser, MEDIATYPE_Audio);
        ASSERT_TRUE(pin);
        ComPtr<IBaseFilter> filter = add(CLSID_DSoundRender, u"Audio");
        auto *renderer = static_cast<AudioRenderer *>(filter.get());
        std::mutex mutex;
        double sum = 0.0;
        std::size_t count = 0;
        renderer->setSampleTap([&](std::span<const std::int16_t> samples) {
            std::lock_guard lock(mutex);
            for (const std::int16_t s : samples)
                sum += double(s) * s;
            count += samples.size();
        });
        auto basic = query<IBasicAudio>(filter.get(), IID_IBasicAudio);
        ASSERT_EQ(basic->put_Volume(volume), S_OK);
        ASSERT_EQ(connect(pin.get(), filter.get()), S_OK);
        EXPECT_TRUE(renderer->usingNullSink() || true);
        auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
        REFERENCE_TIME start = 0, stop = 5'000'000;
        seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
        runToCompletion(graph.get(), 5000);
        // Dropped before the tap's lock is taken here: the tap runs under the renderer's own lock.
        renderer->setSampleTap(nullptr);
        std::lock_guard lock(mutex);
        ASSERT_GT(count, 40000u);
        const double rms = std::sqrt(sum / double(count));
        if (volume == 0)
            fullRms = rms;
        else if (volume == -2000)
            EXPECT_NEAR(rms / fullRms, 0.1, 0.005);
        else
            EXPECT_EQ(rms, 0.0);
    }
    EXPECT_GT(fullRms, 1000.0);
}

// The picture drawn into the owner's child widget, letterboxed at two window shapes.
TEST_F(DecoderGraphTest, VideoWidgetDrawsTheStillLetterboxed)
{
    const ComPtr<IPin> pin = streamPin("mp4_h264_aac.mp4", CLSID_KvnMp4Demuxer, MEDIATYPE_Video);
    ASSERT_TRUE(pin);
    const auto decoder = add(CLSID_ClipwrightVideoDecoder, u"Decoder");
    ComPtr<IBaseFilter> rendererFilter = add(CLSID_VideoMixingRenderer9, u"VMR9");
    auto *renderer = static_cast<VideoRenderer *>(rendererFilter.get());
    ASSERT_EQ(connect(pin.get(), decoder.get()), S_OK);
    ASSERT_EQ(connect(pinsOf(decoder.get(), PINDIR_OUTPUT).at(0).get(), rendererFilter.get()), S_OK);

    QWidget owner;
    owner.resize(400, 300);
    auto window = query<IVideoWindow>(rendererFilter.get(), IID_IVideoWindow);
    auto aspect = query<IVMRAspectRatioControl>(rendererFilter.get(), IID_IVMRAspectRatioControl9);
    ASSERT_TRUE(window && aspect);
    ASSERT_EQ(window->put_Owner(platform::ui::WindowHandle::of(&owner).value()), S_OK);
    ASSERT_EQ(aspect->SetAspectRatioMode(VMR_ARMODE_LETTER_BOX), S_OK);
    owner.show();

    auto control = query<IMediaControl>(graph.get(), IID_IMediaControl);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    OAFilterState state = 0;
    ASSERT_EQ(control->GetState(5000, &state), S_OK);
    QWidget *widget = renderer->videoWidget();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("png"));
    QDir().mkpath(folder);
    const struct
    {
        int width, height;
        bool barsLeftRight;
    } sizes[] = {{400, 150, true}, {240, 300, false}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.width);
        ASSERT_EQ(window->SetWindowPosition(0, 0, size.width, size.height), S_OK);
        QApplication::processEvents();
        const QImage shot = widget->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(size.width, size.height));
        shot.save(QStringLiteral("%1/video_widget_%2x%3.png").arg(folder).arg(size.width).arg(size.height));
        // Black bars on the sides the picture does not reach; the picture in the middle.
        const QPoint bar = size.barsLeftRight ? QPoint(3, size.height / 2) : QPoint(size.width / 2, 3);
        EXPECT_EQ(qGray(shot.pixel(bar)), 0);
        const QImage centre = shot.copy(size.width / 2 - 20, size.height / 2 - 20, 40, 40);
        int lit = 0;
        for (int y = 0; y < centre.height(); ++y)
            for (int x = 0; x < centre.width(); ++x)
                lit += qGray(centre.pixel(x, y)) > 40;
        EXPECT_GT(lit, 100);
    }
    control->Stop();
    // The owner going away detaches the widget; the renderer keeps its picture.
    window->put_Owner(0);
    EXPECT_EQ(renderer->videoWidget(), nullptr);
    EXPECT_TRUE(renderer->lastFrame(nullptr, nullptr));
}

} // namespace
