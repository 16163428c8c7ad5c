#include "FileFrames.h"

#include "components/thumbnails/MediaOpening.h"
#include "mediaindex/MediaIndex.h"
#include "platform/av/AvPointers.h"

#include <algorithm>
#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace slider {

namespace {

// Packets read past the end of a window, for pictures stored before pictures shown earlier.
constexpr int kReorderMargin = 16;
// Packets a window reads at most (a damaged file ends the window there).
constexpr int kMaxWindowPackets = 200000;

// How far before a Windows Media file's stated end its last pictures are looked for.
constexpr std::int64_t kAsfEndWindow = std::int64_t{5} * 10'000'000;

// Where the last picture of a Windows Media stream ends: its start plus one frame. Some muxers
// state the start of the last object as the file's length, which would leave that picture out.
// Leaves the demuxer near the end: every window read seeks or reopens first.
std::int64_t measuredAsfEnd(filters::MediaDemuxer &demuxer, int stream, std::int64_t statedLength)
{
    if (FAILED(demuxer.seek(std::max<std::int64_t>(statedLength - kAsfEndWindow, 0))))
        return 0;
    std::vector<std::int64_t> starts;
    filters::DemuxPacket packet;
    for (int read = 0; read < kMaxWindowPackets && demuxer.readPacket(packet) == S_OK; ++read) {
        if (packet.stream == stream && packet.hasTime)
            starts.push_back(packet.start);
    }
    if (starts.size() < 2)
        return 0;
    std::sort(starts.begin(), starts.end());
    std::int64_t frame = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const std::int64_t step = starts[i] - starts[i - 1];
        if (step > 0 && (frame == 0 || step < frame))
            frame = step;
    }
    return starts.back() + frame;
}

} // namespace

FileFrames::~FileFrames()
{
    m_stop = true;
    if (m_scanner.joinable())
        m_scanner.join();
}

HRESULT FileFrames::open(const QString &path, std::int32_t fileType, const QString &indexPath,
                         std::int32_t videoStream)
{
    HRESULT hr = thumbnails::openMedia(path, fileType, QString(), m_demuxer);
    if (FAILED(hr))
        return hr;
    m_path = path;
    m_fileType = fileType;
    m_stream = thumbnails::videoStreamOf(m_demuxer, videoStream);
    if (m_stream < 0)
        return S_FALSE;
    m_duration = m_demuxer.duration();
    if (m_demuxer.kind() == filters::ContainerKind::Asf)
        m_duration = std::max(m_duration, measuredAsfEnd(m_demuxer, m_stream, m_duration));
    const platform::av::AvCodecParametersPtr parameters(avcodec_parameters_alloc());
    if (parameters && m_demuxer.copyCodecParameters(m_stream, parameters.get()))
        m_fieldCoded = parameters->codec_id == AV_CODEC_ID_H264 &&
                       m_demuxer.streams()[static_cast<std::size_t>(m_stream)].interlaced;
    if (!indexPath.isEmpty() && readIndexFile(path, indexPath))
        return S_OK;
    m_scanner = std::thread(&FileFrames::scan, this, path, fileType, indexPath);
    return S_OK;
}

bool FileFrames::readIndexFile(const QString &path, const QString &indexPath)
{
    // The index lists every frame of the stream when it holds entries that are not key frames.
    mediaindex::MediaIndexFile index;
    if (FAILED(mediaindex::read(indexPath, index)) || !mediaindex::matches(index, path))
        return false;
    const int stream = index.seekStream();
    if (stream < 0 || index.streams[static_cast<std::size_t>(stream)].type != QString::fromUtf16(mediaindex::kVideoIndexType))
        return false;
    const std::vector<mediaindex::SeekEntry> &entries = index.streams[static_cast<std::size_t>(stream)].entries;
    const bool everyFrame =
        std::any_of(entries.begin(), entries.end(), [](const mediaindex::SeekEntry &e) { return !e.key; });
    if (!everyFrame)
        return false;
    std::vector<FrameEntry> frames;
    frames.reserve(entries.size());
    for (const mediaindex::SeekEntry &e : entries)
        frames.push_back({e.time, e.key});
    std::sort(frames.begin(), frames.end());
    if (index.duration > 0)
        m_duration = index.duration;
    std::lock_guard<std::mutex> lock(m_listLock);
    m_frames = std::move(frames);
    m_complete = true;
    return true;
}

void FileFrames::scan(QString path, std::int32_t fileType, QString indexPath)
{
    filters::MediaDemuxer demuxer;
    if (FAILED(thumbnails::openMedia(path, fileType, indexPath, demuxer)))
        return;
    std::vector<FrameEntry> frames;
    filters::DemuxPacket packet;
    while (!m_stop) {
        const HRESULT hr = demuxer.readPacket(packet);
        if (hr != S_OK)
            break; // the end, or a read failure: the frames before it stand
        if (packet.stream == m_stream && packet.hasTime)
            frames.push_back({packet.start, packet.keyFrame});
    }
    if (m_stop)
        return;
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end(),
                             [](const FrameEntry &a, const FrameEntry &b) { return a.time == b.time; }),
                 frames.end());
    std::lock_guard<std::mutex> lock(m_listLock);
    m_frames = std::move(frames);
    m_complete = true;
}

bool FileFrames::waitUntilComplete(int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_complete) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<FrameEntry> FileFrames::window(std::int64_t from, std::int64_t until, bool keyAfter)
{
    if (m_complete) {
        std::lock_guard<std::mutex> lock(m_listLock);
        // From the key frame at or before `from` (the first frame when none is).
        auto begin = std::upper_bound(m_frames.begin(), m_frames.end(), FrameEntry{from, false});
        while (begin != m_frames.begin()) {
            --begin;
            if (begin->key)
                break;
        }
        auto end = std::upper_bound(m_frames.begin(), m_frames.end(), FrameEntry{until, false});
        if (keyAfter) {
            while (end != m_frames.end() && !end->key)
                ++end;
            if (end != m_frames.end())
                ++end;
        } else if (end != m_frames.end()) {
            ++end; // the frame after the window
        }
        return std::vector<FrameEntry>(begin, end);
    }
    return readWindow(from, until, keyAfter);
}

std::vector<FrameEntry> FileFrames::readWindow(std::int64_t from, std::int64_t until, bool keyAfter)
{
    std::lock_guard<std::mutex> lock(m_readLock);
    std::vector<FrameEntry> frames;
    // A timestamp seek to the start lands past the first pictures of a file whose video starts
    // after its first timestamp (transport streams): the start is read from a fresh open instead.
    const HRESULT hr = from > 0 ? m_demuxer.seek(from) : thumbnails::openMedia(m_path, m_fileType, QString(), m_demuxer);
    if (FAILED(hr))
        return frames;
    filters::DemuxPacket packet;
    bool waitKey = true;
    int margin = -1; // packets still read once the window is complete
    for (int read = 0; read < kMaxWindowPackets && margin != 0; ++read) {
        if (m_demuxer.readPacket(packet) != S_OK)
            break;
        if (packet.stream != m_stream || !packet.hasTime)
            continue;
        if (waitKey && !packet.keyFrame)
            continue;
        waitKey = false;
        frames.push_back({packet.start, packet.keyFrame});
        if (margin > 0) {
            --margin;
            continue;
        }
        const bool pastEnd = packet.start > until && (!keyAfter || packet.keyFrame);
        if (pastEnd)
            margin = kReorderMargin;
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

} // namespace slider
