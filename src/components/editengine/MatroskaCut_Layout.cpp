/*
 * Walks the top-level elements of a Matroska file and keeps what a cut needs: some header elements
 * as bytes, and the place and time of each cluster. readLayout() comes first, since the block
 * walk, the cue lookup, the rebuilt head and the guess of the middle work from the members it
 * fills. Blocks are found through short peeks at element headers, so large payloads needn't be
 * loaded. S_FALSE means that the file isn't laid out in a way handled here; a failure code reports
 * an error or a stop request.
 */
#include "components/editengine/MatroskaCutRun.h"



#include <algorithm>
#include <climits>
#include <cstring>


extern "C" {
#include <libavformat/version.h>
#include <libavutil/mathematics.h>
}

namespace editengine {


// Appends the payload of one Tags element to `out`, less the statistics that describe the uncut
// streams. Because it appends, readLayout() can gather several Tags elements in one buffer. False
// means that something didn't parse, that a simple tag had no name or that an unexpected element
// was met. `out` may then already hold earlier tags, so the caller has to give up on the result.
bool keepTags(const std::uint8_t *d, std::int64_t n, Bytes &out)
{
    // Trailing zero bytes come off first, since an EBML string may be padded with them, and the
    // case is folded: "bps" followed by two zero bytes still matches BPS.
    const auto statistic = [](const std::uint8_t *name, std::int64_t size) {
        QByteArray text(reinterpret_cast<const char *>(name), static_cast<int>(size));
        while (text.endsWith('\0'))
            text.chop(1);
        text = text.toUpper();
        return text == "DURATION" || text == "NUMBER_OF_FRAMES" || text == "NUMBER_OF_BYTES" || text == "BPS" ||
               text.startsWith("_STATISTICS_");
    };
    return forChildren(d, n, [&](const Header &tag, const std::uint8_t *payload, std::int64_t at) {
        if (tag.id == kVoid || tag.id == kCrc32)
            return true; // the new Tags element has no checksum
        if (tag.id != kTag)
            return false;
        Bytes kept;
        bool dropped = false;
        int simpleTags = 0;
        // Sorts the tag's children: a statistic sets `dropped`, other simple tags are counted, and
        // whatever is carried goes to `kept` with its header. A checksum is left out of `kept`
        // because it was computed over children that may be gone.
        const bool parsed =
            forChildren(payload, tag.size, [&](const Header &c, const std::uint8_t *cd, std::int64_t from) {
                if (c.id == kSimpleTag) {
                    const std::uint8_t *name = nullptr;
                    std::int64_t nameSize = 0;
                    if (!forChildren(cd, c.size,
                                     [&](const Header &t, const std::uint8_t *td, std::int64_t) {
                                         if (t.id == kTagName) {
                                             name = td;
                                             nameSize = t.size;
                                         }
                                         return true;
                                     }) ||
                        !name)
                        return false;
                    if (statistic(name, nameSize)) {
                        dropped = true;
                        return true;
                    }
                    ++simpleTags;
                } else if (c.id == kCrc32) {
                    return true;
                }
                kept.insert(kept.end(), payload + from, payload + from + c.length + c.size);
                return true;
            });
        if (!parsed)
            return false;
        // A tag that lost nothing is copied byte for byte, so a checksum inside it still covers
        // the same bytes. One that lost statistics is built anew from `kept`, with a new size. One
        // that held no other simple tag is left out: BPS and TITLE come out as TITLE, BPS alone as
        // nothing.
        if (!dropped)
            out.insert(out.end(), d + at, d + at + tag.length + tag.size);
        else if (simpleTags > 0)
            putElement(out, kTag, kept);
        return true;
    });
}

// A cluster's header, checksum and time: what the copy rewrites. Anything else before its blocks
// (a position, the previous cluster's size) would need rewriting too: not carried.
HRESULT MatroskaCutRun::readCluster(std::int64_t offset, const Header &h, const std::uint8_t *data, std::int64_t size)
{
    // `data` is just the start of the cluster, at most kHeaderRead bytes from readLayout(). The
    // timestamp has to lie within these bytes: a child that runs past them, such as long padding,
    // gives S_FALSE. The cluster is added to the list once its time is known, so a refused one
    // leaves no entry.
    const Bytes b(data, data + size);
    Cluster c;
    c.offset = offset;
    c.end = offset + h.length + h.size;
    // The children read must lie inside the cluster.
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(b.size()), h.length + h.size);
    for (std::int64_t at = h.length; at < end;) {
        Header child;
        if (!parseHeader(b.data() + at, end - at, child) || child.size < 0 || at + child.length + child.size > end)
            return S_FALSE;
        if (child.id == kCrc32) {
            c.crcAt = offset + at;
        } else if (child.id == kTimestamp) {
            if (child.size < 1 || child.size > 8)
                return S_FALSE;
            // This is the file offset of the value itself, past the child's header. For a cluster
            // at 1000 with a 12-byte header, followed at once by a timestamp with a 2-byte header,
            // it is 1000 + 12 + 2 = 1014.
            c.timestampAt = offset + at + child.length;
            c.timestampWidth = static_cast<int>(child.size);
            const std::uint64_t timestamp = readUnsigned(b.data() + at + child.length, child.size);
            if (timestamp > static_cast<std::uint64_t>(kLargestTime))
                return S_FALSE;
            c.timestamp = static_cast<std::int64_t>(timestamp);
            // Looks one element past the time, as a position or previous size often follows it. If
            // no header can be parsed there, the cluster is still accepted. Such elements further
            // on are turned down by readBlockHeaders() when it walks the cluster.
            const std::int64_t next = at + child.length + child.size;
            Header after;
            if (parseHeader(b.data() + next, end - next, after) && (after.id == kPosition || after.id == kPrevSize))
                return S_FALSE;
            m_clusters.push_back(c);
            return S_OK;
        } else if (child.id != kVoid) {
            return S_FALSE;
        }
        at += child.length + child.size;
    }
    return S_FALSE;
}

