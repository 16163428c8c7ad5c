#pragma once

#include "media/CDSGraph.h"

// The graph side of the second camera's player: no graph of its own, no worker, no events and no
// positions; its graph helpers work on the main player's graph, which it holds by reference once
// a partner file is loaded. Init, QueryInterfaces and Reset do nothing. GUI thread.
class CTwinGraph : public DSUtils::CDSCustomGraph
{
public:
    HRESULT Init() override { return S_OK; }
    HRESULT QueryInterfaces() override { return S_OK; }
    // The shared graph is neither stopped nor released here.
    void Reset() override {}

    using GraphPtr = platform::ComPtr<platform::graph::IGraphBuilder>;

    // Takes a new reference to the graph the twin works on; null lets the reference go.
    void ShareGraph(platform::graph::IGraphBuilder *graph) { static_cast<GraphPtr &>(*this) = GraphPtr(graph); }
};
