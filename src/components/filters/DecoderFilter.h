#pragma once

#include "StreamMediaType.h"

#include "platform/graph/TransformFilter.h"

#include <memory>
#include <mutex>
#include <vector>

namespace filters {

// Which compressed streams one decoder identity takes.
enum class DecoderRange {
    AnyVideo,   // every video codec FFmpeg decodes
    AnyAudio,   // every audio codec FFmpeg decodes
    Avc,        // H.264
    Mpeg2,      // MPEG-1 and MPEG-2 video
    AvcMpeg2,   // both
    Vp8,
    Vorbis,
    WindowsMediaVideo, // WMV 7/8/9 and VC-1
    Mpeg4Part2,        // MPEG-4 part 2 (DX50 and kin)
    MsMpeg4v3,         // MS MPEG-4 v3 (MP43)
};

// Option ids the player sets on its video decoders.
inline const GUID kDecoderFieldNavigation = GUID::fromString("{D4A86DC5-DB02-4319-A434-430F0A3ABB50}");
inline const GUID kDecoderErrorRestore = GUID::fromString("{BB8F00E9-655B-47C4-966A-A4B4BBF8D2D2}");

// A decoder over libavcodec: compressed samples in, RGB32 pictures (top-down, in a VIDEOINFOHEADER2
// with the picture aspect) or 16-bit PCM out, each input giving zero to many outputs. Output times
// stay relative to the segment; what ends at or before 0 (the preroll of a seek) is dropped and
// sound is trimmed at 0. A damaged packet costs its picture only. Streaming calls arrive on the
// upstream thread; options and state changes on the graph's thread.
class DecoderFilter final : public platform::graph::TransformFilter, public platform::graph::IModuleConfig
{
public:
    DecoderFilter(const CLSID &classId, DecoderRange range);

    HRESULT QueryInterface(const IID &iid, void **object) override { return TransformFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return TransformFilter::AddRef(); }
    std::uint32_t Release() override { return TransformFilter::Release(); }

    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

    // Packets the codec refused since the connection (for tests and statistics).
    int damagedPackets() const { return m_damaged.load(); }

protected:
    ~DecoderFilter() override;

    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT checkInputType(const AM_MEDIA_TYPE &type) override;
    HRESULT outputTypeAt(const AM_MEDIA_TYPE &input, int index, platform::graph::MediaType &type) override;
    HRESULT transform(platform::graph::IMediaSample *, platform::ComPtr<platform::graph::IMediaSample> &) override
    {
        return E_UNEXPECTED;
    }
    HRESULT receiveInput(platform::graph::IMediaSample *input) override;
    HRESULT drain() override;
    void flush() override;
    HRESULT inputConnected(const AM_MEDIA_TYPE &type) override;
    void inputDisconnected() override;
    HRESULT onInactive() override;

private:
    class Codec;

    bool takes(const AM_MEDIA_TYPE &type) const;

    const DecoderRange m_range;
    std::mutex m_codecMutex; // guards m_codec: streaming thread, flushes and state changes
    std::unique_ptr<Codec> m_codec;
    std::atomic<int> m_damaged{0};
    // Graph thread (filter lock): option values as set, and as committed.
    std::uint32_t m_fieldNavigation = 0;
    std::uint32_t m_errorRestore = 1;
    std::atomic<bool> m_outputCorrupt{false};
};

} // namespace filters
