#pragma once

// Helpers and test-seam state shared by the input, output and muxer units of MediaIo.h.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace editengine {

extern std::atomic<int> g_failWrites;
extern std::atomic<int> g_failReads;
extern std::atomic<std::int64_t> g_failReadsFrom;
extern std::atomic<std::int64_t> g_failReadsTo;
extern std::atomic<int> g_refuseKernelCopy;
extern std::atomic<int> g_failFilterStart;
extern std::atomic<bool> g_truncate;
extern std::atomic<bool> g_truncateOnCopy; // at the first range copied, not at a read
extern std::atomic<std::int64_t> g_truncateAt;
extern std::mutex g_truncateLock;
extern QString g_truncatePath;

void truncateSourceForTesting();

inline AVRational rateOf(const AVStream *stream)
{
    return stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
}

inline void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace editengine
