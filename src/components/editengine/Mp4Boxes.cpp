/*
 * Reads an MP4 track's sample table into one record per sample, and writes a new table holding
 * just the samples a caller keeps. The parser walks the child boxes with forBoxes(), noting where
 * each payload lies, then decodes them in a fixed order: sizes come first because they set the
 * sample count that the later lists are checked against. The writer regroups the kept samples into
 * runs and chunks and moves the chunk offsets by a shift. Numbers are big-endian throughout, and
 * the small read, set and put helpers carry that for both directions.
 */
#include "components/editengine/Mp4Boxes.h"

#include <algorithm>

namespace editengine::mp4 {

namespace {

// More samples than a table of this many is taken for damage.
constexpr std::uint32_t kMostSamples = 64u << 20;

// A full box's payload past its version and flags; false when too short.
struct FullBox
{
    // Points into the caller's buffer without copying, so it is valid only as long as that buffer.
    const std::uint8_t *p = nullptr;
    std::int64_t n = 0;
    std::uint8_t version = 0;
};

// Four bytes go to the version and flags: a payload of 12 bytes leaves n at 8.
bool fullBox(const std::uint8_t *data, const Box &box, FullBox &f)
{
    if (box.payloadSize() < 4)
        return false;
    f.version = data[box.payload()];
    f.p = data + box.payload() + 4;
    f.n = box.payloadSize() - 4;
    return true;
}

// A counted list of `width`-byte entries after the count; false when the box is too short for it.
bool counted(const FullBox &f, std::int64_t before, std::int64_t width, std::uint32_t &count)
{
    // `before` is the number of bytes ahead of the count, such as a grouping type. The 64-bit
    // product keeps a large count from wrapping past the length check.
    if (f.n < before + 4)
        return false;
    count = readU32(f.p + before);
    return count <= kMostSamples && f.n >= before + 4 + std::int64_t(count) * width;
}

} // namespace

// Reads the 32-bit field that follows two time fields, whose width depends on the box version.
// `size0` and `size1` are the least payload sizes for versions 0 and 1, and must cover the field
// itself: 16 and 24 bytes.
bool readFieldAfterTimes(const std::uint8_t *data, const Box &box, std::int64_t size0, std::int64_t size1,
                         std::uint32_t &out)
{
    if (box.payloadSize() < 4)
        return false;
    const int version = data[box.payload()];
    if (version > 1 || box.payloadSize() < (version == 1 ? size1 : size0))
        return false;
    // Version and flags take 4 bytes, then come two times of 4 or 8 bytes: 4 + 2 * 4 = 12, or 4 +
    // 2 * 8 = 20.
    out = readU32(data + box.payload() + (version == 1 ? 20 : 12));
    return true;
}

// Most significant byte first: 00 00 01 02 reads as 258. The caller must have checked that four
// bytes are there.
std::uint32_t readU32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint64_t readU64(const std::uint8_t *p)
{
    return (std::uint64_t(readU32(p)) << 32) | readU32(p + 4);
}

void setU32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

void setU64(std::uint8_t *p, std::uint64_t v)
{
    setU32(p, std::uint32_t(v >> 32));
    setU32(p + 4, std::uint32_t(v));
}

void putU32(Bytes &out, std::uint32_t v)
{
    out.resize(out.size() + 4);
    setU32(out.data() + out.size() - 4, v);
}

void putU64(Bytes &out, std::uint64_t v)
{
    out.resize(out.size() + 8);
    setU64(out.data() + out.size() - 8, v);
}

// The stored size counts the 8 header bytes too, so a 12-byte payload gives a box of size 20.
void putBox(Bytes &out, std::uint32_t type, const Bytes &payload)
{
    putU32(out, static_cast<std::uint32_t>(payload.size() + 8));
    putU32(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
}

void putFullBox(Bytes &out, std::uint32_t type, std::uint8_t version, std::uint32_t flags, const Bytes &payload)
{
    // 8 header bytes plus 4 for the version and flags.
    putU32(out, static_cast<std::uint32_t>(payload.size() + 12));
    putU32(out, type);
    putU32(out, (std::uint32_t(version) << 24) | (flags & 0xFFFFFFu));
    out.insert(out.end(), payload.begin(), payload.end());
}

// Reads the box header at `at` and accepts it only if the whole box lies before `end`. `box` may
// be partly filled on false.
bool readBox(const std::uint8_t *data, std::int64_t at, std::int64_t end, Box &box)
{
    if (end - at < 8)
        return false;
    box.at = at;
    box.type = readU32(data + at + 4);
    std::uint64_t size = readU32(data + at);
    box.header = 8;
    // A size of 1 means the real size follows the type as 64 bits; a size of 0 means the box runs
    // to `end`.
    if (size == 1) {
        if (end - at < 16)
            return false;
        size = readU64(data + at + 8);
        box.header = 16;
    } else if (size == 0) {
        size = static_cast<std::uint64_t>(end - at);
    }
    // A size below the header's would also let forBoxes() stand still or step too little; this
    // check makes each step at least 8 bytes.
    if (size < static_cast<std::uint64_t>(box.header) || size > static_cast<std::uint64_t>(end - at))
        return false;
    box.size = static_cast<std::int64_t>(size);
    return true;
}

// Visits sibling boxes in order and stops with false at the first malformed box or when `each`
// refuses one. An empty range succeeds.
bool forBoxes(const std::uint8_t *data, std::int64_t from, std::int64_t end, const std::function<bool(const Box &)> &each)
{
    for (std::int64_t at = from; at < end;) {
        Box box;
        if (!readBox(data, at, end, box) || !each(box))
            return false;
        at += box.size;
    }
    return true;
}

// `data` is the content of the sample table box, without its header. `table` is reset first and
// may be half filled on false, so use it only on true.
bool parseSampleTable(const std::uint8_t *data, std::int64_t size, std::int64_t fileSize, SampleTable &table)
{
    FullBox stts, ctts, stss, stsc, stsz, stz2, stco, co64;
    bool haveStsd = false, haveStts = false, haveStsc = false, haveStsz = false, haveStz2 = false, haveStco = false,
         haveCo64 = false;
    const std::uint8_t *sdtp = nullptr;
    std::int64_t sdtpSize = 0;
    std::vector<FullBox> sbgp;
    table = {};
    const bool walked = forBoxes(data, 0, size, [&](const Box &b) {
        FullBox f;
        switch (b.type) {
        case fourCc("stsd"):
            haveStsd = true;
            // Kept whole, header included, so the writer can copy it out unchanged.
            table.description.assign(data + b.at, data + b.at + b.size);
            return true;
        case fourCc("stts"):
            // The assignment is also the answer: a box too short for its version and flags ends
            // the walk.
            return (haveStts = fullBox(data, b, stts));
        case fourCc("ctts"):
            return (table.hasComposition = fullBox(data, b, ctts));
        case fourCc("stss"):
            return (table.hasSync = fullBox(data, b, stss));
        case fourCc("stsc"):
            return (haveStsc = fullBox(data, b, stsc));
        case fourCc("stsz"):
            return (haveStsz = fullBox(data, b, stsz));
        case fourCc("stz2"):
            return (haveStz2 = fullBox(data, b, stz2));
        case fourCc("stco"):
            return (haveStco = fullBox(data, b, stco));
        case fourCc("co64"):
            return (haveCo64 = fullBox(data, b, co64));
        case fourCc("sdtp"):
            if (!fullBox(data, b, f))
                return false;
            sdtp = f.p;
            sdtpSize = f.n;
            return true;
        case fourCc("sbgp"):
            if (!fullBox(data, b, f))
                return false;
            sbgp.push_back(f);
            return true;
        case fourCc("sgpd"):
            table.descriptionGroups.insert(table.descriptionGroups.end(), data + b.at, data + b.at + b.size);
            return true;
        case fourCc("cslg"): // the composition shifts' bounds: optional, and a cut changes them
            return true;
        // A box not handled above would be lost on writing, so its presence refuses the whole
        // table.
        default:
            return false;
        }
    });
    // The two equality tests demand exactly one size box and exactly one chunk offset box: both
    // present or both missing is refused.
    if (!walked || !haveStsd || !haveStts || !haveStsc || haveStsz == haveStz2 || haveStco == haveCo64)
        return false;

    // Sizes.
    std::uint32_t count = 0;
    std::vector<std::uint32_t> sizes;
    if (haveStsz) {
        if (stsz.n < 8)
            return false;
        // Zero here means that each sample has its own size in the list after the count.
        const std::uint32_t fixed = readU32(stsz.p);
        count = readU32(stsz.p + 4);
        // A size for all leaves the count unbounded by the box: the samples must fit in the file.
        if (count > kMostSamples || (fixed == 0 && stsz.n < 8 + std::int64_t(count) * 4) ||
            std::int64_t(count) * std::max<std::uint32_t>(fixed, 1) > fileSize)
            return false;
        sizes.resize(count, fixed);
        if (fixed == 0)
            for (std::uint32_t i = 0; i < count; ++i)
                sizes[i] = readU32(stsz.p + 8 + 4 * std::int64_t(i));
    } else {
        if (stz2.n < 8)
            return false;
        // Bits per size. The length check below rounds up to whole bytes: three 4-bit sizes are 12
        // bits and need (12 + 7) / 8 = 2 bytes.
        const int field = stz2.p[3];
        count = readU32(stz2.p + 4);
        if ((field != 4 && field != 8 && field != 16) || count > kMostSamples || count > fileSize ||
            stz2.n < 8 + (std::int64_t(count) * field + 7) / 8)
            return false;
        sizes.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t *p = stz2.p + 8;
            // 4-bit sizes are packed two to a byte, the even index in the high half: byte 0x5A
            // holds 5, then 10.
            if (field == 16)
                sizes[i] = (std::uint32_t(p[2 * i]) << 8) | p[2 * i + 1];
            else if (field == 8)
                sizes[i] = p[i];
            else
                sizes[i] = i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0xF;
        }
    }
    table.samples.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        table.samples[i].size = sizes[i];

    // Decode times.
    std::uint32_t entries = 0;
    if (!counted(stts, 0, 8, entries))
        return false;
    std::uint32_t s = 0;
    std::int64_t dts = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint32_t n = readU32(stts.p + 4 + 8 * std::int64_t(e));
        const std::uint32_t delta = readU32(stts.p + 8 + 8 * std::int64_t(e));
        // Times are running sums of the durations: entries (2, 100) and (1, 50) give times 0, 100,
        // 200. Stopping at `count` bounds the loop however large an entry's count is.
        for (std::uint32_t k = 0; k < n && s < count; ++k, ++s) {
            table.samples[s].dts = dts;
            table.samples[s].duration = delta;
            dts += delta;
        }
    }
    // Entries beyond the last sample are ignored, but a sample without a time is refused.
    if (s != count)
        return false;

