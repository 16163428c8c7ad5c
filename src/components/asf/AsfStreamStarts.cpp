#include "AsfStreamStarts.h"

#include "AsfPacket.h"

#include "platform/base/ByteOrder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <climits>
#include <cstddef>

namespace asf {

namespace {

// Packets read from the start before the search, and read at each probe.
constexpr std::uint64_t kLeadPackets = 256;
constexpr std::uint64_t kProbePackets = 4;
// Probes spread over the data before the narrowing down.
constexpr std::uint64_t kProbes = 64;
constexpr std::uint64_t kLargestPacket = 1u << 20;
// Packets read on from a stream's beginning for the times of its first objects.
constexpr std::uint64_t kFollowPackets = 1024;

// Field offsets from the start of their objects.
constexpr std::uint64_t kPrerollAt = 80;
constexpr std::uint64_t kMinPacketSizeAt = 92;
constexpr std::uint64_t kMaxPacketSizeAt = 96;
constexpr std::uint64_t kStreamTypeAt = 24;
constexpr std::uint64_t kStreamFlagsAt = 72;

struct Layout
{
    std::uint64_t firstPacket = 0;
    std::uint64_t packets = 0;
    std::uint32_t packetSize = 0;
    std::uint64_t prerollMs = 0;
};

class Search
{
public:
    Search(const ReadAt &read, const Layout &layout, std::vector<StreamStart> &streams)
        : m_read(read), m_layout(layout), m_streams(streams), m_bytes(layout.packetSize)
    {}

    // Each stream's first time within packets [first, first + count), for the streams still without
    // one. A packet that cannot be read or parsed is passed over.
    void scan(std::uint64_t first, std::uint64_t count)
    {
        const std::uint64_t end = std::min(first + count, m_layout.packets);
        for (std::uint64_t n = first; n < end; ++n) {
            AsfPacket packet;
            if (!readPacket(n, packet))
                continue;
            for (const AsfPayload &payload : packet.payloads) {
                StreamStart *stream = find(payload.stream);
                if (!stream)
                    continue;
                const std::int64_t time =
                    static_cast<std::int64_t>(payload.presentationMs) - static_cast<std::int64_t>(m_layout.prerollMs);
                if (stream->firstMs == INT64_MIN)
                    stream->firstMs = time;
                if (payload.objectOffset == 0 && stream->timesMs.size() < kStartTimes)
                    stream->timesMs.push_back(time);
            }
        }
    }

    // Reads on from `first` until the stream shows kStartTimes objects, within kFollowPackets.
    void follow(std::uint64_t first, int number)
    {
        const StreamStart *stream = find(number);
        for (std::uint64_t n = first;
             stream && n < std::min(first + kFollowPackets, m_layout.packets) && stream->timesMs.size() < kStartTimes;
             ++n)
            scan(n, 1);
    }

    // Whether a payload of stream `number` lies in the probe's packets from `first`.
    bool holds(std::uint64_t first, int number)
    {
        const std::uint64_t end = std::min(first + kProbePackets, m_layout.packets);
        for (std::uint64_t n = first; n < end; ++n) {
            AsfPacket packet;
            if (!readPacket(n, packet))
                continue;
            for (const AsfPayload &payload : packet.payloads)
                if (payload.stream == number)
                    return true;
        }
        return false;
    }

    // The first packet from which a probe finds the stream, searched after `from`: the earliest of
    // spaced probes that holds it, then halving the distance to the last probe that did not.
    std::uint64_t beginning(std::uint64_t from, int number)
    {
        const std::uint64_t span = m_layout.packets - from;
        const std::uint64_t step = std::max<std::uint64_t>(span / kProbes, 1);
        std::uint64_t without = from; // no probe at or before it found the stream
        std::uint64_t with = m_layout.packets;
        for (std::uint64_t at = from; at < m_layout.packets; at += step) {
            if (holds(at, number)) {
                with = at;
                break;
            }
            without = at;
        }
        if (with == m_layout.packets)
            return with;
        while (with - without > kProbePackets) {
            const std::uint64_t middle = without + (with - without) / 2;
            (holds(middle, number) ? with : without) = middle;
        }
        return without;
    }

private:
    bool readPacket(std::uint64_t n, AsfPacket &packet)
    {
        return m_read(m_layout.firstPacket + n * m_layout.packetSize, m_bytes.data(), m_bytes.size()) &&
               parseAsfPacket(m_bytes.data(), m_bytes.size(), packet);
    }

    StreamStart *find(int number)
    {
        const auto it =
            std::find_if(m_streams.begin(), m_streams.end(), [&](const StreamStart &s) { return s.number == number; });
        return it == m_streams.end() ? nullptr : &*it;
    }

