#include "components/filters/ClipStreamReader.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"
#include "components/filters/TimelinePreviewSource.h"

#include "MediaTestSupport.h"

#include "../../common/TestEnv.h"
#include "common/UprightPicture.h"

#include "common/Spawn.h"
#include "common/Wait.h"

#include "mediaindex/MediaFileInfo.h"
#include "platform/graph/FilterRegistry.h"
#include "timeline/CTimelinesXml.h"

#include "common/TimeUnits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace filters;
using namespace filters::testing;
using namespace platform::graph;
using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::Variant;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kSecond;

struct Clip
{
    const char *file;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    std::uint32_t flags = 0;
};

QString writeProject(const std::vector<std::vector<Clip>> &groups)
{
    KVN_TimeLines root;
    root.timelines.emplace_back();
    KVN_TimeLine &timeline = root.timelines.back();
    for (const auto &clips : groups) {
        timeline.groups.emplace_back();
        timeline.groups.back().tracks.emplace_back();
        KVN_TimeLineTrack &track = timeline.groups.back().tracks.back();
        track.video = 1;
        track.audio = 1;
        for (const Clip &c : clips) {
            track.clips.emplace_back();
            const QString file = QString::fromLatin1(c.file);
            track.clips.back().src = file.startsWith(QLatin1Char('/')) ? file : TestEnv::fixture(file);
            track.clips.back().start = c.start;
            track.clips.back().stop = c.stop;
            track.clips.back().flags = c.flags;
        }
    }
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/project.cwp");
    CTimelinesXml xml;
    EXPECT_EQ(xml.Save(path, root, nullptr, true), S_OK);
    return path;
}

// A loaded project in a graph with a capture renderer behind every pin.
struct Played
{
    ComPtr<IGraphBuilder> graph = makeGraph();
    ComPtr<IBaseFilter> source;
    std::vector<ComPtr<CaptureRenderer>> captures;
    std::vector<QString> pinNames;
    bool keepPictures = true;

    HRESULT load(const QString &project)
    {
        if (FAILED(createFilter(CLSID_TimelinePreviewSource, IID_IBaseFilter, source.putVoid())))
            return E_FAIL;
        graph->AddFilter(source.get(), u"TimeLineSource");
        auto load = query<IFileSourceFilter>(source.get(), IID_IFileSourceFilter);
        const std::u16string path = project.toStdU16String();
        const HRESULT hr = load->Load(path.c_str(), nullptr);
        if (FAILED(hr))
            return hr;
        int n = 0;
        for (const auto &pin : pinsOf(source.get(), PINDIR_OUTPUT)) {
            auto capture = platform::makeCom<CaptureRenderer>(keepPictures);
            const std::u16string name = QStringLiteral("Capture%1").arg(n++).toStdU16String();
            graph->AddFilter(capture.get(), name.c_str());
            EXPECT_EQ(graph->ConnectDirect(pin.get(), pinsOf(capture.get(), PINDIR_INPUT).at(0).get(), nullptr), S_OK);
            PIN_INFO info;
            pin->QueryPinInfo(&info);
            info.pFilter->Release();
            pinNames.push_back(nameText(info.achName));
            captures.push_back(capture);
        }
        return S_OK;
    }

    REFERENCE_TIME duration()
    {
        REFERENCE_TIME d = 0;
        query<IMediaSeeking>(graph.get(), IID_IMediaSeeking)->GetDuration(&d);
        return d;
    }

    // The picture of pin `pin` shown at `t`.
    QImage pictureAt(std::size_t pin, REFERENCE_TIME t)
    {
        const auto spans = captures[pin]->spans();
        const auto pictures = captures[pin]->pictures();
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].first <= t && t < spans[i].second)
                return pictures[i];
        }
        return {};
    }
};

QImage referencePicture(const char *file, int index)
{
    const auto pictures = decodeVideo(TestEnv::fixture(QString::fromLatin1(file)));
    return index < static_cast<int>(pictures.size()) ? pictures[static_cast<std::size_t>(index)] : QImage();
}

// The sound of a pin is one run without gaps or overlaps, as long as the project.
void expectContinuousSound(CaptureRenderer &capture, REFERENCE_TIME from, REFERENCE_TIME length, int rate, int channels)
{
    const auto spans = capture.spans();
    ASSERT_FALSE(spans.empty());
    EXPECT_NEAR(double(spans.front().first), double(from), 1000.0);
    for (std::size_t i = 1; i < spans.size(); ++i)
        ASSERT_NEAR(double(spans[i].first), double(spans[i - 1].second), 1000.0) << i;
    const double seconds = double(capture.sound().size()) / channels / rate;
    EXPECT_NEAR(seconds, double(length) / kSecond, 0.002);
}

class TimelinePlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override { registerFilters(); }
};

// Clips of one or several files play one after another: each pin carries its kind of the first
// clip's format, pictures change where the clips do, the sound runs on without a gap.
TEST_F(TimelinePlaybackTest, PlaysTheClipsInOrder)
{
    const struct
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<const char *> pins;
        // A picture of pin 0 at a project time: (time, file, picture index).
        std::vector<std::tuple<REFERENCE_TIME, const char *, int>> pictures;
    } rows[] = {
        {"two clips of one file",
         {{"mp4_h264_aac.mp4", 10 * kFrame, 25 * kFrame}, {"mp4_h264_aac.mp4", 30 * kFrame, 45 * kFrame}},
         {"Video 1", "Audio 1"},
         {{0, "mp4_h264_aac.mp4", 10}, {14 * kFrame + kFrame / 2, "mp4_h264_aac.mp4", 24},
          {15 * kFrame, "mp4_h264_aac.mp4", 30}, {29 * kFrame, "mp4_h264_aac.mp4", 44}}},
        {"MP4, AVI and WMV",
         {{"mp4_h264_aac.mp4", 0, 12 * kFrame}, {"avi_mpeg4_mp3.avi", 0, 12 * kFrame},
          {"wmv_wmv2_wmav2.wmv", 0, 12 * kFrame}},
         {"Video 1", "Audio 1"},
         {{11 * kFrame, "mp4_h264_aac.mp4", 11}, {12 * kFrame, "avi_mpeg4_mp3.avi", 0},
          {25 * kFrame + kFrame / 2, "wmv_wmv2_wmav2.wmv", 0}}},
        {"MP3 and WAV", {{"audio_noid3.mp3", 0, kSecond}, {"audio_pcm.wav", 0, kSecond}}, {"Audio 1"}, {}},
        // Another muxer's WMV, its video stamped 3,600,000 s after its sound.
        {"GStreamer's WMV",
         {{"wmv_gst_wmv2_wmav2.wmv", 0, 12 * kFrame}, {"wmv_gst_wmv2_wmav2.wmv", 120 * kFrame, 135 * kFrame}},
         {"Video 1", "Audio 1"},
         {{0, "wmv_gst_wmv2_wmav2.wmv", 0}, {11 * kFrame, "wmv_gst_wmv2_wmav2.wmv", 11},
          {12 * kFrame, "wmv_gst_wmv2_wmav2.wmv", 120}, {26 * kFrame, "wmv_gst_wmv2_wmav2.wmv", 134}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Played played;
        ASSERT_EQ(played.load(writeProject({row.clips})), S_OK);
        ASSERT_EQ(played.pinNames.size(), row.pins.size());
        for (std::size_t i = 0; i < row.pins.size(); ++i)
            EXPECT_EQ(played.pinNames[i], QString::fromLatin1(row.pins[i]));
        REFERENCE_TIME length = 0;
        for (const Clip &c : row.clips)
            length += c.stop - c.start;
        EXPECT_EQ(played.duration(), length);
        runWithoutClock(played.graph.get());
        for (const auto &[t, file, index] : row.pictures) {
            SCOPED_TRACE(t);
            EXPECT_GT(psnr(played.pictureAt(0, t), referencePicture(file, index)), 30.0);
        }
        const std::size_t audioPin = row.pins.size() - 1;
        WAVEFORMATEX wfx;
        ASSERT_TRUE(readFormat(played.captures[audioPin]->inputPin().connectionType(), wfx));
        expectContinuousSound(*played.captures[audioPin], 0, length, static_cast<int>(wfx.nSamplesPerSec),
                              wfx.nChannels);
    }
}

// Decoded 1080p pictures are large enough for the source's memory bound to hold its reader back,
// while the renderer holds the paused picture and while it plays: no picture is lost or repeated.
TEST_F(TimelinePlaybackTest, PlaysEveryPictureOfA1080pClip)
{
    const QByteArray clip = (TestEnv::makeTempDir() + QStringLiteral("/hd.mp4")).toUtf8();
    QStringList arguments =
        QStringLiteral("-v error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2 -f lavfi "
                       "-i sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p "
                       "-c:a aac")
            .split(QLatin1Char(' '));
    arguments << QString::fromUtf8(clip);
    clipwright::test::Spawn ffmpeg("ffmpeg", arguments);
    ASSERT_TRUE(ffmpeg.finish(clipwright::test::kWaitBound, "ffmpeg making a 1080p clip"));
    Played played;
    played.keepPictures = false;
    ASSERT_EQ(played.load(writeProject({{{clip.constData(), 0, 2 * kSecond}}})), S_OK);
    ASSERT_EQ(played.pinNames.size(), 2u);
    auto control = query<IMediaControl>(played.graph.get(), IID_IMediaControl);
    ASSERT_EQ(query<IMediaFilter>(played.graph.get(), IID_IMediaFilter)->SetSyncSource(nullptr), S_OK);
    control->Pause();
    OAFilterState state = -1;
    ASSERT_EQ(control->GetState(20000, &state), S_OK);
    ASSERT_EQ(state, State_Paused);
    runToCompletion(played.graph.get(), 60000);
    const auto starts = played.captures[0]->starts();
    ASSERT_EQ(starts.size(), 50u);
    for (std::size_t i = 0; i < starts.size(); ++i)
        ASSERT_NEAR(double(starts[i]), double(REFERENCE_TIME(i) * kFrame), 10000.0) << i;
    WAVEFORMATEX wfx;
    ASSERT_TRUE(readFormat(played.captures[1]->inputPin().connectionType(), wfx));
    expectContinuousSound(*played.captures[1], 0, 2 * kSecond, static_cast<int>(wfx.nSamplesPerSec), wfx.nChannels);
}

// A rotated phone video plays upright on the timeline: the video pin takes the turned size of the
// first clip, and each clip's pictures are turned by their own rotation, shown as the ffmpeg
// program shows them (a clip of another shape fitted inside with black around it).
TEST_F(TimelinePlaybackTest, RotatedClipsPlayUpright)
{
    const QString rotated = TestEnv::fixture(QStringLiteral("mp4_rotated90.mp4"));
    const QString plain = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    const QString turned = clipwright::test::rotatedCopy(plain, 270, TestEnv::makeTempDir());
    ASSERT_FALSE(turned.isEmpty());
    const QByteArray rotatedPath = rotated.toUtf8(), turnedPath = turned.toUtf8();
    const struct
    {
        const char *name;
        std::vector<Clip> clips;
        QSize pin;
        // The clip shown from each second, fitted into the pin at this place.
        std::vector<std::pair<QString, QRect>> shown;
    } rows[] = {
        {"one rotated clip", {{rotatedPath.constData(), 0, kSecond}}, {120, 160}, {{rotated, {0, 0, 120, 160}}}},
        {"rotated clips of both ways",
         {{rotatedPath.constData(), 0, kSecond}, {turnedPath.constData(), 0, kSecond}},
         {120, 160},
         {{rotated, {0, 0, 120, 160}}, {turned, {0, 0, 120, 160}}}},
        {"a plain clip first",
         {{"mp4_h264_aac.mp4", 0, kSecond}, {rotatedPath.constData(), 0, kSecond}},
         {160, 120},
         {{plain, {0, 0, 160, 120}}, {rotated, {35, 0, 90, 120}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Played played;
        ASSERT_EQ(played.load(writeProject({row.clips})), S_OK);
        VIDEOINFOHEADER2 vih;
        ASSERT_TRUE(readFormat(played.captures[0]->inputPin().connectionType(), vih));
        EXPECT_EQ(vih.bmiHeader.biWidth, row.pin.width());
        EXPECT_EQ(std::abs(vih.bmiHeader.biHeight), row.pin.height());
        EXPECT_EQ(vih.dwPictAspectRatioX * static_cast<std::uint32_t>(row.pin.height()),
                  vih.dwPictAspectRatioY * static_cast<std::uint32_t>(row.pin.width()));
        runWithoutClock(played.graph.get());
        for (std::size_t i = 0; i < row.shown.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &[path, place] = row.shown[i];
            const QImage picture = played.pictureAt(0, static_cast<REFERENCE_TIME>(i) * kSecond);
            ASSERT_EQ(picture.size(), row.pin);
            // Both at half the place's size, so the two scalers' detail does not count.
            const auto half = [&place](const QImage &image) {
                return image.scaled(place.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            EXPECT_GT(psnr(half(picture.copy(place)), half(clipwright::test::uprightFirstPicture(path))), 28.0);
        }
    }
}

// Clips of damaged files play to the project's end: a video stream whose pictures are too large to
// make gets no pin, a clip to the end of a file whose length is far out of range is empty, and times
// at the top of the 64-bit range give samples within the project (the run is under the sanitizers,
// which stop an overflow of a time).
TEST_F(TimelinePlaybackTest, DamagedClipsPlayWithinTheProject)
{
    const QByteArray huge = patchedCopy("avi_mpeg4_mp3.avi", {{{"vids"}, 4, "ZZZZ"},
                                                              {{"strf"}, 12, QByteArray::fromHex("40420f0040420f00")},
                                                              {{"strf"}, 24, "ZZZZ"}})
                                .toUtf8();
    const QByteArray endless = patchedCopy("mkv_h264_aac.mkv", {matroskaLength(1e15)}).toUtf8();
    const QByteArray ages = patchedCopy("mkv_h264_aac.mkv", {matroskaLength(9e14)}).toUtf8();
    // The first picture of the second cluster comes 85 ms after the cluster's time.
    const QByteArray nearTop = patchedCopy("mkv_h264_aac.mkv", {matroskaClusterTime(2, "000346dc5d638804")}).toUtf8();
    const QByteArray pastTop = patchedCopy("mkv_h264_aac.mkv", {matroskaClusterTime(2, "7ffffffffffffff0")}).toUtf8();
    const QByteArray farThenPastTop = patchedCopy("mkv_h264_aac.mkv", {matroskaClusterTime(1, "038d7ea4c68000"),
                                                                       matroskaClusterTime(2, "7ffffffffffffff0")})
                                          .toUtf8();
    const struct
    {
        const char *name;
        std::vector<Clip> clips;
        std::vector<const char *> pins;
        REFERENCE_TIME duration;
        bool played = true; // false: too long to play here
    } rows[] = {
        {"pictures of 1,000,000 x 1,000,000", {{huge.constData(), 0, kSecond}}, {"Audio 1"}, kSecond},
        {"to the end of 31,700 years",
         {{endless.constData(), kSecond, 0}, {"mp4_h264_aac.mp4", 0, kSecond}},
         {"Video 1", "Audio 1"},
         kSecond},
        {"two clips to the end of 28,500 years",
         {{ages.constData(), 0, 0}, {ages.constData(), 0, 0}},
         {"Video 1", "Audio 1"},
         std::numeric_limits<REFERENCE_TIME>::max(),
         false},
        {"a picture a frame before the top",
         {{nearTop.constData(), 0, 2 * kSecond}},
         {"Video 1", "Audio 1"},
         2 * kSecond},
        {"times past the top",
         {{pastTop.constData(), 10 * kFrame, 2 * kSecond}},
         {"Video 1", "Audio 1"},
         2 * kSecond - 10 * kFrame},
        {"a start at 31,700 years, then times past the top",
         {{farThenPastTop.constData(), 0, 2 * kSecond}},
         {"Video 1", "Audio 1"},
         2 * kSecond},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Played played;
        played.keepPictures = false;
        ASSERT_EQ(played.load(writeProject({row.clips})), S_OK);
        ASSERT_EQ(played.pinNames.size(), row.pins.size());
        for (std::size_t i = 0; i < row.pins.size(); ++i)
            EXPECT_EQ(played.pinNames[i], QString::fromLatin1(row.pins[i]));
        EXPECT_EQ(played.duration(), row.duration);
        if (!row.played)
            continue;
        runWithoutClock(played.graph.get());
        for (const auto &capture : played.captures) {
            for (const auto &[start, stop] : capture->spans()) {
                ASSERT_LE(0, start);
                ASSERT_LE(start, stop);
                ASSERT_LE(stop, row.duration);
            }
        }
    }
}

// A seek lands inside a clip and playback crosses into the next one from there.
TEST_F(TimelinePlaybackTest, SeeksAcrossAClipChange)
{
    Played played;
    ASSERT_EQ(played.load(writeProject(
                  {{{"mp4_h264_aac.mp4", 10 * kFrame, 25 * kFrame}, {"mp4_h264_aac.mp4", 30 * kFrame, 45 * kFrame}}})),
              S_OK);
    auto seeking = query<IMediaSeeking>(played.graph.get(), IID_IMediaSeeking);
    REFERENCE_TIME at = 12 * kFrame + kFrame / 2;
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    runWithoutClock(played.graph.get());
    // Times are relative to the seek target.
    const REFERENCE_TIME rel = -at;
    EXPECT_GT(psnr(played.pictureAt(0, 0), referencePicture("mp4_h264_aac.mp4", 22)), 30.0);
    EXPECT_GT(psnr(played.pictureAt(0, 15 * kFrame + rel), referencePicture("mp4_h264_aac.mp4", 30)), 30.0);
    expectContinuousSound(*played.captures[1], 0, 30 * kFrame - at, 44100, 1);
}

// A clip flagged for silence plays its pictures and no sound; a later clip that cannot be opened
// plays black and silent.
TEST_F(TimelinePlaybackTest, SilenceAndMissingClips)
{
    Played played;
    const QByteArray missing = (TestEnv::makeTempDir() + QStringLiteral("/gone.mp4")).toUtf8();
    const QString project =
        writeProject({{{"mp4_h264_aac.mp4", 0, 10 * kFrame, 0x1000},
                       {"mp4_h264_aac.mp4", 0, 10 * kFrame},
                       {missing.constData(), 0, 10 * kFrame}}});
    ASSERT_EQ(played.load(project), S_OK);
    EXPECT_EQ(played.duration(), 30 * kFrame);
    runWithoutClock(played.graph.get());
    const auto sound = played.captures[1]->sound();
    const std::size_t third = sound.size() / 3;
    ASSERT_GT(third, 10000u);
    auto silent = [](auto from, auto to) { return std::all_of(from, to, [](std::int16_t s) { return s == 0; }); };
    EXPECT_TRUE(silent(sound.begin(), sound.begin() + third - 100));
    EXPECT_FALSE(silent(sound.begin() + third, sound.begin() + 2 * third));
    EXPECT_TRUE(silent(sound.begin() + 2 * third + 100, sound.end()));
    expectContinuousSound(*played.captures[1], 0, 30 * kFrame, 44100, 1);
    EXPECT_GT(psnr(played.pictureAt(0, 5 * kFrame), referencePicture("mp4_h264_aac.mp4", 5)), 30.0);
    // The clip that cannot be opened shows black.
    const QImage black = played.pictureAt(0, 25 * kFrame);
    ASSERT_FALSE(black.isNull());
    EXPECT_EQ(qGray(black.pixel(black.width() / 2, black.height() / 2)), 0);
    EXPECT_EQ(qGray(black.pixel(5, 5)), 0);
}

// The first clip is the one the pins are made from: a project whose first clip cannot be opened
// does not load.
TEST_F(TimelinePlaybackTest, LoadFailsWithoutTheFirstClip)
{
    Played played;
    const QByteArray missing = (TestEnv::makeTempDir() + QStringLiteral("/gone.mp4")).toUtf8();
    EXPECT_EQ(played.load(writeProject({{{missing.constData(), 0, kSecond}, {"mp4_h264_aac.mp4", 0, kSecond}}})),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Two cameras: group 1's video, or the second camera's file of a one-group project, feeds the
// next video pin.
TEST_F(TimelinePlaybackTest, TwoCamerasFeedTheNextVideoPin)
{
    const struct
    {
        const char *name;
        std::vector<std::vector<Clip>> groups;
    } rows[] = {
        {"two groups", {{{"mp4_h264_aac.mp4", 0, 20 * kFrame}}, {{"rec_CAM2_0001.mp4", 0, 20 * kFrame}}}},
        {"a file of the pair", {{{"rec_CAM1_0001.mp4", 0, 20 * kFrame}}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Played played;
        ASSERT_EQ(played.load(writeProject(row.groups)), S_OK);
        ASSERT_GE(played.pinNames.size(), 2u);
        EXPECT_EQ(played.pinNames[1], QStringLiteral("Video 2"));
        runWithoutClock(played.graph.get());
        EXPECT_GT(psnr(played.pictureAt(1, 7 * kFrame), referencePicture("rec_CAM2_0001.mp4", 7)), 30.0);
        EXPECT_LT(psnr(played.pictureAt(0, 7 * kFrame), referencePicture("rec_CAM2_0001.mp4", 7)), 30.0);
    }
}

// The player's records are copied during the call: freed right after it, the second camera they
// name is still used.
TEST_F(TimelinePlaybackTest, RecordsAreCopiedDuringTheCall)
{
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(createFilter(CLSID_TimelinePreviewSource, IID_IBaseFilter, source.putVoid()), S_OK);
    auto config = query<IModuleConfig>(source.get(), IID_IModuleConfig);
    auto allocText = [](const QString &text) {
        auto *p = static_cast<char16_t *>(taskMemAlloc((static_cast<std::size_t>(text.size()) + 1) * 2));
        std::memcpy(p, text.utf16(), (static_cast<std::size_t>(text.size()) + 1) * 2);
        return p;
    };
    std::vector<tagMEDIAFILEINFO> records(2);
    for (auto &r : records)
        std::memset(static_cast<void *>(&r), 0, sizeof r);
    records[0].pszMediaPath = allocText(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")));
    records[0].pszSecondCameraPath = allocText(TestEnv::fixture(QStringLiteral("rec_CAM2_0001.mp4")));
    records[1].pszMediaPath = allocText(TestEnv::fixture(QStringLiteral("audio_pcm.wav")));
    const Variant value(platform::ByteRef{records.size() * sizeof(tagMEDIAFILEINFO), records.data()});
    EXPECT_EQ(config->SetValue(&kTimelineSourceRecords, &value), S_OK);
    for (auto &r : records) {
        taskMemFree(r.pszMediaPath);
        taskMemFree(r.pszSecondCameraPath);
        std::memset(static_cast<void *>(&r), 0xAB, sizeof r);
    }
    const Variant shortBlock(platform::ByteRef{10, records.data()});
    EXPECT_EQ(config->SetValue(&kTimelineSourceRecords, &shortBlock), E_INVALIDARG);

    auto load = query<IFileSourceFilter>(source.get(), IID_IFileSourceFilter);
    const std::u16string project = writeProject({{{"mp4_h264_aac.mp4", 0, kSecond}}}).toStdU16String();
    ASSERT_EQ(load->Load(project.c_str(), nullptr), S_OK);
    EXPECT_EQ(pinsOf(source.get(), PINDIR_OUTPUT).size(), 3u); // two cameras and the sound
}

// Streams no decoder takes are reported through the two-call read, each type once, however many
// clips carry it; the records belong to the source.
TEST_F(TimelinePlaybackTest, ReportsUndecodableStreamsOnce)
{
    // A source whose readers take AAC as having no decoder.
    const ComPtr<IBaseFilter> source = ComPtr<IBaseFilter>::attach(
        static_cast<IBaseFilter *>(new TimelinePreviewSource(&createFilter, DecoderRefusals{{QStringLiteral("aac")}})));
    auto load = query<IFileSourceFilter>(source.get(), IID_IFileSourceFilter);
    const std::u16string project =
        writeProject({{{"mp4_h264_aac.mp4", 0, kSecond}, {"flv_h264_aac.flv", 0, kSecond}, {"mp4_h264_aac.mp4", 0, kSecond}}})
            .toStdU16String();
    ASSERT_EQ(load->Load(project.c_str(), nullptr), S_OK);
    auto config = query<IModuleConfig>(source.get(), IID_IModuleConfig);
    Variant count(std::int32_t(0));
    ASSERT_EQ(config->GetValue(&kTimelineUndecodableStreams, &count), S_OK);
    ASSERT_EQ(count.toInt32(), 1);
    Variant records(std::int32_t(1));
    ASSERT_EQ(config->GetValue(&kTimelineUndecodableStreams, &records), S_OK);
    const platform::ByteRef ref = records.toBytes();
    ASSERT_EQ(ref.size, sizeof(AM_MEDIA_TYPE));
    AM_MEDIA_TYPE copy;
    ASSERT_EQ(CopyMediaType(&copy, static_cast<const AM_MEDIA_TYPE *>(ref.data)), S_OK);
    EXPECT_EQ(copy.majortype, MEDIATYPE_Audio);
    FreeMediaType(copy);

    // The same project with every decoder: nothing to report.
    ComPtr<IBaseFilter> other;
    ASSERT_EQ(createFilter(CLSID_TimelinePreviewSource, IID_IBaseFilter, other.putVoid()), S_OK);
    ASSERT_EQ(query<IFileSourceFilter>(other.get(), IID_IFileSourceFilter)->Load(project.c_str(), nullptr), S_OK);
    Variant none(std::int32_t(0));
    ASSERT_EQ(query<IModuleConfig>(other.get(), IID_IModuleConfig)->GetValue(&kTimelineUndecodableStreams, &none), S_OK);
    EXPECT_EQ(none.toInt32(), 0);
}

} // namespace
