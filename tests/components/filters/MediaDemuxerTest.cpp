#include "components/filters/MediaDemuxer.h"

#include "components/editengine/IndexTask.h"
#include "mediaindex/MediaIndex.h"

#include "MediaTestSupport.h"

#include "../../common/TestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>

#include <sys/stat.h>

using namespace filters;
using namespace filters::testing;
using clipwright::test::TestEnv;
using platform::RefTime;

namespace {

// What ffprobe says of a file: streams by kind with their packet counts, languages and programs.
struct ProbeStream
{
    QString kind; // "video", "audio", "subtitle"
    QString language;
    qint64 packets = 0;
    int program = -1;
};
struct ProbeReport
{
    double durationSeconds = 0;
    std::vector<ProbeStream> streams;
};

ProbeReport ffprobe(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
             QStringLiteral("-show_streams"), QStringLiteral("-show_format"), QStringLiteral("-show_programs"),
             QStringLiteral("-of"), QStringLiteral("json"), path});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    ProbeReport report;
    report.durationSeconds =
        root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    std::map<int, int> programOf;
    for (const QJsonValue &prog : root.value(QStringLiteral("programs")).toArray()) {
        const int number = prog.toObject().value(QStringLiteral("program_id")).toInt();
        for (const QJsonValue &s : prog.toObject().value(QStringLiteral("streams")).toArray())
            programOf[s.toObject().value(QStringLiteral("index")).toInt()] = number;
    }
    for (const QJsonValue &v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        ProbeStream ps;
        ps.kind = s.value(QStringLiteral("codec_type")).toString();
        ps.language = s.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString();
        if (ps.language == QLatin1String("und"))
            ps.language.clear();
        ps.packets = s.value(QStringLiteral("nb_read_packets")).toString().toLongLong();
        const int index = s.value(QStringLiteral("index")).toInt();
        if (programOf.count(index))
            ps.program = programOf[index];
        report.streams.push_back(ps);
    }
    return report;
}

std::shared_ptr<ByteStream> openBytes(const QString &path)
{
    HRESULT hr = E_FAIL;
    auto bytes = FileByteStream::open(path, hr);
    EXPECT_EQ(hr, S_OK) << path.toStdString();
    return bytes;
}

const char *kindName(StreamKind kind)
{
    switch (kind) {
    case StreamKind::Video:
        return "video";
    case StreamKind::Audio:
        return "audio";
    case StreamKind::Subtitle:
        return "subtitle";
    case StreamKind::Other:
        break;
    }
    return "other";
}

struct FixtureCase
{
    const char *file;
    ContainerKind kind;
    MpegStreamType mpegType;
    // The pins' subtypes in order ("AVC1", "0x55", or a braced GUID).
    std::vector<const char *> subtypes;
    std::vector<const char *> formats; // format type per pin: VI, VI2, MPG1, MPG2, WFX, VORBIS, SUB, DV
};

GUID subtypeOf(const char *text)
{
    if (text[0] == '{')
        return GUID::fromString(text);
    if (text[0] == '0' && text[1] == 'x')
        return GUID::fromFourCC(static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16)));
    return GUID::fromFourCC(platform::makeFourCC(text[0], text[1], text[2], text[3]));
}

GUID formatOf(const std::string &f)
{
    if (f == "VI")
        return FORMAT_VideoInfo;
    if (f == "MPG1")
        return FORMAT_MPEGVideo;
    if (f == "MPG2")
        return FORMAT_MPEG2Video;
    if (f == "WFX")
        return FORMAT_WaveFormatEx;
    if (f == "VORBIS")
        return FORMAT_VorbisFormat2;
    if (f == "SUB")
        return FORMAT_SubtitleInfo;
    if (f == "DV")
        return FORMAT_DvInfo;
    return GUID_NULL;
}

const char *const kMpeg2Video = "{E06D8026-DB46-11CF-B4D1-00805F6CBBEA}";
const char *const kMpeg1Payload = "{E436EB81-524F-11CE-9F53-0020AF0BA770}";
const char *const kVorbis2 = "{8D2FD10B-5841-4A6B-8905-588FEC1ADED9}";
const char *const kUtf8 = "{87C0B230-03A8-4FDF-8010-B27A5848200D}";

