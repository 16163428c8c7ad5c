#include "media/CMediaTypeChecker.h"

#include "../common/TestEnv.h"
#include "TestBytes.h"

#include "components/asf/AsfFormat.h"
#include "components/asf/AsfPacket.h"
#include "components/asf/CAsfReader.h"
#include "components/filters/FiltersModule.h"
#include "core/ComponentLoader.h"
#include "media/ProbeIds.h"
#include "platform/base/ByteOrder.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "timeline/CTimelinesXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

using clipwright::test::TestEnv;
using platform::graph::MediaType;

namespace {

const QString kProfile = QStringLiteral(
    "dmx<type:MPEG2>_EL__mux<type:MPEG2>_EL__enc<type:AVC>_EL__enc<type:MPEG2>_EL__dec<type:AVC>_EL__"
    "dec<type:MPEG2>_EL__ixr<type:MPEG2>_EL__dmx<type:MP4>_KV__mux<type:MP4>_KV__dmx<type:FLV>_KV__mux<type:FLV>_KV");

QString fixture(const char *name)
{
    return TestEnv::fixture(QString::fromUtf8(name));
}

// The container's duration as ffprobe reports it, in seconds; negative when it cannot tell.
double ffprobeDuration(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// The first bytes of the first video packet as ffprobe dumps them.
QByteArray ffprobeFirstVideoBytes(const QString &path, int count)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
                 QStringLiteral("-show_packets"), QStringLiteral("-show_data"), QStringLiteral("-read_intervals"),
                 QStringLiteral("%+#1"), path});
    if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
        return {};
    QByteArray hex;
    bool inData = false;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        if (line.startsWith("data=")) {
            inData = true;
            continue;
        }
        if (inData && line.size() > 10 && line.at(8) == ':') {
            // "00000000: 0102 0304 ...  text"
            hex += line.mid(10, 39).replace(' ', "");
            if (hex.size() >= count * 2)
                break;
        }
    }
    return QByteArray::fromHex(hex.left(count * 2));
}

