/*
 * Drives the edit engine's smaller components through their public interfaces: objects come from
 * createEngineComponent, makeCom or a module's exported entry point, and take their input as
 * Variant values passed to SetValue. Structures travel as a size and a pointer to the test's own
 * memory. A SetValue result is itself the answer for the codec check and the silence request,
 * while a GIF job reports through a callback after Start. Settings therefore have to be in place
 * before the command or start that uses them. The tables run a fresh object per case, so no
 * setting carries over from one row to the next.
 */
#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"
#include "mediaindex/MediaIndexApi.h"
#include "components/editengine/SmartComponents.h"

#include "platform/graph/Formats.h"
#include "platform/graph/MediaType.h"

#include "common/TestEnv.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace editengine;
using clipwright::test::TestEnv;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

// Uses EXPECT because gtest's ASSERT macros need a void function; a failure is recorded and the
// pointer is still returned, so table loops assert on it before use.
ComPtr<IModuleConfig> create(const CLSID &clsid)
{
    ComPtr<IModuleConfig> config;
    EXPECT_EQ(createEngineComponent(clsid, IID_IModuleConfig, reinterpret_cast<void **>(config.put())), S_OK);
    return config;
}

// The array reference accepts just four characters and their terminator, checked when compiled.
// The same code goes into both the subtype and the bitmap header, so the two can't disagree.
platform::graph::MediaType videoType(const char (&fourCC)[5], int width, int height)
{
    VIDEOINFOHEADER vih;
    vih.bmiHeader =
        platform::graph::makeBitmapInfoHeader(width, height, platform::Guid::fromFourCC(fourCC).fourCC(), 24);
    return platform::graph::makeVideoInfo(platform::Guid::fromFourCC(fourCC), vih);
}

} // namespace

