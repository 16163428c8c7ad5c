#include "components/editengine/ProgramStreamTimes.h"

#include <algorithm>
#include <cstring>

namespace editengine {

namespace {

constexpr int kBuffer = 32768;
constexpr std::int64_t kTimeMask = (std::int64_t{1} << 33) - 1;

const std::uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xb7};
const std::uint8_t kPictureStart[] = {0x00, 0x00, 0x01, 0x00};

std::int64_t readTime(const std::uint8_t *p)
{
    return (std::int64_t{(p[0] >> 1) & 7} << 30) | (std::int64_t{p[1]} << 22) | (std::int64_t{p[2] >> 1} << 15) |
           (std::int64_t{p[3]} << 7) | (p[4] >> 1);
}

void putTime(std::uint8_t *p, int prefix, std::int64_t time)
{
    time &= kTimeMask;
    p[0] = static_cast<std::uint8_t>((prefix << 4) | (((time >> 30) & 7) << 1) | 1);
    p[1] = static_cast<std::uint8_t>(time >> 22);
    p[2] = static_cast<std::uint8_t>((((time >> 15) & 0x7f) << 1) | 1);
    p[3] = static_cast<std::uint8_t>(time >> 7);
    p[4] = static_cast<std::uint8_t>(((time & 0x7f) << 1) | 1);
}

} // namespace

bool ProgramStreamTimes::open(AVIOContext *target)
{
    m_target = target;
    m_io = platform::av::makeIoContext(kBuffer, true, this, nullptr, &ProgramStreamTimes::write, nullptr);
    return m_io != nullptr;
}

void ProgramStreamTimes::picture(int size, std::int64_t pts, std::int64_t dts)
{
    if (m_lost)
        return;
    m_pictures.push_back({m_written, pts, dts});
    m_written += size;
}

void ProgramStreamTimes::flush()
{
    avio_flush(m_io.get());
    if (!m_pending.empty())
        avio_write(m_target, m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
    m_parsed = 0;
    m_held = kNone;
}

int ProgramStreamTimes::write(void *opaque, std::uint8_t *data, int size)
{
    auto *self = static_cast<ProgramStreamTimes *>(opaque);
    self->take(data, size);
    return self->m_target->error < 0 ? self->m_target->error : size;
}

int ProgramStreamTimes::unitLength(const std::uint8_t *p, std::size_t available)
{
    if (available < 6)
        return 0;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1)
        return -1;
    const int code = p[3];
    if (code == 0xba) {
        if ((p[4] & 0xc0) == 0x40) // MPEG-2: its stuffing follows
            return available < 14 ? 0 : 14 + (p[13] & 7);
        return (p[4] & 0xf0) == 0x20 ? 12 : -1;
    }
    if (code == 0xb9)
        return 4;
    return code > 0xb9 ? 6 + ((p[4] << 8) | p[5]) : -1;
}

void ProgramStreamTimes::take(const std::uint8_t *data, int size)
{
    if (m_lost) {
        avio_write(m_target, data, size);
        return;
    }
    m_pending.insert(m_pending.end(), data, data + size);
    std::size_t at = m_parsed;
    while (at < m_pending.size()) {
        const int length = unitLength(m_pending.data() + at, m_pending.size() - at);
        if (length < 0) {
            m_lost = true;
            m_held = kNone;
            m_pictures.clear();
            break;
        }
        if (length == 0 || static_cast<std::size_t>(length) > m_pending.size() - at)
            break;
        if (m_pending[at + 3] >= 0xe0 && m_pending[at + 3] <= 0xef) {
            const Header next = headerOf(m_pending.data() + at, length);
            // A packet that gave bytes to the one before has its header moved: it is only counted.
            bool moved = false;
            if (m_held != kNone) {
                moved = completeStart(m_pending.data() + m_held, m_pending.data() + at, next);
                m_held = kNone;
            }
            if (video(m_pending.data() + at, length, next, !moved))
                m_held = at;
        }
        at += static_cast<std::size_t>(length);
    }
    m_parsed = at;
    // A packet that waits for the next one keeps what follows it as well.
    const std::size_t done = m_lost ? m_pending.size() : std::min(at, m_held);
    if (done > 0)
        avio_write(m_target, m_pending.data(), static_cast<int>(done));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
    m_parsed -= std::min(m_parsed, done);
    if (m_held != kNone)
        m_held -= done;
}

