#include "components/editengine/MatroskaCut.h"

#include "components/editengine/MatroskaCutRun.h"
#include "platform/av/AvPointers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace editengine {

using platform::av::AvPacketPtr;

HRESULT MatroskaCutRun::run(const std::function<void(int)> &progress)
{
    HRESULT hr = readLayout();
    if (hr != S_OK)
        return hr;
    OutputFile output(m_context.faults());
    hr = output.open(m_request.output, m_request.measureOnly, m_errorText);
    if (FAILED(hr))
        return hr;
    // A long cut's middle is copied from a guess while the streams are opened and the cut planned.
    MiddleCopy copy(
        m_context.faults(), kCopyPiece,
        [&](std::int64_t from, std::int64_t length, std::int64_t at) {
            return output.copyRangeAt(m_source.fd(), from, length, at);
        },
        [&](std::int64_t at, const std::uint8_t *data, int size) { return output.writeBytesAt(at, data, size); });
    Layout layout;
    if (guessMiddle(layout.guessFrom, layout.guessTo, layout.guessAt)) {
        hr = copy.start(layout.guessFrom, layout.guessTo, layout.guessAt);
        if (FAILED(hr))
            return hr;
    }
    hr = openStreams();
    if (hr == S_OK)
        hr = chooseRegions(layout);
    if (hr == S_OK)
        hr = buildHead(output, copy, layout);
    if (hr != S_OK)
        return hr;
    planPatches(layout);
    const auto report = [&](std::int64_t written) {
        m_context.setOutputSize(written);
        if (progress)
            progress(static_cast<int>(std::min<std::int64_t>(written, layout.expected) * 99 / layout.expected));
    };
    hr = writeHead(output, copy, layout, report);
    if (hr == S_OK)
        hr = buildTail(copy, layout);
    if (hr == S_OK)
        hr = writeTail(output, copy, layout, report);
    if (hr != S_OK)
        return hr;
    hr = checkWritten();
    if (FAILED(hr))
        return hr;
    return commitByteCopy(output, m_context, progress, m_errorText);
}

HRESULT MatroskaCutRun::openStreams()
{
    HRESULT hr = m_request.open(m_in, m_video);
    if (hr != S_OK)
        return hr;
    if (!m_in->context()->iformat || !QByteArray(m_in->context()->iformat->name).contains("matroska"))
        return S_FALSE;
    hr = plan();
    if (hr != S_OK)
        return hr;
    if (m_base == INT64_MAX || m_keyPos < 0 || clusterAt(m_keyPos) < 0)
        return S_FALSE;
    // The video's track number, from the key frame's block.
    Bytes b;
    hr = readAt(m_keyPos, 8, b);
    if (hr != S_OK)
        return hr;
    int length = 0;
    m_videoTrack = trackNumber(b.data(), static_cast<std::int64_t>(b.size()), length);
    return m_videoTrack < 0 ? S_FALSE : S_OK;
}

HRESULT MatroskaCutRun::chooseRegions(Layout &l)
{
    std::int64_t firstKept = INT64_MAX, lastKept = -1, lastDropped = -1;
    for (const auto &[pos, d] : m_head) {
        if (d.kept) {
            firstKept = std::min(firstKept, pos);
            lastKept = std::max(lastKept, pos);
        }
        if (d.dropped)
            lastDropped = std::max(lastDropped, pos);
    }
    const int clusters = static_cast<int>(m_clusters.size());
    l.headFrom = lastKept < 0 ? -1 : clusterAt(firstKept);
    l.middleFrom = clusterAt(m_long ? lastDropped : lastKept) + 1;
    if (m_long && lastDropped < 0)
        l.middleFrom = l.headFrom;
    if (l.headFrom < 0 || l.middleFrom <= 0 || l.middleFrom < l.headFrom || l.middleFrom > clusters)
        return S_FALSE;
    if (m_long && (m_cues.empty() || l.middleFrom == clusters))
        return S_FALSE; // without the source's cues the copied clusters could not be found
    l.tailFrom = l.tailTo = l.middleFrom;
    // The progress counts the bytes written of those the stop leaves, roughly.
    l.expected = m_source.size();
    for (const Cluster &c : m_clusters)
        if (m_stop != kEnd && platform::avToUnits(c.timestamp, m_tb) >= m_stop) {
            l.expected = c.offset;
            break;
        }
    l.expected = std::max<std::int64_t>(1, l.expected - m_clusters[l.headFrom].offset);
    return S_OK;
}

