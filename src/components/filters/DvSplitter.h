#pragma once

#include "platform/graph/TransformFilter.h"

namespace filters {

// DV Splitter: takes the interleaved DV stream (the AVI splitter's pin with its DVINFO block) and
// offers the DV video as a video stream. The DIF audio is not extracted (no audio pin). Samples
// pass through on the upstream streaming thread.
class DvSplitter final : public platform::graph::TransformFilter
{
public:
    DvSplitter();

    // The video type of an interleaved DV type; false for another type.
    static bool videoTypeFor(const AM_MEDIA_TYPE &interleaved, platform::graph::MediaType &video);

protected:
    HRESULT checkInputType(const AM_MEDIA_TYPE &type) override;
    HRESULT outputTypeAt(const AM_MEDIA_TYPE &input, int index, platform::graph::MediaType &type) override;
    HRESULT transform(platform::graph::IMediaSample *input,
                      platform::ComPtr<platform::graph::IMediaSample> &output) override;
};

} // namespace filters
