#include "MediaCheck.h"

#include "components/editengine/CEditEngineControl.h"
#include "components/editengine/EngineLog.h"
#include "components/editengine/StreamCopy.h"
#include "platform/base/ModuleEntry.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <thread>

#include <dlfcn.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace editengine;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using enginetest::Recorder;
using platform::ComPtr;
using platform::Variant;

namespace {

// A job of `n` tasks with one group and one clip each; the fake runners never open the files.
QString fakeJob(int n)
{
    KVN_TimeLines root;
    for (int i = 0; i < n; ++i)
        root.timelines.push_back(
            enginetest::trimTask(QStringLiteral("/in%1.mp4").arg(i), QStringLiteral("/out%1.mp4").arg(i), 0, 10));
    return enginetest::jobText(root);
}

struct Engine
{
    ComPtr<CEditEngineControl> control;
    ComPtr<IModuleConfig> config;
    ComPtr<Recorder> recorder = platform::makeCom<Recorder>();

    // `faults` must outlive the engine.
    explicit Engine(TaskRunner runner = {}, const FaultPlan *faults = nullptr)
        : control(platform::makeCom<CEditEngineControl>(std::move(runner), faults))
    {
        config = ComPtr<IEditEngineControl>(control.get()).as<IModuleConfig>(IID_IModuleConfig);
        EXPECT_EQ(control->SetCallback(recorder.get()), S_OK);
    }
    ~Engine()
    {
        if (control)
            (void)control->SetCallback(nullptr);
    }
    HRESULT set(const GUID &id, const Variant &value) { return config->SetValue(&id, &value); }
    // Idle: no job runs and the worker, which holds a reference of its own while it runs, has let
    // go of it, so no callback can follow. The test holds two references, `control` and `config`.
    ::testing::AssertionResult waitIdle()
    {
        return waitFor(
            [this] {
                std::int32_t percent = 0;
                if (control->GetProgress(&percent) != S_OK || percent != -1)
                    return false;
                control->AddRef();
                return control->Release() == 2;
            },
            kWaitBound, "the engine to be idle");
    }
    Variant get(const GUID &id, HRESULT *hr = nullptr)
    {
        Variant v;
        const HRESULT r = config->GetValue(&id, &v);
        if (hr)
            *hr = r;
        return v;
    }
};

// A runner whose tasks run until released (or stopped), each answering the result given for it.
struct GatedRunner
{
    std::vector<HRESULT> results;
    std::atomic<int> calls{0};
    std::atomic<bool> open{true};

    TaskRunner make()
    {
        return [this](const KVN_TimeLine &, int firstInput, int firstOutput, JobState &, RunContext &context,
                      QString &errorText) -> HRESULT {
            const int k = calls++;
            context.setInput(firstInput, QStringLiteral("in"));
            context.setOutput(firstOutput, QStringLiteral("out"));
            context.setPercents(50, 50, 50);
            if (!waitFor([&] { return open.load() || context.stopRequested(); }, kWaitBound, "the gate to open")) {
                errorText = QStringLiteral("task %1 was never released").arg(k);
                return E_FAIL;
            }
            if (!open.load())
                return E_ABORT;
            const HRESULT hr = k < static_cast<int>(results.size()) ? results[k] : S_OK;
            if (FAILED(hr))
                errorText = QStringLiteral("task %1 failed").arg(k);
            return hr;
        };
    }
};

} // namespace

TEST(EditEngineContract, ThreeTasksGiveOneStartThreeStopsAndTheCountsAsTheyRun)
{
    GatedRunner runner;
    Engine engine(runner.make());
    std::vector<std::int32_t> tasksAtStop;
    std::vector<std::int32_t> outputsAtStop;
    engine.recorder->onEvent = [&](const Recorder::Event &e) {
        if (e.kind == 'T') {
            tasksAtStop.push_back(engine.get(Param::CurrentTask).toInt32());
            outputsAtStop.push_back(engine.get(Param::OutputIndex).toInt32());
        }
    };
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(3))), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    EXPECT_EQ(engine.get(Param::InputCount).toInt32(), 3);
    EXPECT_EQ(engine.get(Param::OutputCount).toInt32(), 3);
    ASSERT_TRUE(engine.recorder->waitForStops(3));
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("STTT"));
    EXPECT_EQ(tasksAtStop, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(outputsAtStop, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(runner.calls.load(), 3);
    ASSERT_TRUE(engine.waitIdle());
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("STTT")) << "nothing after the last stop";
    std::int32_t percent = 0;
    EXPECT_EQ(engine.control->GetProgress(&percent), S_OK);
    EXPECT_EQ(percent, -1) << "no value once idle";
}

