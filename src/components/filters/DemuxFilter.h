#pragma once

#include "ContainerKind.h"
#include "MediaDemuxer.h"
#include "MpegAudioScan.h"

#include "platform/graph/SourceFilter.h"

#include <memory>
#include <mutex>

namespace filters {

class DemuxFilter;

// Whether a source's output pins are those the streams would make (names and types, in order).
bool outputsMatch(platform::graph::SourceFilter &filter, const std::vector<DemuxStream> &streams);

// The next packet of a demultiplexer (read under its lock) as a media sample with its times and
// flags, and the index of its stream; S_FALSE at the end.
[[nodiscard]] HRESULT readDemuxSample(std::mutex &lock, MediaDemuxer &demuxer, int *stream,
                                      platform::ComPtr<platform::graph::IMediaSample> &sample);

// The byte-stream input of a demultiplexer: connecting it opens the file behind the upstream pin,
// and a container of another kind refuses the connection.
class DemuxInputPin final : public platform::graph::BaseInputPin
{
public:
    explicit DemuxInputPin(DemuxFilter &filter);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;

protected:
    HRESULT completeConnect(platform::graph::IPin *peer) override;
    HRESULT receive(platform::graph::IMediaSample *sample) override;

private:
    DemuxFilter &m_demux;
};

// A demultiplexer over libavformat standing for one container identity: one output pin per stream
// in the container's order, samples pushed on the source's streaming thread, seeking to key
// frames, and the options and answers of IModuleConfig. The WM ASF reader is the same filter
// loading its file itself (IFileSourceFilter) instead of taking a byte-stream input.
// Graph calls on the graph's thread; samples on the streaming thread.
class DemuxFilter final : public platform::graph::SourceFilter,
                          public platform::graph::IModuleConfig,
                          public platform::graph::IFileSourceFilter
{
public:
    DemuxFilter(const CLSID &classId, ContainerKind kind, bool loadsFile);

    HRESULT QueryInterface(const IID &iid, void **object) override { return SourceFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return SourceFilter::AddRef(); }
    std::uint32_t Release() override { return SourceFilter::Release(); }

    int pinCount() override;
    platform::graph::BasePin *pin(int index) override;

    // IModuleConfig
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

    // IFileSourceFilter (only offered by a filter that loads its file)
    HRESULT Load(const char16_t *file, const AM_MEDIA_TYPE *type) override;
    HRESULT GetCurFile(char16_t **file, AM_MEDIA_TYPE *type) override;

    ContainerKind kind() const { return m_kind; }

    // A Windows Media file whose video has no index object reports no absolute, forward or backward
    // seeking, so that its loader can offer to index it; seeking itself works as for any file.
    HRESULT GetCapabilities(std::uint32_t *capabilities) override;

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT queryOutputPinInterface(platform::graph::SourceOutputPin &pin, const IID &iid, void **object) override;
    HRESULT seekTo(platform::graph::REFERENCE_TIME position) override;
    HRESULT readSample(int *pinIndex, platform::ComPtr<platform::graph::IMediaSample> &sample) override;
    platform::graph::REFERENCE_TIME mediaDuration() override;

private:
    friend class DemuxInputPin;

    // Opens the bytes and makes the output pins; filter lock held.
    HRESULT openBytes(std::shared_ptr<ByteStream> bytes);
    bool outputConnected();
    int firstVideoStream() const;

    const ContainerKind m_kind;
    const bool m_loadsFile;
    std::unique_ptr<DemuxInputPin> m_input; // null for a filter that loads its file
    std::mutex m_demuxMutex;                // guards m_demuxer: graph thread and streaming thread
    MediaDemuxer m_demuxer;
    std::atomic<platform::graph::REFERENCE_TIME> m_duration{0};
    std::atomic<bool> m_videoUnindexed{false}; // set by Load
    // Filter lock: what was found at open and the options set.
    QString m_path;
    MpegStreamType m_mpegType = MpegStreamType::None;
    MpegAudioSummary m_mpegAudio;
    bool m_hasMpegAudio = false;
    bool m_mkvFlag = false;
    QString m_indexPath;
    std::shared_ptr<const mediaindex::MediaIndexFile> m_seekIndex; // read from m_indexPath
    // Reads the named index (none when it cannot be read) and hands it to the demultiplexer.
    void loadSeekIndex();
};

} // namespace filters