// Fills the members the rest works from. Tracks and attachments are kept whole with their headers,
// cues and tags as payloads, and clusters as a list in file order, which clusterAt() relies on.
// Clusters, track numbers and tags are appended, so a second call on the same object would add
// them again.
HRESULT MatroskaCutRun::readLayout()
{
    if (m_source.open() != S_OK)
        return S_FALSE;
    Bytes b;
    HRESULT hr = readAt(0, kHeaderRead, b);
    if (hr != S_OK)
        return hr;
    Header h;
    if (!parseHeader(b.data(), static_cast<std::int64_t>(b.size()), h) || h.id != kEbml || h.size < 0 || h.size > 1024)
        return S_FALSE;
    const std::int64_t ebmlEnd = h.length + h.size;
    hr = readAt(0, ebmlEnd, m_ebml);
    if (hr != S_OK || static_cast<std::int64_t>(m_ebml.size()) != ebmlEnd)
        return FAILED(hr) ? hr : S_FALSE;
    hr = readAt(ebmlEnd, kHeaderRead, b);
    if (hr != S_OK)
        return hr;
    Header segment;
    if (!parseHeader(b.data(), static_cast<std::int64_t>(b.size()), segment) || segment.id != kSegment)
        return S_FALSE;
    m_segmentData = ebmlEnd + segment.length;
    // An unknown segment size, parsed as negative, lets the segment run to the end of the file. A
    // stated size is cut to the file's length, so an element that claims more than the file holds
    // fails the range check in the loop.
    const std::int64_t segmentEnd = segment.size < 0 ? m_source.size() : std::min(m_source.size(), m_segmentData + segment.size);
    bool info = false;
    // The elements' first bytes, read a few at a time, or a window at a time while they are small.
    Bytes window;
    std::int64_t windowAt = 0;
    bool small = false;
    for (std::int64_t at = m_segmentData; at < segmentEnd;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const std::int64_t windowEnd = windowAt + static_cast<std::int64_t>(window.size());
        // Reads the window anew when the next header might run past its end, unless it already
        // reaches the end of the file. After an element under 16 KiB it takes 64 KiB, as more
        // small ones may follow; after a large one it takes kHeaderRead, since bytes read ahead
        // would mostly be skipped. The empty window of the first pass forces a read.
        if (at < windowAt || (at + kHeaderRead > windowEnd && windowEnd < m_source.size())) {
            windowAt = at;
            hr = readAt(at, small ? 64 << 10 : kHeaderRead, window);
            if (FAILED(hr))
                return hr;
        }
        const std::uint8_t *first = window.data() + (at - windowAt);
        const std::int64_t firstSize = std::min<std::int64_t>(kHeaderRead, windowAt + window.size() - at);
        // An element of unknown size ends the walk with S_FALSE, because the place of the next
        // element can't be computed without it.
        if (!parseHeader(first, firstSize, h) || h.size < 0 || at + h.length + h.size > segmentEnd)
            return S_FALSE;
        const bool readWhole =
            h.id == kInfo || h.id == kTracks || h.id == kAttachments || h.id == kCues || h.id == kTags;
        // This comes before the reads below, so that a damaged size can't ask for a huge buffer.
        // Clusters aren't held to it here; readBlockHeaders() applies the same limit when it walks
        // one.
        if (readWhole && h.size > kLargestRead)
            return S_FALSE;
        const std::int64_t end = at + h.length + h.size;
        small = h.size < (16 << 10);
        Bytes payload;
        switch (h.id) {
        case kCluster:
            hr = readCluster(at, h, first, firstSize);
            if (hr != S_OK)
                return hr;
            break;
        case kChapters:
            // Chapter times refer to the uncut file and nothing here rewrites them, so a file with
            // chapters is turned down.
            return S_FALSE;
        case kInfo:
            hr = readAt(at + h.length, h.size, payload);
            if (hr != S_OK)
                return hr;
            info = true;
            if (!forChildren(payload.data(), h.size, [&](const Header &c, const std::uint8_t *d, std::int64_t from) {
                    // The title is saved with its header, ready for prefix() to insert as it
                    // stands. The source's duration and application names aren't saved, since
                    // prefix() writes its own.
                    if (c.id == kTimestampScale)
                        m_scale = static_cast<std::int64_t>(readUnsigned(d, c.size));
                    else if (c.id == kTitle)
                        m_title.assign(payload.begin() + from, payload.begin() + from + c.length + c.size);
                    return true;
                }))
                return S_FALSE;
            break;
        case kTracks:
        case kAttachments:
            // The read starts at `at`, header included, because prefix() copies these two elements
            // unchanged and counts their full lengths in the seek positions.
            hr = readAt(at, end - at, h.id == kTracks ? m_tracks : m_attachments);
            if (hr != S_OK)
                return hr;
            if (h.id == kTracks &&
                !forChildren(m_tracks.data() + h.length, h.size,
                             [&](const Header &c, const std::uint8_t *d, std::int64_t) {
                                 if (c.id != kTrackEntry)
                                     return true;
                                 ++m_trackEntries;
                                 // Each TrackEntry adds one number in file order, or -1 if none is
                                 // found. The order matters: checkWritten() looks up a stream's
                                 // track number by its stream index, and plan() compares the count
                                 // of entries with the count of streams.
                                 int number = -1;
                                 forChildren(d, c.size, [&](const Header &e, const std::uint8_t *v, std::int64_t) {
                                     if (e.id == kTrackNumber)
                                         number = static_cast<int>(readUnsigned(v, e.size));
                                     return true;
                                 });
                                 m_trackNumbers.push_back(number);
                                 return true;
                             }))
                return S_FALSE;
            break;
        case kCues:
            hr = readAt(at + h.length, h.size, m_cues);
            if (hr != S_OK)
                return hr;
            break;
        case kTags:
            hr = readAt(at + h.length, h.size, payload);
            if (hr != S_OK)
                return hr;
            if (!keepTags(payload.data(), h.size, m_tags))
                return S_FALSE;
            break;
        default:
            break; // the seek head, padding: written anew or left out
        }
        at = end;
    }
    // The scale has to fit an int because plan() makes it the numerator of a time base, and a
    // scale of zero would give no usable one.
    return info && !m_tracks.empty() && !m_clusters.empty() && m_scale > 0 && m_scale <= INT_MAX ? S_OK : S_FALSE;
}

