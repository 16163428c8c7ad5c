#pragma once

#include "ContainerKind.h"
#include "MediaDemuxer.h"
#include "TimelinePlayback.h"

#include "platform/graph/SourceFilter.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <mutex>
#include <vector>

struct KVN_TimeLine;

namespace filters {

// The timeline preview source. Set up for probing ({89E4AA7A} = 0 before Load), Load finds the
// media of the project's first clip and answers that media's file type, its path and an inner
// demultiplexer whose connected output pins carry the streams' media types; its own pins mirror
// those streams and stream the first clip's file whole. Otherwise it plays the project: decoded
// pictures and sound of its clips one after another (TimelinePlayback), and answers which streams
// of the clips no decoder takes. Graph calls on the graph's thread; samples on the streaming thread.
class TimelinePreviewSource final : public platform::graph::SourceFilter,
                                    public platform::graph::IFileSourceFilter,
                                    public platform::graph::IModuleConfig
{
public:
    // Makes the source, demultiplexer and null renderers the source chains inside it: the module's
    // createFilter, handed in by the module that makes the source.
    using InnerFilterMaker = HRESULT (*)(const CLSID &clsid, const IID &iid, void **object);

    // `refused`: codecs the playback takes as having no decoder (none from the module's factory).
    explicit TimelinePreviewSource(InnerFilterMaker makeInnerFilter, DecoderRefusals refused = {});

    HRESULT QueryInterface(const IID &iid, void **object) override { return SourceFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return SourceFilter::AddRef(); }
    std::uint32_t Release() override { return SourceFilter::Release(); }

    HRESULT Load(const char16_t *file, const AM_MEDIA_TYPE *type) override;
    HRESULT GetCurFile(char16_t **file, AM_MEDIA_TYPE *type) override;

    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

protected:
    ~TimelinePreviewSource() override;

    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT seekTo(platform::graph::REFERENCE_TIME position) override;
    HRESULT readSample(int *pinIndex, platform::ComPtr<platform::graph::IMediaSample> &sample) override;
    platform::graph::REFERENCE_TIME mediaDuration() override;

private:
    HRESULT loadForProbe(const QString &projectPath, const KVN_TimeLine &timeline);
    HRESULT loadForPlayback(const QString &projectPath, const KVN_TimeLine &timeline);
    // The inner chain: file source, demultiplexer and a null renderer behind each of its outputs.
    HRESULT buildInnerChain(const QString &mediaPath, ContainerKind kind);
    void releaseInnerChain();

    std::mutex m_demuxMutex; // guards m_demuxer: graph thread and streaming thread
    MediaDemuxer m_demuxer;
    std::atomic<platform::graph::REFERENCE_TIME> m_duration{0};
    // Filter lock: the loaded project and what was found in it.
    QString m_projectPath;
    QString m_mediaPath;
    int m_fileType = 0;
    const InnerFilterMaker m_makeInnerFilter;
    const DecoderRefusals m_refused;
    bool m_probing = false;       // set before Load: probe the first clip instead of playing
    // Second-camera files by media path, copied out of the records the player hands over.
    QHash<QString, QString> m_secondCameras;
    // The undecodable streams' types and the plain records handed out for them (their format
    // blocks are those of m_undecodable); valid until the next Load.
    std::vector<platform::graph::MediaType> m_undecodable;
    std::vector<AM_MEDIA_TYPE> m_undecodableRecords;
    std::mutex m_playbackMutex; // guards m_playback: graph thread (Load) and streaming thread
    std::unique_ptr<TimelinePlayback> m_playback;
    std::vector<platform::ComPtr<platform::graph::IBaseFilter>> m_inner; // source, demultiplexer, renderers
    platform::ComPtr<platform::graph::IBaseFilter> m_innerDemuxer;
};

} // namespace filters