TEST(EditEngineContract, StopEndsTheWholeJobWithExactlyOneMoreStop)
{
    GatedRunner runner;
    runner.open = false;
    Engine engine(runner.make());
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(3))), S_OK);
    // Stop when idle: no callback.
    EXPECT_EQ(engine.control->Stop(), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    ASSERT_TRUE(waitFor([&] { return runner.calls.load() > 0; }, kWaitBound, "the first task to start"));
    std::int32_t percent = -1;
    EXPECT_EQ(engine.control->GetProgress(&percent), S_OK);
    EXPECT_GE(percent, 0);
    EXPECT_EQ(engine.control->Stop(), S_OK);
    EXPECT_EQ(engine.control->Stop(), S_OK) << "Stop is idempotent";
    ASSERT_TRUE(engine.recorder->waitForStops(1));
    ASSERT_TRUE(engine.waitIdle());
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("ST"));
    EXPECT_EQ(runner.calls.load(), 1) << "the remaining tasks do not run";
}

TEST(EditEngineContract, AFailingTaskReportsItsErrorBeforeItsStopAndTheJobGoesOn)
{
    GatedRunner runner;
    runner.results = {S_OK, VFW_E_INVALIDMEDIATYPE, S_OK};
    Engine engine(runner.make());
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(3))), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    ASSERT_TRUE(engine.recorder->waitForStops(3));
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("STETT"));
    const auto events = engine.recorder->events();
    EXPECT_EQ(events[2].code, VFW_E_INVALIDMEDIATYPE);
    EXPECT_EQ(events[2].text, QStringLiteral("task 1 failed"));
}

TEST(EditEngineContract, ADiskFullTaskEndsTheJob)
{
    GatedRunner runner;
    runner.results = {E_DISK_FULL, S_OK};
    Engine engine(runner.make());
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(2))), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    ASSERT_TRUE(engine.recorder->waitForStops(1));
    ASSERT_TRUE(engine.waitIdle());
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("SET"));
    EXPECT_EQ(runner.calls.load(), 1);
}

TEST(EditEngineContract, ADetachInsideACallbackStopsEveryFurtherCallback)
{
    GatedRunner runner;
    Engine engine(runner.make());
    std::atomic<int> inside{0};
    engine.recorder->onEvent = [&](const Recorder::Event &e) {
        if (e.kind == 'T' && inside++ == 0) {
            // Values and the callback itself may be used from inside a callback.
            EXPECT_EQ(engine.get(Param::CurrentTask).toInt32(), 1);
            EXPECT_EQ(engine.set(Param::Callback, Variant()), S_OK);
        }
    };
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(3))), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    ASSERT_TRUE(engine.waitIdle());
    EXPECT_EQ(runner.calls.load(), 3) << "the job goes on without a callback";
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("ST"));
}

TEST(EditEngineContract, AJobStartedFromTheLastStopBeginsAfterThatCallbackReturns)
{
    GatedRunner runner;
    Engine engine(runner.make());
    std::atomic<int> stops{0};
    std::atomic<bool> inFirstStop{false};
    std::atomic<bool> overlapped{false};
    engine.recorder->onEvent = [&](const Recorder::Event &e) {
        if (inFirstStop.load())
            overlapped = true;
        if (e.kind == 'T' && stops++ == 0) {
            inFirstStop = true;
            EXPECT_EQ(engine.control->Start(), S_OK);
            // A slow callback: the next run's first callback would arrive meanwhile if it were not
            // held back.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            inFirstStop = false;
        }
    };
    ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(1))), S_OK);
    ASSERT_EQ(engine.control->Start(), S_OK);
    ASSERT_TRUE(engine.recorder->waitForStops(2));
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("STST"));
}

