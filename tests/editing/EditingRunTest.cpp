#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"

#include "../common/TestEnv.h"

#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using clipwright::test::TestEnv;

namespace {

// An engine that records what it is given and whose callbacks the test fires from a thread of its own.
class ScriptedEngine : public platform::RefCounted<IEditEngineControl, IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &, void **) override { return E_NOINTERFACE; }
    HRESULT Start() override
    {
        ++starts;
        return startResult;
    }
    HRESULT Stop() override
    {
        ++stops;
        return S_OK;
    }
    HRESULT GetProgress(std::int32_t *percent) override
    {
        *percent = -1;
        return S_OK;
    }
    HRESULT SetCallback(IEditEngineControlCB *cb) override
    {
        callback = platform::ComPtr<IEditEngineControlCB>(cb);
        return S_OK;
    }
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        if (*parameter == editengine::Param::FlagsSet)
            setBits.push_back(value->toUInt32());
        else if (*parameter == editengine::Param::FlagsClear)
            clearBits.push_back(value->toUInt32());
        else if (*parameter == editengine::Param::GifSettings)
            gifBytes = value->toBytes().size;
        else if (*parameter == editengine::Param::JobFile)
            jobFile = value->toText();
        else if (*parameter == editengine::Param::JobText)
            jobText = value->toText();
        return S_OK;
    }
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        if (*parameter == editengine::Param::FlagsSet) {
            *value = platform::Variant(std::uint32_t{0});
            return S_OK;
        }
        return E_FAIL;
    }
    HRESULT CommitChanges(platform::Variant *) override
    {
        ++commits;
        return commitResult;
    }

    // Fires the callbacks as the engine's worker would, while the GUI thread keeps serving.
    void runOnWorker(const std::function<void(IEditEngineControlCB &)> &script)
    {
        std::atomic<bool> done = false;
        std::thread worker([&] {
            script(*callback.get());
            done = true;
        });
        platform::ui::WaitPumping([&] { return done.load(); }, 30000);
        worker.join();
    }

    platform::ComPtr<IEditEngineControlCB> callback;
    HRESULT startResult = S_OK;
    HRESULT commitResult = S_OK;
    int starts = 0, stops = 0, commits = 0;
    std::vector<std::uint32_t> setBits, clearBits;
    std::size_t gifBytes = 0;
    QString jobFile, jobText;
};

class FakeHost : public editing::IRunHost
{
public:
    FakeHost() { progress.SetClock([this] { return clock; }); }
    QWidget *GetWidget() override { return &view; }
    CDialogProgress *GetProgressWindow() override { return &progress; }
    void StartRunTimer() override
    {
        timerOn = true;
        ++timerStarts;
    }
    void KillRunTimer() override { timerOn = false; }
    void PauseBeforeRun() override {}
    void TemporaryDestroyGraphs() override { graphsReleased = true; }
    HRESULT RestoreGraphsAfterRun() override
    {
        graphsReleased = false;
        restoreThread = std::this_thread::get_id();
        ++restores;
        return S_OK;
    }
    void UpdateOutputSize() override {}
    void LeaveTray() override {}
    bool BrowseOutputOnComplete() override { return false; }
    void ShowFilesInExplorer(const QStringList &) override {}
    void ShowFileInExplorer(const QString &) override {}
    bool CloseAppAfterTrim() override { return closeAfter; }
    void PostCloseApplication() override { ++closes; }
    editing::IBatchManager *GetBatchManager() override { return nullptr; }

    QWidget view;
    CDialogProgress progress;
    std::uint32_t clock = 1000;
    bool timerOn = false, graphsReleased = false, closeAfter = false;
    int timerStarts = 0, restores = 0, closes = 0;
    std::thread::id restoreThread;
};

KVN_TimeLines threeTasks()
{
    KVN_TimeLines root;
    for (int i = 0; i < 3; ++i) {
        editing::FragmentSpec spec;
        spec.start = i * 10'000'000;
        spec.stop = spec.start + 5'000'000;
        spec.sourcePath = QStringLiteral("/v/clip.mp4");
        spec.outputName = QStringLiteral("/v/out%1.mp4").arg(i + 1);
        root.timelines.push_back(editing::MakeFragmentTask(spec));
    }
    return root;
}

