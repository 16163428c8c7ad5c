/*
 * These tests drive the project's container filters through a real filter graph, from a file
 * source into a demultiplexer and on to null renderers, and check pins, media types, module
 * options, seeking and complete runs. The fixture keeps one graph with its source and
 * demultiplexer; openWith fills them, renderFreePins gives leftover outputs a sink, and
 * runToCompletion plays the graph until it reports its end. That order matters, because
 * renderFreePins walks the pins of whatever filter is held in demux. Tests that go through several
 * files call SetUp again for each one to get a new graph. One test needs no graph and feeds
 * packets from the demultiplexer class straight to the DV splitter's static functions.
 */
#include "components/filters/ContainerKind.h"
#include "components/filters/DvSplitter.h"
#include "components/filters/MediaDemuxer.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"
#include "components/filters/SampleGrabber.h"

#include "platform/graph/SampleGrabber.h"

#include "../../common/TestEnv.h"
#include "../../common/UprightPicture.h"

#include "platform/graph/FilterRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace filters;
using namespace platform::graph;
using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::Variant;

namespace {

// T and iid have to name the same interface, since the pointer passes through untyped. The HRESULT
// is dropped: a null object or an unsupported interface gives an empty pointer, and tests use that
// as the answer, as with the audio pin that has no IModuleConfig.
template <class T>
ComPtr<T> query(platform::IUnknown *object, const IID &iid)
{
    ComPtr<T> out;
    if (object)
        object->QueryInterface(iid, out.putVoid());
    return out;
}

// A function that returns a value cannot use ASSERT, so a failed creation is recorded as a test
// failure and the caller still goes on with the returned pointer.
ComPtr<IBaseFilter> create(const CLSID &clsid)
{
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(createFilter(clsid, IID_IBaseFilter, filter.putVoid()), S_OK);
    return filter;
}

// QueryPinInfo hands out the owning filter with a reference added. It is released here, or each
// name lookup would keep the filter alive for good.
QString pinName(IPin *pin)
{
    PIN_INFO info;
    pin->QueryPinInfo(&info);
    if (info.pFilter)
        info.pFilter->Release();
    return nameText(info.achName);
}

// Owns the graph under test and the two filters that the helpers work on. The tests act on these
// members directly, so a helper's effect is visible to the calls that follow it.
class FiltersGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs again with each SetUp, several times within one looping test, so registering the
        // same filters repeatedly has to be harmless.
        registerFilters();
        ASSERT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
    }

    // A file source loaded with the file and the demultiplexer behind it, connected directly.
    HRESULT openWith(const char *fixture, const CLSID &demuxClsid, const GUID &subtype = GUID_NULL)
    {
        source = create(CLSID_AsyncReader);
        auto load = query<IFileSourceFilter>(source.get(), IID_IFileSourceFilter);
        // With the default GUID_NULL the source declares a byte stream of no particular subtype,
        // and the demultiplexer has to recognise the container from its contents.
        MediaType type(MEDIATYPE_Stream, subtype);
        const std::u16string path = TestEnv::fixture(QString::fromLatin1(fixture)).toStdU16String();
        HRESULT hr = load->Load(path.c_str(), &type);
        // Returns before demux is replaced, so after a failed Load that member still holds its
        // previous value.
        if (FAILED(hr))
            return hr;
        // Both filters must be in the graph before it can connect their pins.
        graph->AddFilter(source.get(), u"Source");
        demux = create(demuxClsid);
        graph->AddFilter(demux.get(), u"Demux");
        // ConnectDirect puts no other filter in between, so the result is the demultiplexer's own
        // acceptance or refusal. The demultiplexer's outputs are looked up only after this call,
        // because they come from the file.
        return graph->ConnectDirect(pinsOf(source.get(), PINDIR_OUTPUT).at(0).get(),
                                    pinsOf(demux.get(), PINDIR_INPUT).at(0).get(), nullptr);
    }

    // Every free output of the demultiplexer into a null renderer.
    void renderFreePins()
    {
        // Counts only the pins that get a renderer, so the names run Dump0, Dump1 without gaps
        // even when a connected pin is skipped.
        int n = 0;
        for (const auto &pin : pinsOf(demux.get(), PINDIR_OUTPUT)) {
            ComPtr<IPin> peer;
            // S_OK means the pin already has a peer. Tests rely on this to attach their own
            // grabber or splitter first and leave the remaining pins to this helper.
            if (pin->ConnectedTo(peer.put()) == S_OK)
                continue;
            auto renderer = create(CLSID_NullRenderer);
            const std::u16string name = QStringLiteral("Helper Dump%1").arg(n++).toStdU16String();
            // The graph keeps its own reference, so the renderer lives on when the local pointer
            // goes at the end of the pass.
            graph->AddFilter(renderer.get(), name.c_str());
            EXPECT_EQ(graph->Connect(pin.get(), pinsOf(renderer.get(), PINDIR_INPUT).at(0).get()), S_OK);
        }
    }

    // Needs a graph whose streams end in renderers. On return the graph is stopped, so callers may
    // then read what callbacks gathered on the streaming thread.
    void runToCompletion()
    {
        auto mediaFilter = query<IMediaFilter>(graph.get(), IID_IMediaFilter);
        // Without a reference clock the samples are not held back to their time stamps, so a
        // two-second file is played as fast as it can be read.
        ASSERT_EQ(mediaFilter->SetSyncSource(nullptr), S_OK);
        auto control = query<IMediaControl>(graph.get(), IID_IMediaControl);
        auto events = query<IMediaEventEx>(graph.get(), IID_IMediaEventEx);
        ASSERT_EQ(control->Run(), S_OK);
        std::int32_t code = 0;
        // Waits at most 10000 ms. A graph that hangs fails this check, and the code, set to 0
        // beforehand, then fails the next one too.
        EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(control->Stop(), S_OK);
    }

    // Replaced by each SetUp. Filters of an earlier case are not carried over into the new graph.
    ComPtr<IGraphBuilder> graph;
    // The file source made by the last openWith. The ASF reader tests leave it unset, as that
    // reader opens its file itself.
    ComPtr<IBaseFilter> source;
    // The filter whose outputs renderFreePins serves. The ASF reader tests store their reader here
    // for that purpose.
    ComPtr<IBaseFilter> demux;
};

