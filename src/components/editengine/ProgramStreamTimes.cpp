#include "components/editengine/ProgramStreamTimes.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace editengine {

namespace {

constexpr int kBuffer = 32768;
constexpr std::int64_t kTimeMask = (std::int64_t{1} << 33) - 1;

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

ProgramStreamTimes::~ProgramStreamTimes()
{
    if (m_io)
        av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

bool ProgramStreamTimes::open(AVIOContext *target)
{
    m_target = target;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBuffer));
    if (!buffer)
        return false;
    m_io = avio_alloc_context(buffer, kBuffer, 1, this, nullptr, &ProgramStreamTimes::write, nullptr);
    if (!m_io) {
        av_free(buffer);
        return false;
    }
    return true;
}

void ProgramStreamTimes::picture(int size, std::int64_t pts, std::int64_t dts)
{
    m_pictures.push_back({m_written, pts, dts});
    m_written += size;
}

void ProgramStreamTimes::flush()
{
    avio_flush(m_io);
    if (!m_pending.empty())
        avio_write(m_target, m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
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
    std::size_t at = 0;
    while (at < m_pending.size()) {
        const int length = unitLength(m_pending.data() + at, m_pending.size() - at);
        if (length < 0) {
            m_lost = true;
            break;
        }
        if (length == 0 || static_cast<std::size_t>(length) > m_pending.size() - at)
            break;
        std::uint8_t *unit = m_pending.data() + at;
        if (unit[3] >= 0xe0 && unit[3] <= 0xef)
            video(unit, length);
        at += static_cast<std::size_t>(length);
    }
    if (m_lost)
        at = m_pending.size();
    if (at > 0)
        avio_write(m_target, m_pending.data(), static_cast<int>(at));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
}

void ProgramStreamTimes::video(std::uint8_t *pes, int size)
{
    // The header: MPEG-2's flags and length, or MPEG-1's stuffing, buffer size and times.
    const bool mpeg2 = size > 9 && (pes[6] & 0xc0) == 0x80;
    int payload = 0;
    int timeAt = -1; // MPEG-1's byte that says the packet has no time
    int timeFrom = 9; // the time, in a packet that has one
    bool timed = false;
    if (mpeg2) {
        payload = 9 + pes[8];
        timed = (pes[7] & 0x80) != 0;
    } else {
        int i = 6;
        while (i < size && i < 6 + 16 && pes[i] == 0xff)
            ++i;
        if (i < size && (pes[i] & 0xc0) == 0x40)
            i += 2;
        if (i >= size)
            return;
        if ((pes[i] & 0xe0) == 0x20) {
            timed = true;
            timeFrom = i;
            i += (pes[i] & 0x10) ? 10 : 5;
        } else if (pes[i] == 0x0f) {
            timeAt = i++;
        } else {
            return;
        }
        payload = i;
    }
    if (payload > size)
        return;
    const std::int64_t start = m_seen;
    const std::int64_t end = start + (size - payload);
    m_seen = end;
    while (!m_pictures.empty() && m_pictures.front().offset < start)
        m_pictures.pop_front();
    // The muxer's offset from a picture's time to its packet's, from a packet that starts a picture.
    if (timed && m_shift == AV_NOPTS_VALUE && !m_pictures.empty() && m_pictures.front().offset == start &&
        m_pictures.front().pts != AV_NOPTS_VALUE)
        m_shift = readTime(pes + timeFrom) - m_pictures.front().pts;
    auto starting = std::find_if(m_pictures.begin(), m_pictures.end(),
                                 [&](const Picture &p) { return p.offset > start && p.offset < end; });
    const bool mend = !timed && m_shift != AV_NOPTS_VALUE && starting != m_pictures.end() &&
                      starting->pts != AV_NOPTS_VALUE && (mpeg2 || timeAt >= 0);
    if (mend) {
        const Picture &p = *starting;
        const bool both = p.dts != AV_NOPTS_VALUE && p.dts != p.pts;
        const int times = both ? 10 : 5;
        const int grow = mpeg2 ? times : times - 1;
        // The zero bytes that end the picture before, ahead of a sequence end code where there is one.
        int zerosEnd = payload + static_cast<int>(p.offset - start);
        static const std::uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xb7};
        if (zerosEnd - 4 >= payload && std::memcmp(pes + zerosEnd - 4, kSequenceEnd, 4) == 0)
            zerosEnd -= 4;
        const int zerosFrom = zerosEnd - grow - 3; // three zeros stay for the start code
        const bool room = zerosFrom >= payload &&
                          std::all_of(pes + zerosFrom, pes + zerosEnd, [](std::uint8_t b) { return b == 0; });
        if (room) {
            std::uint8_t stamp[10];
            putTime(stamp, both ? 3 : 2, p.pts + m_shift);
            if (both)
                putTime(stamp + 5, 1, p.dts + m_shift);
            const int at = mpeg2 ? 9 : timeAt;
            const int removed = mpeg2 ? 0 : 1; // MPEG-1's no-time byte
            // The bytes before the zeros move on by `grow`; the time goes in at the front.
            std::memmove(pes + at + times, pes + at + removed, static_cast<std::size_t>(zerosEnd - grow - at - removed));
            std::memcpy(pes + at, stamp, static_cast<std::size_t>(times));
            if (mpeg2) {
                pes[7] = static_cast<std::uint8_t>(pes[7] | (both ? 0xc0 : 0x80));
                pes[8] = static_cast<std::uint8_t>(pes[8] + times);
            }
        }
    }
    while (!m_pictures.empty() && m_pictures.front().offset < end)
        m_pictures.pop_front();
}

} // namespace editengine