    // Composition shifts.
    if (table.hasComposition) {
        table.compositionVersion = ctts.version;
        if (!counted(ctts, 0, 8, entries))
            return false;
        s = 0;
        for (std::uint32_t e = 0; e < entries && s < count; ++e) {
            const std::uint32_t n = readU32(ctts.p + 4 + 8 * std::int64_t(e));
            const std::uint32_t raw = readU32(ctts.p + 8 + 8 * std::int64_t(e));
            // Version 0 shifts are unsigned, others are read as signed: 0xFFFFFF9C is -100 there
            // and 4294967196 in version 0.
            const std::int64_t shift = ctts.version == 0 ? std::int64_t(raw) : std::int64_t(std::int32_t(raw));
            for (std::uint32_t k = 0; k < n && s < count; ++k, ++s)
                table.samples[s].ctsShift = shift;
        }
        if (s != count)
            return false;
    }

    // Sync samples.
    if (table.hasSync) {
        if (!counted(stss, 0, 4, entries))
            return false;
        // The list names just the sync samples, so the others must be cleared first.
        for (Sample &sample : table.samples)
            sample.sync = false;
        for (std::uint32_t e = 0; e < entries; ++e) {
            const std::uint32_t n = readU32(stss.p + 4 + 4 * std::int64_t(e));
            // Sample numbers count from 1; zero would index before the first sample.
            if (n == 0 || n > count)
                return false;
            table.samples[n - 1].sync = true;
        }
    }