TEST(EditEngineContract, JobAndParameterShapes)
{
    Engine engine;
    // No job: Start refuses at once, with no callback.
    EXPECT_LT(engine.control->Start(), 0);
    // An empty job text is taken and leaves no job; a malformed one is refused.
    EXPECT_EQ(engine.set(Param::JobText, Variant(QString())), S_OK);
    EXPECT_LT(engine.control->Start(), 0);
    EXPECT_LT(engine.set(Param::JobText, Variant(QStringLiteral("<timelines"))), 0);

    // A job file is read by CommitChanges, which answers exactly 0 when it accepts.
    const QString dir = TestEnv::makeTempDir();
    const QString file = dir + QStringLiteral("/job.xtl");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text = fakeJob(2);
        f.write("\xFF\xFE", 2);
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    EXPECT_EQ(engine.set(Param::JobFile, Variant(file)), S_OK);
    EXPECT_EQ(engine.config->CommitChanges(nullptr), 0);
    EXPECT_EQ(engine.set(Param::JobFile, Variant(dir + QStringLiteral("/missing.xtl"))), S_OK);
    EXPECT_NE(engine.config->CommitChanges(nullptr), 0);

    // Option bits.
    EXPECT_EQ(engine.set(Param::FlagsSet, Variant(std::uint32_t{0x8000 | 0x20})), S_OK);
    EXPECT_EQ(engine.set(Param::FlagsClear, Variant(std::uint32_t{0x20})), S_OK);
    EXPECT_EQ(engine.get(Param::FlagsSet).toUInt32(), 0x8000u);

    // The GIF block is copied inside SetValue.
    EditEngineGifSettings gif;
    gif.fps = 12;
    EXPECT_EQ(engine.set(Param::GifSettings, Variant(platform::ByteRef{sizeof gif, &gif})), S_OK);
    EXPECT_LT(engine.set(Param::GifSettings, Variant(std::int32_t{1})), 0);

    // Texts arrive as texts or as blocks of UTF-16 units.
    const char16_t folder[] = u"/logs\0ignored";
    EXPECT_EQ(engine.set(Param::LogFolder, Variant(platform::ByteRef{sizeof folder, folder})), S_OK);
    EXPECT_EQ(engine.get(Param::LogFolder).toText(), QStringLiteral("/logs"));

    // Component list, count first, then the caller's entries.
    Variant count = engine.get(Param::ComponentList);
    ASSERT_EQ(count.toInt32(), 1);
    std::vector<EditEngineComponentEntry> entries(1);
    EditEngineComponentList list{1, entries.data()};
    Variant block(platform::ByteRef{sizeof list, &list});
    ASSERT_EQ(engine.config->GetValue(&Param::ComponentList, &block), S_OK);
    EXPECT_EQ(QString::fromUtf16(entries[0].name), QStringLiteral("Korvane Video Editing Engine"));
    EXPECT_FALSE(QString::fromUtf16(entries[0].version).isEmpty());

    // The source: one the engine cannot open is refused; a media file gives its length.
    EXPECT_LT(engine.set(Param::Source, Variant(file)), 0);
    ASSERT_EQ(engine.set(Param::Source, Variant(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")))), S_OK);
    EXPECT_NEAR(engine.get(Param::SourceLength).toDouble(), 2.0, 0.1);
}

TEST(EditEngineContract, RefusalsAfterStartAndDiskFullComeAsErrorAndStop)
{
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    struct Case
    {
        const char *name;
        int injectedErrno;
        bool outputIsInput;
        HRESULT code;
    };
    const Case cases[] = {{"output equal to the input", 0, true, E_INVALIDARG},
                          {"disk full", ENOSPC, false, E_DISK_FULL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = TestEnv::makeTempDir();
        FaultPlan faults;
        Engine engine({}, &faults);
        const QString output = c.outputIsInput ? source : dir + QStringLiteral("/full.mp4");
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, output, 0, 10'000'000));
        root.timelines.push_back(enginetest::trimTask(source, dir + QStringLiteral("/second.mp4"), 0, 10'000'000));
        ASSERT_EQ(engine.set(Param::JobText, Variant(enginetest::jobText(root))), S_OK);
        faults.writeError = c.injectedErrno;
        ASSERT_EQ(engine.control->Start(), S_OK);
        const bool stopped = engine.recorder->waitForStops(c.injectedErrno ? 1 : 2);
        faults.writeError = 0;
        ASSERT_TRUE(stopped);
        ASSERT_TRUE(engine.waitIdle());
        const auto events = engine.recorder->events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1].kind, 'E');
        EXPECT_EQ(events[1].code, c.code);
        EXPECT_EQ(events[2].kind, 'T');
        if (c.injectedErrno) {
            EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("SET")) << "disk full ends the whole job";
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing is left";
        }
    }
}