ProgramStreamTimes::Header ProgramStreamTimes::headerOf(const std::uint8_t *pes, int size)
{
    // MPEG-2's flags and length, or MPEG-1's stuffing, buffer size and times.
    Header h;
    h.mpeg2 = size > 9 && (pes[6] & 0xc0) == 0x80;
    if (h.mpeg2) {
        h.payload = 9 + pes[8];
        h.timed = (pes[7] & 0x80) != 0;
        return h.payload <= size ? h : Header{};
    }
    int i = 6;
    while (i < size && i < 6 + 16 && pes[i] == 0xff)
        ++i;
    h.stuffing = i - 6;
    if (i < size && (pes[i] & 0xc0) == 0x40)
        i += 2;
    if (i >= size)
        return {};
    if ((pes[i] & 0xe0) == 0x20) {
        h.timed = true;
        h.timeFrom = i;
        i += (pes[i] & 0x10) ? 10 : 5;
    } else if (pes[i] == 0x0f) {
        h.timeAt = i++;
    } else {
        return {};
    }
    h.payload = i;
    return h.payload <= size ? h : Header{};
}

bool ProgramStreamTimes::zerosBefore(const std::uint8_t *pes, int from, int at, int count)
{
    return at - count >= from && std::all_of(pes + at - count, pes + at, [](std::uint8_t b) { return b == 0; });
}

bool ProgramStreamTimes::video(std::uint8_t *pes, int size, const Header &h, bool writable)
{
    if (h.payload == 0)
        return false;
    const std::int64_t start = m_seen;
    const std::int64_t end = start + (size - h.payload);
    m_seen = end;
    while (!m_pictures.empty() && m_pictures.front().offset < start)
        m_pictures.pop_front();
    // The muxer's offset from a picture's time to its packet's, from a packet that starts a picture.
    if (h.timed && m_shift == AV_NOPTS_VALUE && !m_pictures.empty() && m_pictures.front().offset == start &&
        m_pictures.front().pts != AV_NOPTS_VALUE)
        m_shift = readTime(pes + h.timeFrom) - m_pictures.front().pts;
    // The pictures are in the order of their bytes: the first that starts past the packet's start.
    auto starting = m_pictures.begin();
    while (starting != m_pictures.end() && starting->offset <= start)
        ++starting;
    if (starting != m_pictures.end() && starting->offset >= end)
        starting = m_pictures.end();
    if (starting == m_pictures.end() || m_shift == AV_NOPTS_VALUE || starting->pts == AV_NOPTS_VALUE) {
        while (!m_pictures.empty() && m_pictures.front().offset < end)
            m_pictures.pop_front();
        return false;
    }
    const Picture p = *starting;
    while (!m_pictures.empty() && m_pictures.front().offset < end)
        m_pictures.pop_front();
    const int first = h.payload + static_cast<int>(p.offset - start); // the picture's first byte
    if (!writable)
        return false;
    bool timed = h.timed;
    if (!timed && (h.mpeg2 || h.timeAt >= 0)) {
        const bool both = p.dts != AV_NOPTS_VALUE && p.dts != p.pts;
        const int times = both ? 10 : 5;
        const int grow = h.mpeg2 ? times : times - 1;
        const int zerosEnd = zerosEndBefore(pes, h.payload, first);
        if (zerosBefore(pes, h.payload, zerosEnd, grow + 3)) { // three zeros stay for the start code
            std::uint8_t stamp[10];
            putTime(stamp, both ? 3 : 2, p.pts + m_shift);
            if (both)
                putTime(stamp + 5, 1, p.dts + m_shift);
            const int at = h.mpeg2 ? 9 : h.timeAt;
            const int removed = h.mpeg2 ? 0 : 1; // MPEG-1's no-time byte
            // The bytes before the zeros move on by `grow`; the time goes in at the front.
            std::memmove(pes + at + times, pes + at + removed,
                         static_cast<std::size_t>(zerosEnd - grow - at - removed));
            std::memcpy(pes + at, stamp, static_cast<std::size_t>(times));
            if (h.mpeg2) {
                pes[7] = static_cast<std::uint8_t>(pes[7] | (both ? 0xc0 : 0x80));
                pes[8] = static_cast<std::uint8_t>(pes[8] + times);
            }
            timed = true;
        }
    }
    // A reader finds a picture by its start code: the timed packet must hold it whole, else the
    // rest of it is taken from the next video packet. An MPEG-1/2 picture that starts with a sequence
    // or group header the reader times by its picture start code instead, when that code is the next
    // packet's first byte: then the code's first byte is taken.
    if (!timed)
        return false;
    int code = -1; // the byte after the first start code's 0x01
    for (int i = first; i + 1 < size && code < 0; ++i)
        if (pes[i] == 1)
            code = i + 1;
    if (code >= 0 && pes[code] != 0xb3 && pes[code] != 0xb8)
        return false;
    if (code >= 0 &&
        std::search(pes + code, pes + size, std::begin(kPictureStart), std::end(kPictureStart)) != pes + size)
        return false;
    m_heldWhole = code >= 0;
    m_heldFirst = first;
    m_heldPayload = h.payload;
    m_heldSize = size;
    return true;
}