bool MatroskaCutRun::copiable(int from, int to) const
{
    const int clusters = static_cast<int>(m_clusters.size());
    for (int i = from; i < to; ++i) {
        const Cluster &c = m_clusters[i];
        if (i + 1 < clusters && c.end != m_clusters[i + 1].offset)
            return false; // something between the clusters
        if (c.timestamp < m_base ||
            (c.timestampWidth < 8 && c.timestamp - m_base >= std::int64_t(1) << (8 * c.timestampWidth)))
            return false;
    }
    return true;
}

HRESULT MatroskaCutRun::buildHead(OutputFile &output, MiddleCopy &copy, Layout &l)
{
    // Everything before the middle: the segment's first elements (written again once the tail is
    // known) and the head.
    l.placeholder = prefix(0, 0, 0.0);
    l.head.add(l.placeholder);
    l.segmentData = static_cast<std::int64_t>(m_ebml.size()) + 12;
    m_written.clear();
    // A long cut keeps every block after those its head's scan read.
    HRESULT hr = buildClusters(l.headFrom, l.middleFrom, m_head, -1, m_long ? m_lastHeadPos : INT64_MAX, l.segmentData,
                               l.head, l.cues);
    if (hr != S_OK)
        return hr;
    l.middleStart = m_long ? m_clusters[l.middleFrom].offset : 0;
    // The guessed middle stands when it begins inside the planned one and what goes before it fits
    // in the room left, with an element of padding between them.
    const int guessFirst = copy.running() ? clusterAt(l.guessFrom) : -1;
    const std::int64_t gap = copy.running() ? l.guessAt - l.head.size() - (l.guessFrom - l.middleStart) : -1;
    l.guessed = m_long && guessFirst >= l.middleFrom && (gap == 0 || (gap >= 2 && gap <= (256 << 10))) &&
                copiable(l.middleFrom, clusterAt(l.guessTo - 1) + 1);
    if (copy.running() && !l.guessed) {
        copy.finish(true);
        hr = output.truncate(0);
        if (FAILED(hr))
            return hr;
    }
    // Where each source byte of the middle lands in the output.
    l.copyFrom = l.middleStart;
    if (l.guessed) {
        // The clusters before the guessed middle and the padding go with the head.
        l.delta = l.head.size() - l.middleStart;
        l.head.addRange(l.middleStart, l.guessFrom - l.middleStart);
        if (gap > 0) {
            Bytes v;
            putVoid(v, gap);
            l.head.add(v);
        }
        l.lateDelta = l.guessAt - l.guessFrom;
        l.copyFrom = l.guessFrom;
    } else if (m_long) {
        // The middle keeps its place in a page, and the kernel copies whole pages from the first
        // boundary on: the bytes before it go with the head.
        std::int64_t pad = ((l.middleStart - l.head.size()) % kPage + kPage) % kPage;
        if (pad == 1)
            pad += kPage;
        if (pad > 0) {
            Bytes v;
            putVoid(v, pad);
            l.head.add(v);
        }
        l.delta = l.lateDelta = l.head.size() - l.middleStart;
        l.copyFrom = std::min((l.middleStart + kPage - 1) / kPage * kPage, m_clusters[l.middleFrom].end);
        Bytes first;
        hr = readAt(l.middleStart, l.copyFrom - l.middleStart, first);
        if (hr != S_OK)
            return hr;
        l.head.add(first);
    }
    return S_OK;
}