namespace {

// The entry point of the engine's module beside the program, loaded as the component loader loads
// it (and, as there, never unloaded); null when it can't be loaded.
ComponentModuleEntry engineModuleEntry()
{
    const QString path = TestEnv::binDir() + QStringLiteral("/KVN_EditEngine.so");
    void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    return module ? reinterpret_cast<ComponentModuleEntry>(dlsym(module, kComponentModuleEntryName)) : nullptr;
}

} // namespace

TEST(EditEngineContract, TheModuleGivesTheEngineThroughItsEntryPoint)
{
    const ComponentModuleEntry create = engineModuleEntry();
    ASSERT_NE(create, nullptr);
    void *object = nullptr;
    EXPECT_EQ(create(&IID_IModuleConfig, &IID_IEditEngineControl, &object), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(create(&CLSID_EditEngineControl, &IID_IEditEngineControl, &object), S_OK);
    auto engine = ComPtr<IEditEngineControl>::attach(static_cast<IEditEngineControl *>(object));
    auto config = engine.as<IModuleConfig>(IID_IModuleConfig);
    ASSERT_TRUE(config);
    const Variant flags(std::uint32_t{0x2000});
    EXPECT_EQ(config->SetValue(&Param::FlagsSet, &flags), S_OK);
    EXPECT_EQ(engine->Stop(), S_OK);
    config.reset();
    engine.reset();
    // The module stays loaded: the component loader never unloads a component.
}

TEST(EditEngineContract, ARealJobStoppedOrMeasuredLeavesNoFile)
{
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    for (const bool measure : {false, true}) {
        SCOPED_TRACE(measure ? "measured" : "stopped");
        const QString dir = TestEnv::makeTempDir();
        Engine engine;
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, dir + QStringLiteral("/out.mp4"), 0, 15'000'000));
        root.timelines.push_back(enginetest::trimTask(source, dir + QStringLiteral("/more.mp4"), 0, 15'000'000));
        std::vector<std::int64_t> sizes;
        engine.recorder->onEvent = [&](const Recorder::Event &e) {
            if (e.kind == 'S' && !measure) {
                EXPECT_EQ(engine.control->Stop(), S_OK);
            }
            if (e.kind == 'T' && measure) {
                EXPECT_EQ(engine.get(Param::OutputState).toInt32(), OutputState::Final);
                EXPECT_TRUE(engine.get(Param::FlagsSet).toUInt32() & OptionFlag::TrackOutputSize);
                sizes.push_back(engine.get(Param::OutputSize).toInt64());
            }
        };
        QString job = enginetest::jobText(root);
        // The size request as a job names it (a flag the document writer leaves out).
        if (measure)
            job.replace(QStringLiteral("<track "), QStringLiteral("<track flags=\"getting_size\" "));
        ASSERT_EQ(engine.set(Param::JobText, Variant(job)), S_OK);
        ASSERT_EQ(engine.control->Start(), S_OK);
        ASSERT_TRUE(engine.recorder->waitForStops(measure ? 2 : 1));
        ASSERT_TRUE(engine.waitIdle());
        EXPECT_EQ(engine.recorder->sequence(), measure ? QStringLiteral("STT") : QStringLiteral("ST"));
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (measure) {
            ASSERT_EQ(sizes.size(), 2u);
            EXPECT_GT(sizes[0], 10'000);
            EXPECT_EQ(sizes[0], sizes[1]);
        }
    }
}