    // Chunks and the samples in each.
    std::vector<std::uint64_t> chunks;
    const FullBox &offsets = haveStco ? stco : co64;
    const int width = haveStco ? 4 : 8;
    if (!counted(offsets, 0, width, entries))
        return false;
    chunks.resize(entries);
    for (std::uint32_t e = 0; e < entries; ++e) {
        chunks[e] = width == 4 ? readU32(offsets.p + 4 + 4 * std::int64_t(e)) : readU64(offsets.p + 4 + 8 * std::int64_t(e));
        // A chunk must start inside the file; whether its samples also end there is checked below,
        // once their sizes are added up.
        if (chunks[e] >= static_cast<std::uint64_t>(fileSize))
            return false;
    }
    std::uint32_t runs = 0;
    if (!counted(stsc, 0, 12, runs))
        return false;
    s = 0;
    for (std::uint32_t r = 0; r < runs; ++r) {
        const std::uint8_t *e = stsc.p + 4 + 12 * std::int64_t(r);
        const std::uint32_t first = readU32(e);
        const std::uint32_t perChunk = readU32(e + 4);
        const std::uint32_t description = readU32(e + 8);
        // A run lasts until the next run's first chunk, the last one until the end. With 5 chunks
        // and runs starting at 1 and 3, they cover chunks 1 to 2 and 3 to 5.
        const std::uint32_t next = r + 1 < runs ? readU32(e + 12) : entries + 1;
        // Chunk numbers count from 1 and must not go backwards. The upper limit keeps the index
        // into `chunks` in range.
        if (first == 0 || next < first || next > entries + 1)
            return false;
        for (std::uint32_t c = first - 1; c + 1 < next; ++c) {
            std::uint64_t at = chunks[c];
            for (std::uint32_t k = 0; k < perChunk; ++k) {
                if (s >= count)
                    return false;
                // `at` never exceeds the file size at this point, so adding a 32-bit size cannot
                // wrap.
                if (at + table.samples[s].size > static_cast<std::uint64_t>(fileSize))
                    return false;
                table.samples[s].offset = static_cast<std::int64_t>(at);
                table.samples[s].description = description;
                at += table.samples[s].size;
                ++s;
            }
        }
    }
    // Each sample needs a place in a chunk; too many were already refused inside the loop.
    if (s != count)
        return false;

