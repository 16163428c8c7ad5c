#pragma once

#include "platform/graph/BasePin.h"

#include <memory>
#include <span>
#include <vector>

namespace filters {

class DvSplitter;

class DvSplitterInputPin final : public platform::graph::BaseInputPin
{
public:
    explicit DvSplitterInputPin(DvSplitter &splitter);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT NewSegment(platform::graph::REFERENCE_TIME start, platform::graph::REFERENCE_TIME stop,
                       double rate) override;

protected:
    HRESULT completeConnect(platform::graph::IPin *peer) override;
    HRESULT receive(platform::graph::IMediaSample *sample) override;
    HRESULT endOfStream() override;
    HRESULT beginFlush() override;
    HRESULT endFlush() override;

private:
    DvSplitter &m_splitter;
};

class DvSplitterOutputPin final : public platform::graph::FixedTypeOutputPin
{
public:
    DvSplitterOutputPin(DvSplitter &splitter, const QString &name, platform::graph::MediaType type);

protected:
    // Seeking is answered by the source upstream.
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    DvSplitter &m_splitter;
};

// DV Splitter: takes the interleaved DV stream (an AVI splitter's pin with its DVINFO block) and
// offers its video ("DVVidOut0", the frames as they are) and, when the frames carry 16-bit audio,
// its audio ("AudOut00", PCM taken out of the frames' audio blocks). Output pins appear when the
// input first connects and stay with the filter. Samples go out on the upstream streaming thread.
class DvSplitter final : public platform::graph::BaseFilter
{
public:
    DvSplitter();

    int pinCount() override;
    platform::graph::BasePin *pin(int index) override;

    // The video type of an interleaved DV type; false for another type.
    static bool videoTypeFor(const AM_MEDIA_TYPE &interleaved, platform::graph::MediaType &video);
    // The PCM type of the audio an interleaved DV type announces; false when it has none we read.
    static bool audioTypeFor(const AM_MEDIA_TYPE &interleaved, platform::graph::MediaType &audio);
    // The 16-bit stereo samples of one DV frame, interleaved little-endian; empty when the frame
    // carries no such audio.
    static std::vector<std::uint8_t> extractAudio(std::span<const std::uint8_t> frame);

private:
    friend class DvSplitterInputPin;
    friend class DvSplitterOutputPin;

    bool outputConnected() const;
    template <class F>
    HRESULT forEachConnectedOutput(F f);

    DvSplitterInputPin m_input;
    // Made when the input first connects (filter lock), then kept for the filter's life.
    std::vector<std::unique_ptr<DvSplitterOutputPin>> m_outputs;
    DvSplitterOutputPin *m_video = nullptr;
    DvSplitterOutputPin *m_audio = nullptr;
};

} // namespace filters
