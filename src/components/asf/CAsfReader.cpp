/*
 * Parses an ASF file in two stages. ReadHeader loads the header into memory, collects packet size,
 * preroll, streams, script commands and markers from its objects, and works out where the data
 * starts and is declared to end. IndexRange then reads packets in chunks, files their payloads
 * into one CStreamIndex per stream and fires the hooked handlers after each packet. Open must come
 * before ReadHeader, and the packet methods need the layout ReadHeader sets. Reads go through
 * readAt, which refuses ranges outside the size measured by Open. WalkTrailingObjects steps
 * through what follows the data and serves both checks for a simple index.
 */
#include "CAsfReader.h"

#include "AsfFormat.h"
#include "platform/base/ByteOrder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

using namespace asf;

namespace {

// Larger headers are refused: real ones are a few kilobytes, and the header is read whole.
constexpr std::uint64_t kMaxHeaderSize = 16ull << 20;
constexpr std::uint32_t kMinPacketSize = 16;
// With this limit, a chunk of kAsfPacketsPerRead (256) packets takes at most 16 MiB.
constexpr std::uint32_t kMaxPacketSize = 1u << 16;
// The 8-byte position is the last field of the event, so the buffer ends right after it.
constexpr std::size_t kIndexEventSize = kIndexProgressPositionAt + 8;
// A simple index object: object header, file id (16), entry interval (8), maximum packet count (4),
// entry count (4), then 6-byte entries.
constexpr std::uint64_t kSimpleIndexCountAt = kObjectHeaderSize + 28;
constexpr std::uint64_t kSimpleIndexHeaderSize = kSimpleIndexCountAt + 4;
constexpr std::uint64_t kSimpleIndexEntrySize = 6;
// An index is checked in slices of 4096 entries, 24,576 bytes each, since its 32-bit entry count
// could ask for gigabytes at once.
constexpr std::uint64_t kIndexEntriesPerRead = 4096;

} // namespace

CAsfReader::CAsfReader(QString path) : m_path(std::move(path)) {}

// Defined here, where QFile is a complete type; the header only declares it, and destroying the
// unique_ptr needs the full class.
CAsfReader::~CAsfReader() = default;

bool CAsfReader::Open(int mode)
{
    Close();
    if (mode != kModeRead)
        return false;
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // Measured once: the bounds checks and packet counts keep using this size even if the file
    // grows or shrinks later.
    m_fileSize = static_cast<std::uint64_t>(file->size());
    m_file = std::move(file);
    return true;
}

void CAsfReader::Close()
{
    // Only the file goes. The parsed header and the indexes stay readable, while readAt fails
    // until the next Open.
    m_file.reset();
}

