#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace slider {

// The waveform of one file's audio stream, down-mixed to one channel: the lowest and highest
// sample of every 256 (level 0), and of every 8 blocks of the level below in each coarser level,
// so that drawing never walks samples. Samples are scaled to 16 bits. Plain value type.
struct PeakLevels
{
    static constexpr std::int64_t kBlockSamples = 256;
    static constexpr int kFanOut = 8;

    std::uint32_t sampleRate = 0;
    std::vector<std::vector<std::int16_t>> levels; // per level: min, max interleaved

    std::size_t blockCount() const { return levels.empty() ? 0 : levels[0].size() / 2; }
    // Builds the coarser levels from level 0.
    void buildCoarser();
    // The lowest and highest value over samples [from, to), read from the coarsest level that
    // still has a block inside the range; false when the range holds no block.
    bool range(std::int64_t from, std::int64_t to, std::int16_t &low, std::int16_t &high) const;
};

// The peak file of a media file's stream: named from a hash of the path and stream, it records the
// media's size and modification time; a file that does not match exactly, or whose fields do not
// add up, is not read. Written under a temporary name and renamed. Any thread.
namespace PeakFile {
QString nameFor(const QString &mediaPath, std::int32_t stream);
bool read(const QString &file, const QString &mediaPath, std::int32_t stream, PeakLevels &levels);
bool write(const QString &file, const QString &mediaPath, std::int32_t stream, const PeakLevels &levels);
} // namespace PeakFile

// Decodes the audio stream (counted among the audio streams from 0; -1 the first) and builds its
// level 0; false (with a reason) when the file has no such stream or cannot be read, or when
// cancelled. Any thread.
bool DecodePeaks(const QString &mediaPath, std::int32_t stream, const std::atomic<bool> &cancel, PeakLevels &levels,
                 QString &error);

// The control's peak worker: one thread reads or builds the peaks of each file in the order given,
// keeps them by file, and tells the context's thread when a file's peaks are ready. Stopping
// cancels and joins, so that no file stays open. Calls from the GUI thread; levels() from any.
class AudioPeaks
{
public:
    // onReady runs on the context object's thread, never after the context is gone.
    AudioPeaks(QObject *context, std::function<void()> onReady, std::function<void(const QString &)> log);
    ~AudioPeaks();
    AudioPeaks(const AudioPeaks &) = delete;
    AudioPeaks &operator=(const AudioPeaks &) = delete;

    // Starts (again) on these files; the peaks already known are kept. folder: where peak files
    // live; when it cannot be written the peaks stay in memory.
    void start(const std::vector<QString> &files, std::int32_t stream, const QString &folder);
    void stop();
    // The peaks of a file, null while unknown.
    std::shared_ptr<const PeakLevels> levels(const QString &mediaPath) const;
    // Files decoded since creation (peak files read do not count).
    int decodedCount() const { return m_decoded.load(); }
    bool waitIdle(int timeoutMs);

private:
    void run(std::vector<QString> files, std::int32_t stream, QString folder);

    QPointer<QObject> m_context;
    std::function<void()> m_onReady;
    std::function<void(const QString &)> m_log;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_decoded{0};
    std::int32_t m_stream = -1;           // GUI thread
    mutable std::mutex m_lock;            // guards m_known
    std::map<QString, std::shared_ptr<const PeakLevels>> m_known;
};

} // namespace slider