// Finds the last cluster that starts at or before `pos`, then checks that `pos` lies inside it.
// With clusters at 100 to 200 and 250 to 400, 150 gives 0 and 250 gives 1, while 50 and 220 give
// -1, as does 400, since an end is exclusive.
int MatroskaCutRun::clusterAt(std::int64_t pos) const
{
    const auto it = std::upper_bound(m_clusters.begin(), m_clusters.end(), pos,
                                     [](std::int64_t p, const Cluster &c) { return p < c.offset; });
    if (it == m_clusters.begin())
        return -1;
    const int index = static_cast<int>(it - m_clusters.begin()) - 1;
    return pos < m_clusters[index].end ? index : -1;
}

// After the track number come two bytes of signed big-endian time, relative to the cluster, and
// one byte of flags, hence the 3 beyond `numberLength`. The bytes 81 FF F6 80 give track 1, time
// -10 and a key frame. `available` is what was read and `size` what the block claims; both must
// cover these fields. For a block in a group `key` is left to the caller.
bool MatroskaCutRun::readBlockFields(const std::uint8_t *data, std::int64_t available, std::int64_t size, bool simple,
                                     Block &b, int &numberLength)
{
    b.track = trackNumber(data, available, numberLength);
    if (b.track < 0 || size < numberLength + 3 || available < numberLength + 3)
        return false;
    if (simple)
        b.key = (data[numberLength + 2] & 0x80) != 0;
    b.time = static_cast<std::int16_t>((data[numberLength] << 8) | data[numberLength + 1]);
    return true;
}