// The verdict of a check per video format, the description of the chosen pair and the codecs listed.
TEST(SmartComponentsTest, CapabilityCheckerVerdicts)
{
    struct Case
    {
        const char fourCC[5];
        int width, height;
        HRESULT verdict;
    };
    // Lower-case codes sit beside upper-case ones to show that both are recognised. H263 appears
    // twice because its verdict depends on the size: 352x288 passes and 320x240 doesn't.
    const Case cases[] = {
        {"XVID", 640, 480, S_OK},
        {"divx", 640, 480, S_OK},
        {"DX50", 320, 240, S_OK},
        {"MP42", 320, 240, S_OK},
        {"DIV3", 320, 240, S_OK},
        {"mp43", 320, 240, S_OK},
        {"H263", 352, 288, S_OK},
        {"H263", 320, 240, kNoEncoder}, // not one of the fixed sizes
        {"WMV1", 320, 240, S_OK},
        {"WMV2", 320, 240, S_OK},
        {"WMV3", 320, 240, kNoEncoder},
        {"WVC1", 320, 240, kNoEncoder},
        {"MSS2", 320, 240, kNoEncoder},
        {"H264", 320, 240, kNoDecoder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fourCC);
        ComPtr<IModuleConfig> checker = create(CLSID_FACapabilityChecker);
        ASSERT_TRUE(checker);
        platform::graph::MediaType type = videoType(c.fourCC, c.width, c.height);
        // The base reference makes sizeof give the size of AM_MEDIA_TYPE, the structure handed
        // over, and not that of the C++ type wrapped around it.
        AM_MEDIA_TYPE &plain = type;
        const Variant typeValue(platform::ByteRef{sizeof plain, &plain});
        ASSERT_EQ(checker->SetValue(&CapabilityParam::VideoType, &typeValue), S_OK);
        const Variant check(CapabilityCommand::Check);
        EXPECT_EQ(checker->SetValue(&CapabilityParam::Command, &check), c.verdict);
        Variant description;
        ASSERT_EQ(checker->GetValue(&CapabilityParam::Description, &description), S_OK);
        // A chosen pair reads "decoder|encoder", so one bar means both were found; a refused
        // format must leave no bar.
        EXPECT_EQ(description.toText().count(u'|'), c.verdict == S_OK ? 1 : 0);

        // The codecs of the format: a decoder for every supported format, an encoder where one exists.
        Variant count;
        // Codecs is read in two calls: an empty Variant comes back with the count, then one that
        // refers to a buffer of that many records gets them filled in.
        ASSERT_EQ(checker->GetValue(&CapabilityParam::Codecs, &count), S_OK);
        std::vector<CodecDescriptorRecord> records(count.toInt32());
        Variant array(platform::ByteRef{records.size() * sizeof(CodecDescriptorRecord), records.data()});
        ASSERT_EQ(checker->GetValue(&CapabilityParam::Codecs, &array), S_OK);
        int decoders = 0, encoders = 0;
        for (const CodecDescriptorRecord &r : records) {
            EXPECT_EQ(r.kind, kKindClassId);
            EXPECT_FALSE(r.classId.isNull());
            EXPECT_NE(r.name[0], 0);
            (r.role == kRoleDecoder ? decoders : encoders)++;
        }
        EXPECT_EQ(decoders, c.verdict == kNoDecoder ? 0 : 1);
        // The codec list ignores the picture size, so H263 at 320x240 still lists its encoder
        // although the check refused it. WMV3 has the same verdict but no encoder, and H264 fails
        // the second test because its verdict is kNoDecoder.
        EXPECT_EQ(encoders, c.verdict == S_OK || (c.fourCC[0] == 'H' && c.verdict == kNoEncoder) ? 1 : 0);
        const Variant finish(CapabilityCommand::Finish);
        EXPECT_EQ(checker->SetValue(&CapabilityParam::Command, &finish), S_OK);
    }

    // Without a source every supported codec is listed; a preference naming one is honoured.
    ComPtr<IModuleConfig> checker = create(CLSID_FACapabilityChecker);
    Variant count;
    ASSERT_EQ(checker->GetValue(&CapabilityParam::Codecs, &count), S_OK);
    // A lower bound, so that support for a further codec doesn't break the test.
    EXPECT_GE(count.toInt32(), 12);
    const Variant source(TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3.avi")));
    ASSERT_EQ(checker->SetValue(&CapabilityParam::Source, &source), S_OK);
    // Two class ids joined by a bar, set before Check because that command makes the choice.
    const Variant preferred(
        QStringLiteral("{00000000-0000-0000-0000-000000000001}|{78F8C52E-3B4D-436F-9204-F7F62E718698}"));
    ASSERT_EQ(checker->SetValue(&Param::SmartCodecMode0, &preferred), S_OK);
    const Variant check(CapabilityCommand::Check);
    EXPECT_EQ(checker->SetValue(&CapabilityParam::Command, &check), S_OK);
    Variant description;
    ASSERT_EQ(checker->GetValue(&CapabilityParam::Description, &description), S_OK);
    EXPECT_EQ(description.toText(), QStringLiteral("MPEG-4 Part 2 Video Decoder|MPEG-4 Part 2 Video Encoder"));
}

// The silence request succeeds exactly for an audio stream that exists and can be encoded; the
// key-frame manager is a filter.
TEST(SmartComponentsTest, SilenceRequestAndKeyFrameManager)
{
    struct Case
    {
        const char *fixture;
        std::int32_t stream;
        bool ok;
    };
    // Streams are numbered from 1: an MP3's single stream is asked for as 1. In the transport
    // stream 2 is accepted and 3 is refused.
    const Case cases[] = {
        {"audio_noid3.mp3", 1, true},  {"mpeg2_ts_2audio.ts", 2, true}, {"mpeg2_ts_2audio.ts", 3, false},
        {"mpeg2_video.m2v", 1, false}, {"missing.mp3", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        ComPtr<IModuleConfig> component = create(CLSID_AudioSilence);
        ASSERT_TRUE(component);
        // The request only points into this string's UTF-16 data, so the string must outlive the
        // SetValue call.
        const QString path = TestEnv::fixture(QString::fromLatin1(c.fixture));
        SilenceRequest request;
        request.sourcePath = reinterpret_cast<const char16_t *>(path.utf16());
        request.audioStream = c.stream;
        const Variant value(platform::ByteRef{sizeof request, &request});
        EXPECT_EQ(SUCCEEDED(component->SetValue(&SilenceRequestParam, &value)), c.ok);
    }
    // Asked for as IBaseFilter but held as IUnknown, which works because a COM interface starts
    // with IUnknown's methods.
    ComPtr<platform::IUnknown> filter;
    ASSERT_EQ(createEngineComponent(CLSID_KeyFrameManager, platform::graph::IID_IBaseFilter,
                                    reinterpret_cast<void **>(filter.put())),
              S_OK);
    EXPECT_TRUE(filter);
}

// GIF export: the frame count and delays of each mode, and the settings that would divide by zero
// refused with an error before the stop.
TEST(SmartComponentsTest, GifExportModes)
{
    struct Case
    {
        const char *name;
        EditEngineGifSettings gif;
        std::int64_t start, stop;
        int frames;           // -1 when the job must fail
        std::int64_t totalCs; // sum of the frame delays, hundredths
    };
    auto settings = [](int mode, int fps, int maxFrames, int delay) {
        EditEngineGifSettings g;
        g.exportMode = mode;
        g.fps = fps;
        g.maxFrames = maxFrames;
        g.delay = delay;
        return g;
    };
    // Times are in 100 ns units and a stop of 0 means the end of the source. Mode 0 gives 5 frames
    // of 20 hundredths, 100 in all. Mode 1 takes 5 fps over the second from 0.5 s to 1.5 s: 5
    // frames, with the delay of 100 unused. Mode 2 ignores fps 10 and keeps the source's 25 frames
    // in one second, 4 hundredths each.
    const Case cases[] = {
        {"equidistant", settings(0, 10, 5, 20), 0, 0, 5, 100},
        {"override fps", settings(1, 5, 200, 100), 5'000'000, 15'000'000, 5, 100},
        {"keep rate", settings(2, 10, 200, 100), 0, 10'000'000, 25, 100},
        {"zero frames", settings(0, 10, 0, 20), 0, 0, -1, 0},
        {"zero delay", settings(0, 10, 5, 0), 0, 0, -1, 0},
        {"zero fps", settings(1, 0, 5, 20), 0, 0, -1, 0},
    };
    const QString dir = TestEnv::makeTempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".gif");
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), output,
                                                      c.start, c.stop, timeline::OutType::Gif));
        auto engine = platform::makeCom<CEditEngineControl>();
        auto config = ComPtr<IEditEngineControl>(engine.get()).as<IModuleConfig>(IID_IModuleConfig);
        auto recorder = platform::makeCom<Recorder>();
        ASSERT_EQ(engine->SetCallback(recorder.get()), S_OK);
        EditEngineGifSettings gif = c.gif;
        const Variant block(platform::ByteRef{sizeof gif, &gif});
        ASSERT_EQ(config->SetValue(&Param::GifSettings, &block), S_OK);
        const Variant job(enginetest::jobText(root));
        ASSERT_EQ(config->SetValue(&Param::JobText, &job), S_OK);
        // Start succeeds for the refused settings too; their error arrives later through the
        // callback.
        ASSERT_EQ(engine->Start(), S_OK);
        ASSERT_TRUE(recorder->waitForStops(1));
        ASSERT_EQ(engine->SetCallback(nullptr), S_OK);
        if (c.frames < 0) {
            // The letters stand for start, error and stop, so event 1 is the error here and the
            // stop in a successful "ST".
            EXPECT_EQ(recorder->sequence(), QStringLiteral("SET"));
            EXPECT_EQ(recorder->events()[1].code, E_INVALIDARG);
            EXPECT_FALSE(QFileInfo::exists(output));
            continue;
        }
        ASSERT_EQ(recorder->sequence(), QStringLiteral("ST")) << recorder->events()[1].text.toStdString();

        AVFormatContext *ctx = nullptr;
        ASSERT_EQ(avformat_open_input(&ctx, QFile::encodeName(output).constData(), nullptr, nullptr), 0);
        int frames = 0;
        std::int64_t total = 0;
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(ctx, packet) >= 0) {
            ++frames;
            // Packet durations are in the stream's time base and are converted to hundredths
            // before they are summed.
            total += av_rescale_q(packet->duration, ctx->streams[0]->time_base, AVRational{1, 100});
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        // Has to be read before avformat_close_input, which frees the context and its streams.
        EXPECT_EQ(ctx->streams[0]->codecpar->codec_id, AV_CODEC_ID_GIF);
        avformat_close_input(&ctx);
        EXPECT_EQ(frames, c.frames);
        EXPECT_NEAR(total, c.totalCs, 4);
    }
}