bool CAsfReader::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    // Size is compared with what is left after `offset`, because `offset + size` could wrap. In a
    // file of 100 bytes, 20 bytes at 90 are refused since only 10 remain.
    if (!m_file || offset > m_fileSize || size > m_fileSize - offset || !m_file->seek(static_cast<qint64>(offset)))
        return false;
    return m_file->read(static_cast<char *>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

bool CAsfReader::ReadHeader()
{
    m_header.clear();
    m_streams.clear();
    m_subObjects.clear();
    m_indexes.clear();
    // Zero also means that no file properties object was seen yet; the check after the walk relies
    // on it.
    m_packetSize = 0;
    m_protected = false;
    std::uint8_t top[kHeaderObjectSize];
    if (!readAt(0, top, sizeof top) || platform::Guid::fromBytes(top) != kHeaderObjectId)
        return false;
    // An ASF object starts with a 16-byte id and an 8-byte size that includes this object header.
    // The size is checked before it decides how much memory to take.
    m_headerSize = readLe(top + 16, 8);
    if (m_headerSize < kHeaderObjectSize || m_headerSize > kMaxHeaderSize || m_headerSize > m_fileSize)
        return false;
    m_header.resize(static_cast<std::size_t>(m_headerSize));
    if (!readAt(0, m_header.data(), m_header.size()))
        return false;
    // Lets the object walk read from the copy in memory, with the same wrap-free bounds test as
    // readAt.
    const ReadAt inHeader = [this](std::uint64_t at, void *data, std::size_t size) {
        if (at > m_header.size() || size > m_header.size() - at)
            return false;
        std::memcpy(data, m_header.data() + at, size);
        return true;
    };
    // Remembers a parser's refusal apart from the walk's own result, as returning false also stops
    // the walk.
    bool ok = true;
    const auto walk = walkHeaderObjects(inHeader, m_headerSize, readLe32(top + 24), [&](const ObjectRef &object) {
        ok = parseHeaderObject(object);
        return ok;
    });
    if (!ok || walk == HeaderWalk::Malformed || m_packetSize == 0 || m_streams.empty())
        return false;

    // The data object follows the header.
    std::uint8_t data[kDataObjectHeaderSize];
    if (!readAt(m_headerSize, data, sizeof data) || platform::Guid::fromBytes(data) != kDataObjectId)
        return false;
    // The declared size counts the data object's own header: with a header of 5,000 bytes and
    // 100,000 declared, the data ends at 105,000. The sum is capped instead of wrapping, and an
    // end beyond the file is accepted here; IndexRange and WalkTrailingObjects deal with it.
    const std::uint64_t declared = readLe(data + 16, 8);
    m_dataOffset = m_headerSize + kDataObjectHeaderSize;
    // A data object written while streaming declares no size: it runs to the end of the file.
    if (declared == 0)
        m_declaredDataEnd = m_fileSize;
    else if (declared < kDataObjectHeaderSize)
        return false;
    else
        m_declaredDataEnd = declared > ~0ull - m_headerSize ? ~0ull : m_headerSize + declared;
    return true;
}

bool CAsfReader::parseHeaderObject(const ObjectRef &object)
{
    // Relies on the walk to pass objects that are at least an object header long and lie inside
    // m_header; the parsers check only against `size`.
    const std::uint8_t *p = m_header.data() + object.offset + kObjectHeaderSize;
    const std::uint64_t size = object.size - kObjectHeaderSize;
    if (object.id == kFilePropertiesObjectId) {
        if (object.size < kFilePropertiesSize)
            return false;
        m_filePropertiesOffset = object.offset;
        m_playDuration = readLe(p + 40, 8);
        const std::uint64_t preroll = readLe(p + 56, 8);
        const std::uint32_t minPacket = readLe32(p + 68);
        const std::uint32_t maxPacket = readLe32(p + 72);
        // Both limits must agree, because packets are located by multiplication: packet n starts
        // at m_dataOffset + n * m_packetSize. The preroll must fit the 32-bit field it is stored
        // in.
        if (minPacket != maxPacket || minPacket < kMinPacketSize || minPacket > kMaxPacketSize || preroll > 0xFFFFFFFFu)
            return false;
        m_packetSize = minPacket;
        m_preroll = static_cast<std::uint32_t>(preroll);
        return true;
    }
    // Protection is only noted; the rest of the header is still parsed.
    if (object.id == kContentEncryptionObjectId || object.id == kExtendedContentEncryptionObjectId)
        m_protected = true;
    if (object.id == kStreamPropertiesObjectId)
        return parseStreamProperties(p, size);
    if (object.id == kScriptCommandObjectId)
        return parseScriptCommands(p, size);
    if (object.id == kMarkerObjectId)
        return parseMarkers(p, size);
    // Other kinds of object are accepted and ignored.
    return true;
}

bool CAsfReader::parseStreamProperties(const std::uint8_t *p, std::uint64_t size)
{
    // Stream type, error correction type, time offset, two data lengths, flags, reserved.
    if (size < 54)
        return false;
    const platform::Guid type = platform::Guid::fromBytes(p);
    // Both lengths are 32-bit in the file and widened here, so their sum below cannot wrap.
    const std::uint64_t typeData = readLe32(p + 40);
    const std::uint64_t correctionData = readLe32(p + 44);
    if (typeData + correctionData > size - 54)
        return false;
    StreamInfo stream;
    // The low seven bits hold the stream number; the other bits of this field are flags.
    stream.number = readLe16(p + 48) & 0x7F;
    stream.audio = type == kAudioMediaId;
    stream.video = type == kVideoMediaId;
    // GetStreamNum answers 0 for a position out of range, so no stream may carry that number.
    if (stream.number == 0)
        return false;
    // Stream numbers are the keys of m_indexes, so two streams sharing one would also share an
    // index.
    for (const auto &known : m_streams)
        if (known.number == stream.number)
            return false;
    m_streams.push_back(stream);
    return true;
}

bool CAsfReader::parseScriptCommands(const std::uint8_t *p, std::uint64_t size)
{
    // Reserved, command count, type count, the types (counted UTF-16 names), then the commands.
    if (size < 20)
        return false;
    const std::uint32_t commands = readLe16(p + 16);
    const std::uint32_t types = readLe16(p + 18);
    // `at` is moved only after a check that the bytes are there, so it stays within `size` and
    // `size - at` cannot wrap.
    std::uint64_t at = 20;
    for (std::uint32_t i = 0; i < types; ++i) {
        if (size - at < 2)
            return false;
        const std::uint64_t chars = readLe16(p + at);
        at += 2;
        // Names are counted in 16-bit characters: 5 characters take 10 bytes.
        if ((size - at) / 2 < chars)
            return false;
        at += chars * 2;
    }
    AsfHeaderSubObj sub{kScriptCommandKind, {}};
    for (std::uint32_t i = 0; i < commands; ++i) {
        // Time (ms), type index, counted name.
        if (size - at < 8)
            return false;
        // The type index at +4 is skipped; the name is measured only to find the next command.
        sub.times.push_back(readLe32(p + at));
        const std::uint64_t chars = readLe16(p + at + 6);
        at += 8;
        if ((size - at) / 2 < chars)
            return false;
        at += chars * 2;
    }
    m_subObjects.push_back(std::move(sub));
    return true;
}

bool CAsfReader::parseMarkers(const std::uint8_t *p, std::uint64_t size)
{
    // Reserved, marker count, reserved, counted name (bytes), then the markers.
    if (size < 24)
        return false;
    const std::uint32_t markers = readLe32(p + 16);
    const std::uint64_t nameBytes = readLe16(p + 22);
    if (nameBytes > size - 24)
        return false;
    std::uint64_t at = 24 + nameBytes;
    AsfHeaderSubObj sub{kMarkerKind, {}};
    // The 32-bit count is not used to reserve memory. Each marker takes at least 18 bytes, so an
    // overstated count fails as soon as the object runs out.
    for (std::uint32_t i = 0; i < markers; ++i) {
        // Offset, presentation time (100 ns), entry length, then that many bytes.
        if (size - at < 18)
            return false;
        sub.times.push_back(readLe(p + at + 8, 8));
        const std::uint64_t entry = readLe16(p + at + 16);
        // The entry length covers what follows these 18 bytes, so stepping over it reaches the
        // next marker without reading the description.
        at += 18;
        if (size - at < entry)
            return false;
        at += entry;
    }
    m_subObjects.push_back(std::move(sub));
    return true;
}

std::uint32_t CAsfReader::GetPlayDuration() const
{
    // A duration of 650,000,000 units is 65,000 ms; less a preroll of 5,000 that leaves 60,000.
    // One no longer than the preroll gives 0.
    const std::uint64_t ms = m_playDuration / kUnitsPerMs;
    const std::uint64_t played = ms > m_preroll ? ms - m_preroll : 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(played, 0xFFFFFFFFu));
}