const FixtureCase kFixtures[] = {
    {"avi_mpeg4_mp3.avi", ContainerKind::Avi, MpegStreamType::None, {"FMP4", "0x55"}, {"VI", "WFX"}},
    {"avi_dv.avi", ContainerKind::Avi, MpegStreamType::None, {"dvsd", "0x1"}, {"DV", "WFX"}},
    {"avi_dv_audio.avi", ContainerKind::Avi, MpegStreamType::None, {"dvsd", "0x1"}, {"DV", "WFX"}},
    {"mp4_h264_aac.mp4", ContainerKind::Mp4, MpegStreamType::None, {"AVC1", "0xFF"}, {"MPG2", "WFX"}},
    {"mkv_vp8_vorbis_srt.mkv",
     ContainerKind::Matroska,
     MpegStreamType::None,
     {"VP80", kVorbis2, kUtf8},
     {"VI", "VORBIS", "SUB"}},
    {"webm_vp8_vorbis.webm", ContainerKind::Matroska, MpegStreamType::None, {"VP80", kVorbis2}, {"VI", "VORBIS"}},
    {"flv_h264_aac.flv", ContainerKind::Flv, MpegStreamType::None, {"AVC1", "0xFF"}, {"MPG2", "WFX"}},
    {"mpeg2_ps.vob", ContainerKind::Mpeg2, MpegStreamType::ProgramStream, {kMpeg2Video, "0x50"}, {"MPG2", "WFX"}},
    {"mpeg2_ts_2audio.ts",
     ContainerKind::Mpeg2,
     MpegStreamType::TransportStream,
     {kMpeg2Video, "0x50", "0x50"},
     {"MPG2", "WFX", "WFX"}},
    {"mpeg2_video.m2v", ContainerKind::Mpeg2, MpegStreamType::Mpeg2VideoEs, {kMpeg2Video}, {"MPG2"}},
    {"mpeg1_video.m1v", ContainerKind::Mpeg2, MpegStreamType::Mpeg1VideoEs, {kMpeg1Payload}, {"MPG1"}},
    {"h264_es.h264", ContainerKind::Mpeg2, MpegStreamType::H264Es, {"H264"}, {"MPG2"}},
    {"mpeg1_system.mpeg", ContainerKind::Mpeg2, MpegStreamType::Mpeg1System, {kMpeg1Payload, "0x50"}, {"MPG1", "WFX"}},
    {"mpeg1_system.mpeg", ContainerKind::Mpeg1Stream, MpegStreamType::None, {kMpeg1Payload, "0x50"}, {"MPG1", "WFX"}},
    {"audio_id3.mp3", ContainerKind::MpegAudio, MpegStreamType::None, {"0x55"}, {"WFX"}},
    {"audio_noid3.mp3", ContainerKind::MpegAudio, MpegStreamType::None, {"0x55"}, {"WFX"}},
    {"audio_vbr.mp3", ContainerKind::MpegAudio, MpegStreamType::None, {"0x55"}, {"WFX"}},
    {"audio_noid3.mp3", ContainerKind::Asf, MpegStreamType::None, {"0x55"}, {"WFX"}},
    {"audio_pcm.wav", ContainerKind::Wave, MpegStreamType::None, {"0x1"}, {"WFX"}},
    {"wmv_wmv2_wmav2.wmv", ContainerKind::Asf, MpegStreamType::None, {"WMV2", "0x161"}, {"VI", "WFX"}},
    {"clip.mp4", ContainerKind::Mp4, MpegStreamType::None, {"AVC1", "0xFF"}, {"MPG2", "WFX"}},
    {"rec_CAM1_0001.mp4", ContainerKind::Mp4, MpegStreamType::None, {"AVC1"}, {"MPG2"}},
    {"rec_CAM2_0001.mp4", ContainerKind::Mp4, MpegStreamType::None, {"AVC1"}, {"MPG2"}},
};