// A detach returns only once no call of the old callback runs on another thread; past its bound it
// fails, and no callback starts after it either way.
TEST(EditEngineContract, ADetachWaitsForACallbackInProgressOnAnotherThread)
{
    for (const bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut ? "past the bound" : "within the bound");
        FaultPlan faults;
        faults.waitBound = std::chrono::milliseconds(timesOut ? 100 : 10'000);
        GatedRunner runner;
        Engine engine(runner.make(), &faults);
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        engine.recorder->onEvent = [&](const Recorder::Event &e) {
            if (e.kind != 'S')
                return;
            inside = true;
            EXPECT_TRUE(waitFor([&] { return release.load(); }, kWaitBound, "the test to release the callback"));
            // A slow callback: a detach that did not wait for it would return while it runs.
            if (!timesOut)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            inside = false;
        };
        ASSERT_EQ(engine.set(Param::JobText, Variant(fakeJob(2))), S_OK);
        ASSERT_EQ(engine.control->Start(), S_OK);
        ASSERT_TRUE(waitFor([&] { return inside.load(); }, kWaitBound, "the first callback"));
        std::atomic<bool> detaching{false};
        std::atomic<bool> returned{false};
        bool insideAtReturn = true;
        bool insideAtRepeat = true;
        HRESULT hr = E_FAIL;
        HRESULT repeated = E_FAIL;
        std::thread detacher([&] {
            detaching = true;
            hr = engine.control->SetCallback(nullptr);
            insideAtReturn = inside.load();
            // A repeated detach waits for the same call, though no callback is attached any more.
            if (timesOut) {
                repeated = engine.control->SetCallback(nullptr);
                insideAtRepeat = inside.load();
            }
            returned = true;
        });
        // Past the bound both detaches give up while the callback is held; within it the callback
        // goes on once the detach has begun.
        EXPECT_TRUE(waitFor([&] { return timesOut ? returned.load() : detaching.load(); }, kWaitBound,
                            timesOut ? "both detaches to give up" : "the detach to begin"));
        release = true;
        detacher.join();
        EXPECT_EQ(hr, timesOut ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK);
        EXPECT_EQ(insideAtReturn, timesOut);
        if (timesOut) {
            EXPECT_EQ(repeated, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
            EXPECT_TRUE(insideAtRepeat);
            faults.waitBound = std::chrono::milliseconds(10'000);
            EXPECT_EQ(engine.control->SetCallback(nullptr), S_OK);
            EXPECT_FALSE(inside.load());
        }
        ASSERT_TRUE(engine.waitIdle());
        EXPECT_EQ(runner.calls.load(), 2);
        EXPECT_EQ(engine.recorder->sequence(), QStringLiteral("S"));
    }
}

// Stopping indexing returns once the task has closed its file (the caller moves or deletes it
// next); a task that takes longer than the bound makes the stop fail, never answer S_OK.
TEST(EditEngineContract, StoppingIndexingReturnsOnceTheFileIsClosed)
{
    const QString dir = TestEnv::makeTempDir();
    for (const bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut ? "past the bound" : "within the bound");
        FaultPlan faults;
        faults.waitBound = std::chrono::milliseconds(timesOut ? 100 : 10'000);
        std::atomic<bool> writing{false};
        std::atomic<bool> closed{false};
        std::atomic<bool> mayClose{false};
        // An indexation that notices the stop, then takes a while to close its file: past the bound
        // until the test has seen the stop give up.
        TaskRunner runner = [&](const KVN_TimeLine &task, int, int, JobState &, RunContext &context,
                                QString &) -> HRESULT {
            QFile file(task.groups[0].output);
            if (!file.open(QIODevice::WriteOnly))
                return E_FAIL;
            writing = true;
            EXPECT_TRUE(waitFor([&] { return context.stopRequested(); }, kWaitBound, "the stop"));
            if (timesOut)
                EXPECT_TRUE(waitFor([&] { return mayClose.load(); }, kWaitBound, "the test to let the file close"));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            file.close();
            closed = true;
            return E_ABORT;
        };
        Engine engine(runner, &faults);
        ASSERT_EQ(engine.set(Param::Source, Variant(TestEnv::fixture(QStringLiteral("mpeg2_ts_2audio.ts")))), S_OK);
        ASSERT_EQ(engine.set(Param::IndexOutput, Variant(dir + QStringLiteral("/index.mlmix"))), S_OK);
        ASSERT_EQ(engine.set(Param::StartIndexing, Variant(true)), S_OK);
        ASSERT_TRUE(waitFor([&] { return writing.load(); }, kWaitBound, "the index file to be open"));
        const HRESULT hr = engine.set(Param::StartIndexing, Variant(false));
        EXPECT_EQ(closed.load(), !timesOut);
        mayClose = true;
        EXPECT_EQ(hr, timesOut ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK);
        ASSERT_TRUE(engine.recorder->waitForStops(1));
        EXPECT_TRUE(closed.load());
    }
}

// FFmpeg's messages go to the engine's log, levels named, a line sent in pieces kept whole and the
// ones below FFmpeg's level dropped; nothing reaches standard error while the log is on. With it
// off, only errors go to standard error.
TEST(EditEngineContract, FFmpegMessagesGoToTheEngineLog)
{
    const QString dir = TestEnv::makeTempDir();
    Engine engine;
    ASSERT_EQ(engine.set(Param::LogFolder, Variant(dir)), S_OK);
    const auto sendAll = [] {
        av_log(nullptr, AV_LOG_WARNING, "non-existing PPS %d referenced\n", 0);
        av_log(nullptr, AV_LOG_ERROR, "decode_slice_header error, ");
        av_log(nullptr, AV_LOG_ERROR, "picture %d\n", 7);
        av_log(nullptr, AV_LOG_DEBUG, "a detail\n");
    };
    testing::internal::CaptureStderr();
    sendAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    QFile file(dir + QStringLiteral("/KVN_EditEngine.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("FFmpeg warning: non-existing PPS 0 referenced\r\n"
                                         "FFmpeg error: decode_slice_header error, picture 7\r\n"));
    file.close();

    // A thread working for another engine, whose log is off, sends its errors to standard error, not
    // to this engine's log.
    int other = 0;
    testing::internal::CaptureStderr();
    std::thread([&] {
        const FfmpegLogScope scope(&other);
        sendAll();
    }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "decode_slice_header error, picture 7\n");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("FFmpeg error"), 1);
    file.close();

    ASSERT_EQ(engine.set(Param::LogFolder, Variant(QString())), S_OK);
    testing::internal::CaptureStderr();
    sendAll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "decode_slice_header error, picture 7\n");
}