std::uint32_t CAsfReader::GetBufferWindow(int) const
{
    return m_preroll;
}

int CAsfReader::GetStreamNum(int i) const
{
    return i >= 0 && i < GetStreamNumCount() ? m_streams[static_cast<std::size_t>(i)].number : 0;
}

bool CAsfReader::IsAudioStream(int streamNumber) const
{
    return std::any_of(m_streams.begin(), m_streams.end(),
                       [&](const StreamInfo &s) { return s.number == streamNumber && s.audio; });
}

bool CAsfReader::IsVideoStream(int streamNumber) const
{
    return std::any_of(m_streams.begin(), m_streams.end(),
                       [&](const StreamInfo &s) { return s.number == streamNumber && s.video; });
}

const AsfHeaderSubObj *CAsfReader::GetHeaderSubObj(int kind, int index) const
{
    // `index` counts down only on sub-objects of the right kind. With kinds 11, 12, 11, asking for
    // kind 11 and index 1 finds the third. The pointer holds until ReadHeader runs again.
    for (const auto &sub : m_subObjects)
        if (sub.kind == kind && index-- == 0)
            return &sub;
    return nullptr;
}

void CAsfReader::HookEventHandler(std::uint32_t event, AsfEventHandler handler, void *context)
{
    if (handler)
        m_hooks.push_back({event, handler, context});
}

