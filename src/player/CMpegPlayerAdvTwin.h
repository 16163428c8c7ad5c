#pragma once

#include "player/CMpegPlayerAdvBase.h"
#include "player/CTwinGraph.h"

#include <atomic>

// The second camera's player: builds its source, demultiplexer, decoder and renderer for a
// partner file inside the main player's graph, video only, so that both cameras run, pause and
// seek together under the main player. It reports no events and validates no stream selection.
// GUI thread only.
class CMpegPlayerAdvTwin : public CMpegPlayerAdvBase<CGraphBase<CTwinGraph>>
{
public:
    using Base = CMpegPlayerAdvBase<CGraphBase<CTwinGraph>>;

    explicit CMpegPlayerAdvTwin(IPlayerView *view = nullptr);
    ~CMpegPlayerAdvTwin() override;

    // Builds the twin's filters in the graph set with SetGraph; the first failing step's result.
    HRESULT Init() override;
    // Takes the twin's filters out of the shared graph; the graph itself stays.
    void Reset() override;
    // Graph construction for the partner file, video only, in the shared graph.
    HRESULT CreateFilters() override;
    HRESULT BuildGraph() override;

    // Stores the path, the index path and the probes.
    void SetPath(const QString &path, const QString &indexPath,
                 const std::vector<const CMediaTypeChecker *> *sourceProbes) override;
    void CheckPlayEnd() override {}
    void ValidateStreamSelection() override {}
    bool OwnsGraphSite() const override { return false; }

    // The twin's filters and its graph reference go (the shared graph was torn down): the second
    // camera stays empty until its file is loaded again.
    void DropGraph();

    std::uint8_t IsInitialized() const override { return m_bInitialized.load(); }
    bool HasGraph() const { return get() != nullptr; }

private:
    std::atomic<std::uint8_t> m_bInitialized{0};
};
