#pragma once

#include "components/editengine/Ebml.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// Damage written over a Matroska file's bytes by the tests, every element keeping its length, so that
// nothing after it moves: new cluster times, a first cluster turned to padding.
namespace enginetest {

namespace matroskabytes {

inline const std::uint8_t *data(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

// Calls `each(offset, header)` for the clusters of the file's segment, in order; false when the file
// does not begin with an EBML header and a segment, or `each` says so.
inline bool forClusters(const QByteArray &bytes,
                        const std::function<bool(std::int64_t, const editengine::Header &)> &each)
{
    using namespace editengine;
    const auto n = static_cast<std::int64_t>(bytes.size());
    Header h;
    if (!parseHeader(data(bytes), n, h) || h.id != kEbml || h.size < 0)
        return false;
    std::int64_t at = h.length + h.size;
    if (!parseHeader(data(bytes) + at, n - at, h) || h.id != kSegment)
        return false;
    for (at += h.length; at < n && parseHeader(data(bytes) + at, n - at, h) && h.size >= 0; at += h.length + h.size)
        if (h.id == kCluster && !each(at, h))
            return false;
    return true;
}

} // namespace matroskabytes

// Gives the clusters the times (ticks) `time(index, time)` answers. Each cluster must begin with its
// checksum and its time, whose bytes then hold the new time alone (the checksum it would falsify
// goes): in 8 bytes where they were 10, as the muxer writes all but a first cluster at time 0. False
// when a cluster begins otherwise or a time does not fit.
inline bool retimeClusters(QByteArray &bytes, const std::function<std::uint64_t(int, std::uint64_t)> &time)
{
    using namespace editengine;
    int index = 0;
    return matroskabytes::forClusters(bytes, [&](std::int64_t at, const Header &cluster) {
        const auto n = static_cast<std::int64_t>(bytes.size());
        const std::int64_t first = at + cluster.length;
        Header crc, old;
        if (!parseHeader(matroskabytes::data(bytes) + first, n - first, crc) || crc.id != kCrc32 || crc.size < 0)
            return false;
        const std::int64_t second = first + crc.length + crc.size;
        if (!parseHeader(matroskabytes::data(bytes) + second, n - second, old) || old.id != kTimestamp ||
            old.size < 1 || old.size > 8)
            return false;
        const int width = static_cast<int>(crc.length + crc.size + old.length + old.size) - 2;
        const std::uint64_t value =
            time(index++, readUnsigned(matroskabytes::data(bytes) + second + old.length, old.size));
        if (width < 1 || width > 8 || (width < 8 && value >> (8 * width)))
            return false;
        Bytes replaced;
        putUnsigned(replaced, kTimestamp, value, width);
        bytes.replace(
            first, static_cast<qsizetype>(replaced.size()),
            QByteArray(reinterpret_cast<const char *>(replaced.data()), static_cast<qsizetype>(replaced.size())));
        return true;
    });
}

// Turns the first cluster into padding of the same length, which readers skip.
inline bool voidFirstCluster(QByteArray &bytes)
{
    using namespace editengine;
    bool done = false;
    matroskabytes::forClusters(bytes, [&](std::int64_t at, const Header &cluster) {
        if (cluster.length < 3 || cluster.length > 9)
            return false;
        Bytes padding;
        putId(padding, kVoid);
        putSize(padding, static_cast<std::uint64_t>(cluster.size), cluster.length - 1);
        bytes.replace(
            at, static_cast<qsizetype>(padding.size()),
            QByteArray(reinterpret_cast<const char *>(padding.data()), static_cast<qsizetype>(padding.size())));
        done = true;
        return false;
    });
    return done;
}

} // namespace enginetest
