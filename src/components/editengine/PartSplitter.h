#pragma once

#include "components/editengine/MediaIo.h"
#include "platform/av/AvPointers.h"

#include "platform/base/HResult.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Splits one source into parts. Each part but the first starts at a clean random-access point of
// the reference stream: the first at or after the boundary the rule sets whose pictures decoded
// after it need nothing before it, so every picture lands in exactly one part and decodes there
// as in the source. When none comes before the next boundary, the part starts at the first open
// key frame at or after the boundary instead: the part before keeps that key frame's leading
// pictures and the key frame they need (shown once more at its end). The other streams' packets
// go to the part their time falls in, whatever their place in the file. Worker thread.
namespace editengine {

using platform::av::AvPacketPtr;

enum class SplitBy { Duration, Size, Parts };

struct SplitRule
{
    SplitBy by = SplitBy::Duration;
    std::int64_t value = 0; // 100-ns, bytes, or the number of parts
    std::int64_t total = 0; // the source's length (100-ns), for a number of parts
};

class PartSplitter
{
public:
    // Opens the next part, whose times count from `origin` (100-ns container time).
    using OpenPart = std::function<HRESULT(std::int64_t origin, std::unique_ptr<Muxer> &mux)>;
    // Finishes a part; the muxer is the caller's from then on.
    using ClosePart = std::function<HRESULT(std::unique_ptr<Muxer> mux)>;

    // `output` maps input streams to output streams (-1: not copied); `reference` is the input
    // stream whose points may start a part: a video stream (its key frames), else an audio
    // stream (any of its packets).
    PartSplitter(const AVFormatContext *ctx, std::vector<int> output, int reference, SplitRule rule, OpenPart open,
                 ClosePart close);

    // Takes the source's next packet in file order; the caller keeps its packet.
    [[nodiscard]] HRESULT take(const AVPacket *packet);
    // The end of the source: places what is held and closes the parts.
    [[nodiscard]] HRESULT finish();
    // The part being written, null before the first.
    const Muxer *current() const { return m_current.mux.get(); }

private:
    struct Part
    {
        std::unique_ptr<Muxer> mux;
        std::int64_t origin = 0;
    };

    int outputOf(int stream) const;
    std::int64_t timeOf(const AVPacket *p) const;
    bool isCutPoint(const AVPacket *p) const;
    bool wantsCut(std::int64_t time);
    // Split into a number of parts: where part `part` (0-based) starts, from the first picture (100-ns).
    std::int64_t partStart(std::int64_t part) const;
    bool isLeading(const AVPacket *p) const;
    HRESULT takeReferencePacket(AvPacketPtr p);
    HRESULT takeReference(AvPacketPtr p);
    HRESULT startFirst(std::int64_t time);
    HRESULT resolveSeam();
    bool openWindowEnded(std::int64_t time) const;
    HRESULT placeOpen();
    HRESULT cutAtOpen();
    HRESULT placeWaitingBefore(std::int64_t at);
    // Starts the next part at `at`; `repeatEnd` is the end of the key picture the part before shows
    // once more at its end (an open seam), AV_NOPTS_VALUE at a clean one.
    HRESULT cut(std::int64_t at, std::vector<AvPacketPtr> pictures, std::int64_t repeatEnd = AV_NOPTS_VALUE);
    HRESULT place(const AVPacket *p);
    Part &partOf(std::int64_t time);
    HRESULT write(Part &part, const AVPacket *p);
    // Writes a packet of another stream to the part its time falls in, and to the part before as
    // well while it shows within the key picture that part repeats.
    HRESULT writeOther(const AVPacket *p);
    HRESULT release(bool all);
    HRESULT closePart(Part &part);

    const AVFormatContext *m_ctx;
    std::vector<int> m_output;
    int m_reference;
    bool m_video;
    SplitRule m_rule;
    OpenPart m_open;
    ClosePart m_close;

    Part m_current;
    Part m_previous; // open while packets of its time may still come
    // The end of the key picture m_previous shows once more at its end (100-ns), AV_NOPTS_VALUE when
    // it ends at a clean seam: the other streams' packets up to it go to both parts, so that each
    // keeps the sound of all the pictures it shows.
    std::int64_t m_repeatEnd = AV_NOPTS_VALUE;
    int m_partIndex = 0;
    std::int64_t m_firstTime = AV_NOPTS_VALUE;
    std::int64_t m_groupStartBytes = 0;
    std::int64_t m_lastGroupBytes = 0;
    // The latest decode time of the reference stream placed in a part: no part starts before it.
    std::int64_t m_lastRefDts = INT64_MIN;
    // Packets of the other streams, in file order, until the reference stream has passed them.
    std::deque<AvPacketPtr> m_waiting;
    std::int64_t m_waitingBytes = 0;
    // A key frame where a part should start, held with the pictures after it that show before it
    // until it is known whether those need pictures before it.
    std::vector<AvPacketPtr> m_seam;
    std::int64_t m_seamTime = AV_NOPTS_VALUE;
    bool m_seamLeading = false;
    bool m_seamClosed = false;
    // The first open key frame past the boundary with its leading pictures, and the reference
    // packets after it, held until a clean point is found (they stay in the part) or the next
    // boundary passes without one (the part ends at the key frame).
    std::vector<AvPacketPtr> m_openGroup;
    std::vector<AvPacketPtr> m_afterOpen;
    std::int64_t m_openTime = AV_NOPTS_VALUE;
    std::int64_t m_openBytes = 0;
};

} // namespace editengine
