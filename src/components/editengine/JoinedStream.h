#pragma once

#include "components/editengine/Bitstreams.h"

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One stream of a source joined after the first: whether its packets fit the output stream the
// first source's stream made, and, where they are packed otherwise, their repacking as the first
// source's were (start codes or lengths for H.264 and HEVC, with the source's own parameter sets
// carried; ADTS headers or none for AAC), so that the output's own filters and container take them
// alike. Worker thread.
namespace editengine {

class JoinedStream
{
public:
    // S_OK when the source's packets fit the output or can be repacked to; otherwise
    // VFW_E_INVALIDMEDIATYPE and the reason in `why`.
    [[nodiscard]] static HRESULT check(const AVCodecParameters *source, const AVCodecParameters *first, QString &why);
    // The repacking the source's packets need, null when they go as they are. After check().
    static std::shared_ptr<const JoinedStream> make(const AVCodecParameters *source, const AVCodecParameters *first);

    // Repacks a packet into `out`, its times and flags kept.
    [[nodiscard]] HRESULT repack(const AVPacket *in, AVPacket *out) const;

private:
    HRESULT repackUnits(const AVPacket *in, AVPacket *out) const;
    HRESULT repackAac(const AVPacket *in, AVPacket *out) const;

    AVCodecID m_codec = AV_CODEC_ID_NONE;
    NalPacking m_from;
    NalPacking m_to;
    // The source's parameter sets, put before each key frame that carries none.
    std::vector<QByteArray> m_parameterSets;
    bool m_toAdts = false;
    AacConfig m_aac; // the headers' content, when they are added
};

} // namespace editengine