// Every fixture: the pins, their media types and their packets agree with ffprobe's view.
TEST(MediaDemuxerTest, FixturesMatchFfprobe)
{
    for (const FixtureCase &c : kFixtures) {
        SCOPED_TRACE(c.file);
        const QString path = TestEnv::fixture(QString::fromLatin1(c.file));
        const ProbeReport probe = ffprobe(path);
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(path), c.kind), S_OK);
        EXPECT_EQ(demuxer.mpegStreamType(), c.mpegType);
        const auto &streams = demuxer.streams();
        ASSERT_EQ(streams.size(), probe.streams.size());
        ASSERT_EQ(streams.size(), c.subtypes.size());
        // Raw video streams are measured by their pictures, where ffprobe gives none (H.264) or a
        // guess from the bit rate: the fixtures last 2 seconds.
        const bool rawVideo = c.mpegType == MpegStreamType::H264Es || c.mpegType == MpegStreamType::Mpeg1VideoEs ||
                              c.mpegType == MpegStreamType::Mpeg2VideoEs;
        const double seconds = probe.durationSeconds > 0 && !rawVideo ? probe.durationSeconds : 2.0;
        EXPECT_NEAR(platform::unitsToSeconds(demuxer.duration()), seconds, 0.05);
        std::map<int, int> perKind;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            SCOPED_TRACE(i);
            const DemuxStream &s = streams[i];
            const ProbeStream &ps = probe.streams[i];
            // The DV pin is the interleaved stream: ffprobe sees its video.
            const bool dv = s.mediaType.formattype == FORMAT_DvInfo;
            EXPECT_EQ(dv ? std::string("video") : std::string(kindName(s.kind)), ps.kind.toStdString());
            EXPECT_EQ(s.mediaType.subtype, subtypeOf(c.subtypes[i])) << s.mediaType.subtype.toString().toStdString();
            EXPECT_EQ(s.mediaType.formattype, formatOf(c.formats[i]));
            EXPECT_EQ(s.language, ps.language);
            EXPECT_EQ(s.programNumber, ps.program);
            if (ps.program >= 0) {
                EXPECT_TRUE(s.pinName.contains(QStringLiteral("(Prog# %1)").arg(ps.program)))
                    << s.pinName.toStdString();
            }
            if (!ps.language.isEmpty()) {
                EXPECT_TRUE(s.pinName.endsWith(QStringLiteral("lang:") + ps.language)) << s.pinName.toStdString();
            }
            ++perKind[static_cast<int>(s.kind)];
        }
        // Every packet of every stream is delivered, the first of each marked as a discontinuity.
        std::vector<qint64> packets(streams.size(), 0);
        DemuxPacket packet;
        HRESULT hr = S_OK;
        while ((hr = demuxer.readPacket(packet)) == S_OK) {
            ASSERT_GE(packet.stream, 0);
            ASSERT_LT(packet.stream, static_cast<int>(streams.size()));
            EXPECT_EQ(packet.discontinuity, packets[packet.stream] == 0);
            EXPECT_FALSE(packet.data.empty());
            ++packets[packet.stream];
        }
        EXPECT_EQ(hr, S_FALSE);
        for (std::size_t i = 0; i < streams.size(); ++i)
            EXPECT_EQ(packets[i], probe.streams[i].packets) << "stream " << i;
    }
}

