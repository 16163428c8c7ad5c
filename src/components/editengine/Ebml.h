#pragma once

#include <cstdint>
#include <vector>

// EBML elements: the ids the Matroska cut reads and writes, and reading and writing their headers
// and values.
namespace editengine {

using Bytes = std::vector<std::uint8_t>;

// Element ids, with their length marker.
enum : std::uint32_t {
    kEbml = 0x1A45DFA3,
    kDocType = 0x4282,
    kSegment = 0x18538067,
    kSeekHead = 0x114D9B74,
    kSeek = 0x4DBB,
    kSeekId = 0x53AB,
    kSeekPosition = 0x53AC,
    kInfo = 0x1549A966,
    kTimestampScale = 0x2AD7B1,
    kDuration = 0x4489,
    kTitle = 0x7BA9,
    kMuxingApp = 0x4D80,
    kWritingApp = 0x5741,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackType = 0x83,
    kAttachments = 0x1941A469,
    kTags = 0x1254C367,
    kTag = 0x7373,
    kTargets = 0x63C0,
    kSimpleTag = 0x67C8,
    kTagName = 0x45A3,
    kChapters = 0x1043A770,
    kCues = 0x1C53BB6B,
    kCuePoint = 0xBB,
    kCueTime = 0xB3,
    kCueTrackPositions = 0xB7,
    kCueTrack = 0xF7,
    kCueClusterPosition = 0xF1,
    kCluster = 0x1F43B675,
    kTimestamp = 0xE7,
    kPosition = 0xA7,
    kPrevSize = 0xAB,
    kSimpleBlock = 0xA3,
    kBlockGroup = 0xA0,
    kBlock = 0xA1,
    kReferenceBlock = 0xFB,
    kVoid = 0xEC,
    kCrc32 = 0xBF,
};

// The TrackType value of a video track.
inline constexpr int kTrackTypeVideo = 1;

struct Header
{
    std::uint32_t id = 0;
    std::int64_t size = -1; // -1: unknown
    int length = 0;         // bytes of the id and the size
};

// The element header at d[0..n); false when cut short or damaged.
bool parseHeader(const std::uint8_t *d, std::int64_t n, Header &h);

// A block's track number (-1 when damaged) and the bytes it takes.
int trackNumber(const std::uint8_t *d, std::int64_t n, int &length);

std::uint64_t readUnsigned(const std::uint8_t *d, std::int64_t n);

// Calls `each(header, payload)` for the children in d[0..n); false when one is damaged.
template <typename Each>
bool forChildren(const std::uint8_t *d, std::int64_t n, Each each)
{
    for (std::int64_t at = 0; at < n;) {
        Header h;
        if (!parseHeader(d + at, n - at, h) || h.size < 0 || at + h.length + h.size > n)
            return false;
        if (!each(h, d + at + h.length, at))
            return false;
        at += h.length + h.size;
    }
    return true;
}

void putId(Bytes &b, std::uint32_t id);

// An element size in `width` bytes (0: as few as it needs).
void putSize(Bytes &b, std::uint64_t size, int width = 0);

void putElement(Bytes &b, std::uint32_t id, const Bytes &payload);

void putUnsigned(Bytes &b, std::uint32_t id, std::uint64_t value, int width = 0);

void putString(Bytes &b, std::uint32_t id, const char *text);

// An element that fills `size` bytes (at least 2) with nothing.
void putVoid(Bytes &b, std::int64_t size);

} // namespace editengine