// A copy of an ASF fixture whose pictures lie `stretch` times as far apart (every payload's
// presentation time) and whose header states a play duration of `playMs` after the preroll.
QString stretchedAsfCopy(const char *name, std::uint32_t stretch, std::uint64_t playMs)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/") + QString::fromLatin1(name);
    EXPECT_TRUE(QFile::copy(fixture(name), path));
    std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(path), &DeleteAsfReader);
    EXPECT_TRUE(reader);
    if (!reader)
        return path;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const auto put = [&bytes](std::uint64_t at, std::uint64_t value, int count) {
        bytes.replace(static_cast<qsizetype>(at), count, clipwright::test::le(value, count).data(), count);
    };
    const std::uint32_t preroll = reader->Preroll();
    // The presentation time follows the object number, the offset, the replicated data's length and
    // the object's size; the property flags give the widths of the first three.
    static constexpr std::uint64_t kWidths[4] = {0, 1, 2, 4};
    for (std::uint64_t n = 0; n < reader->ReadablePackets(); ++n) {
        const std::uint64_t packetAt = reader->DataOffset() + n * reader->PacketSize();
        const auto *packetBytes = reinterpret_cast<const std::uint8_t *>(bytes.constData()) + packetAt;
        asf::AsfPacket packet;
        EXPECT_TRUE(asf::parseAsfPacket(packetBytes, reader->PacketSize(), packet));
        const unsigned flags = packet.propertyFlags;
        for (const asf::AsfPayload &payload : packet.payloads) {
            const std::uint64_t at =
                payload.begin + 1 + kWidths[(flags >> 4) & 3] + kWidths[(flags >> 2) & 3] + kWidths[flags & 3] + 4;
            EXPECT_FALSE(payload.compressed);
            EXPECT_EQ(readLe32(packetBytes + at), payload.presentationMs);
            put(packetAt + at, preroll + (payload.presentationMs - preroll) * stretch, 4);
        }
    }
    // The play duration (100-ns units, preroll included), 40 bytes into the properties' body.
    put(reader->FilePropertiesOffset() + asf::kObjectHeaderSize + 40, (playMs + preroll) * 10'000, 8);
    EXPECT_TRUE(file.seek(0));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

class MediaProbeTest : public ::testing::Test
{
protected:
    // The system's filters in-process, every other filter from the modules beside the test program
    // as the build registers them in the machine hive.
    static void SetUpTestSuite()
    {
        s_userHive = platform::registry::userHiveFile();
        s_machineHive = platform::registry::machineHiveFile();
        platform::registry::setHiveFiles(s_userHive, TestEnv::binDir() + QStringLiteral("/machine.reg"));
        filters::registerSystemFilters();
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
    }
    static void TearDownTestSuite() { platform::registry::setHiveFiles(s_userHive, s_machineHive); }

    static CMediaTypeChecker probe(const QString &path, int flags, HRESULT *result = nullptr)
    {
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker(path, 0, &hr, kProfile, QString(), 0, flags);
        if (result)
            *result = hr;
        return checker;
    }

    static inline QString s_userHive;
    static inline QString s_machineHive;
};

// Every container of the fixtures: its type, streams and duration.
TEST_F(MediaProbeTest, TypesStreamsAndDurations)
{
    const struct
    {
        const char *file;
        MediaFileType type;
        int video, audio, data;
        const char *videoName; // short names of the first streams; empty without one
        const char *audioName;
    } cases[] = {
        {"avi_mpeg4_mp3.avi", 1, 1, 1, 0, "FMP4", "MPEG1 L-3"},
        {"avi_dv.avi", 1, 1, 0, 0, "dvsd", ""},         // streams read from the DV splitter, which offers the video
        {"ps_named.avi", 4, 1, 1, 0, "MPEG2", "MPEG1"}, // an .avi name on an MPEG-2 program stream
        {"wmv_wmv2_wmav2.wmv", 2, 1, 1, 0, "WMV8", "WMAudio V2"},
        {"audio_id3.mp3", 3, 0, 1, 0, "", "MPEG1 L-3"},   // by its ID3 tag
        {"audio_noid3.mp3", 3, 0, 1, 0, "", "MPEG1 L-3"}, // by the MPEG audio trial
        {"mpeg2_ps.vob", 4, 1, 1, 0, "MPEG2", "MPEG1"},
        {"mpeg2_ts_2audio.ts", 5, 1, 2, 0, "MPEG2", "MPEG1"},
        {"mpeg2_video.m2v", 6, 1, 0, 0, "MPEG2", ""},
        {"mpeg1_system.mpeg", 7, 1, 1, 0, "MPEG-1", "MPEG1"},
        {"mpeg1_video.m1v", 8, 1, 0, 0, "MPEG-1", ""}, // no extension list: found by the MPEG trial
        {"audio_pcm.wav", 9, 0, 1, 0, "", "PCM"},
        {"h264_es.h264", 10, 1, 0, 0, "MPEG4 AVC", ""},
        {"mkv_vp8_vorbis_srt.mkv", 11, 1, 1, 1, "VP80", "Vorbis2"},
        {"webm_vp8_vorbis.webm", 11, 1, 1, 0, "VP80", "Vorbis2"},
        {"mp4_h264_aac.mp4", 12, 1, 1, 0, "MPEG4 AVC", "AAC"},
        {"flv_h264_aac.flv", 14, 1, 1, 0, "MPEG4 AVC", "AAC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixture(c.file);
        CMediaTypeChecker typed;
        typed.SetProfile(kProfile);
        HRESULT hr = E_FAIL;
        typed.ProbeFile(path, nullptr, 0, &hr, 0);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(typed.GetFileType(), c.type);
        EXPECT_EQ(typed.GetTotalStreamCount(), 0);

        CMediaTypeChecker checker = probe(path, kProbeStreams, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(checker.GetFileType(), c.type);
        EXPECT_EQ(checker.GetVideoStreamCount(), c.video);
        EXPECT_EQ(checker.GetAudioStreamCount(), c.audio);
        EXPECT_EQ(checker.GetSubtitleStreamCount(), c.data);
        const double expected = ffprobeDuration(path);
        if (expected > 0 && c.type != 6 && c.type != 8 && c.type != 10) {
            EXPECT_NEAR(static_cast<double>(checker.GetDuration()) / 1e7, expected, 0.15);
        }
        for (int kind = 0; kind < 3; ++kind) {
            for (int i = 0; i < checker.GetStreamCount(kind); ++i) {
                MediaType mt;
                EXPECT_EQ(checker.GetStreamMediaType(kind, i, &mt), S_OK);
            }
            MediaType none;
            EXPECT_EQ(checker.GetStreamMediaType(kind, checker.GetStreamCount(kind), &none), E_FAIL);
        }
        QString videoName, audioName, longName;
        checker.DescribeStream(0, kStreamVideo, videoName, longName);
        checker.DescribeStream(0, kStreamAudio, audioName, longName);
        EXPECT_EQ(videoName, QString::fromLatin1(c.videoName));
        EXPECT_EQ(audioName, QString::fromLatin1(c.audioName));
        if (c.video > 0) {
            tagMEDIAFILEINFO_VIDEOFORMAT format{};
            ASSERT_TRUE(checker.GetVideoStreamFormat(0, &format));
            EXPECT_GT(format.nWidth, 0);
        }
    }
}

TEST_F(MediaProbeTest, UntypedFilesAndTypesWithoutGraph)
{
    HRESULT hr = S_OK;
    CMediaTypeChecker empty = probe(fixture("empty.srt"), 0, &hr);
    EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(empty.GetFileType(), 0);
    EXPECT_EQ(empty.SignatureCheckType(fixture("empty.srt")), 15);

    CMediaTypeChecker missing = probe(TestEnv::makeTempDir() + QStringLiteral("/none.mp4"), kProbeStreams, &hr);
    EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);

    // A named pipe without a writer is refused at once, not waited for.
    const QString pipe = TestEnv::makeTempDir() + QStringLiteral("/pipe.mp4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    CMediaTypeChecker fifo = probe(pipe, kProbeStreams, &hr);
    EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);

    // A subtitle file is typed, but has no probe graph.
    CMediaTypeChecker srt = probe(fixture("clip.srt"), kProbeStreams, &hr);
    EXPECT_EQ(srt.GetFileType(), 15);
    EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);
    EXPECT_EQ(probe(fixture("clip.ass"), 0).GetFileType(), 16);
    EXPECT_EQ(probe(fixture("clip.txt"), 0).GetFileType(), 17);

    // A given type skips detection, so a file that is not there fails only when the graph is built.
    CMediaTypeChecker given;
    given.ProbeFile(TestEnv::makeTempDir() + QStringLiteral("/none.avi"), nullptr, 1, &hr, 0);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(given.GetFileType(), 1);
    given.ProbeFile(TestEnv::makeTempDir() + QStringLiteral("/none.avi"), nullptr, 1, &hr, kProbeStreams);
    EXPECT_TRUE(FAILED(hr));
}

TEST_F(MediaProbeTest, TransportStreamLanguagesAndPrograms)
{
    CMediaTypeChecker ts = probe(fixture("mpeg2_ts_2audio.ts"), kProbeStreams);
    ASSERT_EQ(ts.GetAudioStreamCount(), 2);
    EXPECT_EQ(ts.GetStreamLanguage(0, kStreamAudio), QStringLiteral("English"));
    EXPECT_EQ(ts.GetStreamLanguage(1, kStreamAudio), QStringLiteral("German"));
    EXPECT_EQ(ts.GetProgramNumber(0, kStreamAudio), 1);
    EXPECT_EQ(ts.GetProgramNumber(0, kStreamVideo), 1);
    EXPECT_EQ(ts.GetProgramNumber(2, kStreamAudio), -1);
    EXPECT_EQ(ts.GetProgramNumber(0, 3), -1);
    EXPECT_TRUE(ts.HasSeveralStreamsOfAKind());
    EXPECT_TRUE(ts.IsMpegType4or5());
    EXPECT_TRUE(ts.IsMpegWithVideo());
    EXPECT_EQ(ts.GetVideoFourCC(), platform::makeFourCC('M', 'P', 'G', '2'));
    EXPECT_EQ(ts.GetFrameRate(), 25.0);

    CMediaTypeChecker mkv = probe(fixture("mkv_vp8_vorbis_srt.mkv"), kProbeStreams);
    EXPECT_EQ(mkv.GetStreamLanguage(0, kStreamAudio), QStringLiteral("English"));
    EXPECT_EQ(mkv.GetStreamLanguage(0, kStreamData), QStringLiteral("German"));
    EXPECT_EQ(mkv.GetProgramNumber(0, kStreamAudio), -1);
    EXPECT_TRUE(mkv.HasSubtitles());
}

TEST_F(MediaProbeTest, PinNameHelpers)
{
    EXPECT_EQ(ProgramNumberFromPinName(QStringLiteral("Audio 1 (Prog# 12) lang:eng")), 12);
    EXPECT_EQ(ProgramNumberFromPinName(QStringLiteral("Audio 1")), -1);
    EXPECT_EQ(ProgramNumberFromPinName(QStringLiteral("Audio (Prog# 12")), -1);
    QString language = QStringLiteral("x");
    LanguageFromPinName(language, QStringLiteral("Audio 1 (Prog# 12) lang:eng"));
    EXPECT_EQ(language, QStringLiteral("English"));
    LanguageFromPinName(language, QStringLiteral("Audio 1"));
    EXPECT_TRUE(language.isEmpty());
}

// Side files are matched on the file name only and listed in name order.
TEST_F(MediaProbeTest, SideFilesAndSecondCamera)
{
    const QString sides = fixture("sides");
    CMediaTypeChecker clip = probe(sides + QStringLiteral("/clip.mp4"), kProbeStreams);
    ASSERT_EQ(clip.GetSideFileCount(), 3);
    EXPECT_EQ(clip.GetSideFilePath(0), sides + QStringLiteral("/clip.eng.ass"));
    EXPECT_EQ(clip.GetSideFilePath(1), sides + QStringLiteral("/clip.srt"));
    EXPECT_EQ(clip.GetSideFilePath(2), sides + QStringLiteral("/myclip.srt"));
    EXPECT_TRUE(clip.GetSideFilePath(3).isEmpty());
    QString name;
    clip.GetSideFileFormatName(0, name);
    EXPECT_EQ(name, QStringLiteral("ASS"));
    clip.GetSideFileFormatName(1, name);
    EXPECT_EQ(name, QStringLiteral("SRT"));
    EXPECT_TRUE(clip.HasSubtitles());

    CMediaTypeChecker inNamedFolder = probe(sides + QStringLiteral("/clip.x/clip.mp4"), kProbeStreams);
    EXPECT_EQ(inNamedFolder.GetSideFileCount(), 0);

    // The GPS text beside the fixtures' clip.
    CMediaTypeChecker withGps = probe(fixture("clip.mp4"), kProbeStreams);
    ASSERT_GE(withGps.GetSideFileCount(), 1);
    EXPECT_EQ(withGps.GetSideFilePath(withGps.GetSideFileCount() - 1), fixture("clip.txt"));
    withGps.GetSideFileFormatName(withGps.GetSideFileCount() - 1, name);
    EXPECT_EQ(name, QStringLiteral("GPS"));

    CMediaTypeChecker cam1 = probe(fixture("rec_CAM1_0001.mp4"), kProbeStreams);
    EXPECT_TRUE(cam1.HasSecondCameraFile());
    EXPECT_EQ(cam1.GetSecondCameraFile(), fixture("rec_CAM2_0001.mp4"));
    EXPECT_TRUE(cam1.IsTwoCameraFileName());
    CMediaTypeChecker cam2 = probe(fixture("rec_CAM2_0001.mp4"), kProbeStreams);
    EXPECT_EQ(cam2.GetSecondCameraFile(), fixture("rec_CAM1_0001.mp4"));
    EXPECT_FALSE(clip.HasSecondCameraFile());

    QString other;
    GetOtherCameraFileName(QStringLiteral("/CAM1/rec_CAM1_0001.mp4"), other);
    EXPECT_EQ(other, QStringLiteral("/CAM1/rec_CAM2_0001.mp4"));
}

TEST_F(MediaProbeTest, MpegAudioInAvi)
{
    const struct
    {
        const char *file;
        bool vbr;
        int channelMode;
    } cases[] = {{"avi_mpeg4_mp3.avi", false, 3}, {"avi_mpeg4_mp3vbr.avi", true, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        CMediaTypeChecker avi = probe(fixture(c.file), kProbeStreams);
        EXPECT_EQ(avi.GetAudioFormatTag(), 0x55);
        EXPECT_EQ(avi.IsVariableBitrate(), c.vbr);
        if (c.channelMode >= 0) {
            EXPECT_EQ(avi.GetScannedChannelMode(), c.channelMode);
        }
        EXPECT_EQ(avi.GetAviVideoRate(), 25u);
        EXPECT_EQ(avi.GetAviVideoScale(), 1u);
        EXPECT_EQ(avi.GetSplitterOutputPinCount(), 2);
        EXPECT_FALSE(avi.HasTrailingGpsChunk());
        QString shortName, longName;
        avi.DescribeStream(0, kStreamAudio, shortName, longName);
        EXPECT_EQ(shortName, QStringLiteral("MPEG1 L-3"));
        EXPECT_EQ(avi.DescribeFirstAudioStream(), QStringLiteral("MPEG1 L-3"));
    }
    EXPECT_FALSE(probe(fixture("audio_vbr.mp3"), kProbeStreams).IsVariableBitrate() &&
                 probe(fixture("audio_noid3.mp3"), kProbeStreams).IsVariableBitrate());
    EXPECT_TRUE(probe(fixture("audio_vbr.mp3"), kProbeStreams).IsVariableBitrate());
}

// ASF ends and codec data; the stream descriptions of WMV and WMA.
TEST_F(MediaProbeTest, AsfMeasures)
{
    CMediaTypeChecker wmv = probe(fixture("wmv_wmv2_wmav2.wmv"), kProbeStreams);
    EXPECT_GT(wmv.GetLastSampleTime(), 15'000'000);
    EXPECT_LE(wmv.GetLastSampleTime(), wmv.GetDuration());
    EXPECT_GT(wmv.GetLastVideoSampleTime(), 15'000'000);
    std::int32_t length = 0;
    wmv.GetCodecPrivateData(nullptr, &length);
    EXPECT_GT(length, 0);
    QString shortName, longName;
    wmv.DescribeStream(0, kStreamVideo, shortName, longName);
    EXPECT_EQ(shortName, QStringLiteral("WMV8"));
    wmv.DescribeStream(0, kStreamAudio, shortName, longName);
    EXPECT_EQ(shortName, QStringLiteral("WMAudio V2"));
    // Without video, the video end is -1 and the audio's end is the end of all streams.
    CMediaTypeChecker wma = probe(fixture("audio_wmav2.wma"), kProbeStreams);
    EXPECT_EQ(wma.GetFileType(), 2);
    EXPECT_EQ(wma.GetLastVideoSampleTime(), -1);
    EXPECT_GT(wma.GetLastSampleTime(), 15'000'000);
    QString untouched = QStringLiteral("keep");
    wmv.DescribeStream(1, kStreamVideo, untouched, longName);
    EXPECT_EQ(untouched, QStringLiteral("keep"));
}

// DV in AVI goes through two splitters; an AVI file with GPS data behind its RIFF chunk goes
// through the maker's AVI splitter.
TEST_F(MediaProbeTest, AviSplitters)
{
    CMediaTypeChecker dv = probe(fixture("avi_dv.avi"), kProbeStreams);
    EXPECT_TRUE(dv.IsDv());
    EXPECT_EQ(dv.GetSplitterOutputPinCount(), 2);
    platform::ComPtr<platform::graph::IBaseFilter> dvSplitter;
    ASSERT_EQ(dv.GetGraph()->FindFilterByName(u"DV Splitter", dvSplitter.put()), S_OK);
    EXPECT_EQ(dvSplitter.get(), dv.GetDemultiplexer());

    const QString gps = TestEnv::makeTempDir() + QStringLiteral("/dashcam.avi");
    ASSERT_TRUE(QFile::copy(fixture("avi_mpeg4_mp3.avi"), gps));
    {
        QFile file(gps);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray("gpsa\x08\0\0\0", 8) + QByteArray(8, '\x01'));
    }
    CMediaTypeChecker withGps = probe(gps, kProbeStreams);
    EXPECT_EQ(withGps.GetFileType(), 1);
    EXPECT_TRUE(withGps.HasTrailingGpsChunk());
    EXPECT_FALSE(probe(fixture("avi_mpeg4_mp3.avi"), kProbeStreams).HasTrailingGpsChunk());
    platform::ComPtr<platform::graph::IBaseFilter> splitter;
    ASSERT_EQ(withGps.GetGraph()->FindFilterByName(u"Avi Splitter", splitter.put()), S_OK);
    CLSID classId;
    ASSERT_EQ(splitter->GetClassID(&classId), S_OK);
    EXPECT_EQ(classId, GUID::fromString("{C589E763-6942-43AA-8C5B-C501492AF638}"));
}

// Codec data that is the first bytes of the first frame, read through the dump sink.
TEST_F(MediaProbeTest, FirstVideoBytesAsCodecData)
{
    const struct
    {
        const char *file;
        bool clearLowBits;
    } cases[] = {{"avi_msmpeg4v2.avi", false}, {"wmv_wmv1.wmv", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        CMediaTypeChecker checker = probe(fixture(c.file), kProbeStreams);
        std::int32_t length = 0;
        checker.GetCodecPrivateData(nullptr, &length);
        ASSERT_EQ(length, 4);
        std::uint8_t bytes[4] = {};
        checker.GetCodecPrivateData(bytes, &length);
        QByteArray expected = ffprobeFirstVideoBytes(fixture(c.file), 4);
        if (expected.size() == 4) {
            if (c.clearLowBits)
                expected[3] = static_cast<char>(expected[3] & 0xF0);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes), 4), expected);
        }
        // The ASF end is measured after the first bytes were grabbed.
        if (checker.GetFileType() == media::FileType::Asf) {
            EXPECT_GT(checker.GetLastVideoSampleTime(), 5'000'000);
        }
        std::uint8_t again[4] = {};
        EXPECT_EQ(checker.GrabFirstVideoBytes(again, 4), S_OK);
        EXPECT_EQ(checker.GrabFirstVideoBytes(nullptr, 4), E_POINTER);
    }
}

