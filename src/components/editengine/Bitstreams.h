#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// What the engine reads of codec bitstreams inside packets and codec data: how H.264 and HEVC
// units are delimited, which pictures open a closed group or are B pictures, and AAC's ADTS
// headers. Free functions without state; any thread.
namespace editengine {

// The H.264 and HEVC unit types the engine looks for.
namespace NalType {
constexpr int H264Slice = 1;     // a slice of a non-IDR picture; 2 to 4 are its partitions
constexpr int H264IdrSlice = 5;  // a slice of an IDR picture
constexpr int H264Sps = 7;       // sequence parameter set
constexpr int H264Pps = 8;       // picture parameter set
constexpr int HevcIdrWRadl = 19; // an IDR picture that may have leading pictures
constexpr int HevcIdrNLp = 20;   // an IDR picture without leading pictures
constexpr int HevcVps = 32;      // video parameter set; 33 and 34 are the SPS and PPS
constexpr int HevcPps = 34;      // picture parameter set
} // namespace NalType

// Whether the codec's pictures travel in H.264 or HEVC units.
bool isNalCodec(AVCodecID codec);
// The bytes after the first start code 00 00 01 `code` in the data, null when there is none or
// fewer than `needed` bytes follow it.
const std::uint8_t *afterStartCode(const std::uint8_t *data, int size, std::uint8_t code, int needed);

// How a stream's H.264 or HEVC units are delimited: start codes, or a length of `lengthSize`
// bytes before each unit.
struct NalPacking
{
    bool annexB = true;
    int lengthSize = 4;
};
// The packing the stream's codec data announces (a configuration record means lengths).
NalPacking nalPackingOf(const AVCodecParameters *par);
// Calls `unit` with each unit of the data (without its start code or length); false when the
// lengths run past the data.
bool forEachNal(const std::uint8_t *data, int size, NalPacking packing,
                const std::function<void(const std::uint8_t *, int)> &unit);
// The parameter sets of the stream's codec data (configuration record or start codes), in order.
std::vector<QByteArray> parameterSets(const AVCodecParameters *par);
// True for a unit that is a parameter set (H.264 SPS/PPS, HEVC VPS/SPS/PPS).
bool isParameterSet(AVCodecID codec, const std::uint8_t *unit, int size);

// What decoding an H.264 stream's first picture would tell of it that its sequence parameter set
// (the unit, from its header byte on) already says. False when the unit is cut short.
struct H264Sequence
{
    int profileIdc = 0;
    int constraintFlags = 0; // the byte after profile_idc
    int levelIdc = 0;
    int chromaFormat = 1; // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
    int bitDepthLuma = 8;
    int bitDepthChroma = 8;
    int width = 0; // after cropping
    int height = 0;
    bool vui = false;
    bool aspectRatioPresent = false;
    int aspectRatioIdc = 0; // 255: sarWidth:sarHeight
    int sarWidth = 0;
    int sarHeight = 0;
    bool videoSignalTypePresent = false;
    bool chromaLocationPresent = false;
    int chromaLocationTop = 0;
    bool bitstreamRestriction = false;
    int maxNumReorderFrames = 0;
};
bool readH264Sequence(const std::uint8_t *unit, int size, H264Sequence &out);

// True when the key picture in the packet starts a group whose pictures need nothing before it,
// the pictures decoded after it but shown before it included: an IDR picture (H.264, HEVC) or a
// closed group (MPEG-1/2, MPEG-4 Part 2). False when the packet does not tell.
bool startsClosedGroup(const AVPacket *packet, const AVCodecParameters *par);
// MPEG-1/2 and MPEG-4 Part 2: 1 when the packet's first picture is a B picture, 0 when it is
// another, -1 when the codec is another or the packet does not tell.
int isBPicture(const AVPacket *packet, AVCodecID codec);
// MPEG-1/2: the temporal reference of the packet's first picture (its place in presentation order
// within its group), -1 when the packet holds none; `groupStart` tells whether a group header
// comes before that picture in the packet.
int temporalReference(const AVPacket *packet, bool &groupStart);

// An AAC stream's configuration as ADTS headers carry it.
struct AacConfig
{
    int objectType = 0; // 1 Main, 2 LC, 3 SSR, 4 LTP
    int frequencyIndex = 0;
    int channelConfig = 0;
};
// From the stream's AudioSpecificConfig; false when there is none or ADTS cannot express it.
bool aacConfigOf(const AVCodecParameters *par, AacConfig &config);
// The length of the ADTS header at the start of the data; 0 when there is none or the frame holds
// more than one raw data block.
int adtsHeaderSize(const std::uint8_t *data, int size);
// The 7-byte ADTS header of a frame of `payload` bytes.
void writeAdtsHeader(const AacConfig &config, int payload, std::uint8_t header[7]);

} // namespace editengine
