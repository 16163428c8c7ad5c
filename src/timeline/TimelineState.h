#pragma once

#include "timeline/SliderMarkerInfo.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// A snapshot of the edited timeline that an undo action keeps: filled by undo::saveTimelineState
// and read back by the action or, for a files step, by the history's owner. GUI thread.
struct TimelineState
{
    std::vector<SliderMarkerInfo> markers; // every marker, in the control's order
    QStringList clips;                     // the media-file path of each clip, in timeline order
    std::int64_t position = 0;             // the control's position, 100-ns units
    // The edited streams of each kind (video, sound, text) when the snapshot was taken; empty
    // when no file was loaded.
    std::array<std::vector<std::int32_t>, 3> streams;

    void Clear()
    {
        markers.clear();
        clips.clear();
        position = 0;
        streams = {};
    }
};
