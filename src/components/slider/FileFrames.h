#pragma once

#include "components/filters/MediaDemuxer.h"

#include "platform/base/HResult.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace slider {

// One frame of a video stream: its presentation time from the file's start and whether decoding
// can start there.
struct FrameEntry
{
    std::int64_t time = 0;
    bool key = false;

    friend bool operator<(const FrameEntry &a, const FrameEntry &b) { return a.time < b.time; }
};

// The frames of one file's video stream: the complete list once known (from the index file, or
// from a packet scan on a worker thread), else windows read around a time from the key frame
// before it. Any thread.
class FileFrames
{
public:
    FileFrames() = default;
    ~FileFrames();
    FileFrames(const FileFrames &) = delete;
    FileFrames &operator=(const FileFrames &) = delete;

    // S_OK with video, S_FALSE without, a failure when the file cannot be read.
    [[nodiscard]] HRESULT open(const QString &path, std::int32_t fileType, const QString &indexPath,
                               std::int32_t videoStream);

    std::int64_t duration() const { return m_duration; }
    // H.264 coded as fields.
    bool fieldCoded() const { return m_fieldCoded; }
    bool complete() const { return m_complete; }
    bool waitUntilComplete(int timeoutMs) const;

    // The frames from the key frame at or before `from` to past `until`; with `keyAfter` on to the
    // first key frame after `until`. Sorted by time; empty when nothing can be read.
    std::vector<FrameEntry> window(std::int64_t from, std::int64_t until, bool keyAfter);

private:
    void scan(QString path, std::int32_t fileType, QString indexPath);
    bool readIndexFile(const QString &path, const QString &indexPath);
    std::vector<FrameEntry> readWindow(std::int64_t from, std::int64_t until, bool keyAfter);

    std::int64_t m_duration = 0;
    int m_stream = -1;
    bool m_fieldCoded = false;

    std::mutex m_readLock; // guards m_demuxer, the reader of windows
    filters::MediaDemuxer m_demuxer;
    QString m_path;
    std::int32_t m_fileType = 0;

    mutable std::mutex m_listLock; // guards m_frames
    std::vector<FrameEntry> m_frames; // the complete list, once m_complete
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_stop{false};
    std::thread m_scanner;
};

} // namespace slider