void MatroskaCutRun::planPatches(Layout &l)
{
    // The copied clusters' new times and void for their checksums, in the output: the bytes copied
    // by the kernel with the head are written over once written (those read with it change in
    // memory), the others by the middle's copy.
    if (!m_long)
        return;
    Bytes *first = l.guessed ? nullptr : &l.head.lastBytes();
    const std::int64_t firstAt = l.head.size() - (first ? static_cast<std::int64_t>(first->size()) : 0);
    auto patch = [&](std::int64_t source, std::uint8_t byte) {
        if (source >= l.copyFrom)
            l.late.emplace_back(source + l.lateDelta, byte);
        else if (first)
            (*first)[static_cast<std::size_t>(source + l.delta - firstAt)] = byte;
        else
            l.early.emplace_back(source + l.delta, byte);
    };
    for (int i = l.middleFrom; i < static_cast<int>(m_clusters.size()); ++i) {
        const Cluster &c = m_clusters[i];
        if (c.crcAt >= 0)
            patch(c.crcAt, static_cast<std::uint8_t>(kVoid));
        const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.timestamp - m_base));
        for (int k = 0; k < c.timestampWidth; ++k)
            patch(c.timestampAt + k, static_cast<std::uint8_t>(value >> (8 * (c.timestampWidth - 1 - k))));
    }
}

namespace {

// Writes bytes over the output at their offsets, a run of neighbours at a time.
HRESULT writeRuns(OutputFile &output, const MiddleCopy::Patches &bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        Bytes run{bytes[i].second};
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end].first == bytes[end - 1].first + 1)
            run.push_back(bytes[end++].second);
        const HRESULT hr = output.writeAt(bytes[i].first, run.data(), static_cast<int>(run.size()));
        if (FAILED(hr))
            return hr;
        i = end;
    }
    return S_OK;
}

} // namespace

HRESULT MatroskaCutRun::writePieces(OutputFile &output, const Pieces &pieces, const Report &report)
{
    // Pieces in order, the ranges copied by the kernel; Stop and the progress between them. What
    // is written over the ranges goes once they are all in place.
    MiddleCopy::Patches patches;
    for (const Pieces::Piece &piece : pieces.list()) {
        if (piece.source < 0) {
            avio_write(output.io(), piece.bytes.data(), static_cast<int>(piece.bytes.size()));
            continue;
        }
        const std::int64_t at = output.bytes();
        for (const auto &[source, byte] : piece.patches)
            patches.emplace_back(at + source - piece.source, byte);
        for (std::int64_t done = 0; done < piece.length;) {
            if (m_context.stopRequested())
                return E_ABORT;
            const std::int64_t length = std::min(kCopyPiece, piece.length - done);
            const HRESULT result = m_source.appendTo(output, piece.source + done, length, m_errorText);
            if (FAILED(result))
                return result;
            done += length;
            report(output.bytes());
        }
    }
    return writeRuns(output, patches);
}

HRESULT MatroskaCutRun::writeHead(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report)
{
    HRESULT hr = writePieces(output, l.head, report);
    if (FAILED(hr))
        return hr;
    hr = writeRuns(output, l.early);
    if (FAILED(hr))
        return hr;
    const std::int64_t middleAt = output.bytes();
    if (middleAt != l.head.size())
        return E_UNEXPECTED;
    if (m_long && !l.guessed) {
        hr = copy.start(l.copyFrom, l.copyFrom, middleAt);
        if (FAILED(hr))
            return hr;
    }
    copy.setPatches(std::move(l.late));
    return S_OK;
}

