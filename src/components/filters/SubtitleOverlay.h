#pragma once

#include "platform/graph/BasePin.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>

namespace filters {

class SubtitleOverlay;
class SubtitleRenderer;

inline const CLSID CLSID_KvnSubtitleOverlay = GUID::fromString("{D8823A39-72A4-4F98-9EA3-B977BB983138}");
// Options the player sets: the placement (two 32-bit per cents for the text's bottom centre, or
// null for the stream's), the colour (a COLORREF; 0xFFFFFFFF keeps the stream's) and the font (a
// 92-byte LOGFONTW, or null for the stream's). They take effect on CommitChanges.
inline const GUID kSubtitlePlacement = GUID::fromString("{51C86082-83A6-4CEF-8123-92EDF8A153A9}");
inline const GUID kSubtitleColor = GUID::fromString("{7DA39ED1-0A08-4384-B234-93F33212F1AD}");
inline const GUID kSubtitleFont = GUID::fromString("{F3FCD2F1-3311-46F3-B64F-59E8550FC7FF}");

class OverlayVideoInput final : public platform::graph::BaseInputPin
{
public:
    explicit OverlayVideoInput(SubtitleOverlay &overlay);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT NewSegment(platform::graph::REFERENCE_TIME start, platform::graph::REFERENCE_TIME stop,
                       double rate) override;
    platform::graph::REFERENCE_TIME segmentStart() const { return m_segmentStart; }

protected:
    HRESULT receive(platform::graph::IMediaSample *sample) override;
    HRESULT endOfStream() override;
    HRESULT beginFlush() override;
    HRESULT endFlush() override;

private:
    SubtitleOverlay &m_overlay;
};

class OverlayVideoOutput final : public platform::graph::BaseOutputPin
{
public:
    explicit OverlayVideoOutput(SubtitleOverlay &overlay);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT mediaTypeAt(int index, platform::graph::MediaType &type) override;

protected:
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    SubtitleOverlay &m_overlay;
};

class OverlaySubtitleInput final : public platform::graph::BaseInputPin
{
public:
    explicit OverlaySubtitleInput(SubtitleOverlay &overlay);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;

protected:
    HRESULT receive(platform::graph::IMediaSample *sample) override;
    HRESULT endFlush() override;
    HRESULT completeConnect(platform::graph::IPin *peer) override;
    void breakConnect() override;

private:
    SubtitleOverlay &m_overlay;
};

// The subtitle overlay: RGB32 pictures in on its first pin, out on its second with the subtitles
// of the moment drawn in, the subtitles from its third pin (text, SSA/ASS, MP4 text, VobSub) or
// from a side file given by path. Text is laid out by libass. The subtitles' time is the video's
// segment start plus the picture's stream time, so the right line shows after a seek. Pictures
// and subtitles arrive on their streaming threads; options on the graph's thread.
class SubtitleOverlay final : public platform::graph::BaseFilter, public platform::graph::IModuleConfig
{
public:
    SubtitleOverlay();

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseFilter::AddRef(); }
    std::uint32_t Release() override { return BaseFilter::Release(); }

    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

    int pinCount() override { return 3; }
    platform::graph::BasePin *pin(int index) override;

protected:
    ~SubtitleOverlay() override;
    HRESULT queryFilterInterface(const IID &iid, void **object) override;

private:
    friend class OverlayVideoInput;
    friend class OverlayVideoOutput;
    friend class OverlaySubtitleInput;

    HRESULT receivePicture(platform::graph::IMediaSample *sample);
    // Streaming thread: waits until the subtitles read so far have arrived on the third pin.
    void waitForSubtitles();

    std::unique_ptr<OverlayVideoInput> m_videoIn;
    std::unique_ptr<OverlayVideoOutput> m_videoOut;
    std::unique_ptr<OverlaySubtitleInput> m_subtitleIn;
    std::unique_ptr<SubtitleRenderer> m_renderer; // guards itself
    // Graph thread (filter lock): options as set, applied on CommitChanges.
    bool m_placementSet = false;
    std::int32_t m_placementX = 50;
    std::int32_t m_placementY = 90;
    std::uint32_t m_color = 0xFFFFFFFF;
    bool m_fontSet = false;
    std::array<std::uint8_t, 92> m_font{};
    QString m_sideFile;
};

} // namespace filters