class EditingRunTest : public ::testing::Test
{
protected:
    EditingRunTest() : engine(new ScriptedEngine), run(host, engine, engine) { run.Attach(); }
    ~EditingRunTest() override
    {
        run.Detach();
        engine->Release();
    }

    FakeHost host;
    ScriptedEngine *engine;
    editing::EditingRun run;
};

// Three outputs: the progress moves on twice, the third stop ends the run with one box, 62:05.
TEST_F(EditingRunTest, JobOfThreeOutputs)
{
    for (const bool closeAfter : {true, false}) {
        SCOPED_TRACE(closeAfter);
        host.closeAfter = closeAfter;
        host.closes = 0;
        platform::ui::ModalScript script;
        script.answerDialog(421, closeAfter ? 1 : 0);
        ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
        EXPECT_TRUE(run.IsBatchRun());
        EXPECT_TRUE(host.graphsReleased);
        EXPECT_TRUE(host.timerOn);
        const QString jobFile = run.m_tempJobPath;
        EXPECT_EQ(engine->jobFile, jobFile);
        EXPECT_TRUE(QFile::exists(jobFile));
        EXPECT_EQ(engine->gifBytes, sizeof(EditEngineGifSettings));
        EXPECT_EQ(engine->clearBits, (std::vector<std::uint32_t>{0x8000, 0x100000, 0x80000, 0x200000, 0x2000, 0x4000}));
        engine->clearBits.clear();

        const std::thread::id gui = std::this_thread::get_id();
        engine->runOnWorker([&](IEditEngineControlCB &cb) {
            cb.OnStarted();
            cb.OnStopped();
            cb.OnStopped();
            host.clock += 3725'000;
            cb.OnStopped();
        });
        EXPECT_EQ(host.progress.GetCurrentOutput(), 2);
        EXPECT_EQ(host.timerStarts, 3); // the start and two moves on
        EXPECT_FALSE(host.timerOn);
        EXPECT_EQ(host.restores, closeAfter ? 1 : 2);
        EXPECT_EQ(host.restoreThread, gui);
        EXPECT_FALSE(host.graphsReleased);
        EXPECT_FALSE(run.IsBatchRun());
        EXPECT_FALSE(QFile::exists(jobFile));
        EXPECT_TRUE(run.IsRunFinished());
        ASSERT_EQ(script.asked().size(), closeAfter ? 2u : 1u);
        EXPECT_EQ(script.asked()[0].dialogId, 449);
        EXPECT_EQ(host.closes, closeAfter ? 1 : 0);
        EXPECT_EQ(engine->stops, 0);
        host.timerStarts = 0;
    }
}

TEST_F(EditingRunTest, ResultBoxText)
{
    platform::ui::ModalScript script;
    QString shown;
    script.answerDialog(449, [&](platform::ui::Dialog &dialog) {
        shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    KVN_TimeLines root;
    root.timelines.push_back(editing::MakeFragmentTask({}));
    ASSERT_TRUE(run.StartTrimJob(root, {}));
    engine->runOnWorker([&](IEditEngineControlCB &cb) {
        cb.OnStarted();
        host.clock += 3725'000;
        cb.OnStopped();
    });
    EXPECT_EQ(shown, QStringLiteral("Trimming process has been finished.\nTotal processing time: 62:05"));
}

// An error before the stop: the error box only. Disk full ends the job at once with its own box.
TEST_F(EditingRunTest, ErrorsEndTheRun)
{
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK, QStringLiteral("cannot write"));
        host.closeAfter = true;
        ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
        engine->runOnWorker([&](IEditEngineControlCB &cb) {
            cb.OnStarted();
            cb.OnStopped();
            cb.OnStopped();
            cb.OnError(static_cast<std::int32_t>(0x80070005), u"cannot write /v/out3.mp4");
            cb.OnStopped();
        });
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].kind, platform::ui::ModalRequest::Kind::MessageBox);
        EXPECT_EQ(script.asked()[0].caption, QStringLiteral("Korvane Video Editing Engine error"));
        EXPECT_EQ(host.closes, 0); // no "completed successfully" countdown after a failure
        EXPECT_TRUE(run.WasErrorReported());
    }
    {
        platform::ui::ModalScript script;
        script.answerMessageBox(IDOK, QStringLiteral("not enough space"));
        ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
        engine->runOnWorker([&](IEditEngineControlCB &cb) {
            cb.OnStarted();
            cb.OnError(static_cast<std::int32_t>(0x80070070), u"disk full");
            cb.OnStopped();
            cb.OnStopped(); // the one more stop that follows the engine's Stop
        });
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("There is not enough space on the disk!"));
        EXPECT_EQ(engine->stops, 1);
        EXPECT_EQ(host.restores, 2);
        EXPECT_FALSE(run.IsBatchRun());
    }
}