void CAsfReader::UnhookAllHandlers()
{
    m_hooks.clear();
}

std::uint32_t CAsfReader::fire(std::uint32_t event, const std::uint8_t *data, std::size_t size)
{
    // Hooks run in the order they were added, and the first nonzero answer keeps later ones from
    // running. A handler must not hook or unhook, since that would change the list under this
    // loop.
    for (const auto &hook : m_hooks)
        if (hook.event == event)
            if (const std::uint32_t answer = hook.handler(hook.context, data, size))
                return answer;
    return 0;
}

std::uint64_t CAsfReader::ReadablePackets() const
{
    if (m_packetSize == 0 || m_dataOffset > m_fileSize)
        return 0;
    // The nearer of the two ends counts, and a remainder is dropped: 100,000 bytes of data in
    // packets of 3,200 give 31 packets and leave 800 bytes.
    const std::uint64_t end = std::min(m_declaredDataEnd, m_fileSize);
    return end > m_dataOffset ? (end - m_dataOffset) / m_packetSize : 0;
}

bool CAsfReader::ReadPackets(std::uint64_t first, std::uint64_t count, std::vector<std::uint8_t> &out)
{
    // Callers keep `first + count` within ReadablePackets: readAt checks only the file's end, so
    // packets beyond the declared data would come from the objects after it.
    out.resize(static_cast<std::size_t>(count * m_packetSize));
    return readAt(m_dataOffset + first * m_packetSize, out.data(), out.size());
}

std::uint64_t CAsfReader::PartialPacketBytes() const
{
    // What the division in ReadablePackets dropped: the 800 bytes in its example.
    const std::uint64_t at = m_dataOffset + ReadablePackets() * m_packetSize;
    const std::uint64_t end = std::min(m_declaredDataEnd, m_fileSize);
    return m_packetSize == 0 || end <= at ? 0 : std::min<std::uint64_t>(end - at, m_packetSize);
}

bool CAsfReader::ReadPartialPacket(std::vector<std::uint8_t> &out)
{
    // Filled with zeros first, so the part the file lacks stays zero: 800 bytes read into a packet
    // of 3,200 leave 2,400 zeros.
    out.assign(m_packetSize, 0);
    const std::uint64_t bytes = PartialPacketBytes();
    return readAt(m_dataOffset + ReadablePackets() * m_packetSize, out.data(), static_cast<std::size_t>(bytes));
}

void CAsfReader::addEntries(const AsfPayload &payload, std::uint32_t packet)
{
    // Payloads of streams the header did not declare are dropped.
    const auto found = m_indexes.find(payload.stream);
    if (found == m_indexes.end())
        return;
    // A later fragment of an object split across packets: it extends the entry made by the
    // fragment at offset 0 instead of adding another.
    if (!payload.compressed && payload.objectOffset != 0) {
        found->second.Extend(payload.objectNumber, packet);
        return;
    }
    // One payload can carry several objects at a steady time step: number 10 at 5000 ms with a
    // delta of 40 and a count of 3 adds 10, 11 and 12 at 5000, 5040 and 5080.
    for (std::uint32_t k = 0; k < payload.objectCount; ++k)
        found->second.Add({payload.objectNumber + k, payload.presentationMs + k * payload.presentationDeltaMs, packet,
                           packet, payload.keyFrame});
}