// Index paths reach the demultiplexer: a readable one is accepted, a missing one fails the graph.
// Each grab runs the probe graph and leaves it as it found it, so the next grab reads the same.
TEST_F(MediaProbeTest, GrabsLeaveTheGraphAsFound)
{
    for (const char *file : {"mp4_h264_aac.mp4", "mpeg2_ps.vob"}) {
        SCOPED_TRACE(file);
        CMediaTypeChecker checker = probe(fixture(file), kProbeStreams);
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> second;
        EXPECT_GT(checker.GrabStreamData(kStreamVideo, first, 0), 0);
        EXPECT_GT(checker.GrabStreamData(kStreamAudio, second, 0), 0);
        EXPECT_EQ(checker.GrabStreamData(kStreamVideo, second, 0), static_cast<std::int32_t>(first.size()));
        EXPECT_EQ(first, second);
        EXPECT_EQ(checker.GrabStreamData(kStreamData, second, 0), 0);
        std::vector<platform::ComPtr<platform::graph::IPin>> outputs;
        CollectFilterPins(checker.GetDemultiplexer(), IsVideoOutputPin, outputs);
        CollectFilterPins(checker.GetDemultiplexer(), IsAudioOutputPin, outputs);
        for (const auto &pin : outputs) {
            platform::ComPtr<platform::graph::IPin> peer;
            EXPECT_EQ(pin->ConnectedTo(peer.put()), S_OK);
        }
    }
}