// Each companion module file serves its class through the entry point the component loader calls.
TEST(SmartComponentsTest, ModulesServeTheirClasses)
{
    struct Case
    {
        const char *file;
        const CLSID &clsid;
        const IID &iid;
    };
    const Case cases[] = {
        {"KVN_CustomEncoder.so", CLSID_FACapabilityChecker, IID_IModuleConfig},
        {"KVN_SilenceGen.so", CLSID_AudioSilence, IID_IModuleConfig},
        {"KVN_KFrManager.so", CLSID_KeyFrameManager, platform::graph::IID_IBaseFilter},
        {"KVN_MIxReader.so", CLSID_MIxReader, IID_IMIxReader2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = TestEnv::binDir() + u'/' + QString::fromLatin1(c.file);
        // RTLD_NOW resolves the module's functions at load, so a missing symbol fails here with a
        // dlerror text and not at a later call.
        void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto create = reinterpret_cast<ComponentModuleEntry>(dlsym(module, kComponentModuleEntryName));
        ASSERT_NE(create, nullptr);
        void *object = nullptr;
        // A module must refuse a class it doesn't serve; the engine's own class id is used for
        // that.
        EXPECT_EQ(create(&CLSID_EditEngineControl, &c.iid, &object), CLASS_E_CLASSNOTAVAILABLE);
        ASSERT_EQ(create(&c.clsid, &c.iid, &object), S_OK);
        ASSERT_NE(object, nullptr);
        // The object's code lives in the module, so its last reference has to go before dlclose
        // unloads it.
        static_cast<platform::IUnknown *>(object)->Release();
        dlclose(module);
    }
}
