#pragma once

#include "contracts/EditEngineApi.h"

#include "components/editengine/CEditEngineControl.h"

#include "components/editengine/TaskRunner.h"

#include "timeline/TimelineRecords.h"

#include "common/MediaDecode.h"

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

using mediatest::AudioPackets;
using mediatest::Decoded;
using mediatest::decodeErrors;
using mediatest::DecodeOptions;
using mediatest::fileStartTime;
using mediatest::Frame;
using mediatest::keyFrameTimes;
using mediatest::readAudioPackets;

// How a source fixture is decoded: ffmpeg wrote it, and may have left a picture untimed.
inline constexpr DecodeOptions kFixture{.madeElsewhere = true};

// What a file holds; a file the engine wrote must give every video packet its presentation time.
inline Decoded decodeFile(const QString &path, DecodeOptions options = {})
{
    options.everyPacketTimed = options.everyPacketTimed || !options.madeElsewhere;
    return mediatest::decodeFile(path, options);
}

// The end of a job run on a fresh engine (its log in `logFolder`, if given; what goes wrong as
// `faults` says; further settings made by `configure` before the job is given): the callbacks in
// order ("ST" for one clean task), the last error text, and the engine for reading results.
struct JobRun
{
    QString sequence;
    QString errorText;
    std::int32_t errorCode = 0; // the last error's code
    platform::ComPtr<CEditEngineControl> engine;
};
JobRun runJob(const KVN_TimeLines &root, const QString &logFolder = {}, const editengine::FaultPlan *faults = nullptr,
              const std::function<void(IModuleConfig &)> &configure = {});

// The job as timelines text.
QString jobText(const KVN_TimeLines &root);
// One task cutting [start, stop) (100-ns; 0, 0 the whole file) of the source into the output.
KVN_TimeLine trimTask(const QString &source, const QString &output, std::int64_t start, std::int64_t stop,
                      int outType = 0, int video = -1, int audio = -1, int text = 0);

// A task runner's context as a test drives it: Stop asked through `stop`, the input percents given
// to `onPercent`, the output size kept, what goes wrong as `plan` says.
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
    const editengine::FaultPlan *faults() const override { return &plan; }

    editengine::FaultPlan plan;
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
// kernel's copy refused, it writes the same bytes by reading and writing. `mp4Cuts`, when given,
// gets the cuts the MP4 byte copy made in all those runs.
void expectOutputRules(const QString &source, const QString &extension, std::int64_t start, int *mp4Cuts = nullptr);

} // namespace enginetest