// Each identity connects to its containers, offers its streams as named pins and plays them to
// the end on its streaming thread.
TEST_F(FiltersGraphTest, DemultiplexersPlayTheirContainers)
{
    // The expected names stand in pin order, and their number is also the expected number of
    // output pins.
    const struct
    {
        const char *file;
        const CLSID *demux;
        std::vector<const char *> pins;
    } cases[] = {
        {"avi_mpeg4_mp3.avi", &CLSID_AviSplitter, {"Video 1", "Audio 1"}},
        {"audio_pcm.wav", &CLSID_WAVEParser, {"Audio 1"}},
        {"mkv_vp8_vorbis_srt.mkv", &CLSID_KvnMkvSplitter, {"Video 1", "Audio 1 lang:eng", "Subtitle 1 lang:deu"}},
        {"mp4_h264_aac.mp4", &CLSID_KvnMp4Demuxer, {"Video 1", "Audio 1"}},
        {"flv_h264_aac.flv", &CLSID_KvnFlvDemuxer, {"Video 1", "Audio 1"}},
        {"mpeg2_ts_2audio.ts",
         &CLSID_ElecardMpeg2Demuxer,
         {"Video 1 (Prog# 1)", "Audio 1 (Prog# 1) lang:eng", "Audio 2 (Prog# 1) lang:deu"}},
        {"mpeg1_system.mpeg", &CLSID_MPEG1Splitter, {"Video 1", "Audio 1"}},
        {"audio_id3.mp3", &CLSID_KvnMpaDemuxer, {"Audio 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The framework has already called SetUp once for the test; calling it again keeps the
        // filters of one container out of the next one's graph.
        SetUp();
        ASSERT_EQ(openWith(c.file, *c.demux), S_OK);
        const auto outputs = pinsOf(demux.get(), PINDIR_OUTPUT);
        // Has to stop the test on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(outputs.size(), c.pins.size());
        for (std::size_t i = 0; i < outputs.size(); ++i)
            EXPECT_EQ(pinName(outputs[i].get()).toStdString(), c.pins[i]);
        renderFreePins();
        auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
        REFERENCE_TIME duration = 0;
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        // Durations count units of 100 ns, so 2.0 s is 20,000,000 units. The tolerance admits 1.9
        // to 2.1 s, because audio frames and container headers seldom end exactly on the second.
        EXPECT_NEAR(platform::unitsToSeconds(duration), 2.0, 0.1);
        runToCompletion();
    }
}

// A demultiplexer refuses another container, so the connection fails and no pins appear.
TEST_F(FiltersGraphTest, ForeignContainersAreRefused)
{
    // In the first three rows the declared subtype suits the demultiplexer while the file's
    // contents do not, which shows that the contents decide. The rows with GUID_NULL declare
    // nothing and must be refused just the same.
    const struct
    {
        const char *file;
        const CLSID *demux;
        const GUID *subtype;
    } cases[] = {
        {"mp4_h264_aac.mp4", &CLSID_AviSplitter, &MEDIASUBTYPE_Avi},
        {"audio_pcm.wav", &CLSID_AviSplitter, &MEDIASUBTYPE_Avi},
        {"avi_mpeg4_mp3.avi", &CLSID_WAVEParser, &MEDIASUBTYPE_WAVE},
        {"mp4_h264_aac.mp4", &CLSID_KvnMkvSplitter, &GUID_NULL},
        {"mpeg2_ps.vob", &CLSID_MPEG1Splitter, &GUID_NULL},
        {"audio_noid3.mp3", &CLSID_ElecardMpeg2Demuxer, &GUID_NULL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        EXPECT_TRUE(FAILED(openWith(c.file, *c.demux, *c.subtype)));
        // openWith stores the demultiplexer before it connects, so the filter that refused the
        // file can still be examined here.
        EXPECT_TRUE(pinsOf(demux.get(), PINDIR_OUTPUT).empty());
        ComPtr<IPin> peer;
        // A refusal must also undo the source's side of the connection; otherwise its output would
        // count as taken and could not be offered to another filter.
        EXPECT_EQ(pinsOf(source.get(), PINDIR_OUTPUT).at(0)->ConnectedTo(peer.put()), VFW_E_NOT_CONNECTED);
    }
    // A missing file fails at Load.
    auto file = create(CLSID_AsyncReader);
    auto load = query<IFileSourceFilter>(file.get(), IID_IFileSourceFilter);
    // Load itself reports the missing file as a Win32 error wrapped in an HRESULT, before any pin
    // is connected.
    EXPECT_EQ(load->Load(u"/nonexistent/clip.avi", nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Pins share their filter's reference count: they outlive the input connection, and a file with
// other streams cannot replace them.
TEST_F(FiltersGraphTest, OutputPinsOutliveTheInputConnection)
{
    ASSERT_EQ(openWith("mp4_h264_aac.mp4", CLSID_KvnMp4Demuxer), S_OK);
    // The output pin is fetched while connected and kept across everything that follows, so the
    // later name checks use this very object and not a newly made pin.
    const ComPtr<IPin> video = pinsOf(demux.get(), PINDIR_OUTPUT).at(0);
    const ComPtr<IPin> input = pinsOf(demux.get(), PINDIR_INPUT).at(0);
    const ComPtr<IPin> sourceOut = pinsOf(source.get(), PINDIR_OUTPUT).at(0);
    // Disconnect frees only the pin it is given, so a connection is broken by calling it for both
    // ends.
    ASSERT_EQ(graph->Disconnect(sourceOut.get()), S_OK);
    ASSERT_EQ(graph->Disconnect(input.get()), S_OK);
    EXPECT_EQ(pinName(video.get()), QStringLiteral("Video 1"));
    // Reconnecting makes the demultiplexer compare the file's streams with the pins it already
    // has. They match, so the existing pins are kept and the connection succeeds.
    EXPECT_EQ(graph->ConnectDirect(sourceOut.get(), input.get(), nullptr), S_OK) << "the same streams again";
    graph->Disconnect(sourceOut.get());
    graph->Disconnect(input.get());

    auto other = create(CLSID_AsyncReader);
    const std::u16string path = TestEnv::fixture(QStringLiteral("rec_CAM1_0001.mp4")).toStdU16String();
    ASSERT_EQ(query<IFileSourceFilter>(other.get(), IID_IFileSourceFilter)->Load(path.c_str(), nullptr), S_OK);
    graph->AddFilter(other.get(), u"Other");
    // This file is also an MP4, so it is not the container that is refused but its streams, which
    // differ from those of the existing pins.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(pinsOf(other.get(), PINDIR_OUTPUT).at(0).get(), input.get(), nullptr)));
    // The refused file must leave the two pins of the first one in place, neither removed nor
    // added to.
    EXPECT_EQ(pinsOf(demux.get(), PINDIR_OUTPUT).size(), 2u);
    graph.reset(); // the graph goes first; the pins held here stay valid
    EXPECT_EQ(pinName(video.get()), QStringLiteral("Video 1"));
}

// The pins' types carry the pictures' turn: the same streams turned otherwise are another file,
// or the decoders behind the pins would keep showing the first file's turn.
TEST_F(FiltersGraphTest, AFileTurnedOtherwiseCannotReplaceThePins)
{
    ASSERT_EQ(openWith("mp4_h264_aac.mp4", CLSID_KvnMp4Demuxer), S_OK);
    const ComPtr<IPin> input = pinsOf(demux.get(), PINDIR_INPUT).at(0);
    const ComPtr<IPin> sourceOut = pinsOf(source.get(), PINDIR_OUTPUT).at(0);
    // The input has to be free before another file is offered, or the connection would fail merely
    // because the pin is in use.
    ASSERT_EQ(graph->Disconnect(sourceOut.get()), S_OK);
    ASSERT_EQ(graph->Disconnect(input.get()), S_OK);

    const QString turned =
        clipwright::test::rotatedCopy(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), 90, TestEnv::makeTempDir());
    // An empty path means that no turned copy was made; without this check the test would go on to
    // load a file that does not exist.
    ASSERT_FALSE(turned.isEmpty());
    auto other = create(CLSID_AsyncReader);
    ASSERT_EQ(
        query<IFileSourceFilter>(other.get(), IID_IFileSourceFilter)->Load(turned.toStdU16String().c_str(), nullptr),
        S_OK);
    graph->AddFilter(other.get(), u"Turned");
    // The copy holds the same streams as the connected file and differs in its rotation of 90
    // degrees, so the refusal has to come from comparing the turn as well.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(pinsOf(other.get(), PINDIR_OUTPUT).at(0).get(), input.get(), nullptr)));
}

// Module options are read and written through IModuleConfig, on the filter or on a single pin.
// GetValue uses its Variant in both directions: the kind passed in selects the form of the answer,
// and a ByteRef lends it the caller's memory to fill, which must stay alive during the call.
TEST_F(FiltersGraphTest, ModuleConfigAnswersFollowTheFile)
{
    const struct
    {
        const char *file;
        MpegStreamType type;
    } mpeg[] = {
        {"mpeg2_ps.vob", MpegStreamType::ProgramStream},   {"mpeg2_ts_2audio.ts", MpegStreamType::TransportStream},
        {"mpeg2_video.m2v", MpegStreamType::Mpeg2VideoEs}, {"mpeg1_video.m1v", MpegStreamType::Mpeg1VideoEs},
        {"h264_es.h264", MpegStreamType::H264Es},          {"mpeg1_system.mpeg", MpegStreamType::Mpeg1System},
    };
    for (const auto &c : mpeg) {
        SCOPED_TRACE(c.file);
        SetUp();
        // One demultiplexer takes all six files, both multiplexed and elementary streams, so the
        // stream type it reports is what tells them apart.
        ASSERT_EQ(openWith(c.file, CLSID_ElecardMpeg2Demuxer), S_OK);
        auto config = query<IModuleConfig>(demux.get(), IID_IModuleConfig);
        Variant value;
        ASSERT_EQ(config->GetValue(&kMpeg2StreamType, &value), S_OK);
        EXPECT_EQ(value.toInt32(), static_cast<std::int32_t>(c.type));
        // An index path is remembered; a named index must exist when the changes are committed.
        for (const char *none : {"", ":"}) {
            const Variant path{QString::fromLatin1(none)};
            EXPECT_EQ(config->SetValue(&kMpeg2IndexPath, &path), S_OK);
            EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
        }
        const Variant missing{TestEnv::makeTempDir() + QStringLiteral("/none.mlmix")};
        // SetValue accepts the path without looking for the file. Only CommitChanges checks that
        // it exists, so the error appears one call later.
        EXPECT_EQ(config->SetValue(&kMpeg2IndexPath, &missing), S_OK);
        EXPECT_EQ(config->CommitChanges(nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }

    // The MPEG audio record: byte 13 tells a variable bit rate.
    for (const auto &[file, vbr] :
         {std::pair{"audio_noid3.mp3", 0}, std::pair{"audio_vbr.mp3", 1}, std::pair{"audio_id3.mp3", 0}}) {
        SCOPED_TRACE(file);
        SetUp();
        ASSERT_EQ(openWith(file, CLSID_KvnMpaDemuxer), S_OK);
        auto config = query<IModuleConfig>(demux.get(), IID_IModuleConfig);
        std::uint8_t record[96] = {};
        // The Variant carries the size and address of the array, so GetValue writes the record
        // straight into it.
        Variant value{platform::ByteRef{sizeof record, record}};
        ASSERT_EQ(config->GetValue(&kMpaStreamRecord, &value), S_OK);
        EXPECT_EQ(record[13], vbr);
        const Variant index{QStringLiteral("/tmp/x.mpaidx")};
        EXPECT_EQ(config->SetValue(&kMpaIndexPath, &index), S_OK);
    }

    // MKV: the creation options are taken and the flag reads 0 for a file with a key-frame index.
    SetUp();
    ASSERT_EQ(openWith("mkv_vp8_vorbis_srt.mkv", CLSID_KvnMkvSplitter), S_OK);
    auto mkv = query<IModuleConfig>(demux.get(), IID_IModuleConfig);
    const Variant on{true};
    EXPECT_EQ(mkv->SetValue(&kMkvProbeSetup, &on), S_OK);
    EXPECT_EQ(mkv->SetValue(&kMkvPlayerSetup, &on), S_OK);
    // An option that belongs to another demultiplexer is rejected as an invalid argument, not
    // silently ignored.
    EXPECT_EQ(mkv->SetValue(&kMpeg2IndexPath, &on), E_INVALIDARG);
    // Starts at 7 so that the 0 expected below can only come from GetValue having written it.
    Variant flag{std::int32_t(7)};
    ASSERT_EQ(mkv->GetValue(&kMkvFlag, &flag), S_OK);
    EXPECT_EQ(flag.toInt32(), 0);

    // MP4: the two-call data block on the video pin holds the key-frame times; the interlaced answer.
    SetUp();
    ASSERT_EQ(openWith("mp4_h264_aac.mp4", CLSID_KvnMp4Demuxer), S_OK);
    auto videoPin = pinsOf(demux.get(), PINDIR_OUTPUT).at(0);
    auto pinConfig = query<IModuleConfig>(videoPin.get(), IID_IModuleConfig);
    ASSERT_TRUE(pinConfig);
    // Only the video pin, the first output, offers the configuration interface; on the audio pin
    // the query comes back empty.
    EXPECT_FALSE(query<IModuleConfig>(pinsOf(demux.get(), PINDIR_OUTPUT).at(1).get(), IID_IModuleConfig));
    // An integer Variant asks for the number of entries. The second call passes a block of that
    // size and receives the entries themselves.
    Variant count{std::int32_t(0)};
    ASSERT_EQ(pinConfig->GetValue(&kMp4DataBlock, &count), S_OK);
    // Key frames are frames 0, 12, 24, 36 and 48, which makes five. The count has to be right
    // before it is used to size the buffer.
    ASSERT_EQ(count.toInt32(), 5); // a key frame every 12 of 50 frames
    std::vector<std::int64_t> keys(static_cast<std::size_t>(count.toInt32()), -1);
    // Each entry is a 64-bit time, so five of them need 5 * 8 = 40 bytes.
    Variant block{platform::ByteRef{keys.size() * 8, keys.data()}};
    ASSERT_EQ(pinConfig->GetValue(&kMp4DataBlock, &block), S_OK);
    // Decode times: B-frames put the first one just before zero.
    EXPECT_LE(keys.front(), 0);
    // A frame lasts 400000 units, or 40 ms, so neighbouring key frames lie 12 * 400000 = 4,800,000
    // units or 0.48 s apart. Comparing differences keeps the check independent of where the first
    // one starts.
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_EQ(keys[i] - keys[i - 1], 12 * 400000);
    const Variant off{false};
    EXPECT_EQ(pinConfig->SetValue(&kKvnCreationOption, &off), S_OK);

    // The interlaced answer for the video stream asked for: {answer, video stream index}.
    for (const auto &[file, expected] : {std::pair{"mp4_h264_aac.mp4", 0}, std::pair{"mp4_h264_interlaced.mp4", 1}}) {
        SCOPED_TRACE(file);
        SetUp();
        ASSERT_EQ(openWith(file, CLSID_KvnMp4Demuxer), S_OK);
        auto config = query<IModuleConfig>(demux.get(), IID_IModuleConfig);
        // The second element is input and asks about video stream 0. The first starts at -1, which
        // is neither valid answer, so an unwritten result cannot pass.
        std::int32_t interlaced[2] = {-1, 0};
        Variant answer{platform::ByteRef{sizeof interlaced, interlaced}};
        ASSERT_EQ(config->GetValue(&kMp4InterlacedAnswer, &answer), S_OK);
        EXPECT_EQ(interlaced[0], expected);
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(pinsOf(demux.get(), PINDIR_OUTPUT).at(0)->EnumMediaTypes(types.put()), S_OK);
        AM_MEDIA_TYPE *video = nullptr;
        // The enumerator allocates the media type for the caller, who must free it with
        // DeleteMediaType. The fetched count may be null because just one type is requested.
        ASSERT_EQ(types->Next(1, &video, nullptr), S_OK);
        MPEG2VIDEOINFO info;
        EXPECT_TRUE(readFormat(*video, info));
        EXPECT_EQ(info.hdr.dwInterlaceFlags, expected ? 0x05u : 0u); // interlaced, top field first
        DeleteMediaType(video);
    }
}

// Samples come on a streaming thread; after a seek the first video sample is the key frame at or
// before the target, stamped at or before the segment start.
TEST_F(FiltersGraphTest, SeekDeliversTheKeyFrameOnTheStreamingThread)
{
    // Notes the facts about the first sample and counts the rest. The streaming thread writes the
    // fields and the test thread reads them, so both take the mutex.
    class Callback final : public platform::RefCounted<ISampleGrabberCB>
    {
    public:
        HRESULT QueryInterface(const IID &iid, void **object) override
        {
            return platform::queryInterfaceTable(this, iid, object,
                                                 {{IID_ISampleGrabberCB, static_cast<ISampleGrabberCB *>(this)}});
        }
        HRESULT SampleCB(double time, IMediaSample *sample) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The counter is tested before it is raised, so only the first sample after the seek
            // fills these fields and later ones leave them alone.
            if (count++ == 0) {
                firstTime = time;
                firstSync = sample->IsSyncPoint() == S_OK;
                thread = std::this_thread::get_id();
            }
            return S_OK;
        }
        // Not used here, since the callback is registered with mode 0, which delivers samples
        // through SampleCB.
        HRESULT BufferCB(double, std::uint8_t *, std::int32_t) override { return E_NOTIMPL; }

        std::mutex mutex;
        int count = 0;
        // Starts outside the accepted range, so a run that delivers no sample cannot satisfy the
        // time check.
        double firstTime = 99;
        bool firstSync = false;
        std::thread::id thread;
    };

    for (const auto &[file, clsid] :
         {std::pair{"mp4_h264_aac.mp4", &CLSID_KvnMp4Demuxer}, std::pair{"mpeg2_ps.vob", &CLSID_ElecardMpeg2Demuxer}}) {
        SCOPED_TRACE(file);
        SetUp();
        ASSERT_EQ(openWith(file, *clsid), S_OK);
        auto grabberFilter = create(CLSID_SampleGrabber);
        graph->AddFilter(grabberFilter.get(), u"GrabberFilter");
        auto grabber = query<ISampleGrabber>(grabberFilter.get(), IID_ISampleGrabber);
        MediaType video(MEDIATYPE_Video, GUID_NULL);
        // Must be set before connecting, because the grabber accepts or refuses a connection by
        // this type. The null subtype lets any video format through.
        grabber->SetMediaType(&video);
        auto callback = platform::makeCom<Callback>();
        grabber->SetCallback(callback.get(), 0);
        auto videoPin = pinsOf(demux.get(), PINDIR_OUTPUT).at(0);
        ASSERT_EQ(graph->ConnectDirect(videoPin.get(), pinsOf(grabberFilter.get(), PINDIR_INPUT).at(0).get(), nullptr),
                  S_OK);
        auto sink = create(CLSID_NullRenderer);
        graph->AddFilter(sink.get(), u"Sink");
        ASSERT_EQ(graph->Connect(pinsOf(grabberFilter.get(), PINDIR_OUTPUT).at(0).get(),
                                 pinsOf(sink.get(), PINDIR_INPUT).at(0).get()),
                  S_OK);
        // Runs after the video pin has its grabber, so only the file's other streams get plain
        // null renderers.
        renderFreePins();
        auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
        // 11,000,000 units are 1.1 s. In the MP4, key frames come every 0.48 s, so the one before
        // the target is at about 0.96 s and its sample is stamped near 0.96 - 1.1 = -0.14 s,
        // inside the range checked below.
        REFERENCE_TIME target = 11'000'000;
        // The stop position is left as it is, so the run still goes to the end of the file.
        ASSERT_EQ(seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        runToCompletion();
        std::lock_guard<std::mutex> lock(callback->mutex);
        EXPECT_GT(callback->count, 0);
        EXPECT_TRUE(callback->firstSync);
        EXPECT_LE(callback->firstTime, 0.0);
        EXPECT_GT(callback->firstTime, -0.5);
        EXPECT_NE(callback->thread, std::this_thread::get_id());
        std::int32_t size = 0;
        EXPECT_EQ(grabber->GetCurrentBuffer(&size, nullptr), E_INVALIDARG); // not buffering
    }
}

// One shot: the first matching sample reaches BufferCB and is kept; the grabber ends the run.
TEST_F(FiltersGraphTest, OneShotGrabberKeepsTheFirstSample)
{
    // Collects the length of each buffer it is given, so the number of entries also tells how
    // often the grabber called back.
    class Callback final : public platform::RefCounted<ISampleGrabberCB>
    {
    public:
        HRESULT QueryInterface(const IID &iid, void **object) override
        {
            return platform::queryInterfaceTable(this, iid, object,
                                                 {{IID_ISampleGrabberCB, static_cast<ISampleGrabberCB *>(this)}});
        }
        // Not used here, since mode 1 delivers through BufferCB.
        HRESULT SampleCB(double, IMediaSample *) override { return E_NOTIMPL; }
        HRESULT BufferCB(double, std::uint8_t *, std::int32_t length) override
        {
            lengths.push_back(length);
            return S_OK;
        }
        std::vector<std::int32_t> lengths; // written on the streaming thread, read after Stop
    };
    ASSERT_EQ(openWith("audio_pcm.wav", CLSID_WAVEParser), S_OK);
    auto grabberFilter = create(CLSID_SampleGrabber);
    graph->AddFilter(grabberFilter.get(), u"GrabberFilter");
    auto grabber = query<ISampleGrabber>(grabberFilter.get(), IID_ISampleGrabber);
    MediaType video(MEDIATYPE_Video, GUID_NULL);
    grabber->SetMediaType(&video);
    auto audioPin = pinsOf(demux.get(), PINDIR_OUTPUT).at(0);
    auto grabberIn = pinsOf(grabberFilter.get(), PINDIR_INPUT).at(0);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(audioPin.get(), grabberIn.get(), nullptr))) << "audio is not video";
    MediaType audio(MEDIATYPE_Audio, GUID_NULL);
    grabber->SetMediaType(&audio);
    // The refused attempt before this must have left both pins free, as the same pair is connected
    // here once the grabber's type has been changed to audio.
    ASSERT_EQ(graph->ConnectDirect(audioPin.get(), grabberIn.get(), nullptr), S_OK);
    auto sink = create(CLSID_NullRenderer);
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->Connect(pinsOf(grabberFilter.get(), PINDIR_OUTPUT).at(0).get(),
                             pinsOf(sink.get(), PINDIR_INPUT).at(0).get()),
              S_OK);
    auto callback = platform::makeCom<Callback>();
    // Mode 1 selects BufferCB, which receives the bytes and their length instead of the sample
    // object.
    grabber->SetCallback(callback.get(), 1);
    grabber->SetOneShot(true);
    grabber->SetBufferSamples(true);
    // The helper expects EC_COMPLETE, so stopping after one sample must still reach the graph as a
    // normal end of the stream and not as an error or a timeout.
    runToCompletion();
    // Stops the test if there is no entry, because the first one is read below.
    ASSERT_EQ(callback->lengths.size(), 1u);
    std::int32_t size = 0;
    // With a null buffer the call only reports the size needed; the second call, given memory of
    // that size, copies the kept sample.
    ASSERT_EQ(grabber->GetCurrentBuffer(&size, nullptr), S_OK);
    EXPECT_EQ(size, callback->lengths[0]);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    EXPECT_EQ(grabber->GetCurrentBuffer(&size, bytes.data()), S_OK);
    // Takes the callback back out of the grabber before the test's own references go.
    grabber->SetCallback(nullptr, 1);
}

// The DV splitter takes the audio out of the frames: the same samples as the PCM stream that the
// fixture keeps beside them. Frames without audio give none.
TEST(DvSplitterTest, ExtractsTheAudioTheFramesCarry)
{
    for (const auto &[file, withAudio] : {std::pair{"avi_dv_audio.avi", true}, std::pair{"avi_dv.avi", false}}) {
        SCOPED_TRACE(file);
        HRESULT hr = E_FAIL;
        MediaDemuxer demuxer;
        ASSERT_EQ(
            demuxer.open(FileByteStream::open(TestEnv::fixture(QString::fromLatin1(file)), hr), ContainerKind::Avi),
            S_OK);
        std::vector<std::uint8_t> fromFrames;
        std::vector<std::uint8_t> pcm;
        DemuxPacket packet;
        // Ends at the first result other than S_OK, so the end of the file and a read error look
        // alike here; the byte counts below show whether everything was read.
        while (demuxer.readPacket(packet) == S_OK) {
            // The format type marks the stream of DV frames. Packets of the other stream go into
            // the comparison data as they are.
            if (demuxer.streams().at(packet.stream).mediaType.formattype == FORMAT_DvInfo) {
                const auto audio = DvSplitter::extractAudio(packet.data);
                fromFrames.insert(fromFrames.end(), audio.begin(), audio.end());
            } else {
                pcm.insert(pcm.end(), packet.data.begin(), packet.data.end());
            }
        }
        MediaType audioType;
        // Stream 0 holds the DV frames. The function returns whether they carry audio and, if so,
        // fills in its type.
        EXPECT_EQ(DvSplitter::audioTypeFor(demuxer.streams().at(0).mediaType, audioType), withAudio);
        if (withAudio) {
            // A sample for two channels of 16 bits takes 4 bytes, so 48000 * 4 = 192,000 bytes are
            // exactly one second at 48 kHz.
            ASSERT_EQ(fromFrames.size(), 48000u * 4);
            // Compared as a plain boolean, so a mismatch does not print the contents of both
            // buffers.
            EXPECT_TRUE(fromFrames == pcm);
            WAVEFORMATEX wfx;
            ASSERT_TRUE(readFormat(audioType, wfx));
            EXPECT_EQ(wfx.nSamplesPerSec, 48000u);
            EXPECT_EQ(wfx.nChannels, 2);
        } else {
            EXPECT_TRUE(fromFrames.empty());
        }
    }
}

// A DV AVI offers the interleaved DV stream; the DV splitter behind it offers the DV video.
TEST_F(FiltersGraphTest, DvSplitterTakesTheInterleavedStream)
{
    // The number is how many outputs the DV splitter has once connected: video alone, or video and
    // audio when the frames carry sound.
    for (const auto &[file, dvPins] : {std::pair{"avi_dv_audio.avi", 2u}, std::pair{"avi_dv.avi", 1u}}) {
        SCOPED_TRACE(file);
        SetUp();
        ASSERT_EQ(openWith(file, CLSID_AviSplitter, MEDIASUBTYPE_Avi), S_OK);
        const auto outputs = pinsOf(demux.get(), PINDIR_OUTPUT);
        // Both files give the AVI splitter two outputs, the DV stream first and a second stream
        // beside it, even where the frames themselves are silent.
        ASSERT_EQ(outputs.size(), 2u);
        auto dv = create(CLSID_DVSplitter);
        graph->AddFilter(dv.get(), u"DV Splitter");
        ASSERT_EQ(graph->ConnectDirect(outputs[0].get(), pinsOf(dv.get(), PINDIR_INPUT).at(0).get(), nullptr), S_OK);
        // Read only after connecting, because the outputs depend on the frames that arrive at the
        // input.
        const auto dvOut = pinsOf(dv.get(), PINDIR_OUTPUT);
        ASSERT_EQ(dvOut.size(), dvPins);
        EXPECT_EQ(pinName(dvOut[0].get()), QStringLiteral("DVVidOut0"));
        for (const auto &pin : dvOut) {
            auto sink = create(CLSID_NullRenderer);
            graph->AddFilter(sink.get(), u"Sink");
            ASSERT_EQ(graph->Connect(pin.get(), pinsOf(sink.get(), PINDIR_INPUT).at(0).get()), S_OK);
        }
        MediaType video;
        ASSERT_EQ(dvOut[0]->ConnectionMediaType(&video), S_OK);
        EXPECT_EQ(video.majortype, MEDIATYPE_Video);
        EXPECT_EQ(video.subtype, MEDIASUBTYPE_dvsd);
        VIDEOINFOHEADER vih;
        ASSERT_TRUE(readFormat(video, vih));
        EXPECT_EQ(vih.bmiHeader.biWidth, 720);
        EXPECT_EQ(vih.bmiHeader.biHeight, 576);
        // 400000 units of 100 ns are 40 ms a frame, the 25 frames a second that belong to the
        // 576-line picture.
        EXPECT_EQ(vih.AvgTimePerFrame, 400000);
        if (dvPins == 2) {
            EXPECT_EQ(pinName(dvOut[1].get()), QStringLiteral("AudOut00"));
            MediaType audio;
            ASSERT_EQ(dvOut[1]->ConnectionMediaType(&audio), S_OK);
            EXPECT_EQ(audio.subtype, MEDIASUBTYPE_PCM);
        }
        // Serves the AVI splitter's second output, since the first already leads to the DV
        // splitter.
        renderFreePins();
        runToCompletion();
    }
    // Anything but an interleaved DV stream is refused.
    const auto outputs = pinsOf(demux.get(), PINDIR_OUTPUT);
    auto other = create(CLSID_DVSplitter);
    graph->AddFilter(other.get(), u"DV Splitter 2");
    ComPtr<IPin> audioPeer;
    // The peer has to be fetched while the pins are still connected; afterwards the output no
    // longer knows it, and the renderer's end could not be released too.
    outputs[1]->ConnectedTo(audioPeer.put());
    graph->Disconnect(outputs[1].get());
    graph->Disconnect(audioPeer.get());
    // The demultiplexer is still that of the last file in the loop. Its second output is free
    // again by now, so the failure comes from the stream's type and not from a pin in use.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(outputs[1].get(), pinsOf(other.get(), PINDIR_INPUT).at(0).get(), nullptr)));
}

// The ASF reader loads its file itself and also reads MPEG audio; it offers no byte-stream input.
TEST_F(FiltersGraphTest, AsfReaderLoadsWindowsMediaAndMpegAudio)
{
    for (const auto &[file, pins] : {std::pair{"wmv_wmv2_wmav2.wmv", 2u}, std::pair{"audio_noid3.mp3", 1u}}) {
        SCOPED_TRACE(file);
        SetUp();
        auto reader = create(CLSID_WMAsfReader);
        auto load = query<IFileSourceFilter>(reader.get(), IID_IFileSourceFilter);
        ASSERT_TRUE(load);
        const std::u16string path = TestEnv::fixture(QString::fromLatin1(file)).toStdU16String();
        // A zeroed media type names no format and must be accepted like the null pointer that
        // other calls here pass.
        AM_MEDIA_TYPE zero{};
        ASSERT_EQ(load->Load(path.c_str(), &zero), S_OK);
        EXPECT_TRUE(pinsOf(reader.get(), PINDIR_INPUT).empty());
        // The outputs exist as soon as Load returns, before the reader joins a graph, because it
        // has no input connection that could create them.
        EXPECT_EQ(pinsOf(reader.get(), PINDIR_OUTPUT).size(), pins);
        graph->AddFilter(reader.get(), u"Source Filter");
        // Makes renderFreePins work on the reader, which is source and demultiplexer in one.
        demux = reader;
        renderFreePins();
        runToCompletion();
    }
    auto reader = create(CLSID_WMAsfReader);
    auto load = query<IFileSourceFilter>(reader.get(), IID_IFileSourceFilter);
    const std::u16string mkv = TestEnv::fixture(QStringLiteral("mkv_vp8_vorbis_srt.mkv")).toStdU16String();
    // A container the reader cannot handle fails at Load with an unsupported stream, unlike the
    // other demultiplexers, which refuse when their input is connected.
    EXPECT_EQ(load->Load(mkv.c_str(), nullptr), VFW_E_UNSUPPORTED_STREAM);
}

// The reader promises seeking by time (absolute, forwards, backwards) only for a Windows Media file
// that indexes its video; the loader asks to index the others. Seeking itself works for every file.
TEST_F(FiltersGraphTest, AsfReaderSeekingCapabilitiesFollowTheVideoIndex)
{
    // The three lowest capability bits, 1, 2 and 4, taken together as 7.
    constexpr std::uint32_t kByTime = 0x7;
    const struct
    {
        const char *file;
        std::uint32_t byTime;
    } rows[] = {
        {"wmv_wmv2_wmav2.wmv", kByTime},
        {"wmv_wmv2_wmav2_unindexed.wmv", 0},
        {"audio_wmav2.wma", kByTime}, // no video to index
        {"audio_noid3.mp3", kByTime}, // not a Windows Media file
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        SetUp();
        auto reader = create(CLSID_WMAsfReader);
        auto load = query<IFileSourceFilter>(reader.get(), IID_IFileSourceFilter);
        const std::u16string path = TestEnv::fixture(QString::fromLatin1(row.file)).toStdU16String();
        ASSERT_EQ(load->Load(path.c_str(), nullptr), S_OK);
        const auto outputs = pinsOf(reader.get(), PINDIR_OUTPUT);
        ASSERT_FALSE(outputs.empty());
        for (const auto &pin : outputs) {
            SCOPED_TRACE(pinName(pin.get()).toStdString());
            auto seeking = query<IMediaSeeking>(pin.get(), IID_IMediaSeeking);
            ASSERT_TRUE(seeking);
            std::uint32_t capabilities = 0;
            ASSERT_EQ(seeking->GetCapabilities(&capabilities), S_OK);
            // Masking leaves just the three time bits, so the row must match exactly: all of them
            // set or none. A reader that promised only some would fail.
            EXPECT_EQ(capabilities & kByTime, row.byTime);
            EXPECT_NE(capabilities & ~kByTime, 0u) << "the other capabilities stay";
        }

        // The graph still seeks the file and plays it from there.
        graph->AddFilter(reader.get(), u"Source Filter");
        demux = reader;
        renderFreePins();
        auto graphSeeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
        REFERENCE_TIME middle = 0;
        ASSERT_EQ(graphSeeking->GetDuration(&middle), S_OK);
        // Half the duration, so the target lies inside the file whatever its length.
        middle /= 2;
        ASSERT_EQ(
            graphSeeking->SetPositions(&middle, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            S_OK);
        REFERENCE_TIME current = -1;
        EXPECT_EQ(graphSeeking->GetCurrentPosition(&current), S_OK);
        // Read before the graph runs, so the position must be exactly the one just set, without
        // rounding to a key frame. The -1 it starts from cannot pass for it.
        EXPECT_EQ(current, middle);
        runToCompletion();
    }
}

} // namespace