int ProgramStreamTimes::zerosEndBefore(const std::uint8_t *pes, int from, int first)
{
    return first - 4 >= from && std::memcmp(pes + first - 4, kSequenceEnd, 4) == 0 ? first - 4 : first;
}

bool ProgramStreamTimes::completeStart(std::uint8_t *held, std::uint8_t *next, const Header &h)
{
    if (h.payload == 0)
        return false;
    const int inHeld = m_heldSize - m_heldFirst;
    const int inNext = static_cast<int>(next[4] << 8 | next[5]) + 6 - h.payload;
    int taken = 0;
    if (m_heldWhole) {
        // Only when its picture start code begins the next packet.
        if (inNext < 4 || std::memcmp(next + h.payload, kPictureStart, 4) != 0)
            return false;
        taken = 1;
    } else {
        // The bytes up to the start code's first byte after its 0x01, from both packets.
        int need = -1;
        for (int i = 0; i < inHeld + inNext && need < 0; ++i) {
            const std::uint8_t b = i < inHeld ? held[m_heldFirst + i] : next[h.payload + i - inHeld];
            if (b == 1)
                need = i + 2;
            else if (b != 0)
                return false;
        }
        if (need < 0)
            return false;
        taken = need - inHeld;
    }
    // The bytes that move back: the picture's, and a sequence end code ahead of it.
    const int from = zerosEndBefore(held, m_heldPayload, m_heldFirst);
    const int stuffing = h.mpeg2 ? next[8] - (h.timed ? ((next[7] & 0x40) ? 10 : 5) : 0) : h.stuffing;
    const int stuffingLimit = h.mpeg2 ? 32 : 16;
    if (taken <= 0 || taken > inNext || stuffing + taken > stuffingLimit ||
        !zerosBefore(held, m_heldPayload, from, taken + 3))
        return false;
    // The held packet: the picture's first bytes move back over zeros, and the rest of its start code
    // comes after them.
    std::memmove(held + from - taken, held + from, static_cast<std::size_t>(m_heldSize - from));
    std::memcpy(held + m_heldSize - taken, next + h.payload, static_cast<std::size_t>(taken));
    // The next packet: stuffing in its header where those bytes were.
    if (h.mpeg2) {
        std::memset(next + h.payload, 0xff, static_cast<std::size_t>(taken));
        next[8] = static_cast<std::uint8_t>(next[8] + taken);
    } else {
        std::memmove(next + 6 + taken, next + 6, static_cast<std::size_t>(h.payload - 6));
        std::memset(next + 6, 0xff, static_cast<std::size_t>(taken));
    }
    return true;
}

} // namespace editengine
