#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace slider {

class FileFrames;

// The frame and key-frame times of the edited source behind the control's configuration
// interface: one file, or a project's files placed end to end. Each file's complete list comes
// from its index file when that lists every frame, else from a packet scan on a worker thread;
// queries ahead of the scan read only the stretch they need, from the key frame before. Any
// thread; every call is serialised by its own lock.
class FrameIndexSet : public std::enable_shared_from_this<FrameIndexSet>
{
public:
    struct Segment
    {
        QString path;
        QString index;
        std::int64_t start = 0;   // file time where the segment starts
        std::int64_t length = -1; // -1: to the file's end
        std::int64_t offset = 0;  // timeline time where the segment starts
    };

    enum class Query { NextKey, PreviousKey, NearestKey };

    // Null when no segment can be read or none has video.
    static std::shared_ptr<FrameIndexSet> open(const std::vector<Segment> &segments, std::int32_t fileType,
                                               std::int32_t videoStream);
    ~FrameIndexSet();

    // After a reload: every interface still held answers E_UNEXPECTED.
    void retire() { m_retired = true; }
    bool retired() const { return m_retired; }

    void setSnapping(bool on) { m_snapping = on; }
    void setFieldSteps(bool on) { m_fieldSteps = on; }
    [[nodiscard]] HRESULT find(Query query, std::int64_t time, std::int64_t &result);
    [[nodiscard]] HRESULT duration(std::int64_t &result);
    [[nodiscard]] HRESULT lastKeyFrame(std::int64_t &result);
    // The first frame of the file that holds `time` (a time before a file's first frame belongs
    // to that file). S_FALSE while the file's list is not complete yet (its first frames may
    // still change).
    [[nodiscard]] HRESULT firstFrameOfFile(std::int64_t time, std::int64_t &result);
    // Frame start times in [start, end), ascending.
    [[nodiscard]] HRESULT frameStarts(std::int64_t start, std::int64_t end, std::vector<std::int64_t> &times);

    // Waits until every file's complete list is known (tests and benchmarks); false on time-out.
    bool waitUntilComplete(int timeoutMs);

private:
    FrameIndexSet() = default;

    struct Placed
    {
        std::unique_ptr<FileFrames> frames;
        Segment segment;
        std::int64_t end = 0; // timeline time where the segment ends
        // Once the file's list is complete: where a frame step forward from the segment's start
        // begins (the file's first frame when the segment starts before it).
        std::optional<std::int64_t> stepOrigin;
    };
    int segmentAt(std::int64_t time) const;
    HRESULT findIn(int segment, Query query, std::int64_t time, std::int64_t &result);
    HRESULT stepFrame(bool next, std::int64_t time, std::int64_t &result);
    HRESULT holdingFrame(std::int64_t time, std::int64_t &result);
    // The time a frame step forward starts from: a time before its file's first frame shows it.
    std::int64_t shownFrameStart(int segment, std::int64_t time);

    std::mutex m_lock; // serialises the queries
    std::vector<Placed> m_segments;
    std::atomic<bool> m_retired{false};
    std::atomic<bool> m_snapping{false};
    std::atomic<bool> m_fieldSteps{false};
};

} // namespace slider