    if (sdtp) {
        // One byte per sample, in sample order; surplus bytes are dropped.
        if (sdtpSize < count)
            return false;
        table.dependencies.assign(sdtp, sdtp + count);
    }
    for (const FullBox &g : sbgp) {
        SampleGroups groups;
        groups.version = g.version;
        // Version 1 has a 4-byte parameter after the grouping type, so its count sits 8 bytes in
        // rather than 4.
        const std::int64_t before = g.version == 1 ? 8 : 4;
        if (g.n < 4 || !counted(g, before, 8, entries))
            return false;
        groups.groupingType = readU32(g.p);
        groups.parameter = g.version == 1 ? readU32(g.p + 4) : 0;
        // Samples that the runs do not reach stay at index 0, which means no group, so a short
        // list is accepted here, unlike the times.
        groups.index.assign(count, 0);
        s = 0;
        for (std::uint32_t e = 0; e < entries && s < count; ++e) {
            const std::uint32_t n = readU32(g.p + before + 4 + 8 * std::int64_t(e));
            const std::uint32_t index = readU32(g.p + before + 8 + 8 * std::int64_t(e));
            for (std::uint32_t k = 0; k < n && s < count; ++k)
                groups.index[s++] = index;
        }
        table.groups.push_back(std::move(groups));
    }
    return true;
}

namespace {

// Run-length pairs (count, value) of a value per kept sample.
template <typename Value>
std::vector<std::pair<std::uint32_t, Value>> runsOf(const std::vector<Sample> &samples, const std::vector<bool> &kept,
                                                    const std::function<Value(std::size_t)> &value)
{
    // A dropped sample does not break a run: kept values 5, 5, 7 give (2, 5), (1, 7) even with
    // dropped ones between them.
    std::vector<std::pair<std::uint32_t, Value>> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!kept[i])
            continue;
        const Value v = value(i);
        if (!runs.empty() && runs.back().second == v)
            ++runs.back().first;
        else
            runs.emplace_back(1, v);
    }
    return runs;
}

} // namespace