TEST(MediaDemuxerTest, FormatBlocksCarryTheStreamParameters)
{
    MediaDemuxer demuxer;
    ASSERT_EQ(demuxer.open(openBytes(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"))), ContainerKind::Mp4), S_OK);
    const auto &video = demuxer.streams().at(0).mediaType;
    MPEG2VIDEOINFO info;
    ASSERT_TRUE(platform::graph::readFormat(video, info));
    EXPECT_EQ(info.hdr.bmiHeader.biWidth, 160);
    EXPECT_EQ(info.hdr.bmiHeader.biHeight, 120);
    EXPECT_EQ(info.hdr.AvgTimePerFrame, 400000);
    EXPECT_EQ(info.dwFlags, 4u); // four-byte NAL sizes
    const auto sets = platform::graph::sequenceHeader(video);
    ASSERT_GE(sets.size(), 4u);
    EXPECT_EQ(sets[2] & 0x1F, 7); // the first parameter set is the SPS, after its two-byte length
    const auto &audio = demuxer.streams().at(1).mediaType;
    WAVEFORMATEX wfx;
    ASSERT_TRUE(platform::graph::readFormat(audio, wfx));
    EXPECT_EQ(wfx.nChannels, 1);
    EXPECT_EQ(wfx.nSamplesPerSec, 44100u);
    const auto config = platform::graph::waveFormatExtra(audio); // AudioSpecificConfig
    ASSERT_GE(config.size(), 2u);
    EXPECT_EQ(config[0] >> 3, 2); // AAC LC

    MediaDemuxer dv;
    ASSERT_EQ(dv.open(openBytes(TestEnv::fixture(QStringLiteral("avi_dv.avi"))), ContainerKind::Avi), S_OK);
    DVINFO packs;
    ASSERT_TRUE(platform::graph::readFormat(dv.streams().at(0).mediaType, packs));
    EXPECT_NE(packs.dwDVVAuxSrc, 0u); // the VAUX source pack of the first frame
    EXPECT_EQ(dv.streams().at(0).mediaType.majortype, MEDIATYPE_Interleaved);
}

// A demultiplexer takes only its own containers, so a trial with the wrong one is refused.
TEST(MediaDemuxerTest, RefusesOtherContainers)
{
    const struct
    {
        const char *file;
        ContainerKind kind;
    } cases[] = {
        {"mp4_h264_aac.mp4", ContainerKind::Avi},
        {"avi_mpeg4_mp3.avi", ContainerKind::Mp4},
        {"audio_pcm.wav", ContainerKind::Avi},
        {"avi_mpeg4_mp3.avi", ContainerKind::Wave},
        {"mkv_vp8_vorbis_srt.mkv", ContainerKind::Mp4},
        {"mpeg2_ts_2audio.ts", ContainerKind::Mpeg1Stream},
        {"mpeg2_ps.vob", ContainerKind::Mpeg1Stream},
        {"audio_noid3.mp3", ContainerKind::Mpeg2},
        {"wmv_wmv2_wmav2.wmv", ContainerKind::MpegAudio},
        {"flv_h264_aac.flv", ContainerKind::Matroska},
        {"clip.srt", ContainerKind::Mpeg2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        MediaDemuxer demuxer;
        const HRESULT hr = demuxer.open(openBytes(TestEnv::fixture(QString::fromLatin1(c.file))), c.kind);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_FALSE(demuxer.isOpen());
        EXPECT_TRUE(demuxer.streams().empty());
    }
}

// A seek delivers the reference stream's key frame at or before the target first, then goes on.
TEST(MediaDemuxerTest, SeekStartsAtTheKeyFrameBeforeTheTarget)
{
    const struct
    {
        const char *file;
        ContainerKind kind;
    } cases[] = {
        {"mp4_h264_aac.mp4", ContainerKind::Mp4},   {"mkv_vp8_vorbis_srt.mkv", ContainerKind::Matroska},
        {"avi_mpeg4_mp3.avi", ContainerKind::Avi},  {"flv_h264_aac.flv", ContainerKind::Flv},
        {"mpeg2_ps.vob", ContainerKind::Mpeg2},     {"mpeg2_ts_2audio.ts", ContainerKind::Mpeg2},
        {"mpeg2_video.m2v", ContainerKind::Mpeg2},  {"h264_es.h264", ContainerKind::Mpeg2},
        {"wmv_wmv2_wmav2.wmv", ContainerKind::Asf}, {"wmv_far_video.wmv", ContainerKind::Asf},
    };
    // The fixtures have a key frame every 12 frames at 25 frames per second.
    const RefTime gop = 12 * 400000;
    const RefTime targets[] = {11'000'000, 5'000'000};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(TestEnv::fixture(QString::fromLatin1(c.file))), c.kind), S_OK);
        for (const RefTime target : targets) {
            SCOPED_TRACE(target);
            ASSERT_EQ(demuxer.seek(target), S_OK);
            DemuxPacket packet;
            ASSERT_EQ(demuxer.readPacket(packet), S_OK);
            EXPECT_EQ(demuxer.streams().at(packet.stream).kind, StreamKind::Video);
            EXPECT_TRUE(packet.keyFrame);
            EXPECT_TRUE(packet.discontinuity);
            EXPECT_LE(packet.start, target);
            EXPECT_GT(packet.start, target - gop - 400000);
            DemuxPacket next;
            EXPECT_EQ(demuxer.readPacket(next), S_OK);
        }
    }
}

// ASF files whose video is stamped hours after their sound (1000 hours by FFmpeg's muxer, given an
// offset; 3,600,000 s by GStreamer's, several payloads a packet and an index object) play both from
// the start, for their length, before and after a seek; also where GStreamer's muxer wrote four
// minutes of sound before the first picture (its last packet, whose padding runs past the length it
// states, is refused: the pictures before it last 239.32 s).
TEST(MediaDemuxerTest, AsfStreamsStampedHoursApartStartTogether)
{
    const struct
    {
        const char *file;
        RefTime gop;
        double seconds;
    } rows[] = {{"wmv_far_video.wmv", 12 * 400'000, 10.0},
                {"wmv_gst_wmv2_wmav2.wmv", 50 * 400'000, 10.0},
                {"wmv_gst_long.wmv", 250 * 400'000, 239.32}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = TestEnv::fixture(QString::fromLatin1(row.file));
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(path), ContainerKind::Asf), S_OK);
        EXPECT_NEAR(platform::unitsToSeconds(demuxer.duration()), row.seconds, 0.2);
        {
            // Every packet once, though the file was read ahead and measured at the open.
            const ProbeReport probe = ffprobe(path);
            ASSERT_EQ(demuxer.streams().size(), probe.streams.size());
            std::vector<qint64> packets(probe.streams.size(), 0);
            DemuxPacket packet;
            while (demuxer.readPacket(packet) == S_OK) {
                EXPECT_EQ(packet.discontinuity, packets[packet.stream] == 0);
                ++packets[packet.stream];
            }
            for (std::size_t i = 0; i < packets.size(); ++i)
                EXPECT_EQ(packets[i], probe.streams[i].packets) << "stream " << i;
        }
        for (const RefTime target : {RefTime{0}, RefTime{50'000'000}, RefTime{81'000'000}}) {
            SCOPED_TRACE(target);
            ASSERT_EQ(demuxer.seek(target), S_OK);
            // The first packet of each kind, by time.
            std::map<StreamKind, RefTime> first;
            DemuxPacket packet;
            for (int n = 0; n < 1000 && demuxer.readPacket(packet) == S_OK; ++n)
                first.emplace(demuxer.streams().at(packet.stream).kind, packet.start);
            ASSERT_EQ(first.size(), 2u);
            EXPECT_LE(first[StreamKind::Video], target);
            EXPECT_GT(first[StreamKind::Video], target - row.gop - 400'000);
            EXPECT_LE(std::llabs(first[StreamKind::Audio] - first[StreamKind::Video]), 1'000'000);
        }
    }
}

// With an index of the content, a seek starts exactly at the indexed key frame (every frame of
// MPEG audio) at or before the target.
TEST(MediaDemuxerTest, SeekThroughAnIndexLandsOnTheIndexedKeyFrame)
{
    const struct
    {
        const char *file;
        ContainerKind kind;
    } cases[] = {
        {"mpeg2_ps.vob", ContainerKind::Mpeg2},
        {"mpeg2_ts_2audio.ts", ContainerKind::Mpeg2},
        {"audio_noid3.mp3", ContainerKind::MpegAudio},
    };
    const RefTime targets[] = {11'000'000, 5'000'000, 14'500'000, 0};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = TestEnv::fixture(QString::fromLatin1(c.file));
        auto index = std::make_shared<mediaindex::MediaIndexFile>();
        QString errorText;
        ASSERT_EQ(editengine::scanMediaIndex(path, *index, {}, {}, errorText), S_OK);
        const int indexed = index->seekStream();
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(path), c.kind), S_OK);
        demuxer.setSeekIndex(index);
        for (const RefTime target : targets) {
            SCOPED_TRACE(target);
            ASSERT_EQ(demuxer.seek(target), S_OK);
            DemuxPacket packet;
            ASSERT_EQ(demuxer.readPacket(packet), S_OK);
            EXPECT_TRUE(packet.keyFrame);
            EXPECT_NEAR(packet.start, index->keyAtOrBefore(indexed, target)->time, 1);
        }
    }
}

