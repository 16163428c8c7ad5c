#pragma once

#include "components/editengine/PicturePool.h"
#include "components/editengine/SmartCutInternal.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace editengine {

// The packets handed to the muxer at one seam: the pictures encoded again and the first copied
// ones, decoded on a thread of their own while the copy goes on. Each packet must give one
// picture, without decoding errors, and the copied pictures must come out as the source's own
// decoder shows them (decoded from the copied key frame with the source's stream header): a head
// that leaves a wrong reference or decoder set-up behind changes them. The source's pictures are
// decoded first and kept as digests, and the output's compared with them as they come, one
// decoder at a time, so that the check holds no more pictures than its decoder does.
class SeamCheck
{
public:
    // `output`: the output's stream header; `source`: the header of the fragment's source. The
    // decoders take their pictures' buffers from `pictures`.
    SeamCheck(int clip, const AVCodecParameters *output, const AVCodecParameters *source,
              std::shared_ptr<PicturePool> pictures)
        : m_clip(clip), m_output(copyParameters(output)), m_source(copyParameters(source)),
          m_pictures(std::move(pictures))
    {}
    ~SeamCheck()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    SeamCheck(const SeamCheck &) = delete;
    SeamCheck &operator=(const SeamCheck &) = delete;

    // The fragment (0-based within its output) the seam starts.
    int clip() const { return m_clip; }
    void add(const AVPacket *p, bool copied)
    {
        m_packets.emplace_back(av_packet_clone(p));
        m_copied += copied ? 1 : 0;
    }
    int copied() const { return m_copied; }
    void start()
    {
        m_started = true;
        m_thread = std::thread([this] { check(); });
    }
    // Starts the check with `head`, the first picture encoded again, before the copied ones; once.
    void start(PacketPtr head)
    {
        if (m_started)
            return;
        m_packets.insert(m_packets.begin(), std::move(head));
        start();
    }
    // Waits for the check; false with what went wrong when it failed.
    bool passed(QString &what)
    {
        if (m_thread.joinable())
            m_thread.join();
        what = m_what;
        return m_what.isEmpty();
    }

private:
    using ParametersPtr = platform::av::AvCodecParametersPtr;

    static ParametersPtr copyParameters(const AVCodecParameters *from);

    // Decodes `packets` with a decoder set up by `parameters`, handing each picture to `each` with
    // its place. False when a packet or picture had errors or the decoder could not be opened.
    bool decode(const AVCodecParameters *parameters, const std::vector<const AVPacket *> &packets, int &pictures,
                const std::function<void(const AVFrame *, int)> &each) const;

    // A digest of the picture's visible bytes, its format and its size.
    static std::uint64_t digest(const AVFrame *frame);

    void check();

    const int m_clip;
    ParametersPtr m_output;
    ParametersPtr m_source;
    const std::shared_ptr<PicturePool> m_pictures;
    std::vector<PacketPtr> m_packets;
    int m_copied = 0;
    // With the packets and the thread: written by the thread that starts the check (a head's
    // decoding thread or the reading thread), read by the other only once it has joined that one.
    bool m_started = false;
    std::thread m_thread;
    QString m_what; // written by the check's thread, read after it ended
};

} // namespace editengine
