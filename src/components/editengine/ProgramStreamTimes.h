#pragma once

#include "platform/av/AvPointers.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace editengine {

// Sits between the program stream muxer and the file, and gives every picture its time. The muxer
// times a video PES packet by the first picture whose bytes start in it, and errs twice where a
// picture starts in a packet's last few bytes: it leaves the time out when the time would not leave
// room for the picture's first byte, yet writes that byte all the same; and it times a packet that
// holds only the first zeros of the picture's start code, which a reader finds in the next, untimed
// packet. The first packet gets the picture's time, the second the rest of the start code from the
// packet after it (which takes header stuffing in its place); the room comes from the zero bytes that
// end the picture before (each picture is written with at least kRoom of them), so that every pack
// keeps its size. Handles one video stream; worker thread.
class ProgramStreamTimes
{
public:
    // The zero bytes each picture ends with: room for a time and its decode time, for the rest of a
    // start code, and for a start code's own zeros.
    static constexpr int kRoom = 24;

    ProgramStreamTimes() = default;
    ProgramStreamTimes(const ProgramStreamTimes &) = delete;
    ProgramStreamTimes &operator=(const ProgramStreamTimes &) = delete;

    // Writes through `target`, which must outlive this; false when out of memory.
    bool open(AVIOContext *target);
    // Where the muxer writes.
    AVIOContext *io() const { return m_io.get(); }
    // The next picture of the video stream as the muxer gets it: its bytes and its times (90 kHz;
    // AV_NOPTS_VALUE when it has none).
    void picture(int size, std::int64_t pts, std::int64_t dts);
    // Hands everything written so far to the target.
    void flush();

private:
    struct Picture
    {
        std::int64_t offset = 0; // of its first byte in the video stream
        std::int64_t pts = 0;
        std::int64_t dts = 0;
    };
    struct Header
    {
        bool mpeg2 = false;
        bool timed = false;
        int payload = 0;  // where the payload starts; 0 for a header not understood
        int timeFrom = 9; // where the time is, in a packet that has one
        int timeAt = -1;  // MPEG-1's byte that says the packet has no time
        int stuffing = 0; // MPEG-1's stuffing bytes
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static int write(void *opaque, std::uint8_t *data, int size);
    void take(const std::uint8_t *data, int size);
    // The length of the complete unit (pack header, system header or packet) at `p`, 0 when more bytes
    // are needed, -1 when the bytes are not a program stream.
    static int unitLength(const std::uint8_t *p, std::size_t available);
    static Header headerOf(const std::uint8_t *pes, int size);
    // Where the zero bytes that end the picture before the one at `first` end: ahead of a sequence end
    // code, where one closes it, not before `from`.
    static int zerosEndBefore(const std::uint8_t *pes, int from, int first);
    // Whether the `count` bytes before `at`, not before `from`, are all zero.
    static bool zerosBefore(const std::uint8_t *pes, int from, int at, int count);
    // Counts a video packet's bytes and, when writable, gives a picture that starts in it its time;
    // true when the packet holds too little of the picture's start code, or may need the first byte
    // of its picture start code, and must wait for the next video packet.
    bool video(std::uint8_t *pes, int size, const Header &h, bool writable);
    // Moves the rest of the waiting packet's picture start code into it, or the first byte of a picture
    // start code that begins the next video packet, from that packet; true when it did (the next
    // packet's header then stands elsewhere than `h` says).
    bool completeStart(std::uint8_t *held, std::uint8_t *next, const Header &h);

    AVIOContext *m_target = nullptr;
    platform::av::AvIoContextPtr m_io;
    std::vector<std::uint8_t> m_pending; // bytes not yet handed on: units parsed, then one not complete
    std::size_t m_parsed = 0;            // the complete units in m_pending
    std::size_t m_held = kNone;          // where the packet waiting for the next video packet is
    int m_heldFirst = 0;                 // its picture's first byte
    bool m_heldWhole = false;            // it holds the picture's first start code whole
    int m_heldPayload = 0;               // its payload's first byte
    int m_heldSize = 0;
    bool m_lost = false;                   // bytes the parser does not know: passed on as they are
    std::deque<Picture> m_pictures;        // handed to the muxer, not yet seen in a packet
    std::int64_t m_written = 0;            // video stream bytes given to the muxer
    std::int64_t m_seen = 0;               // video stream bytes seen in its packets
    std::int64_t m_shift = AV_NOPTS_VALUE; // the muxer's offset from a picture's time to its packet's
};

} // namespace editengine
