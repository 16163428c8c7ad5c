// The EBML element reading of the Matroska cut over arbitrary bytes: headers, the children of every
// master element, block track numbers and unsigned values, and the writers read back.
#include "components/editengine/Ebml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace editengine;

namespace {

// The ids whose payload `walk` and `walkFile` descend into; any other id is treated as a block or
// a plain value.
bool isMaster(std::uint32_t id)
{
    switch (id) {
    case kEbml:
    case kSegment:
    case kSeekHead:
    case kSeek:
    case kInfo:
    case kTracks:
    case kTrackEntry:
    case kAttachments:
    case kTags:
    case kTag:
    case kTargets:
    case kSimpleTag:
    case kChapters:
    case kCues:
    case kCuePoint:
    case kCueTrackPositions:
    case kCluster:
    case kBlockGroup:
        return true;
    default:
        return false;
    }
}

// Aborts rather than returning a failure, since the fuzz run only notices a crash or an abort.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Recursion stops at depth 16, so deeply nested input can't exhaust the stack; a master at that
// depth goes to `readUnsigned` like a leaf, whatever its size.
void walk(const std::uint8_t *d, std::int64_t n, int depth)
{
    forChildren(d, n, [&](const Header &h, const std::uint8_t *payload, std::int64_t at) {
        // A child must lie wholly inside its parent, and one of unknown size (-1) must not get
        // here.
        check(h.size >= 0 && at >= 0 && at + h.length + h.size <= n);
        if (isMaster(h.id) && depth < 16) {
            walk(payload, h.size, depth + 1);
        } else if (h.id == kSimpleBlock || h.id == kBlock) {
            int length = 0;
            // A negative result means no track number was read, so `length` is checked only
            // otherwise.
            if (trackNumber(payload, h.size, length) >= 0)
                check(length >= 1 && length <= 4 && length <= h.size);
        } else {
            (void)readUnsigned(payload, h.size);
        }
        return true;
    });
}

// The top level as a file holds it: elements one after the other, a master of unknown size (a
// live segment or cluster) followed by its children.
void walkFile(const std::uint8_t *d, std::int64_t n)
{
    for (std::int64_t at = 0; at < n;) {
        Header h;
        if (!parseHeader(d + at, n - at, h))
            return;
        // An id takes 1 to 4 bytes and a size 1 to 8. The lower bound also makes `at` grow on each
        // pass, so the loop ends.
        check(h.length >= 2 && h.length <= 12 && h.length <= n - at && h.size >= -1);
        if (h.size < 0) {
            at += h.length;
            continue;
        }
        // A declared size may run past the input: with n 100, at 40, a 5-byte header and size
        // 1000, body is 55 and the loop ends at 100.
        const std::int64_t body = std::min(h.size, n - at - h.length);
        if (isMaster(h.id))
            walk(d + at + h.length, body, 0);
        at += h.length + body;
    }
}

// What the writers make reads back as written.
void roundTrip(const std::uint8_t *d, std::size_t n)
{
    static constexpr std::uint32_t kIds[] = {kEbml, kSegment,  kCluster,        kTimestamp, kSimpleBlock,
                                             kCues, kCuePoint, kTimestampScale, kVoid,      kTags};
    if (n < 10)
        return;
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size = (size << 8) | d[i];
    // An 8-byte size field has 56 value bits, so d[0] is dropped.
    size &= (std::uint64_t(1) << 56) - 1;
    size = std::min(size, (std::uint64_t(1) << 56) - 2); // all ones means "unknown"
    const std::uint32_t id = kIds[d[8] % std::size(kIds)];
    Bytes b;
    putId(b, id);
    putSize(b, size);
    b.push_back(d[9]);
    Header h;
    // The size usually far exceeds the single payload byte, and the header must still parse.
    check(parseHeader(b.data(), static_cast<std::int64_t>(b.size()), h));
    check(h.id == id && h.size == static_cast<std::int64_t>(size) && h.length == static_cast<int>(b.size()) - 1);

    // Ranges from 2, an id byte and a size byte with no payload, to 4097.
    const std::int64_t voidSize = 2 + (d[9] | (d[8] << 8)) % 4096;
    Bytes v;
    putVoid(v, voidSize);
    check(static_cast<std::int64_t>(v.size()) == voidSize);
    check(parseHeader(v.data(), voidSize, h) && h.id == kVoid && h.length + h.size == voidSize);

    Bytes u;
    // The shift of 0 to 56 gives values of varied widths, down to zero.
    const std::uint64_t value = size >> (d[9] % 57);
    putUnsigned(u, kTimestamp, value);
    check(parseHeader(u.data(), static_cast<std::int64_t>(u.size()), h) && h.id == kTimestamp);
    check(h.length + h.size == static_cast<std::int64_t>(u.size()) &&
          readUnsigned(u.data() + h.length, h.size) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    walkFile(data, static_cast<std::int64_t>(size));
    // Reads the same bytes as a master's payload, reaching `forChildren` even when no top-level
    // header parses.
    walk(data, static_cast<std::int64_t>(size), 0);
    roundTrip(data, size);
    return 0;
}
