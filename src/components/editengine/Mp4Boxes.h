#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ISO base media (MP4, MOV) boxes: reading a box tree from memory, a track's sample table expanded
// to one entry per sample, and the tables written back for a chosen subset of the samples. Pure
// functions on bytes; any thread.
namespace editengine::mp4 {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t fourCc(const char (&s)[5])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

struct Box
{
    std::uint32_t type = 0;
    std::int64_t at = 0;     // the box's first byte, in the buffer (or file) walked
    std::int64_t header = 0; // bytes of size and type (and large size)
    std::int64_t size = 0;   // the whole box
    std::int64_t payload() const { return at + header; }
    std::int64_t payloadSize() const { return size - header; }
};

// Reads the box header at `at` of `data[0, end)`; false when it does not fit. A box of size 0
// runs to `end`.
bool readBox(const std::uint8_t *data, std::int64_t at, std::int64_t end, Box &box);
// Calls `each` for the boxes in [from, end) of `data`; false when one is damaged or `each` says so.
bool forBoxes(const std::uint8_t *data, std::int64_t from, std::int64_t end, const std::function<bool(const Box &)> &each);

// The 32-bit field after a full box's creation and modification times (the time scale of mvhd
// and mdhd, the track's id in tkhd), in a box whose payload holds at least `size0` bytes in version
// 0 and `size1` in version 1. False when it is shorter or of a later version.
bool readFieldAfterTimes(const std::uint8_t *data, const Box &box, std::int64_t size0, std::int64_t size1,
                         std::uint32_t &out);

// a * b / c (b >= 0, c > 0), rounded to the nearest with halves away from 0 (`nearest`) or down,
// as FFmpeg's av_rescale_rnd rounds, worked out without it (for the steps taken before its libraries
// may be loaded). False when the result does not fit in 64 bits, or b or c are out of range.
bool rescaleTime(std::int64_t a, std::int64_t b, std::int64_t c, bool nearest, std::int64_t &out);

std::uint32_t readU32(const std::uint8_t *p);
std::uint64_t readU64(const std::uint8_t *p);
void putU32(Bytes &out, std::uint32_t v);
void putU64(Bytes &out, std::uint64_t v);
void setU32(std::uint8_t *p, std::uint32_t v);
void setU64(std::uint8_t *p, std::uint64_t v);
// A box of `type` holding `payload`; a version and flags word first when `full`.
void putBox(Bytes &out, std::uint32_t type, const Bytes &payload);
void putFullBox(Bytes &out, std::uint32_t type, std::uint8_t version, std::uint32_t flags, const Bytes &payload);

// One sample of a track, as its tables tell.
struct Sample
{
    std::int64_t offset = 0; // in the file
    std::uint32_t size = 0;
    std::int64_t dts = 0;      // media time base, from the track's first sample
    std::int64_t ctsShift = 0; // composition time less decode time
    std::uint32_t duration = 0;
    std::uint32_t description = 1; // sample description index
    bool sync = true;
};

// A sample group mapping (sbgp): its type and parameter, and each sample's group description index.
struct SampleGroups
{
    std::uint8_t version = 0;
    std::uint32_t groupingType = 0;
    std::uint32_t parameter = 0; // version 1
    std::vector<std::uint32_t> index;
};

struct SampleTable
{
    std::vector<Sample> samples;
    bool hasSync = false;       // stss present (else every sample is a sync sample)
    bool hasComposition = false; // ctts present
    std::uint8_t compositionVersion = 0;
    Bytes dependencies; // sdtp: one byte per sample; empty when absent
    std::vector<SampleGroups> groups;
    Bytes description; // the stsd box, whole
    Bytes descriptionGroups; // the sgpd boxes, whole
};

// Reads the stbl box's payload `[data, data + size)` of a file of `fileSize` bytes. False for tables
// it can't parse, boxes it does not know (which a cut could make wrong), or more samples or chunk
// offsets than the file can hold.
bool parseSampleTable(const std::uint8_t *data, std::int64_t size, std::int64_t fileSize, SampleTable &table);

// The duration each kept sample of `table` is written with, by its index: up to the next kept
// sample's decode time, so that left-out samples between kept ones (leading pictures of an open
// group, dropped after their key picture) leave the decode times of those after them, and so their
// presentation times, as they were. The last kept sample keeps its own.
std::vector<std::uint32_t> keptDurations(const SampleTable &table, const std::vector<bool> &kept);

// Writes a stbl box for the samples of `table` whose `kept` entry is true, their chunks' offsets
// moved by `shift` (64-bit offsets when `wide`). A chunk is a run of kept samples that follow each
// other in the file with one sample description.
void writeSampleTable(const SampleTable &table, const std::vector<bool> &kept, std::int64_t shift, bool wide,
                      Bytes &out);

} // namespace editengine::mp4
