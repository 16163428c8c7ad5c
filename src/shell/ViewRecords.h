#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Plain records the main view keeps from its construction on. GUI thread.

// A filter's name, version and module path: the view's filter-name record and the rows of the
// filter information lists.
struct FiltersInfoRecord
{
    QString name;
    QString version;
    QString path;
};

// The preview streams chosen when the timeline file or the camera is switched (88 bytes).
struct PreviewStreamsRecord
{
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<std::uint8_t, 80> reserved{};
};
static_assert(sizeof(PreviewStreamsRecord) == 88);

// The timeline view of the edit in progress: its markers and presentation, with room for the
// streams and files it lists.
struct CurrentTimelineViewRecord
{
    CurrentTimelineViewRecord()
    {
        streams.reserve(3);
        files.reserve(3);
    }

    KVN_TimeLineView view;
    std::array<std::uint8_t, 24> reserved{};
    std::vector<std::int32_t> streams;
    std::vector<QString> files;
    std::int32_t flags = 0;
};

// Three lists kept beside the timeline view record, each with its count.
struct TimelineListsRecord
{
    std::vector<QString> first;
    std::vector<QString> second;
    std::vector<QString> third;
    std::int32_t firstCount = 0;
    std::int32_t secondCount = 0;
    std::int32_t thirdCount = 0;
};
