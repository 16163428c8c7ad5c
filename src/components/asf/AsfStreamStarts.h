#pragma once

#include "AsfFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;

namespace asf {

// A stream the header declares, and the presentation time of its first payload in the file.
struct StreamStart
{
    int number = 0;
    bool video = false;
    bool audio = false;
    // Milliseconds less the preroll, as demultiplexers stamp packets; INT64_MIN when none was found.
    std::int64_t firstMs = INT64_MIN;
    // The times of its first media objects (up to kStartTimes), in the file's order.
    std::vector<std::int64_t> timesMs;
};

inline constexpr std::size_t kStartTimes = 48;

// The streams of the header's stream properties objects, in their order, each with its first time.
// Some muxers write one stream whole before another: a stream missing from the first packets is
// looked for over the whole data, by probing it at spaced packets and narrowing down to where it
// begins, without reading what lies between. Empty when the file is no ASF with fixed-size packets.
std::vector<StreamStart> findStreamStarts(const ReadAt &read, std::uint64_t fileSize);

// Fills in the first times (100-ns) of the streams a scan of an ASF file's first packets did not
// find (INT64_MIN in `first`), from the file's own packets: some muxers write one stream whole
// before another. `input` is the demultiplexer reading it; nothing is filled in when its streams
// are not the header's. Answers, by stream, the times (100-ns) of the first objects of each stream
// filled in, empty for the others.
std::vector<std::vector<std::int64_t>> findLateOrigins(std::vector<std::int64_t> &first, const AVFormatContext &input,
                                                       const asf::ReadAt &read, std::uint64_t fileSize);

} // namespace asf