std::uint32_t CAsfReader::IndexRange(std::uint32_t firstPacket, std::uint32_t lastPacket, std::uint32_t)
{
    if (!m_file || m_packetSize == 0)
        return kAsfNotOpen;
    // Each walk starts over, which ends the life of pointers from GetStreamIndex. Every stream
    // gets an entry even if no payload turns up, and lastKeyPacketBefore depends on that.
    m_indexes.clear();
    for (const auto &stream : m_streams)
        m_indexes.emplace(stream.number, CStreamIndex(stream.number));
    const std::uint64_t readable = ReadablePackets();
    // Widened before adding 1: in 32 bits, a last packet of 0xFFFFFFFF would become 0 and nothing
    // would be walked.
    const std::uint64_t end = std::min<std::uint64_t>(readable, static_cast<std::uint64_t>(lastPacket) + 1);
    std::vector<std::uint8_t> chunk;
    AsfPacket packet;
    std::uint8_t event[kIndexEventSize] = {};
    for (std::uint64_t first = firstPacket; first < end; first += kAsfPacketsPerRead) {
        // The last chunk may be shorter: 600 packets are read as 256, 256 and 88.
        const std::uint64_t count = std::min(kAsfPacketsPerRead, end - first);
        if (!ReadPackets(first, count, chunk))
            return kAsfReadFailed;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!parseAsfPacket(chunk.data() + i * m_packetSize, m_packetSize, packet))
                return kAsfBadPacket;
            for (const auto &payload : packet.payloads)
                addEntries(payload, static_cast<std::uint32_t>(first + i));
            // The file offset just past this packet, so a handler can compare it with the file
            // size. It is stored lowest byte first.
            const std::uint64_t position = m_dataOffset + (first + i + 1) * m_packetSize;
            for (int b = 0; b < 8; ++b)
                event[kIndexProgressPositionAt + b] = static_cast<std::uint8_t>(position >> (8 * b));
            if (const std::uint32_t answer = fire(kAsfEventIndexProgress, event, sizeof event))
                return answer;
        }
    }
    // True only when the range asks for something beyond the last readable packet: of 100 packets
    // (0 to 99), it takes a last packet of 100 or more.
    const bool toTheEnd = end == readable && static_cast<std::uint64_t>(lastPacket) >= readable;
    // Packets the data object declares beyond the file's end were lost (a recording cut off).
    if (m_declaredDataEnd > m_fileSize && toTheEnd)
        return kAsfDataCut;
    // The comparison needs complete stream indexes, so a walk over part of the data skips it.
    if (firstPacket == 0 && toTheEnd && !videoIndexesMatchData())
        return kAsfBadIndex;
    return kAsfOk;
}

std::uint32_t CAsfReader::lastKeyPacketBefore(std::uint64_t intervalMs) const
{
    std::uint32_t reach = ~0u;
    for (const auto &stream : m_streams) {
        const CStreamIndex &index = m_indexes.at(stream.number);
        if (!stream.video || index.GetCount() == 0)
            continue;
        // The largest time is searched for, since entries need not be in time order.
        std::uint64_t endMs = 0;
        for (int i = 0; i < index.GetCount(); ++i)
            endMs = std::max<std::uint64_t>(endMs, index.GetTime(i));
        // The key frame in force one interval before the stream ends: an index must reach its packet.
        std::uint32_t packet = 0;
        // With an end at 10,000 ms, an interval of 1,000 and key frames at 0, 8,000 and 9,500, the
        // one at 8,000 is chosen: 9,500 lies within the last interval. If none qualifies, packet 0
        // remains and demands nothing.
        std::uint64_t keyMs = 0;
        for (int i = 0; i < index.GetCount(); ++i)
            if (index.IsKeyFrame(i) && index.GetTime(i) + intervalMs <= endMs && index.GetTime(i) >= keyMs) {
                keyMs = index.GetTime(i);
                packet = index.GetPacket(i);
            }
        // With several video streams, the index may be any one's.
        reach = std::min(reach, packet);
    }
    return reach == ~0u ? 0 : reach;
}