// Stretches each kept sample over the dropped ones after it, so later kept samples keep their
// distance in time. Times 0, 100, 200 with durations of 100 and the middle one dropped give 200,
// 0, 100. `kept` needs an entry for each sample.
std::vector<std::uint32_t> keptDurations(const SampleTable &table, const std::vector<bool> &kept)
{
    const std::vector<Sample> &samples = table.samples;
    std::vector<std::uint32_t> durations(samples.size(), 0);
    // An index past the end stands for no kept sample yet.
    std::size_t previous = samples.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!kept[i])
            continue;
        durations[i] = samples[i].duration;
        if (previous < samples.size()) {
            const std::int64_t span = samples[i].dts - samples[previous].dts;
            // A span that does not fit the 32-bit field leaves the sample's own duration in place,
            // as does being the last one kept.
            if (span >= 0 && span <= std::int64_t(UINT32_MAX))
                durations[previous] = static_cast<std::uint32_t>(span);
        }
        previous = i;
    }
    return durations;
}

// Appends the finished box to `out`. `shift` is added to the source offsets to give those in the
// output. `wide` picks 64-bit chunk offsets, and the caller must set it when a shifted offset does
// not fit in 32 bits.
void writeSampleTable(const SampleTable &table, const std::vector<bool> &kept, std::int64_t shift, bool wide,
                      Bytes &out)
{
    const std::vector<Sample> &samples = table.samples;
    Bytes stbl = table.description;
    Bytes p;

    const std::vector<std::uint32_t> spans = keptDurations(table, kept);
    const auto durations = runsOf<std::uint32_t>(samples, kept, [&](std::size_t i) { return spans[i]; });
    putU32(p, static_cast<std::uint32_t>(durations.size()));
    for (const auto &[n, v] : durations) {
        putU32(p, n);
        putU32(p, v);
    }
    putFullBox(stbl, fourCc("stts"), 0, 0, p);

    if (table.hasComposition) {
        const auto shifts =
            runsOf<std::int64_t>(samples, kept, [&](std::size_t i) { return samples[i].ctsShift; });
        p.clear();
        putU32(p, static_cast<std::uint32_t>(shifts.size()));
        for (const auto &[n, v] : shifts) {
            putU32(p, n);
            // The low 32 bits hold a negative shift in two's complement, which the parser turns
            // back by the same box version.
            putU32(p, static_cast<std::uint32_t>(v));
        }
        putFullBox(stbl, fourCc("ctts"), table.compositionVersion, 0, p);
    }

    std::uint32_t number = 0;
    // Written even when no kept sample is a sync sample, because a missing box would mean that all
    // of them are.
    if (table.hasSync) {
        Bytes list;
        std::uint32_t syncs = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!kept[i])
                continue;
            // Samples are renumbered from 1 over the kept ones: if samples 3 to 5 are kept and 3
            // is a sync sample, it is listed as 1.
            ++number;
            if (samples[i].sync) {
                putU32(list, number);
                ++syncs;
            }
        }
        p.clear();
        putU32(p, syncs);
        p.insert(p.end(), list.begin(), list.end());
        putFullBox(stbl, fourCc("stss"), 0, 0, p);
    }

    if (!table.dependencies.empty()) {
        p.clear();
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (kept[i])
                p.push_back(table.dependencies[i]);
        putFullBox(stbl, fourCc("sdtp"), 0, 0, p);
    }

    // Chunks: runs of kept samples that follow each other in the file, one description each.
    struct Chunk
    {
        std::int64_t offset;
        std::uint32_t samples;
        std::uint32_t description;
    };
    std::vector<Chunk> chunks;
    std::vector<std::uint32_t> sizes;
    std::int64_t previousEnd = -1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!kept[i])
            continue;
        const Sample &s = samples[i];
        // Only the first sample's offset is stored for a chunk, so the others must touch it.
        // Samples of 10 and 20 bytes at 100 and 110 share a chunk; a gap left by a dropped one
        // starts another.
        if (!chunks.empty() && s.offset == previousEnd && chunks.back().description == s.description)
            ++chunks.back().samples;
        else
            chunks.push_back({s.offset, 1, s.description});
        previousEnd = s.offset + s.size;
        sizes.push_back(s.size);
    }
    p.clear();
    Bytes list;
    std::uint32_t entries = 0;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        // An entry is written only where the sample count or description changes: chunks of 3, 3
        // and 1 samples give entries at chunk 1 and chunk 3.
        if (c > 0 && chunks[c].samples == chunks[c - 1].samples &&
            chunks[c].description == chunks[c - 1].description)
            continue;
        putU32(list, static_cast<std::uint32_t>(c + 1));
        putU32(list, chunks[c].samples);
        putU32(list, chunks[c].description);
        ++entries;
    }
    putU32(p, entries);
    p.insert(p.end(), list.begin(), list.end());
    putFullBox(stbl, fourCc("stsc"), 0, 0, p);

    p.clear();
    // The plain size box is written even if the source used the compact one. With nothing kept,
    // both size and count are 0.
    const bool same = !sizes.empty() && std::all_of(sizes.begin(), sizes.end(), [&](std::uint32_t v) { return v == sizes[0]; });
    putU32(p, same ? sizes[0] : 0);
    putU32(p, static_cast<std::uint32_t>(sizes.size()));
    if (!same)
        for (std::uint32_t v : sizes)
            putU32(p, v);
    putFullBox(stbl, fourCc("stsz"), 0, 0, p);

    p.clear();
    putU32(p, static_cast<std::uint32_t>(chunks.size()));
    for (const Chunk &c : chunks) {
        if (wide)
            putU64(p, static_cast<std::uint64_t>(c.offset + shift));
        else
            putU32(p, static_cast<std::uint32_t>(c.offset + shift));
    }
    putFullBox(stbl, wide ? fourCc("co64") : fourCc("stco"), 0, 0, p);

    // The group descriptions go back as read, so the indices written below still point at the same
    // entries.
    stbl.insert(stbl.end(), table.descriptionGroups.begin(), table.descriptionGroups.end());
    for (const SampleGroups &g : table.groups) {
        // Indices are written for each kept sample, including 0, so the runs add up to the kept
        // count.
        const auto runs = runsOf<std::uint32_t>(samples, kept, [&](std::size_t i) { return g.index[i]; });
        p.clear();
        putU32(p, g.groupingType);
        if (g.version == 1)
            putU32(p, g.parameter);
        putU32(p, static_cast<std::uint32_t>(runs.size()));
        for (const auto &[n, v] : runs) {
            putU32(p, n);
            putU32(p, v);
        }
        putFullBox(stbl, fourCc("sbgp"), g.version, 0, p);
    }
    putBox(out, fourCc("stbl"), stbl);
}

// Computes a * b / c, rounded down, or to the nearest with halves away from zero. For a = -5, b =
// 1, c = 4, rounding down gives -((5 + 3) / 4) = -2 and nearest gives -((5 + 2) / 4) = -1. `out`
// is left alone on false.
bool rescaleTime(std::int64_t a, std::int64_t b, std::int64_t c, bool nearest, std::int64_t &out)
{
    // INT64_MIN is refused because its negation below would overflow.
    if (b < 0 || c <= 0 || a == INT64_MIN)
        return false;
    const bool negative = a < 0;
    // The product of two 63-bit values needs up to 126 bits, so it is formed in 128.
    const auto magnitude = static_cast<unsigned __int128>(negative ? -a : a) * static_cast<std::uint64_t>(b);
    // A negative value's magnitude is rounded up where the value is rounded down.
    const auto divisor = static_cast<std::uint64_t>(c);
    const std::uint64_t add = nearest ? divisor / 2 : negative ? divisor - 1 : 0;
    const unsigned __int128 quotient = (magnitude + add) / divisor;
    if (quotient > static_cast<unsigned __int128>(INT64_MAX))
        return false;
    out = negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
    return true;
}

} // namespace editengine::mp4