HRESULT MatroskaCutRun::buildTail(MiddleCopy &copy, Layout &l)
{
    // The tail, planned and built while the middle is copied.
    const int clusters = static_cast<int>(m_clusters.size());
    if (m_long) {
        bool valid = false;
        HRESULT hr = scanTail(valid);
        if (hr == S_OK && (!valid || m_damagedTimes))
            hr = S_FALSE;
        if (hr != S_OK)
            return hr;
        std::int64_t tailLast = m_firstTailPos;
        for (const auto &[pos, d] : m_tail)
            if (d.kept)
                tailLast = std::max(tailLast, pos);
        l.tailFrom = clusterAt(m_firstTailPos);
        l.tailTo = m_request.stop == kEnd ? clusters : clusterAt(tailLast) + 1;
        if (l.tailFrom < l.middleFrom || l.tailTo <= l.tailFrom || m_clusters[l.tailFrom].offset < l.copyFrom ||
            (l.guessed && m_clusters[l.tailFrom].offset < l.guessTo) || !copiable(l.middleFrom, l.tailFrom))
            return S_FALSE;
        copy.setEnd(m_clusters[l.tailFrom].offset);
    }
    l.tailAt = m_long ? m_clusters[l.tailFrom].offset + l.lateDelta : l.head.size();
    HRESULT hr = buildClusters(l.tailFrom, l.tailTo, m_tail, m_firstTailPos, INT64_MAX, l.segmentData - l.tailAt,
                               l.tail, l.cues);
    if (hr != S_OK)
        return hr;
    // The middle's clusters are copied whole: the tracks written before and after it run through it.
    if (m_long && l.tailFrom > l.middleFrom)
        for (auto &[track, span] : m_written)
            wrote(track, m_clusters[l.middleFrom].timestamp, m_clusters[l.tailFrom - 1].timestamp);
    if (m_long) {
        // The source's cue points of the video inside the middle, moved with it.
        const std::int64_t middleEnd = m_clusters[l.tailFrom].offset;
        forCuePoints(m_videoTrack, [&](std::int64_t time, std::int64_t source) {
            if (time >= m_base && source >= l.middleStart && source < middleEnd)
                l.cues.push_back(
                    {time - m_base, source + (source >= l.copyFrom ? l.lateDelta : l.delta) - l.segmentData});
        });
    }
    l.cuesAt = l.tailAt + l.tail.size() - l.segmentData;
    std::sort(l.cues.begin(), l.cues.end(),
              [](const CuePoint &a, const CuePoint &b) { return a.position < b.position; });
    Bytes payload, element;
    for (const CuePoint &c : l.cues) {
        Bytes positions, point;
        putUnsigned(positions, kCueTrack, static_cast<std::uint64_t>(m_videoTrack));
        putUnsigned(positions, kCueClusterPosition, static_cast<std::uint64_t>(c.position));
        putUnsigned(point, kCueTime, static_cast<std::uint64_t>(c.time));
        putElement(point, kCueTrackPositions, positions);
        putElement(payload, kCuePoint, point);
    }
    putElement(element, kCues, payload);
    l.tail.add(element);
    return S_OK;
}

HRESULT MatroskaCutRun::writeTail(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report)
{
    if (m_long) {
        for (bool done = false; !done;) {
            report(copy.at() + copy.wait(done));
            if (!done && m_context.stopRequested())
                return E_ABORT;
        }
        const HRESULT hr = copy.finish(false);
        if (FAILED(hr)) {
            m_errorText = hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)
                              ? m_source.shrankText()
                              : QStringLiteral("Can't copy \"%1\" to \"%2\"").arg(m_request.source, m_request.output);
            return hr;
        }
        output.advance(l.tailAt - output.bytes());
    }
    if (m_context.stopRequested())
        return E_ABORT;
    HRESULT hr = writePieces(output, l.tail, report);
    if (FAILED(hr))
        return hr;
    const Bytes first =
        prefix(l.tailAt + l.tail.size() - l.segmentData, l.cuesAt, static_cast<double>(m_lastEnd - m_base));
    if (first.size() != l.placeholder.size())
        return E_UNEXPECTED;
    return output.writeAt(0, first.data(), static_cast<int>(first.size()));
}

HRESULT cutMatroska(const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
                    ByteCutResult &result, QString &errorText)
{
    const FaultPlan *faults = context.faults();
    if (faults && !faults->matroskaCut)
        return S_FALSE;
    return runByteCut<MatroskaCutRun>(request, context, progress, result, errorText,
                                      faults ? &faults->matroskaCuts : nullptr);
}

} // namespace editengine