bool CAsfReader::videoIndexesMatchData()
{
    const bool hasVideo = std::any_of(m_streams.begin(), m_streams.end(), [](const StreamInfo &s) { return s.video; });
    bool match = true;
    if (!hasVideo)
        return true;
    // Indexes as HasVideoIndex finds them; one without entries or overstating them counts as none.
    (void)WalkTrailingObjects([&](const ObjectRef &object) {
        std::uint8_t head[kSimpleIndexHeaderSize];
        // Answering true here means "not an index to judge, go on"; `match` alone carries the
        // verdict.
        if (object.id != kSimpleIndexObjectId || object.size < kSimpleIndexHeaderSize ||
            !readAt(object.offset, head, sizeof head))
            return true;
        const std::uint64_t entries = readLe32(head + kSimpleIndexCountAt);
        if (entries == 0 || entries > (object.size - kSimpleIndexHeaderSize) / kSimpleIndexEntrySize)
            return true;
        // Entries name the packet where the key frame in force at their time starts: packets of the data,
        // never going back, the last reaching the stream's end (a zeroed index names packet 0 throughout).
        std::vector<std::uint8_t> chunk;
        // Kept across slices, so the order is also checked from one slice to the next. Packets 0,
        // 0, 12, 30 pass; 0, 12, 5 fail.
        std::uint32_t previous = 0;
        for (std::uint64_t first = 0; first < entries && match; first += kIndexEntriesPerRead) {
            const std::uint64_t count = std::min(kIndexEntriesPerRead, entries - first);
            chunk.resize(static_cast<std::size_t>(count * kSimpleIndexEntrySize));
            if (!readAt(object.offset + kSimpleIndexHeaderSize + first * kSimpleIndexEntrySize, chunk.data(),
                        chunk.size()))
                return true;
            for (std::uint64_t i = 0; i < count && match; ++i) {
                const std::uint32_t packet = readLe32(chunk.data() + i * kSimpleIndexEntrySize);
                match = packet < ReadablePackets() && packet >= previous;
                previous = packet;
            }
        }
        // The entry interval follows the 16-byte file id and is converted from 100-ns units to the
        // milliseconds of the stream indexes.
        const std::uint64_t intervalMs = readLe(head + kObjectHeaderSize + 16, 8) / kUnitsPerMs;
        match = match && previous >= lastKeyPacketBefore(intervalMs);
        // A matching index lets the walk go on to further ones; the first that contradicts the
        // data ends it.
        return match;
    });
    return match;
}

bool CAsfReader::WalkTrailingObjects(const std::function<bool(const ObjectRef &)> &visit)
{
    if (!m_file || m_declaredDataEnd > m_fileSize)
        return false;
    std::uint64_t at = m_declaredDataEnd;
    while (at < m_fileSize) {
        // Headers are read by absolute offset, so `visit` may read elsewhere in the file without
        // disturbing the walk.
        std::uint8_t raw[kObjectHeaderSize];
        if (!readAt(at, raw, sizeof raw))
            return false;
        const std::uint64_t size = readLe(raw + 16, 8);
        // The lower bound also guarantees progress, as a size of 0 would repeat the same offset
        // forever.
        if (size < kObjectHeaderSize || size > m_fileSize - at)
            return false;
        if (!visit({platform::Guid::fromBytes(raw), at, size}))
            return true;
        at += size;
    }
    return true;
}

bool CAsfReader::HasVideoIndex()
{
    const bool hasVideo = std::any_of(m_streams.begin(), m_streams.end(), [](const StreamInfo &s) { return s.video; });
    bool indexed = false;
    if (!hasVideo)
        return false;
    // Whatever follows a readable index (even bytes that are no object) leaves it usable.
    (void)WalkTrailingObjects([&](const ObjectRef &object) {
        if (object.id != kSimpleIndexObjectId || object.size < kSimpleIndexHeaderSize)
            return true;
        std::uint8_t count[4];
        if (!readAt(object.offset + kSimpleIndexCountAt, count, sizeof count))
            return true;
        const std::uint64_t entries = readLe32(count);
        // Only the entry count is tested, not the packets named, so this needs no IndexRange
        // first. A count larger than the object has room for is not accepted.
        indexed = entries > 0 && entries <= (object.size - kSimpleIndexHeaderSize) / kSimpleIndexEntrySize;
        return !indexed;
    });
    return indexed;
}

const CStreamIndex *CAsfReader::GetStreamIndex(int streamNumber) const
{
    // Before the first walk the map is empty, so the answer is null for any number.
    const auto found = m_indexes.find(streamNumber);
    return found == m_indexes.end() ? nullptr : &found->second;
}

CAsfReader *CreateAsfW(const QString &path)
{
    return new CAsfReader(path);
}

void DeleteAsf(CAsfReader *asf)
{
    delete asf;
}

CAsfReader *CreateAsfReaderW(const QString &path)
{
    auto reader = std::make_unique<CAsfReader>(path);
    if (!reader->Open(CAsfReader::kModeRead) || !reader->ReadHeader())
        return nullptr;
    // Ownership passes to the caller, who gives it back through DeleteAsfReader. On the failure
    // path above, the unique_ptr destroys the reader.
    return reader.release();
}

void DeleteAsfReader(CAsfReader *reader)
{
    delete reader;
}