// Walks one cluster and hands each block to `each` in file order, reading at most kPeek bytes per
// element. When `each` returns false the walk ends with S_FALSE, so a caller can't tell its own
// refusal from an unexpected layout. Blocks handed over before that stay handed over.
HRESULT MatroskaCutRun::readBlockHeaders(int index, const std::function<bool(const Block &)> &each)
{
    // Enough for an element's header and a block's track, time and flags.
    constexpr std::int64_t kPeek = 32;
    const Cluster &c = m_clusters[index];
    if (c.end - c.offset > kLargestRead)
        return S_FALSE;
    // The first bytes of the element at `at` (from the cluster's start) of a parent that ends at `end`.
    Bytes first;
    const auto peek = [&](std::int64_t at, std::int64_t end) {
        return readAt(c.offset + at, std::min(kPeek, end - at), first);
    };
    const std::int64_t size = c.end - c.offset;
    HRESULT hr = peek(0, size);
    if (hr != S_OK)
        return hr;
    Header h;
    if (!parseHeader(first.data(), static_cast<std::int64_t>(first.size()), h))
        return S_FALSE;
    // The children, as forChildren walks them over the cluster's payload.
    const std::int64_t payloadEnd = size;
    for (std::int64_t at = h.length; at < payloadEnd;) {
        hr = peek(at, payloadEnd);
        if (hr != S_OK)
            return hr;
        Header child;
        if (!parseHeader(first.data(), static_cast<std::int64_t>(first.size()), child) || child.size < 0 ||
            at + child.length + child.size > payloadEnd)
            return S_FALSE;
        const std::int64_t next = at + child.length + child.size;
        if (child.id != kSimpleBlock && child.id != kBlockGroup) {
            if (child.id != kTimestamp && child.id != kCrc32 && child.id != kVoid)
                return S_FALSE;
            at = next;
            continue;
        }
        Block b;
        std::int64_t blockAt = at + child.length; // the block's data, from the cluster's start
        std::int64_t blockSize = child.size;
        // A copy is needed because every peek at a group's children overwrites `first`.
        Bytes block(first.begin() + child.length, first.end());
        if (child.id == kBlockGroup) {
            bool found = false, referenced = false;
            for (std::int64_t g = at + child.length; g < next;) {
                hr = peek(g, next);
                if (hr != S_OK)
                    return hr;
                Header inner;
                if (!parseHeader(first.data(), static_cast<std::int64_t>(first.size()), inner) || inner.size < 0 ||
                    g + inner.length + inner.size > next)
                    return S_FALSE;
                if (inner.id == kBlock) {
                    found = true;
                    blockAt = g + inner.length;
                    blockSize = inner.size;
                    block.assign(first.begin() + inner.length, first.end());
                }
                referenced = referenced || inner.id == kReferenceBlock;
                g += inner.length + inner.size;
            }
            if (!found)
                return S_FALSE;
            // A group carries no key flag: its block is a key frame if it refers to no other
            // block. This is settled after the group's last child, since the reference may stand
            // before or after the block.
            b.key = !referenced;
        }
        // What the first bytes hold of the block: at most its size.
        block.resize(
            static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), blockSize)));
        int numberLength = 0;
        if (!readBlockFields(block.data(), static_cast<std::int64_t>(block.size()), blockSize,
                             child.id == kSimpleBlock, b, numberLength))
            return S_FALSE;
        // `from`, `to` and `timeAt` count from the cluster's start, `pos` from the file's. A
        // simple block at 20 with a 3-byte header and a one-byte track number, in a cluster at
        // 1000, gets from 20, pos 1023 and timeAt 24. buildClusters() looks `pos` up among the
        // packets' positions, so it must point at the block's data, not at its header.
        b.from = at;
        b.to = next;
        b.pos = c.offset + blockAt;
        b.timeAt = blockAt + numberLength;
        if (!each(b))
            return S_FALSE;
        at = next;
    }
    return S_OK;
}