// The file name of the module (or program) that holds each filter of the probe graph, keyed by class id.
std::map<QString, QString> filterModules(platform::graph::IGraphBuilder *graph)
{
    std::map<QString, QString> modules;
    platform::ComPtr<platform::graph::IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(filters.put())))
        return modules;
    platform::ComPtr<platform::graph::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == S_OK) {
        CLSID clsid;
        Dl_info info{};
        // The object's table of virtual functions lives in the code that made it.
        if (SUCCEEDED(filter->GetClassID(&clsid)) && dladdr(*reinterpret_cast<void **>(filter.get()), &info) &&
            info.dli_fname)
            modules[clsid.toString()] = QFileInfo(QFile::decodeName(info.dli_fname)).fileName();
    }
    return modules;
}

// The maker's filters come from their modules beside the program; the demultiplexers the profile
// takes from other vendors come from our module the machine hive registers for them, by ordinary
// creation or through the components location.
TEST_F(MediaProbeTest, FiltersComeFromModules)
{
    const QString location = GetComponentsKey(g_ApplicationId, false);
    ASSERT_FALSE(location.isEmpty());
    const struct
    {
        const char *file;
        bool withLocation;
        const char *clsid;
        const char *module;
    } cases[] = {
        {"mkv_vp8_vorbis_srt.mkv", false, "{5B00F980-F0B1-484B-ADE7-69408D9525F7}", "KVN_MKVSplitter.so"},
        {"mp4_h264_aac.mp4", false, "{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}", "KVN_MP4Demuxer.so"},
        {"flv_h264_aac.flv", false, "{321A2C0D-60C1-4CAB-9432-5B97F528C95D}", "KVN_FLVDemuxer.so"},
        {"mpeg2_ps.vob", false, "{136DCBF5-3874-4B70-AE3E-15997D6334F7}", "ClipwrightVendorDemuxers.so"},
        {"mpeg2_ts_2audio.ts", true, "{136DCBF5-3874-4B70-AE3E-15997D6334F7}", "ClipwrightVendorDemuxers.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker(fixture(c.file), 0, &hr, kProfile, c.withLocation ? location : QString(), 0,
                                  kProbeStreams);
        ASSERT_EQ(hr, S_OK);
        EXPECT_GT(checker.GetTotalStreamCount(), 0);
        const auto modules = filterModules(checker.GetGraph());
        const auto found = modules.find(QString::fromLatin1(c.clsid));
        ASSERT_NE(found, modules.end());
        EXPECT_EQ(found->second, QString::fromLatin1(c.module));
    }

    // The asynchronous source the probe adds by class id is created from its module as well.
    HRESULT hr = E_FAIL;
    CMediaTypeChecker async(fixture("mpeg2_ps.vob"), 0, &hr, kProfile, location, 1, kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(filterModules(async.GetGraph())[QStringLiteral("{7E46F4C0-AA90-4D84-8548-E11BCE264834}")],
              QStringLiteral("KVN_FileSourceAsync.so"));

    // Ordinary creation of another vendor's class reports the module registered as its server.
    platform::ComPtr<platform::graph::IBaseFilter> demuxer;
    ComponentLoadResult result(demuxer.putVoid());
    ASSERT_EQ(
        CreateComponentInstance(ComponentRequest::WithModulePath(QString(), platform::Guid::fromString(cases[3].clsid),
                                                                 platform::graph::IID_IBaseFilter),
                                result),
        S_OK);
    EXPECT_EQ(QFileInfo(result.modulePath).fileName(), QStringLiteral("ClipwrightVendorDemuxers.so"));
    EXPECT_FALSE(result.productName.isEmpty());
    EXPECT_FALSE(result.version.isEmpty());
}

TEST_F(MediaProbeTest, IndexPaths)
{
    const QString index = TestEnv::makeTempDir() + QStringLiteral("/mpeg2_ps.mlmix");
    {
        QFile file(index);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("index");
    }
    CMediaTypeChecker checker;
    checker.SetProfile(kProfile);
    HRESULT hr = E_FAIL;
    checker.ProbeFile(fixture("mpeg2_ps.vob"), &index, 0, &hr, kProbeStreams);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(checker.GetVideoStreamCount(), 1);
    const QString missing = index + QStringLiteral(".gone");
    checker.ProbeFile(fixture("mpeg2_ps.vob"), &missing, 0, &hr, kProbeStreams);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(checker.GetFileType(), 4);
    EXPECT_EQ(checker.GetVideoStreamCount(), 0);

    // Without an MPEG-2 demultiplexer in the profile no MPEG graph is built.
    CMediaTypeChecker noProfile;
    noProfile.ProbeFile(fixture("mpeg2_ps.vob"), nullptr, 4, &hr, kProbeStreams);
    EXPECT_TRUE(FAILED(hr));
}

// The MP4 data block comes with the streams only; the asynchronous file source reads MPEG files
// when asked for.
TEST_F(MediaProbeTest, ProbeOptions)
{
    EXPECT_FALSE(probe(fixture("mp4_h264_aac.mp4"), kProbeStreams | kProbeMp4DataBlock).GetMp4DataBlock().empty());
    EXPECT_TRUE(probe(fixture("mp4_h264_aac.mp4"), kProbeMp4DataBlock).GetMp4DataBlock().empty());
    EXPECT_TRUE(probe(fixture("mp4_h264_aac.mp4"), kProbeStreams).GetMp4DataBlock().empty());

    HRESULT hr = E_FAIL;
    CMediaTypeChecker async(fixture("mpeg2_ps.vob"), 0, &hr, kProfile, QString(), 1, kProbeStreams);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(async.GetFileType(), 4);
    platform::ComPtr<platform::graph::IBaseFilter> source;
    ASSERT_EQ(async.GetGraph()->FindFilterByName(u"Source", source.put()), S_OK);
    CLSID classId;
    ASSERT_EQ(source->GetClassID(&classId), S_OK);
    EXPECT_EQ(classId, GUID::fromString("{7E46F4C0-AA90-4D84-8548-E11BCE264834}"));
}

TEST_F(MediaProbeTest, ProjectFiles)
{
    const QString media = fixture("mp4_h264_aac.mp4");
    CMediaTypeChecker source = probe(media, kProbeStreams);

    KVN_TimeLines root;
    root.timelines.emplace_back();
    KVN_TimeLine &timeline = root.timelines.back();
    for (int g = 0; g < 2; ++g) {
        timeline.groups.emplace_back();
        if (g == 1)
            break; // a later group without tracks
        timeline.groups.back().tracks.emplace_back();
        KVN_TimeLineTrack &track = timeline.groups.back().tracks.back();
        track.video = 1;
        track.audio = -1;
        track.text = 0;
        for (int c = 0; c < 2; ++c) {
            track.clips.emplace_back();
            track.clips.back().src = media;
            track.clips.back().start = c * 10'000'000;
            track.clips.back().stop = c * 10'000'000 + 30'000'000; // the second runs past the end
        }
    }
    const QString project = TestEnv::makeTempDir() + QStringLiteral("/project.cwp");
    CTimelinesXml xml;
    ASSERT_EQ(xml.Save(project, root, nullptr, true), S_OK);

    HRESULT hr = E_FAIL;
    CMediaTypeChecker byGraph = probe(project, kProbeStreams, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(byGraph.GetFileType(), 20);
    EXPECT_EQ(byGraph.GetTimelineSourceFileType(), 12);
    EXPECT_EQ(byGraph.GetTimelineSourcePath(), media);
    EXPECT_EQ(byGraph.GetVideoStreamCount(), 1);
    EXPECT_EQ(byGraph.GetAudioStreamCount(), 1);
    MediaType video;
    EXPECT_EQ(byGraph.GetStreamMediaType(kStreamVideo, 0, &video), S_OK);
    EXPECT_EQ(video.majortype, MEDIATYPE_Video);

    CMediaTypeChecker bySources;
    ASSERT_TRUE(bySources.ProbeTimelineFile(project, {&source}, kProbeStreams));
    EXPECT_EQ(bySources.GetFileType(), 20);
    EXPECT_EQ(bySources.GetTimelineSourceFileType(), 12);
    EXPECT_EQ(bySources.GetVideoStreamCount(), 1);
    EXPECT_EQ(bySources.GetAudioStreamCount(), source.GetAudioStreamCount());
    EXPECT_EQ(bySources.GetSubtitleStreamCount(), 0);
    // Each clip counts up to the source's end: 0 to the end, then 1 s to the end.
    EXPECT_EQ(bySources.GetDuration(), 2 * source.GetDuration() - 10'000'000);

    CMediaTypeChecker unknown;
    EXPECT_FALSE(unknown.ProbeTimelineFile(project, {}, kProbeStreams));
    EXPECT_TRUE(unknown.ProbeTimelineFile(project, {}, 0));
}

// ASF files whose header states a play duration near the end of the 64-bit range: the probe takes the
// last picture to start five seconds before that end, and with pictures seconds apart the picture's
// end lies past the range, where it stays at the range's end.
TEST_F(MediaProbeTest, DamagedAsfPlayDurations)
{
    // 922,337,203,685,000 ms is 9,223,372,036,850,000,000 in 100-ns units, within 5 s of the largest.
    constexpr std::uint64_t kFarEndMs = 922'337'203'685'000;
    const struct
    {
        const char *name;
        std::uint32_t stretch;
        std::int64_t duration;
    } rows[] = {
        {"pictures 10 s apart", 240, std::numeric_limits<std::int64_t>::max()},
        {"pictures 1/24 s apart", 1, 9'223'372'036'850'000'000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker =
            probe(stretchedAsfCopy("wmv_wmv2_24.wmv", row.stretch, kFarEndMs), kProbeStreams, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(checker.GetDuration(), row.duration);
    }
}

// An ASF audio format whose byte rate (a 32-bit field) is past 512 MiB a second: its bit rate in
// kbit/s, not what is left of it past 32 bits.
TEST_F(MediaProbeTest, DamagedAsfAudioByteRates)
{
    const struct
    {
        const char *name;
        std::uint32_t bytesPerSecond;
        int kbps;
    } rows[] = {
        {"2^29 bytes a second", 0x2000'0000, 4'294'967},
        {"largest byte rate", 0xFFFF'FFFF, 34'359'738},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = TestEnv::makeTempDir() + QStringLiteral("/rate.wma");
        ASSERT_TRUE(QFile::copy(fixture("audio_wmav2.wma"), path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const auto id = asf::kStreamPropertiesObjectId.toBytes();
        const qsizetype stream = file.readAll().indexOf(
            QByteArray(reinterpret_cast<const char *>(id.data()), static_cast<qsizetype>(id.size())));
        ASSERT_GT(stream, 0);
        // The stream's WAVEFORMATEX starts 78 bytes into the object; its byte rate 8 bytes into that.
        ASSERT_TRUE(file.seek(stream + 78 + 8));
        ASSERT_EQ(file.write(QByteArray::fromStdString(clipwright::test::le(row.bytesPerSecond, 4))), 4);
        file.close();
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker = probe(path, kProbeStreams, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(checker.GetAudioBitRate(), row.kbps);
    }
}

// Clip times of a damaged project hold any 64-bit value: a clip's length and the project's sum of
// them stop at the ends of the range instead of overflowing.
TEST_F(MediaProbeTest, DamagedProjectClipTimes)
{
    const QString media = fixture("mp4_h264_aac.mp4");
    CMediaTypeChecker source = probe(media, kProbeStreams);
    ASSERT_GT(source.GetDuration(), 0);
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    const struct
    {
        const char *name;
        std::vector<std::pair<std::int64_t, std::int64_t>> clips; // start, stop
        std::int64_t duration;
    } rows[] = {
        {"start at the least time", {{kLeast, 30'000'000}}, kLargest},
        {"stop at the least time", {{kLargest, kLeast}}, kLeast},
        {"lengths summing past the largest time",
         {{-5'000'000'000'000'000'000, 0}, {-5'000'000'000'000'000'000, 0}},
         kLargest},
    };
    const QString dir = TestEnv::makeTempDir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KVN_TimeLines root;
        root.timelines.emplace_back();
        KVN_TimeLine &timeline = root.timelines.back();
        timeline.groups.emplace_back();
        timeline.groups.back().tracks.emplace_back();
        KVN_TimeLineTrack &track = timeline.groups.back().tracks.back();
        track.video = 1;
        for (const auto &[start, stop] : row.clips) {
            track.clips.emplace_back();
            track.clips.back().src = media;
            track.clips.back().start = start;
            track.clips.back().stop = stop;
        }
        const QString project = dir + QStringLiteral("/") + QString::fromLatin1(row.name) + QStringLiteral(".cwp");
        CTimelinesXml xml;
        ASSERT_EQ(xml.Save(project, root, nullptr, true), S_OK);
        CMediaTypeChecker checker;
        ASSERT_TRUE(checker.ProbeTimelineFile(project, {&source}, kProbeStreams));
        EXPECT_EQ(checker.GetDuration(), row.duration);
    }
}

TEST_F(MediaProbeTest, CopiesAndExport)
{
    CMediaTypeChecker ts = probe(fixture("mpeg2_ts_2audio.ts"), kProbeStreams);
    CMediaTypeChecker copy;
    copy = ts;
    EXPECT_EQ(copy.GetFileType(), 5);
    EXPECT_EQ(copy.GetAudioStreamCount(), 2);
    EXPECT_EQ(copy.GetStreamLanguage(1, kStreamAudio), QStringLiteral("German"));
    EXPECT_EQ(copy.GetGraph(), nullptr);

    tagMEDIAFILEINFO info;
    ClearMediaFileInfo(&info);
    ts.ExportInfo(&info);
    EXPECT_EQ(info.nFileType, 5);
    EXPECT_EQ(info.bProbed, 1);
    EXPECT_EQ(info.nAudioStreams, 2);
    EXPECT_EQ(info.nAudioMediaTypes, 2);
    ASSERT_NE(info.ppszAudioLanguages, nullptr);
    EXPECT_EQ(QString::fromUtf16(info.ppszAudioLanguages[0]), QStringLiteral("English"));
    EXPECT_EQ(info.ppszAudioLanguages[2], nullptr);
    EXPECT_EQ(info.nAudioProgramNumbers, 2);
    EXPECT_EQ(info.nAudioFormats, 2);
    EXPECT_EQ(QString::fromUtf16(info.pszMediaPath), fixture("mpeg2_ts_2audio.ts"));
    FreeMediaFileInfo(&info);

    // Only typed: the media path and the profile, nothing else.
    CMediaTypeChecker typed = probe(fixture("mpeg2_ts_2audio.ts"), 0);
    typed.ExportInfo(&info);
    EXPECT_NE(info.pszMediaPath, nullptr);
    EXPECT_NE(info.pszProfile, nullptr);
    EXPECT_EQ(info.pszComponentsLocation, nullptr);
    EXPECT_EQ(info.ppszSideFiles, nullptr);
    EXPECT_EQ(info.pVideoMediaTypes, nullptr);
    EXPECT_EQ(info.nVideoFormats, 0);
    FreeMediaFileInfo(&info);
}

TEST_F(MediaProbeTest, FrameRateWholeNumbers)
{
    // Frame times reach the probe through a video stream's format: exercise them through an MPEG-4
    // AVI (25 fps) and an MP3 with no video (no frame time).
    EXPECT_EQ(probe(fixture("avi_mpeg4_mp3.avi"), kProbeStreams).GetFrameRate(), 25.0);
    EXPECT_EQ(probe(fixture("audio_pcm.wav"), kProbeStreams).GetFrameRate(), 0.0);
}

// A raw video stream has no times of its own: its length is its pictures at its frame rate, the
// numbering the engine cuts by, not a guess from its bit rate.
TEST_F(MediaProbeTest, RawVideoStreamsLastTheirPictures)
{
    for (const char *file : {"h264_es.h264", "h264_es_long.h264", "h264_es_long_pyramid.h264", "mpeg2_video_open.m2v",
                             "mpeg1_video.m1v"}) {
        SCOPED_TRACE(file);
        QProcess count;
        count.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                     QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), fixture(file)});
        ASSERT_TRUE(count.waitForFinished(30'000));
        const int pictures = QString::fromUtf8(count.readAllStandardOutput()).section(u',', 0, 0).trimmed().toInt();
        ASSERT_GT(pictures, 0);
        HRESULT hr = E_FAIL;
        CMediaTypeChecker checker = probe(fixture(file), kProbeStreams, &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(checker.GetDuration(), static_cast<std::int64_t>(pictures) * 400'000); // 25 per second
    }
}

// A file whose container header was overwritten is refused, whichever container it is, never
// answered as a file without streams.
TEST_F(MediaProbeTest, DamagedHeadersFailTheProbe)
{
    const QString dir = TestEnv::makeTempDir();
    for (const char *file : {"avi_mpeg4_mp3.avi", "mp4_h264_aac.mp4", "wmv_wmv2_wmav2.wmv", "mkv_vp8_vorbis_srt.mkv"}) {
        SCOPED_TRACE(file);
        const QString damaged = dir + QStringLiteral("/damaged_") + QString::fromLatin1(file);
        ASSERT_TRUE(QFile::copy(fixture(file), damaged));
        QFile bytes(damaged);
        ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
        ASSERT_TRUE(bytes.seek(16));
        ASSERT_EQ(bytes.write(QByteArray(256, '\xff')), 256);
        bytes.close();
        HRESULT hr = S_OK;
        CMediaTypeChecker checker = probe(damaged, kProbeStreams, &hr);
        EXPECT_EQ(hr, VFW_E_INVALID_FILE_FORMAT);
        EXPECT_EQ(checker.GetTotalStreamCount(), 0);
    }
}

// ASF keeps a frame rate only in its extended stream headers; without one the rate is the video's
// cadence, not the 1000 per second of its time stamps' unit. A video stamped 1000 hours after the
// sound starts with it: the file lasts its ten seconds.
TEST_F(MediaProbeTest, AsfFrameRateAndLengthFromThePictures)
{
    CMediaTypeChecker far = probe(fixture("wmv_far_video.wmv"), kProbeStreams);
    EXPECT_EQ(far.GetFrameRate(), 25.0);
    EXPECT_NEAR(static_cast<double>(far.GetDuration()) / 1e7, 10.0, 0.1);
    // The nearest of the usual rates (whole numbers shown): 24 and 60 are not taken for their
    // NTSC neighbours, nor these for them.
    const std::pair<const char *, double> rates[] = {{"wmv_wmv2_wmav2.wmv", 25.0},
                                                     {"wmv_wmv2_24.wmv", 24.0},
                                                     {"wmv_wmv2_30000_1001.wmv", 29.0},
                                                     {"wmv_wmv2_60.wmv", 60.0}};
    for (const auto &[name, rate] : rates)
        EXPECT_EQ(probe(fixture(name), kProbeStreams).GetFrameRate(), rate) << name;
}

} // namespace
