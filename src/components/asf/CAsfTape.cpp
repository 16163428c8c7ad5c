/*
 * Copies the whole media objects of an ASF source that fall in a chosen play time range into a new
 * file. SaveAs goes over the source packets twice: plan() assigns each payload to an object and
 * decides which objects stay, then write() parses the same packets again and uses that plan to
 * renumber, thin out or drop them. The two passes share packet and payload positions, so they must
 * read and parse in the same way. Open comes first and resets the range, so Range belongs between
 * Open and SaveAs. A nonzero code, from a handler too, ends either pass.
 */
#include "CAsfTape.h"

#include "AsfFormat.h"
#include "AsfPacket.h"
#include "AsfWriting.h"
#include "CAsfReader.h"
#include "platform/base/ByteOrder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <sys/stat.h>

using namespace asf;

namespace {

// The work total is the record's last field and eight bytes wide, so the record ends right behind
// it.
constexpr std::size_t kTapeEventSize = kTapeProgressWorkTotalAt + 8;

// Media object numbers wrap at the width of their field.
std::uint32_t objectNumberMask(std::uint8_t propertyFlags)
{
    // Bits 4 and 5 code the width of the object number field. Without such a field the mask is 0,
    // and the gap test in plan() then finds no gap.
    switch ((propertyFlags >> 4) & 3) {
    case 1:
        return 0xFF;
    case 2:
        return 0xFFFF;
    case 3:
        return 0xFFFFFFFFu;
    default:
        return 0;
    }
}

int objectNumberBytes(std::uint8_t propertyFlags)
{
    // The same two bits as in objectNumberMask, but as a byte count: code 3 stands for four bytes,
    // not three.
    static constexpr int kBytes[4] = {0, 1, 2, 4};
    return kBytes[(propertyFlags >> 4) & 3];
}

bool sameFile(const QString &a, const QString &b)
{
    // Device and inode are compared instead of names, so a link or another spelling of the path is
    // still recognised. If either file cannot be examined, as with a target that does not exist
    // yet, the two count as different.
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// What the walk over the source found: every media object, and for each payload of each readable
// packet the object it belongs to (-1: a fragment of nothing whole).
struct CAsfTape::Plan
{
    // One media object, or the run of small objects that a compressed payload carries as a unit.
    struct Object
    {
        std::uint8_t stream = 0;
        bool video = false;
        bool keyFrame = false;
        // For a fragmented object this is settled when the object is closed: the bytes received
        // must equal the declared size. A compressed payload counts as complete at once.
        bool complete = false;
        bool broken = false;    // a fragment in its middle was lost
        bool gapBefore = false; // its number does not follow the stream's previous object
        // Decided after the walk, since completeness and the stream's time offset are not known
        // before.
        bool keep = false;
        std::uint32_t number = 0; // renumbered: each stream's kept objects follow one another
        std::uint32_t timeMs = 0;
        // Packet numbers of the source; write() translates them to those of the new file.
        std::uint32_t firstPacket = 0;
        std::uint32_t lastPacket = 0;
        std::uint32_t count = 1; // objects of a compressed payload
    };
    std::vector<Object> objects;
    // Outer index is the source packet, inner index the payload's place in the parsed packet. The
    // values index objects.
    std::vector<std::vector<std::int32_t>> payloadObjects;
    // Packets that did not parse. They have no payload entries, and write() passes over them.
    std::vector<bool> badPackets;
    // Per stream, how far its times lie beyond the play (see streamTimeOffset).
    std::map<int, std::uint32_t> offsets;

    std::uint32_t playTime(int stream, std::uint32_t timeMs) const
    {
        // The subtraction stops at 0: with an offset of 800, a time of 1000 becomes 200 and a time
        // of 500 becomes 0. A stream with no complete object has no offset and keeps its times.
        const auto found = offsets.find(stream);
        return found == offsets.end() ? timeMs : timeMs - std::min(timeMs, found->second);
    }
};

CAsfTape::CAsfTape() = default;

CAsfTape::~CAsfTape() = default;

std::uint32_t CAsfTape::Open(const QString &path, std::uint32_t, std::uint32_t)
{
    // The earlier reader is replaced even if the new source cannot be opened, and a range set
    // before is forgotten. Hooked handlers stay.
    m_reader.reset(CreateAsfReaderW(path));
    m_startMs = 0;
    m_endMs = 0xFFFFFFFFu;
    return m_reader ? kAsfOk : kAsfNotOpen;
}

std::uint32_t CAsfTape::Range(std::uint32_t startMs, std::uint32_t endMs)
{
    // Tested before anything is stored, so a refused range leaves the previous one in force. Equal
    // start and end are accepted.
    if (startMs > endMs)
        return kAsfBadRange;
    m_startMs = startMs;
    // The header's duration may fall short of the data (0 in a recording that was never finished): a
    // range to that duration runs to the end of the data.
    m_endMs = endMs >= GetDuration() ? 0xFFFFFFFFu : endMs;
    return kAsfOk;
}

std::uint32_t CAsfTape::GetDuration() const
{
    return m_reader ? m_reader->GetPlayDuration() : 0;
}

void CAsfTape::HookEventHandler(std::uint32_t event, AsfEventHandler handler, void *context)
{
    // Other events and null handlers are ignored without an error, so progress() can call each
    // entry unchecked.
    if (event == kAsfEventTapeProgress && handler)
        m_handlers.emplace_back(handler, context);
}

void CAsfTape::UnhookAllHandlers()
{
    m_handlers.clear();
}

std::uint32_t CAsfTape::progress(std::uint32_t timeMs, std::uint64_t packetsDone)
{
    // The record is laid out by byte offsets in little-endian order. Handlers are called in the
    // order they were hooked; the first nonzero answer keeps the later ones from being called and
    // becomes the result of SaveAs.
    std::uint8_t event[kTapeEventSize] = {};
    storeLe(event + kTapeProgressTimeAt, timeMs, 4);
    // Every packet is read twice: once to plan, once to write.
    storeLe(event + kTapeProgressWorkDoneAt, packetsDone, 8);
    // For 100 packets the total is 200: planning reports up to 100, and writing goes on from 101.
    storeLe(event + kTapeProgressWorkTotalAt, 2 * packetCount(), 8);
    for (const auto &[handler, context] : m_handlers)
        if (const std::uint32_t answer = handler(context, event, sizeof event))
            return answer;
    return kAsfOk;
}

std::uint64_t CAsfTape::packetCount() const
{
    // A packet cut off by the file's end counts as one more, so its payloads that are still whole
    // can be saved. Needs an open reader.
    return m_reader->ReadablePackets() + (m_reader->PartialPacketBytes() > 0 ? 1 : 0);
}

bool CAsfTape::readPackets(std::uint64_t first, std::uint64_t count, std::vector<std::uint8_t> &out)
{
    // With 10 whole packets, a request for 3 from packet 8 reads 2 whole ones and appends the cut
    // one. The test of first against whole keeps the unsigned subtraction from wrapping.
    const std::uint64_t whole = m_reader->ReadablePackets();
    const std::uint64_t wholeCount = first >= whole ? 0 : std::min(count, whole - first);
    if (wholeCount > 0 && !m_reader->ReadPackets(first, wholeCount, out))
        return false;
    // The callers reuse their buffer, so it is emptied here when no whole packet was asked for;
    // the partial packet must land right behind the whole ones.
    out.resize(static_cast<std::size_t>(wholeCount * m_reader->PacketSize()));
    if (wholeCount == count)
        return true;
    // Whatever was asked for beyond the whole packets is taken to be the single cut one, so
    // callers must keep first + count within packetCount().
    std::vector<std::uint8_t> partial;
    if (!m_reader->ReadPartialPacket(partial))
        return false;
    out.insert(out.end(), partial.begin(), partial.end());
    return true;
}

bool CAsfTape::payloadHeld(std::uint64_t packet, const AsfPayload &payload) const
{
    if (packet < m_reader->ReadablePackets())
        return true;
    // The end of the payload may coincide with the end of the file: with 1000 bytes held, 100
    // bytes of data at 900 still count, 101 do not.
    return payload.dataBegin + payload.dataSize <= m_reader->PartialPacketBytes();
}

// First pass: walks the packets to put objects together from their fragments, then fixes the time
// offset of each stream, then chooses the objects to keep and numbers them. Nothing is written
// here, so a failure leaves the target untouched.
std::uint32_t CAsfTape::plan(Plan &plan)
{
    // The fragments of different streams may be interleaved, so each stream tracks its own open
    // object.
    struct StreamState
    {
        bool video = false;
        bool started = false;
        // Index of the object still collecting fragments, -1 when none is open.
        std::int32_t current = -1;
        std::uint32_t number = 0;
        std::uint32_t size = 0;
        std::uint32_t received = 0;
        // The object number expected next, already cut to the field's width.
        std::uint32_t next = 0;
    };
    std::map<int, StreamState> streams;
    // Just the streams the reader lists get a state; payloads of other streams are marked as
    // belonging to nothing.
    for (int i = 0; i < m_reader->GetStreamNumCount(); ++i) {
        const int number = m_reader->GetStreamNum(i);
        streams[number].video = m_reader->IsVideoStream(number);
    }
    // Ends the open object and settles whether it is whole. Objects from compressed payloads are
    // never open, so their flag is not touched here.
    const auto close = [&](StreamState &state) {
        if (state.current >= 0) {
            auto &object = plan.objects[static_cast<std::size_t>(state.current)];
            object.complete = !object.broken && state.received == state.size;
        }
        state.current = -1;
    };

    const std::uint64_t packets = packetCount();
    const std::uint32_t packetSize = m_reader->PacketSize();
    plan.payloadObjects.assign(static_cast<std::size_t>(packets), {});
    plan.badPackets.assign(static_cast<std::size_t>(packets), false);
    std::vector<std::uint8_t> chunk;
    AsfPacket packet;
    for (std::uint64_t first = 0; first < packets; first += kAsfPacketsPerRead) {
        const std::uint64_t count = std::min(kAsfPacketsPerRead, packets - first);
        if (!readPackets(first, count, chunk))
            return kAsfReadFailed;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto n = static_cast<std::uint32_t>(first + i);
            if (!parseAsfPacket(chunk.data() + i * packetSize, packetSize, packet)) {
                // Objects that ran through this packet are found out later: their next fragment
                // does not start where the received bytes end, or they close short.
                plan.badPackets[n] = true;
                continue;
            }
            // Taken per packet, because the width of the number field is a property of the packet.
            const std::uint32_t mask = objectNumberMask(packet.propertyFlags);
            // Each path through the loop below must add exactly one entry, or write() would match
            // payloads to the wrong objects.
            auto &owners = plan.payloadObjects[n];
            for (const auto &payload : packet.payloads) {
                const auto found = streams.find(payload.stream);
                if (found == streams.end()) {
                    owners.push_back(-1);
                    continue;
                }
                auto &state = found->second;
                if (!payloadHeld(n, payload)) {
                    // Cut off by the file's end: the object it belongs to is not whole.
                    if (payload.compressed || payload.objectOffset == 0)
                        close(state);
                    else if (state.current >= 0 && payload.objectNumber == state.number)
                        plan.objects[static_cast<std::size_t>(state.current)].broken = true;
                    owners.push_back(-1);
                    continue;
                }
                // An offset of 0 starts a new object and so also ends the one before it, whether
                // that was filled or not.
                if (payload.compressed || payload.objectOffset == 0) {
                    close(state);
                    Plan::Object object;
                    object.stream = payload.stream;
                    object.video = state.video;
                    object.keyFrame = payload.keyFrame;
                    object.timeMs = payload.presentationMs;
                    object.firstPacket = object.lastPacket = n;
                    // The difference is masked so that wrapping is no gap: after number 255 in a
                    // one-byte field, 256 & 0xFF = 0 is expected, and 0 follows. A stream's first
                    // object has nothing to follow.
                    object.gapBefore = state.started && ((payload.objectNumber - state.next) & mask) != 0;
                    object.complete = payload.compressed;
                    object.count = payload.objectCount;
                    state.started = true;
                    state.next = (payload.objectNumber + payload.objectCount) & mask;
                    const auto id = static_cast<std::int32_t>(plan.objects.size());
                    plan.objects.push_back(object);
                    owners.push_back(id);
                    if (!payload.compressed) {
                        state.current = id;
                        state.number = payload.objectNumber;
                        state.size = payload.objectSize;
                        state.received = static_cast<std::uint32_t>(payload.dataSize);
                    }
                } else if (state.current >= 0 && payload.objectNumber == state.number &&
                           payload.objectOffset == state.received) {
                    // The fragment continues exactly where the last one ended. An object of 3000
                    // bytes may come as 1400 at 0, 1400 at 1400 and 200 at 2800. Without the
                    // middle one, the last arrives at 2800 while 1400 are received, and the object
                    // is marked broken.
                    state.received += static_cast<std::uint32_t>(payload.dataSize);
                    plan.objects[static_cast<std::size_t>(state.current)].lastPacket = n;
                    owners.push_back(state.current);
                } else {
                    // A fragment with a number other than the open object's says nothing about
                    // that object, so it is just left without an owner.
                    if (state.current >= 0 && payload.objectNumber == state.number)
                        plan.objects[static_cast<std::size_t>(state.current)].broken = true;
                    owners.push_back(-1);
                }
            }
        }
        // No play time has been reached yet, so the time stays 0 while planning.
        if (const std::uint32_t answer = progress(0, first + count))
            return answer;
    }
    // The last object of each stream has no successor that would close it.
    for (auto &[number, state] : streams)
        close(state);

    // A stream stamped far beyond the play is measured from its first object, as it is played.
    const std::uint32_t preroll = m_reader->Preroll();
    // The first complete object in file order sets its stream's offset and later ones leave it
    // alone. This has to be done before the selection below, which compares times through
    // playTime().
    const std::uint64_t headerEndMs = m_reader->PlayDuration100ns() / kUnitsPerMs;
    for (const auto &object : plan.objects)
        if (object.complete && !plan.offsets.count(object.stream))
            plan.offsets[object.stream] = streamTimeOffset(object.timeMs, headerEndMs, preroll);

    // Whole objects in the range; video after its start or a loss only from a key frame on.
    std::map<int, bool> needKey;
    // Starts as true, so the first object of a stream is not taken to follow a loss.
    std::map<int, bool> lastComplete;
    std::map<int, std::uint32_t> nextNumber;
    bool any = false;
    for (auto &object : plan.objects) {
        // Video starts out waiting for a key frame, other streams do not. The reference stays tied
        // to the map, so changes below carry over to the stream's next object.
        bool &waiting = needKey.try_emplace(object.stream, object.video).first->second;
        bool &previous = lastComplete.try_emplace(object.stream, true).first->second;
        if (object.video && (object.gapBefore || !previous))
            waiting = true;
        const std::uint32_t timeMs = plan.playTime(object.stream, object.timeMs);
        // Time on the scale of Range: with a preroll of 3000, a stamp of 5000 plays at 2000.
        // Stamps within the preroll count as 0.
        const std::uint32_t played = timeMs > preroll ? timeMs - preroll : 0;
        // Both ends of the range are included.
        object.keep = object.complete && played >= m_startMs && played <= m_endMs &&
                      (!object.video || !waiting || object.keyFrame);
        // Cleared by a kept key frame, not by just any: one before the range must not let in the
        // frames that depend on it, since it is missing from the output itself.
        if (object.keep && object.keyFrame)
            waiting = false;
        if (object.video && !object.complete)
            waiting = true;
        previous = object.complete;
        any = any || object.keep;
        if (object.keep) {
            // Numbers start at 0 and advance by the objects held: entries with counts 1, 4 and 1
            // get 0, 1 and 5.
            std::uint32_t &number = nextNumber[object.stream];
            object.number = number;
            number += object.count;
        }
    }
    return any ? kAsfOk : kAsfNothingReadable;
}

// Second pass: writes the headers with provisional values, then the packets that still hold
// something, then the index, and at last writes the headers again in place with the final figures.
std::uint32_t CAsfTape::write(const QString &target, const Plan &plan, bool &created)
{
    AsfFileWriter writer;
    if (const std::uint32_t code = writer.open(target, true))
        return code;
    // Set only once the target is open, so that SaveAs does not remove a file this call never got
    // hold of.
    created = true;
    std::vector<std::uint8_t> header = m_reader->HeaderBytes();
    const std::uint32_t packetSize = m_reader->PacketSize();
    // Points into the header copy, which therefore must not be resized from here on. Offsets into
    // it below count from the file id.
    std::uint8_t *properties = header.data() + m_reader->FilePropertiesOffset() + kObjectHeaderSize;
    std::uint8_t dataHeader[kDataObjectHeaderSize] = {};
    const auto dataId = kDataObjectId.toBytes();
    std::memcpy(dataHeader, dataId.data(), dataId.size());
    std::memcpy(dataHeader + 24, properties, 16); // the file id
    // The two reserved bytes at the end of the data object's header, each 1 by the format.
    dataHeader[48] = dataHeader[49] = 1;
    // Sizes and counts are not known yet. Both headers take up their room now and are overwritten
    // later at the same length.
    if (const std::uint32_t code = writer.write(header.data(), header.size()))
        return code;
    if (const std::uint32_t code = writer.write(dataHeader, sizeof dataHeader))
        return code;

    const std::uint64_t packets = plan.payloadObjects.size();
    // Translates source packet numbers to output ones. Dropped packets keep 0, which is never
    // looked up: the first and last packet of a kept object hold a kept payload and so are
    // written.
    std::vector<std::uint32_t> written(static_cast<std::size_t>(packets), 0);
    std::uint32_t outPackets = 0;
    std::uint64_t sendEndMs = 0;
    std::uint32_t reachedMs = 0;
    std::map<int, std::pair<std::uint32_t, std::uint32_t>> lastTimes; // per stream: previous, last
    std::vector<std::uint8_t> chunk;
    std::vector<std::uint8_t> rewritten(packetSize);
    std::vector<bool> keep;
    AsfPacket packet;
    const std::uint32_t preroll = m_reader->Preroll();
    for (std::uint64_t first = 0; first < packets; first += kAsfPacketsPerRead) {
        const std::uint64_t count = std::min(kAsfPacketsPerRead, packets - first);
        if (!readPackets(first, count, chunk))
            return kAsfReadFailed;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto n = static_cast<std::size_t>(first + i);
            std::uint8_t *data = chunk.data() + i * packetSize;
            if (plan.badPackets[n] || !parseAsfPacket(data, packetSize, packet))
                continue;
            // The number field follows the payload's stream byte, hence the one-byte step in the
            // store below. Numbers are changed in the buffer itself, before any rewrite, so a
            // rewritten packet starts from the new ones.
            const int numberBytes = objectNumberBytes(packet.propertyFlags);
            const auto &owners = plan.payloadObjects[n];
            keep.assign(owners.size(), false);
            std::size_t kept = 0;
            std::uint32_t timeMs = 0;
            for (std::size_t p = 0; p < owners.size(); ++p) {
                if (owners[p] < 0 || !plan.objects[static_cast<std::size_t>(owners[p])].keep)
                    continue;
                keep[p] = true;
                ++kept;
                // Lost objects leave no gap in the numbers: the check finds the result whole.
                storeLe(data + packet.payloads[p].begin + 1, plan.objects[static_cast<std::size_t>(owners[p])].number,
                        numberBytes);
                timeMs = std::max(timeMs, plan.playTime(packet.payloads[p].stream, packet.payloads[p].presentationMs));
            }
            // Packets without a kept payload are dropped, which is why output numbers may lag
            // behind source numbers.
            if (kept == 0)
                continue;
            const std::uint8_t *out = data;
            // Packets are rewritten whole where payloads are left out, and where their padding is
            // counted in a way other readers refuse.
            if ((kept < owners.size() || packet.paddingPastLength) &&
                rewriteAsfPacket(data, packet, keep, packetSize, rewritten.data()))
                out = rewritten.data();
            if (const std::uint32_t code = writer.write(out, packetSize))
                return code;
            written[n] = outPackets++;
            // Added in 64 bits, so a late send time plus its duration cannot overflow.
            sendEndMs = std::max<std::uint64_t>(sendEndMs, std::uint64_t{packet.sendTimeMs} + packet.durationMs);
            reachedMs = std::max(reachedMs, timeMs > preroll ? timeMs - preroll : 0);
            // Counts on from the planning pass. Skipped packets report nothing, so the figure may
            // jump.
            if (const std::uint32_t answer = progress(reachedMs, packets + n + 1))
                return answer;
        }
    }