// The segment's first elements, the same length whatever they hold: its size, the seek head, the
// info with the duration, the tracks, the attachments and the tags.
Bytes MatroskaCutRun::prefix(std::int64_t segmentSize, std::int64_t cuesAt, double duration) const
{
    Bytes info;
    {
        Bytes payload, ticks;
        putUnsigned(payload, kTimestampScale, static_cast<std::uint64_t>(m_scale));
        payload.insert(payload.end(), m_title.begin(), m_title.end());
        putString(payload, kMuxingApp, LIBAVFORMAT_IDENT);
        putString(payload, kWritingApp, LIBAVFORMAT_IDENT);
        std::uint64_t bits = 0;
        // The duration is written as an eight-byte float, top byte first: 1.0 becomes 3F F0 and
        // six zero bytes. Its width doesn't depend on the value.
        std::memcpy(&bits, &duration, sizeof bits);
        for (int i = 7; i >= 0; --i)
            ticks.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        putElement(payload, kDuration, ticks);
        putElement(info, kInfo, payload);
    }
    Bytes tags;
    if (!m_tags.empty())
        putElement(tags, kTags, m_tags);
    Bytes seekHead;
    {
        // Positions count from the start of the segment's data, where the seek head stands, so its
        // size has to be known before it is built. Its header takes 4 + 1 bytes. Each entry takes
        // 21: 3 for its own header, 7 for the four-byte ID and 11 for the eight-byte position,
        // each with a 3-byte header. Info, tracks and cues give 5 + 63 = 68. Five entries take 105
        // bytes, which still fits a one-byte size.
        const std::int64_t infoAt = 4 + 1 + 21 * (3 + !m_attachments.empty() + !tags.empty());
        const std::int64_t tracksAt = infoAt + static_cast<std::int64_t>(info.size());
        const std::int64_t attachmentsAt = tracksAt + static_cast<std::int64_t>(m_tracks.size());
        Bytes payload;
        auto seek = [&](std::uint32_t id, std::int64_t at) {
            Bytes entry, idBytes;
            putId(idBytes, id);
            putElement(entry, kSeekId, idBytes);
            putUnsigned(entry, kSeekPosition, static_cast<std::uint64_t>(at), 8);
            putElement(payload, kSeek, entry);
        };
        seek(kInfo, infoAt);
        seek(kTracks, tracksAt);
        if (!m_attachments.empty())
            seek(kAttachments, attachmentsAt);
        if (!tags.empty())
            seek(kTags, attachmentsAt + static_cast<std::int64_t>(m_attachments.size()));
        seek(kCues, cuesAt);
        putElement(seekHead, kSeekHead, payload);
    }
    Bytes out = m_ebml;
    // The parts must follow in the order used for the positions above. With the size field fixed
    // at eight bytes, a head built from zeros is as long as the final one, and guessMiddle()
    // measures it that way.
    putId(out, kSegment);
    putSize(out, static_cast<std::uint64_t>(segmentSize), 8);
    for (const Bytes *part : std::initializer_list<const Bytes *>{&seekHead, &info, &m_tracks, &m_attachments, &tags})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

// Guesses, before any packet is read here, which clusters can be copied as one range (`from` to
// `to` in the source) and at which output offset `at` they will lie. It works from the cues and
// cluster times alone, plus a few block headers. False means no guess, and the three results are
// then left untouched.
bool MatroskaCutRun::guessMiddle(std::int64_t &from, std::int64_t &to, std::int64_t &at)
{
    constexpr std::int64_t kGuessFrom = 30 * kSecond; // a shorter cut is planned first
    if (m_request.stop != kEnd && m_request.stop - m_request.start < kGuessFrom)
        return false;
    // The one video track, and its cue points.
    int video = -1, videos = 0;
    Header h;
    if (!parseHeader(m_tracks.data(), static_cast<std::int64_t>(m_tracks.size()), h))
        return false;
    forChildren(m_tracks.data() + h.length, h.size, [&](const Header &entry, const std::uint8_t *d, std::int64_t) {
        int number = -1, type = -1;
        if (entry.id == kTrackEntry)
            forChildren(d, entry.size, [&](const Header &e, const std::uint8_t *v, std::int64_t) {
                if (e.id == kTrackNumber)
                    number = static_cast<int>(readUnsigned(v, e.size));
                else if (e.id == kTrackType)
                    type = static_cast<int>(readUnsigned(v, e.size));
                return true;
            });
        if (type == kTrackTypeVideo) {
            video = number;
            ++videos;
        }
        return true;
    });
    if (videos != 1)
        return false;
    // Turns units of 100 ns into the file's ticks of m_scale nanoseconds: 10,000,000 units, one
    // second, at a scale of 1,000,000 are 1000 ticks.
    const auto ticks = [&](std::int64_t t) { return av_rescale(t, 100, m_scale); };
    // About where the file's times begin: its first cluster's earliest block.
    std::int64_t first = INT64_MAX;
    // The smallest time is searched for, since blocks needn't be stored in the order they are
    // shown.
    if (readBlockHeaders(0,
                         [&](const Block &b) {
                             first = std::min(first, m_clusters.front().timestamp + b.time);
                             return true;
                         }) != S_OK ||
        first == INT64_MAX)
        return false;
    const std::int64_t wanted = first + ticks(m_request.start);
    const std::int64_t stop = m_request.stop == kEnd ? m_clusters.back().timestamp + 1 : first + ticks(m_request.stop);
    // The key frame the start will be found at, as the source's cues tell.
    std::int64_t keyTime = -1, keyCluster = -1;
    forCuePoints(video, [&](std::int64_t time, std::int64_t position) {
        if (time <= wanted && time > keyTime) {
            keyTime = time;
            keyCluster = position;
        }
    });
    const int clusters = static_cast<int>(m_clusters.size());
    const int key = keyTime < 0 ? -1 : clusterAt(keyCluster);
    int begin = 0, end = 0;
    // The middle keeps clear of both edges, where blocks are decided one by one. For a cut from 60
    // to 180 s in a file starting at 0, it runs from the first cluster at or after 65 s to the
    // first at or after 160 s. A 30 s cut leaves at most about 5 s between the two.
    while (begin < clusters && m_clusters[begin].timestamp < wanted + ticks(5 * kSecond))
        ++begin;
    while (end < clusters && m_clusters[end].timestamp < stop - ticks(20 * kSecond))
        ++end;
    if (key < 0 || begin >= end || end >= clusters || key >= begin)
        return false;
    // Room for the segment's first elements, the blocks before the middle that may be kept (all
    // from the key frame's cluster on, and the others' near it in the cluster before), and a page.
    std::int64_t room = static_cast<std::int64_t>(prefix(0, 0, 0.0).size()) + (16 << 10);
    for (int i = std::max(0, key - 1); i <= key; ++i) {
        const std::int64_t clusterTime = m_clusters[i].timestamp;
        room += 32;
        if (readBlockHeaders(i, [&](const Block &b) {
                if (b.track == video ? i == key : clusterTime + b.time >= keyTime - ticks(kSecond / 2))
                    room += b.to - b.from;
                return true;
            }) != S_OK)
            return false;
    }
    // Every cluster between the key frame's and the middle is counted in full, as all its blocks
    // may be kept.
    room += m_clusters[begin].offset - m_clusters[key].end;
    // A fault plan can spoil the guess on purpose: with no room counted, `at` falls within the
    // first page.
    if (const FaultPlan *faults = m_context.faults(); faults && faults->spoiledGuess)
        room = 0;
    from = m_clusters[begin].offset;
    to = m_clusters[end].offset;
    // Rounds `room` up to the next offset with the same remainder as `from` modulo kPage, so
    // source and output are aligned alike. Were kPage 4096, room 10000 and from 9000, the
    // difference -1000 would become 3096 and `at` 13096; both offsets then leave 808. The second
    // addition of kPage is there because % keeps the sign of a negative difference.
    at = room + ((from - room) % kPage + kPage) % kPage;
    return true;
}

// Calls `each` with the time in ticks and the cluster's file offset for every usable cue of
// `track`. A time that comes after the positions in its cue point is seen too late, and those
// positions are skipped. Damaged cues just end the walk: the points already reported stand.
void MatroskaCutRun::forCuePoints(int track, const std::function<void(std::int64_t, std::int64_t)> &each) const
{
    forChildren(m_cues.data(), static_cast<std::int64_t>(m_cues.size()),
                [&](const Header &h, const std::uint8_t *d, std::int64_t) {
                    std::int64_t time = -1;
                    return h.id != kCuePoint ||
                           forChildren(d, h.size, [&](const Header &c, const std::uint8_t *cd, std::int64_t) {
                               if (c.id == kCueTime)
                                   time = static_cast<std::int64_t>(readUnsigned(cd, c.size));
                               if (c.id != kCueTrackPositions)
                                   return true;
                               std::int64_t number = -1, position = -1;
                               forChildren(cd, c.size, [&](const Header &t, const std::uint8_t *td, std::int64_t) {
                                   if (t.id == kCueTrack)
                                       number = static_cast<std::int64_t>(readUnsigned(td, t.size));
                                   else if (t.id == kCueClusterPosition)
                                       position = static_cast<std::int64_t>(readUnsigned(td, t.size));
                                   return true;
                               });
                               // Cue positions count from the segment's data, hence the added
                               // m_segmentData. Checking against the file's size first also keeps
                               // that sum from overflowing.
                               if (number == track && time >= 0 && time <= kLargestTime && position >= 0 &&
                                   position < m_source.size())
                                   each(time, m_segmentData + position);
                               return true;
                           });
                });
}

} // namespace editengine
