#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The records of the older single-timeline format, filled by CLegacyTimelineXml and turned into
// current records by ConvertLegacyGroup. Owned by the reader's caller; one thread at a time.

// One fragment of a source file.
struct LegacyTimelineClip
{
    std::int64_t start = 0; // 100-ns units
    std::int64_t stop = 0;
    std::uint32_t flags = 0; // 1 = audio silence
    QString src;
    std::int32_t startPosition = 0; // 0 none, 1 begin, 2 end
    std::int32_t stopPosition = 0;
};

struct LegacyTimelineTrack
{
    std::int32_t video = 0;
    std::int32_t audio = 0;
    QString indexFile; // MPEG-2 index file
    std::int32_t clipCount = 0;
    std::vector<LegacyTimelineClip> clips;
    std::int32_t out_type = 0;
    std::int32_t accuracy = -1;
    std::uint32_t flags = 0;         // timeline::TrackFlag bits
    std::int32_t autoSplitMode = 0;  // 0 none, 1 time, 2 size
    std::int64_t autoSplitValue = 0; // 100-ns units or bytes
    std::int32_t text = 0;
    std::int32_t compatibility = 0;
};

struct LegacyTimelineGroup
{
    static constexpr std::uint32_t kMaxTracks = 10;

    QString name; // output file path
    std::int32_t mode = 0;
    std::int32_t out_type = 0;
    std::int32_t compatibility = 0;
    std::array<LegacyTimelineTrack, kMaxTracks> tracks;
    std::uint32_t trackCount = 1;

    // Frees the clips of the first trackCount tracks and sets their clip counts to 0.
    void FreeItems();
};
