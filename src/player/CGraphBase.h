#pragma once

#include "media/CDSFilter.h"
#include "media/CMediaTypeChecker.h"

#include <vector>

// A player graph with the media probe of its own file, the wrappers of the source and of every
// kind of demultiplexer, and the probes of the files a timeline project refers to (not owned).
// Thread of its owner, as T.
template <class T>
class CGraphBase : public CMediaTypeChecker, public T
{
public:
    // Releases the source and demultiplexer wrappers.
    virtual void ReleaseSourceFilters() = 0;

protected:
    // The graph's own reset (the probe has a Reset of its own).
    void ResetGraph() { T::Reset(); }

    DSUtils::CDSFilter m_fFileSourceFilter;
    DSUtils::CDSFilter m_fAVISplitterFilter;
    DSUtils::CDSFilter m_fDVSplitterFilter;
    DSUtils::CDSFilter m_fMKVSplitterFilter;
    DSUtils::CDSFilter m_fMP4Dmx;
    DSUtils::CDSFilter m_fMPEG2Dmx;
    DSUtils::CDSFilter m_fMPADmx;
    DSUtils::CDSFilter m_fFLVDmx;
    std::vector<const CMediaTypeChecker *> m_vecSourceProbes;
};