    const ReadAt &m_read;
    const Layout &m_layout;
    std::vector<StreamStart> &m_streams;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

std::vector<StreamStart> findStreamStarts(const ReadAt &read, std::uint64_t fileSize)
{
    std::uint8_t head[kHeaderObjectSize];
    if (!read(0, head, sizeof head) || platform::Guid::fromBytes(head) != kHeaderObjectId)
        return {};
    const std::uint64_t headerSize = readLe(head + 16, 8);
    if (headerSize < kHeaderObjectSize || headerSize > fileSize)
        return {};
    Layout layout;
    std::vector<StreamStart> streams;
    bool malformed = false;
    const HeaderWalk walk = walkHeaderObjects(read, headerSize, readLe32(head + 24), [&](const ObjectRef &object) {
        std::uint8_t raw[kFilePropertiesSize];
        if (object.id == kFilePropertiesObjectId) {
            if (object.size < kFilePropertiesSize || !read(object.offset, raw, kFilePropertiesSize))
                return !(malformed = true);
            layout.prerollMs = readLe(raw + kPrerollAt, 8);
            const std::uint32_t smallest = readLe32(raw + kMinPacketSizeAt);
            layout.packetSize = readLe32(raw + kMaxPacketSizeAt);
            if (smallest != layout.packetSize)
                layout.packetSize = 0;
        } else if (object.id == kStreamPropertiesObjectId) {
            if (object.size < kStreamFlagsAt + 2 || !read(object.offset, raw, kStreamFlagsAt + 2))
                return !(malformed = true);
            const platform::Guid type = platform::Guid::fromBytes(raw + kStreamTypeAt);
            StreamStart stream;
            stream.number = static_cast<int>(readLe(raw + kStreamFlagsAt, 2) & 0x7F);
            stream.video = type == kVideoMediaId;
            stream.audio = type == kAudioMediaId;
            streams.push_back(stream);
        }
        return true;
    });
    // A preroll past 32 bits is damage, as the reader holds it (and times less it must not overflow).
    if (malformed || walk == HeaderWalk::Malformed || streams.empty() || layout.packetSize == 0 ||
        layout.packetSize > kLargestPacket || layout.prerollMs > UINT32_MAX)
        return {};
    std::uint8_t data[kDataObjectHeaderSize];
    if (fileSize - headerSize < kDataObjectHeaderSize || !read(headerSize, data, sizeof data) ||
        platform::Guid::fromBytes(data) != kDataObjectId)
        return {};
    layout.firstPacket = headerSize + kDataObjectHeaderSize;
    // The packets the file holds, whatever the data object claims (0 while it was being written).
    const std::uint64_t declared = readLe(data + 16, 8);
    const std::uint64_t dataEnd =
        declared < kDataObjectHeaderSize || declared > fileSize - headerSize ? fileSize : headerSize + declared;
    layout.packets = (dataEnd - layout.firstPacket) / layout.packetSize;

    Search search(read, layout, streams);
    search.scan(0, kLeadPackets);
    for (StreamStart &stream : streams) {
        if (stream.firstMs != INT64_MIN || layout.packets <= kLeadPackets)
            continue;
        const std::uint64_t from = search.beginning(kLeadPackets, stream.number);
        if (from < layout.packets)
            search.follow(from, stream.number);
    }
    return streams;
}

std::vector<std::vector<std::int64_t>> findLateOrigins(std::vector<std::int64_t> &first, const AVFormatContext &input,
                                                       const ReadAt &read, std::uint64_t fileSize)
{
    std::vector<std::vector<std::int64_t>> times(first.size());
    if (input.nb_streams != first.size() || std::find(first.begin(), first.end(), INT64_MIN) == first.end())
        return times;
    const std::vector<StreamStart> starts = findStreamStarts(read, fileSize);
    if (starts.size() != first.size())
        return times;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const AVMediaType type = input.streams[i]->codecpar->codec_type;
        if (starts[i].video != (type == AVMEDIA_TYPE_VIDEO) || starts[i].audio != (type == AVMEDIA_TYPE_AUDIO))
            return times;
    }
    constexpr auto kUnits = static_cast<std::int64_t>(kUnitsPerMs);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (first[i] != INT64_MIN || starts[i].firstMs == INT64_MIN)
            continue;
        first[i] = starts[i].firstMs * kUnits;
        for (std::int64_t ms : starts[i].timesMs)
            times[i].push_back(ms * kUnits);
    }
    return times;
}

} // namespace asf