    // The play ends one frame after the last object kept.
    std::uint32_t endMs = 0;
    // The index follows the first video stream, or the first listed stream if there is no video.
    int indexStream = 0;
    for (int i = 0; i < m_reader->GetStreamNumCount() && indexStream == 0; ++i)
        if (m_reader->IsVideoStream(m_reader->GetStreamNum(i)))
            indexStream = m_reader->GetStreamNum(i);
    if (indexStream == 0)
        indexStream = m_reader->GetStreamNum(0);
    std::vector<KeyObject> keys;
    for (const auto &object : plan.objects) {
        if (!object.keep)
            continue;
        const std::uint32_t timeMs = plan.playTime(object.stream, object.timeMs);
        auto &times = lastTimes[object.stream];
        // Shifts the last time into the first place, so that after the loop the pair holds the
        // stream's final two kept times.
        times = {times.second, timeMs};
        // The packet count comes from output numbers: an object written in packets 5 to 7 spans 3,
        // whatever was dropped between them in the source.
        if (object.stream == indexStream && object.keyFrame)
            keys.push_back(
                {timeMs, written[object.firstPacket], written[object.lastPacket] - written[object.firstPacket] + 1});
    }
    // Final times of 4960 and 5000 give an end of 5040. If the last time is not later than the one
    // before it, nothing is added. Preroll is still included here.
    for (const auto &[stream, times] : lastTimes)
        endMs = std::max(endMs, times.second + (times.second > times.first ? times.second - times.first : 0));
    // Keys were gathered in file order but are handed over by time; those with equal times keep
    // their file order.
    std::stable_sort(keys.begin(), keys.end(), [](const KeyObject &a, const KeyObject &b) { return a.timeMs < b.timeMs; });
    const std::vector<std::uint8_t> index = buildSimpleIndex(properties, keys, endMs);
    if (const std::uint32_t code = writer.write(index.data(), index.size()))
        return code;

