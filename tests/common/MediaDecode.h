#pragma once

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstdint>
#include <vector>

// What a media file holds, read and decoded with FFmpeg: the tests' independent view of a fixture
// or of a file the program wrote.
namespace mediatest {

// One decoded video frame: its time in the file (100-ns) and a hash of its picture; stream copy
// decodes to the very same pictures, so the hash tells which source frame it is.
struct Frame
{
    std::int64_t time = 0;
    std::uint64_t hash = 0;
    bool key = false; // an intra picture a cut may start at
    int decodeOrder = -1; // its packet's place among the video packets in file order, -1 when unknown
    // The picture's luma plane, rows packed, when asked for (`DecodeOptions::keepPictures`).
    std::vector<std::uint8_t> luma;
};

// What a file holds, by decoding it with FFmpeg.
struct Decoded
{
    bool ok = false;
    std::int64_t duration = 0; // the container's (100-ns), 0 when it tells none
    int width = 0;             // of the video
    int height = 0;
    std::vector<Frame> frames;           // video frames in presentation order
    std::int64_t firstAudio = INT64_MIN; // first audio packet time (100-ns)
    std::int64_t audioFrame = 0;         // duration of one audio packet (100-ns)
    std::int64_t firstVideo = INT64_MIN; // first video packet's decode time (100-ns)
    bool monotonic = true;               // dts strictly rising in every stream
    int videoStreams = 0;
    int audioStreams = 0;
    int textStreams = 0;
    int textPackets = 0;
    double audioPeak = -1.0;        // largest decoded sample of the first audio stream, 0..1
    std::int64_t audioDuration = 0; // decoded samples of the first audio stream (100-ns)
};

// A picture must carry its time wherever the container times pictures: one without a time fails the
// running test and is left out of `frames`, so that no caller computes with a missing time. Where
// the container times pictures by their order alone (elementary streams, AVI), one without a time
// follows the picture shown before it by a frame, the first at 0.
struct DecodeOptions
{
    bool keepPictures = false; // keep each frame's luma plane
    // A fixture another program wrote, which may leave pictures untimed (an MPEG program stream's
    // last picture, begun inside another's PES packet): those are timed by their order as well.
    bool madeElsewhere = false;
    // Refuse, as well, a video packet without a presentation time: a decoder may guess one for a
    // picture its container leaves untimed, a player may not.
    bool everyPacketTimed = false;
};
Decoded decodeFile(const QString &path, DecodeOptions options = {});
// The peak signal-to-noise ratio of two luma planes of one size (dB; 100 for equal pictures, 0 when
// the sizes differ).
double lumaPsnr(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b);

// The packets of a file's first audio stream, in file order; a packet without a time fails the
// running test and is left out.
struct AudioPackets
{
    std::vector<std::int64_t> times; // presentation times (100-ns)
    std::int64_t frame = 0;          // one packet's length (100-ns): the first's, else up to the second
    std::int64_t end = INT64_MIN;    // the end of the latest packet (100-ns)
    QByteArray data;                 // every packet's bytes, one after another
    int adts = 0;                    // packets that begin with an ADTS header
};
AudioPackets readAudioPackets(const QString &path);
// The packets of a file's first video stream, in file order, with their times as the container
// gives them (100-ns; kNoTime where it gives none): for tests of what a container times.
inline constexpr std::int64_t kNoTime = INT64_MIN;
struct VideoPacket
{
    std::int64_t pts = kNoTime;
    std::int64_t dts = kNoTime;
    std::int64_t pos = -1; // its byte in the file, -1 when unknown
    bool key = false;
};
std::vector<VideoPacket> readVideoPackets(const QString &path);
// The packets of the first video and audio streams that their decoders refuse.
int decodeErrors(const QString &path);

// The key frames of the fixture's video (presentation times from the file's start, 100-ns), from
// its packets; a key frame without a time fails the running test.
std::vector<std::int64_t> keyFrameTimes(const QString &path);
// The container's start time (100-ns), 0 when it has none.
std::int64_t fileStartTime(const QString &path);

} // namespace mediatest