// FFmpeg has one log callback for the process, while the engine's module and this program each hold
// a copy of the engine's code with its own logs: whichever copy made an engine last, an engine just
// made takes FFmpeg's messages to its own log.
TEST(EditEngineContract, EachEngineMadeTakesFFmpegsMessagesToItsLog)
{
    const ComponentModuleEntry create = engineModuleEntry();
    ASSERT_NE(create, nullptr);
    const bool fromModule[] = {false, true, false, true};
    for (std::size_t i = 0; i < std::size(fromModule); ++i) {
        SCOPED_TRACE(fromModule[i] ? "the module's engine" : "this program's engine");
        const QString dir = TestEnv::makeTempDir();
        const Variant folder(dir);
        ComPtr<IModuleConfig> config;
        if (fromModule[i]) {
            void *object = nullptr;
            ASSERT_EQ(create(&CLSID_EditEngineControl, &IID_IModuleConfig, &object), S_OK);
            config = ComPtr<IModuleConfig>::attach(static_cast<IModuleConfig *>(object));
        } else {
            config = ComPtr<IEditEngineControl>(platform::makeCom<CEditEngineControl>().get())
                         .as<IModuleConfig>(IID_IModuleConfig);
        }
        ASSERT_EQ(config->SetValue(&Param::LogFolder, &folder), S_OK);
        av_log(nullptr, AV_LOG_ERROR, "message %d\n", static_cast<int>(i));
        config.reset();
        QFile file(dir + QStringLiteral("/KVN_EditEngine.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("FFmpeg error: message ") + QByteArray::number(i) + "\r\n");
    }
}
