#pragma once

#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Markers as (time, flags); flag 0x2 keeps the interval a marker starts.
using MarkerList = std::vector<std::pair<std::int64_t, std::uint32_t>>;

// Kept 0-3 s and 6-8 s, cut 3-6 s and 8-10 s, on a 10-second source.
inline const MarkerList kTwoKept = {
    {0, 0x2}, {30'000'000, 0}, {60'000'000, 0x2}, {80'000'000, 0}, {100'000'000, 0}};

// The timeline text of one whole-file clip of `source` with the given markers, as the timeline
// control loads it.
inline QString markedSourceText(const QString &source, std::int64_t length, const MarkerList &markers,
                                const QString &index = QString())
{
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(1);
    track.clips[0].src = source;
    track.clips[0].index = index;
    track.clips[0].stop = length;
    timeline.view = std::make_unique<KVN_TimeLineView>();
    for (const auto &[time, flags] : markers)
        timeline.view->markers.push_back({time, flags, 0});
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    EXPECT_EQ(writer.Save(QString(), root, &buffer, false), S_OK);
    return buffer.GetText();
}
