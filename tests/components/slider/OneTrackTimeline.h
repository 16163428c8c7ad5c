#pragma once

#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "timeline/TimelineRecords.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace slidertest {

// A clip of `src` from `start` to `stop` (100-ns).
inline KVN_TimeLineClip clipOf(const QString &src, std::int64_t start, std::int64_t stop)
{
    KVN_TimeLineClip clip;
    clip.src = src;
    clip.start = start;
    clip.stop = stop;
    return clip;
}

// The timelines text of one task whose one group's one track holds `clips` in order, as a project
// file holds it; empty when it cannot be written.
inline QString oneTrackTimeline(std::vector<KVN_TimeLineClip> clips)
{
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].SetGroupCount(1);
    root.timelines[0].groups[0].SetTrackCount(1);
    root.timelines[0].groups[0].tracks[0].clips = std::move(clips);
    CTimelinesXml writer;
    CXmlTextBuffer buffer;
    return writer.Save(QString(), root, &buffer, false) == S_OK ? buffer.GetText() : QString();
}

} // namespace slidertest