// A damaged index whose times lie before the start places no seek into MPEG audio (its times would
// shift every packet's): the seek searches by time instead and lands at the target.
TEST(MediaDemuxerTest, AnIndexWithTimesBeforeTheStartIsNotUsed)
{
    const QString path = TestEnv::fixture(QStringLiteral("audio_noid3.mp3"));
    auto index = std::make_shared<mediaindex::MediaIndexFile>();
    QString errorText;
    ASSERT_EQ(editengine::scanMediaIndex(path, *index, {}, {}, errorText), S_OK);
    for (mediaindex::StreamIndex &s : index->streams) {
        for (mediaindex::SeekEntry &e : s.entries)
            e.time = std::numeric_limits<std::int64_t>::min();
    }
    MediaDemuxer demuxer;
    ASSERT_EQ(demuxer.open(openBytes(path), ContainerKind::MpegAudio), S_OK);
    demuxer.setSeekIndex(index);
    const RefTime target = 15'000'000;
    ASSERT_EQ(demuxer.seek(target), S_OK);
    DemuxPacket packet;
    ASSERT_EQ(demuxer.readPacket(packet), S_OK);
    EXPECT_LE(packet.start, target);
    EXPECT_GT(packet.start, target - 300'000); // within an MPEG audio frame
}

// Every key frame the file indexes is listed from the open on (Matroska keeps its cues at the end
// of the file), and the reading still starts with the first packets.
TEST(MediaDemuxerTest, KeyFramesAreListedFromTheOpen)
{
    const struct
    {
        const char *file;
        ContainerKind kind;
        std::size_t keys;
    } cases[] = {
        {"mkv_h264_aac_long.mkv", ContainerKind::Matroska, 48},
        {"mkv_h264_aac_long_gops.mkv", ContainerKind::Matroska, 10},
        {"split_h264_aac.mp4", ContainerKind::Mp4, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(TestEnv::fixture(QString::fromLatin1(c.file))), c.kind), S_OK);
        int video = -1;
        for (int i = 0; i < static_cast<int>(demuxer.streams().size()); ++i)
            if (demuxer.streams()[i].kind == StreamKind::Video)
                video = i;
        ASSERT_GE(video, 0);
        EXPECT_EQ(demuxer.keyFrameTimes(video).size(), c.keys);
        DemuxPacket packet;
        do {
            ASSERT_EQ(demuxer.readPacket(packet), S_OK);
        } while (packet.stream != video);
        EXPECT_TRUE(packet.keyFrame);
        EXPECT_LT(packet.start, 400'000);
    }
}

// Only regular files are byte streams: a folder, a pipe (which must not wait for a writer) or a
// device is refused with an error, never a success without a stream.
TEST(MediaDemuxerTest, OnlyRegularFilesOpen)
{
    const QString dir = TestEnv::makeTempDir();
    const QString fifo = dir + QStringLiteral("/pipe.avi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {dir, fifo, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        HRESULT hr = S_OK;
        EXPECT_EQ(FileByteStream::open(path, hr), nullptr);
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    }
}

// Damaged input fails cleanly: no pins, no crash, or a clean end of stream.
TEST(MediaDemuxerTest, DamagedFilesFailCleanly)
{
    const QString dir = TestEnv::makeTempDir();
    auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    auto readFixture = [](const char *name) {
        QFile f(TestEnv::fixture(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    QByteArray random(256 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(12345);
    for (char &c : random)
        c = static_cast<char>(gen.bounded(256));
    const QString randomPath = writeFile(QStringLiteral("random.bin"), random);
    const QString emptyPath = writeFile(QStringLiteral("empty.bin"), {});
    for (const ContainerKind kind : {ContainerKind::Avi, ContainerKind::Wave, ContainerKind::Mpeg1Stream,
                                     ContainerKind::Mpeg2, ContainerKind::Matroska, ContainerKind::Mp4,
                                     ContainerKind::Flv, ContainerKind::MpegAudio, ContainerKind::Asf}) {
        SCOPED_TRACE(static_cast<int>(kind));
        MediaDemuxer demuxer;
        EXPECT_TRUE(FAILED(demuxer.open(openBytes(randomPath), kind)));
        EXPECT_TRUE(FAILED(demuxer.open(openBytes(emptyPath), kind)));
        DemuxPacket packet;
        EXPECT_EQ(demuxer.readPacket(packet), VFW_E_WRONG_STATE);
        EXPECT_EQ(demuxer.seek(0), VFW_E_WRONG_STATE);
    }
    // An MP4 cut before its index cannot be opened; other truncated files read to a clean end.
    const QByteArray mp4 = readFixture("mp4_h264_aac.mp4");
    MediaDemuxer cutMp4;
    EXPECT_TRUE(FAILED(
        cutMp4.open(openBytes(writeFile(QStringLiteral("cut.mp4"), mp4.left(mp4.size() / 2))), ContainerKind::Mp4)));
    const struct
    {
        const char *file;
        ContainerKind kind;
    } cut[] = {{"avi_mpeg4_mp3.avi", ContainerKind::Avi},
               {"mkv_vp8_vorbis_srt.mkv", ContainerKind::Matroska},
               {"mpeg2_ts_2audio.ts", ContainerKind::Mpeg2},
               {"flv_h264_aac.flv", ContainerKind::Flv}};
    for (const auto &c : cut) {
        SCOPED_TRACE(c.file);
        const QByteArray whole = readFixture(c.file);
        const QString path =
            writeFile(QStringLiteral("cut_") + QString::fromLatin1(c.file), whole.left(whole.size() * 3 / 5));
        MediaDemuxer demuxer;
        if (FAILED(demuxer.open(openBytes(path), c.kind)))
            continue;
        DemuxPacket packet;
        HRESULT hr = S_OK;
        int count = 0;
        while ((hr = demuxer.readPacket(packet)) == S_OK)
            ++count;
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_GT(count, 0);
        EXPECT_EQ(demuxer.seek(10'000'000), S_OK);
    }
}

// Header fields and times of a damaged file far outside what a file holds (lengths, channel
// counts, timestamps of many centuries) give lengths that are not negative and packets that end no
// earlier than they start; the file reads to a clean end and seeks, up to its end (the run is under
// the sanitizers, which stop an overflow of a figure).
TEST(MediaDemuxerTest, DamagedHeaderFieldsGiveSaneFigures)
{
    const struct
    {
        const char *what;
        const char *fixture;
        ContainerKind kind;
        std::vector<Patch> patches;
        double seconds; // the length the demultiplexer gives; negative: not checked
    } rows[] = {
        {"Matroska length of 31,700 years", "mkv_h264_aac.mkv", ContainerKind::Matroska, {matroskaLength(1e15)}, 2.0},
        {"Matroska cluster at 31,700 years",
         "mkv_h264_aac.mkv",
         ContainerKind::Matroska,
         {matroskaClusterTime(1, "038d7ea4c68000")},
         -1},
        {"Matroska start at 10 s, then a cluster past the top of the 64-bit range",
         "mkv_h264_aac.mkv",
         ContainerKind::Matroska,
         {matroskaClusterTime(1, "00000000002710"), matroskaClusterTime(2, "7ffffffffffffff0")},
         -1},
        {"Matroska second cluster a frame before the top of the 64-bit range",
         "mkv_h264_aac.mkv",
         ContainerKind::Matroska,
         {matroskaClusterTime(2, "000346dc5d638840")},
         -1},
        {"ASF play time of 55 million years",
         "wmv_wmv2_wmav2.wmv",
         ContainerKind::Asf,
         {{{QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365")}, 64, QByteArray::fromHex("00000000000000f0")}},
         -1},
        {"WAVE A-law of 65535 channels of 65535 bits",
         "audio_pcm.wav",
         ContainerKind::Wave,
         {{{"fmt "}, 8, QByteArray::fromHex("0600ffff44ac000010b102000400ffff")}},
         -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        MediaDemuxer demuxer;
        ASSERT_EQ(demuxer.open(openBytes(patchedCopy(row.fixture, row.patches)), row.kind), S_OK);
        EXPECT_GE(demuxer.duration(), 0);
        if (row.seconds >= 0) {
            EXPECT_NEAR(platform::unitsToSeconds(demuxer.duration()), row.seconds, 0.1);
        }
        for (const DemuxStream &s : demuxer.streams())
            EXPECT_GE(s.duration, 0) << s.pinName.toStdString();
        DemuxPacket packet;
        HRESULT hr = S_OK;
        while ((hr = demuxer.readPacket(packet)) == S_OK) {
            if (packet.hasTime) {
                ASSERT_GE(packet.stop, packet.start);
            }
        }
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_EQ(demuxer.seek(10'000'000), S_OK);
        EXPECT_EQ(demuxer.seek(demuxer.duration()), S_OK);
    }
}

} // namespace
