#pragma once

#include "ContainerKind.h"
#include "MediaDemuxer.h"

#include "platform/graph/SourceFilter.h"

#include <QByteArray>

#include <mutex>
#include <vector>

namespace filters {

// The timeline preview source as the media probe uses it: Load takes a project, finds the media
// of its first clip, and answers that media's file type, its path and an inner demultiplexer whose
// connected output pins carry the streams' media types. Its own output pins mirror those streams
// and stream the first clip's media file whole (playing the clips one after another, decoded, is
// not done here). Graph calls on the graph's thread; samples on the streaming thread.
class TimelinePreviewSource final : public platform::graph::SourceFilter,
                                    public platform::graph::IFileSourceFilter,
                                    public platform::graph::IModuleConfig
{
public:
    TimelinePreviewSource();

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
    QByteArray m_sourceRecords; // the media information records handed over by the player
    std::vector<platform::ComPtr<platform::graph::IBaseFilter>> m_inner; // source, demultiplexer, renderers
    platform::ComPtr<platform::graph::IBaseFilter> m_innerDemuxer;
};

} // namespace filters
