/*
 * Empties the clip lists of a legacy group's tracks, leaving their other fields alone.
 */
#include "timeline/LegacyTimelineRecords.h"

#include <algorithm>

void LegacyTimelineGroup::FreeItems()
{
    // The cap keeps a trackCount of 12 within the ten slots.
    for (std::uint32_t t = 0; t < std::min(trackCount, kMaxTracks); ++t) {
        tracks[t].clips.clear();
        tracks[t].clipCount = 0;
    }
}