// Cancel: the engine stops, no box, no countdown.
TEST_F(EditingRunTest, Cancel)
{
    platform::ui::ModalScript script;
    host.closeAfter = true;
    ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
    EXPECT_EQ(host.progress.OnButtonCancel(), S_OK);
    EXPECT_EQ(engine->stops, 1);
    engine->runOnWorker([&](IEditEngineControlCB &cb) {
        cb.OnStarted();
        cb.OnStopped();
    });
    EXPECT_TRUE(script.asked().empty());
    EXPECT_EQ(host.closes, 0);
    EXPECT_EQ(host.restores, 1);
    EXPECT_FALSE(run.IsBatchRun());
}

// Failed starts: told once, graphs back, no timer, no job file, the batch-run flag clear.
TEST_F(EditingRunTest, FailedStarts)
{
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK).persistent();
    engine->startResult = E_OUTOFMEMORY;
    EXPECT_FALSE(run.StartTrimJob(threeTasks(), {}));
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_FALSE(host.timerOn);
    EXPECT_FALSE(host.graphsReleased);
    EXPECT_EQ(host.restores, 1);
    EXPECT_FALSE(QFile::exists(engine->jobFile));
    EXPECT_FALSE(run.StartSingleOutput(QStringLiteral("<timelines/>"), {}, false, QString(), QString()));
    ASSERT_EQ(script.asked().size(), 2u);
    for (const auto &asked : script.asked())
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Can't start trim process ( "))) << asked.text.toStdString();

    // A refused commit: the parameters box, nothing started.
    engine->startResult = S_OK;
    engine->commitResult = 1;
    EXPECT_FALSE(run.StartTrimJob(threeTasks(), {}));
    EXPECT_EQ(engine->starts, 2);
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_FALSE(QFile::exists(engine->jobFile));

    // A name the writer refuses: its message, no engine call.
    KVN_TimeLines bad = threeTasks();
    bad.timelines[0].groups[0].output = QStringLiteral("/v/a\"b.mp4");
    EXPECT_FALSE(run.StartTrimJob(bad, {}));
    EXPECT_EQ(script.asked().size(), 4u);
    EXPECT_FALSE(run.IsBatchRun());
}

// The kept-interval check and the failure text of a code the table lacks.
TEST(EditingChecksTest, IntervalKeptAndErrorText)
{
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK).persistent();
    KVN_TimeLines none;
    none.timelines.push_back(editing::MakeFragmentTask({}));
    EXPECT_FALSE(editing::CheckIntervalKept(none, nullptr));
    none.timelines[0].groups[0].tracks[0].clips.clear();
    EXPECT_TRUE(editing::CheckIntervalKept(none, nullptr));
    EXPECT_TRUE(editing::CheckIntervalKept(KVN_TimeLines{}, nullptr));
    editing::ShowDirectShowError(nullptr, QStringLiteral("Indexing failed"), static_cast<HRESULT>(0x8123ABCD));
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_TRUE(script.asked()[0].text.startsWith(QStringLiteral("Please select at least one interval to be kept.")));
    EXPECT_EQ(script.asked()[2].text, QStringLiteral("Indexing failed\nUnknown Error. HRESULT: 0x8123abcd"));
}

} // namespace