    // Sizes, counts and durations of what was written.
    const std::uint64_t dataSize = kDataObjectHeaderSize + std::uint64_t{outPackets} * packetSize;
    const std::uint64_t fileSize = header.size() + dataSize + index.size();
    // The computed end is capped by the source's duration. A source duration of 0 gives no limit,
    // so the computed end stands.
    std::uint64_t playDuration = std::uint64_t{endMs} * kUnitsPerMs;
    if (m_reader->PlayDuration100ns() != 0)
        playDuration = std::min(playDuration, m_reader->PlayDuration100ns());
    // Fields of the file properties counted from the file id: file size at 16, packet count at 32,
    // play duration at 40, send duration at 48, flags at 64. Durations are in units of 100 ns.
    storeLe(properties + 16, fileSize, 8);
    storeLe(properties + 32, outPackets, 8);
    storeLe(properties + 40, playDuration, 8);
    storeLe(properties + 48, sendEndMs * kUnitsPerMs, 8);
    // Not a broadcast any more, and seekable.
    storeLe(properties + 64, (readLe32(properties + 64) & ~1u) | 2u, 4);
    // The data object's size includes its own header.
    storeLe(dataHeader + 16, dataSize, 8);
    storeLe(dataHeader + 40, outPackets, 8);
    if (const std::uint32_t code = writer.writeAt(0, header.data(), header.size()))
        return code;
    if (const std::uint32_t code = writer.writeAt(header.size(), dataHeader, sizeof dataHeader))
        return code;
    return writer.flush();
}

std::uint32_t CAsfTape::SaveAs(const QString &target)
{
    if (!m_reader)
        return kAsfNotOpen;
    // Checked before the target is opened: writing over the source would destroy packets that the
    // second pass still has to read.
    if (sameFile(target, m_reader->Path()))
        return kAsfTargetIsSource;
    Plan steps;
    if (const std::uint32_t code = plan(steps))
        return code;
    bool created = false;
    const std::uint32_t code = write(target, steps, created);
    // No half-written file may look like a finished one. Only a plain file is removed.
    if (code != kAsfOk && created && QFileInfo(target).isFile())
        QFile::remove(target);
    return code;
}

CAsfTape *CreateAsfTape()
{
    // The caller owns the object and gives it back through DeleteAsfTape.
    return new CAsfTape;
}

void DeleteAsfTape(CAsfTape *tape)
{
    delete tape;
}
