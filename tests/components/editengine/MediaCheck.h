#pragma once

#include "contracts/EditEngineApi.h"

#include "components/editengine/CEditEngineControl.h"

#include "components/editengine/TaskRunner.h"

#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace enginetest {

// Records the engine's callbacks; `onEvent` runs inside each one (on the engine's thread).
class Recorder : public platform::RefCounted<IEditEngineControlCB>
{
public:
    struct Event
    {
        char kind; // 'S' started, 'T' stopped, 'E' error
        std::int32_t code = 0;
        QString text;
    };

    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT OnStarted() override { return record({'S', 0, {}}); }
    HRESULT OnStopped() override { return record({'T', 0, {}}); }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override
    {
        return record({'E', code, QString::fromUtf16(text)});
    }

    // Waits (at most 60 s) until `stops` stop callbacks arrived; false on time-out.
    bool waitForStops(int stops);
    std::vector<Event> events() const;
    // The kinds in order, e.g. "SETT".
    QString sequence() const;

    std::function<void(const Event &)> onEvent;

private:
    HRESULT record(Event event);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// One decoded video frame: its time in the file (100-ns) and a hash of its picture; stream copy
// decodes to the very same pictures, so the hash tells which source frame it is.
struct Frame
{
    std::int64_t time = 0;
    std::uint64_t hash = 0;
    bool key = false; // an intra picture a cut may start at
};

// What a file holds, by decoding it with FFmpeg.
struct Decoded
{
    bool ok = false;
    std::vector<Frame> frames;           // video frames in presentation order
    std::int64_t firstAudio = INT64_MIN; // first audio packet time (100-ns)
    std::int64_t audioFrame = 0;         // duration of one audio packet (100-ns)
    std::int64_t firstVideo = INT64_MIN; // first video packet's decode time (100-ns)
    bool monotonic = true;               // dts strictly rising in every stream
    int videoStreams = 0;
    int audioStreams = 0;
    int textStreams = 0;
    int textPackets = 0;
    double audioPeak = -1.0;        // largest decoded sample of the first audio stream, 0..1
    std::int64_t audioDuration = 0; // decoded samples of the first audio stream (100-ns)
};

Decoded decodeFile(const QString &path);

// The packets of a file's first audio stream, in file order.
struct AudioPackets
{
    std::vector<std::int64_t> times; // presentation times (100-ns)
    std::int64_t frame = 0;          // one packet's length (100-ns): the first's, else up to the second
    std::int64_t end = INT64_MIN;    // the end of the latest packet (100-ns)
    QByteArray data;                 // every packet's bytes, one after another
    int adts = 0;                    // packets that begin with an ADTS header
};
AudioPackets readAudioPackets(const QString &path);
// The packets of the first video and audio streams that their decoders refuse.
int decodeErrors(const QString &path);

// The key frames of the fixture's video (presentation times from the file's start, 100-ns), from
// its packets.
std::vector<std::int64_t> keyFrameTimes(const QString &path);
// The container's start time (100-ns), 0 when it has none.
std::int64_t fileStartTime(const QString &path);

// The end of a job run on a fresh engine: the callbacks in order ("ST" for one clean task), the
// last error text, and the engine for reading results.
struct JobRun
{
    QString sequence;
    QString errorText;
    std::int32_t errorCode = 0; // the last error's code
    platform::ComPtr<CEditEngineControl> engine;
};
JobRun runJob(const KVN_TimeLines &root);

// The job as timelines text.
QString jobText(const KVN_TimeLines &root);
// One task cutting [start, stop) (100-ns; 0, 0 the whole file) of the source into the output.
KVN_TimeLine trimTask(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                      int outType = 0, int video = -1, int audio = -1, int text = 0);

// A task runner's context as a test drives it: Stop asked through `stop`, the input percents given
// to `onPercent`, the output size kept.
class TestContext : public editengine::RunContext
{
public:
    bool stopRequested() const override { return stop.load(); }
    void setInput(int, const QString &) override {}
    void setOutput(int, const QString &) override {}
    void setPercents(int input, int, int) override
    {
        if (onPercent)
            onPercent(input);
    }
    void setOutputSize(std::int64_t bytes) override { size = bytes; }
    void addSplitResult(const QString &) override {}
    bool measureOnly() const override { return measure; }

    std::atomic<bool> stop{false};
    bool measure = false;
    std::int64_t size = 0;
    std::function<void(int)> onPercent;
};

// Runs one trimming task through the stream copy with the given context; its result.
HRESULT runTrimTask(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                    TestContext &context);

// Checks that a cut of [start, end of file) of the source into a file of the extension follows the
// output rules: stopped, failed for a full disk or an unreadable source, it leaves nothing, not even
// its temporary file; measured, it writes nothing and gives the size the real one has; with the
// kernel's copy refused, it writes the same bytes by reading and writing.
void expectOutputRules(const QString &source, const QString &extension, std::int64_t start);

} // namespace enginetest
