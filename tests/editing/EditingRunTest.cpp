/*
 * Runs EditingRun against a scripted engine, a fake host window and a fake batch list, and later
 * against the real engine module. A start writes a job, commits it and starts the engine; after
 * that the engine's callbacks drive the run. The tests fire those callbacks from a second thread
 * while the GUI thread pumps messages, because the run finishes its work on the GUI thread. A stop
 * ends one output or one task, and the last stop ends the run, puts the graphs back and shows the
 * result. The real-engine tests measure the written files with ffprobe.
 */
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"

#include "../common/FakeEngineBase.h"
#include "../common/NullBatchManager.h"
#include "../common/TestEnv.h"

#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <tuple>
#include <thread>

using clipwright::test::TestEnv;

namespace {

// An engine that records what it is given and whose callbacks the test fires from a thread of its own.
class ScriptedEngine : public clipwright::test::FakeEngineBase
{
public:
    // Counts the call even when it is told to fail, so a test can tell a refused start from one
    // that was not tried.
    HRESULT Start() override
    {
        ++starts;
        return startResult;
    }
    // Only counts the request. No stop callback follows by itself; a test that needs one fires it.
    HRESULT Stop() override
    {
        ++stops;
        return S_OK;
    }
    // Records the parameters that the tests look at and accepts the others with S_OK. Set bits are
    // only noted down, while cleared bits also change flagWord, which is what GetValue reports. A
    // test that needs a flag to be on must therefore write flagWord itself.
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        if (*parameter == editengine::Param::FlagsSet)
            setBits.push_back(value->toUInt32());
        else if (*parameter == editengine::Param::FlagsClear) {
            clearBits.push_back(value->toUInt32());
            flagWord &= ~value->toUInt32();
        } else if (*parameter == editengine::Param::GifSettings)
            gifBytes = value->toBytes().size;
        else if (*parameter == editengine::Param::JobFile)
            jobFile = value->toText();
        else if (*parameter == editengine::Param::JobText)
            jobText = value->toText();
        return S_OK;
    }
    // Answers from three sources in order: the flag word, the queue of output states, then the
    // values table. A parameter found in none of them fails with E_FAIL.
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        if (*parameter == editengine::Param::FlagsSet) {
            *value = platform::Variant(flagWord);
            return S_OK;
        }
        if (*parameter == editengine::Param::OutputState) {
            // Counted before the queue is looked at, so the failed read that ends a wait counts as
            // well.
            ++stateReads;
            if (outputStates.empty())
                return E_FAIL;
            *value = platform::Variant(outputStates.front());
            outputStates.erase(outputStates.begin());
            return S_OK;
        }
        for (const auto &[id, answer, result] : values)
            if (id == *parameter) {
                *value = answer;
                // The value is stored whatever the result is, so a test can pair a plausible
                // number with S_FALSE and see whether the caller looks at the result.
                return result;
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
        // Written by the worker and read by the GUI thread, hence atomic.
        std::atomic<bool> done = false;
        std::thread worker([&] {
            // Needs an attached run, since the callback pointer comes from Attach.
            script(*callback().get());
            done = true;
        });
        // Joining at once would block the GUI thread, and work that the run hands to it would not
        // be served while the script waits. The pump goes on until the script is through or 30
        // seconds have passed; the join comes after it.
        platform::ui::WaitPumping([&] { return done.load(); }, 30000);
        worker.join();
    }

    HRESULT startResult = S_OK;
    HRESULT commitResult = S_OK;
    int starts = 0, commits = 0;
    std::vector<std::uint32_t> setBits, clearBits;
    std::size_t gifBytes = 0;
    QString jobFile, jobText;
    std::uint32_t flagWord = 0;
    std::vector<std::int32_t> outputStates; // answered in turn; a failed read after the last
    int stateReads = 0;
    // Status answers: parameter, value, result.
    std::vector<std::tuple<GUID, platform::Variant, HRESULT>> values;
};

// Stands in for the window that owns the run and turns its requests into flags and counters. The
// timer is only a flag: no tick comes by itself, and tests call OnRunTimer where they want one.
class FakeHost : public editing::IRunHost
{
public:
    FakeHost()
    {
        // Replaces the progress window's clock, so elapsed times are exact and a test can let an
        // hour pass at once.
        progress.SetClock([this] { return clock.load(); });
    }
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
    // Undoes TemporaryDestroyGraphs. The thread is kept because the stop arrives on the worker
    // while the graphs must be restored on the GUI thread.
    HRESULT RestoreGraphsAfterRun() override
    {
        graphsReleased = false;
        restoreThread = std::this_thread::get_id();
        ++restores;
        return S_OK;
    }
    void UpdateOutputSize() override { ++sizeUpdates; }
    void LeaveTray() override {}
    bool BrowseOutputOnComplete() override { return false; }
    void ShowFilesInExplorer(const QStringList &) override {}
    void ShowFileInExplorer(const QString &) override {}
    bool CloseAppAfterTrim() override { return closeAfter; }
    void PostCloseApplication() override { ++closes; }
    editing::IBatchManager *GetBatchManager() override { return batch; }

    QWidget view;
    CDialogProgress progress;
    std::atomic<std::uint32_t> clock = 1000; // advanced by the worker, read by the progress window's timer
    bool timerOn = false, graphsReleased = false, closeAfter = false;
    int timerStarts = 0, restores = 0, closes = 0, sizeUpdates = 0;
    std::thread::id restoreThread;
    // Points to a batch that lives in the test body. Tests that set it reset it to null at the
    // end, because the fixture outlives that batch.
    editing::IBatchManager *batch = nullptr;
};

// A batch list whose answers are scripted and whose log is kept as "level text", for example "1
// Write failed.", so that one comparison covers level, wording and order.
class FakeBatch : public clipwright::test::NullBatchManager
{
public:
    void AddLogLine(const QString &text, int level) override { lines << QString::number(level) + u' ' + text; }
    // Answer 1 takes the task over and leaves the caller's pointer empty, 0 reports a name
    // conflict and -1 refuses. With no scripted answer left the task is taken. The output name is
    // noted first, because the task may be moved away afterwards.
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override
    {
        offered << task->groups[0].output;
        const int answer = answers.empty() ? 1 : answers.takeFirst();
        if (answer == 1)
            added = std::move(task);
        return answer;
    }
    int GetTaskCount() override { return static_cast<int>(queue.size()); }
    // Writes a real job file from copies of the queued tasks, so the queue can still be read by
    // GetQueuedTask afterwards. With writable off it fails before a file is created.
    bool SaveTaskList(const QString &path, int selection) override
    {
        savedSelection = selection;
        if (!writable)
            return false;
        KVN_TimeLines root;
        for (const KVN_TimeLine &task : queue) {
            KVN_TimeLine copy;
            copy.Assign(task);
            root.timelines.push_back(std::move(copy));
        }
        QString error;
        const QString text = editing::WriteJobText(root, &error);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
    }
    int GetQueuedTaskCount() override { return static_cast<int>(queue.size()); }
    // Fills in the task and returns its row, or -1 outside the queue. Position 0 gives row 1,
    // which the log shows counted from one as "task #2"; this keeps a mix-up of row and position
    // visible.
    int GetQueuedTask(int position, KVN_TimeLine &task) override
    {
        if (position < 0 || position >= static_cast<int>(queue.size()))
            return -1;
        task.Assign(queue[static_cast<std::size_t>(position)]);
        return position + 1; // rows of the list, not positions in the queue
    }
    QString GetTaskListFileName() override { return QStringLiteral("/lists/holiday.xtl"); }

    QStringList lines;
    QList<int> answers;
    QStringList offered;
    std::unique_ptr<KVN_TimeLine> added;
    std::vector<KVN_TimeLine> queue;
    bool writable = true;
    int savedSelection = -1;
};

// A conflicting name is replaced by the user's choice and the task offered again; Cancel stops.
KVN_TimeLine namedTask(const QString &output)
{
    // Everything but the output name stays at the defaults of the spec. The task still has a clip,
    // so it counts as one that writes something.
    editing::FragmentSpec spec;
    spec.outputName = output;
    return editing::MakeFragmentTask(spec);
}

TEST(BatchTaskTest, AddTaskToBatchWithRename)
{
    KVN_TimeLine task = namedTask(QStringLiteral("/v/a.mp4"));
    int asked = 0;
    // The new name is stored before the answer is given, and the counter is shared by the cases
    // below. The first two questions give b1 and b2 and go on. The third comes in the cancelled
    // case and returns false, so its name is not offered.
    const auto askName = [&](QString &name) {
        name = QStringLiteral("/v/b%1.mp4").arg(++asked);
        return asked < 3;
    };
    FakeBatch batch;
    batch.answers = {0, 0, 1};
    editing::AddTaskToBatchWithRename(batch, &task, nullptr, askName);
    EXPECT_EQ(batch.offered, (QStringList{"/v/a.mp4", "/v/b1.mp4", "/v/b2.mp4"}));
    ASSERT_TRUE(batch.added);
    EXPECT_EQ(task.groups[0].output, QStringLiteral("/v/a.mp4")); // the caller's task is left as it was

    FakeBatch cancelled;
    cancelled.answers = {0};
    // Without a task the callback builds one. The conflict leads to the third question, which
    // cancels, so the offered list holds just the first name.
    editing::AddTaskToBatchWithRename(
        cancelled, nullptr, [] { return std::make_unique<KVN_TimeLine>(namedTask(QStringLiteral("/v/c.mp4"))); },
        askName);
    EXPECT_EQ(cancelled.offered, QStringList{"/v/c.mp4"});
    EXPECT_FALSE(cancelled.added);

    FakeBatch refused;
    // A refusal is not a name conflict: no new name is asked for and the task is not offered
    // again.
    refused.answers = {-1};
    editing::AddTaskToBatchWithRename(refused, &task, nullptr, askName);
    EXPECT_EQ(refused.offered.size(), 1);
    EXPECT_FALSE(refused.added);
    // Nothing to offer without a task or a build.
    editing::AddTaskToBatchWithRename(refused, nullptr, nullptr, askName);
    EXPECT_EQ(refused.offered.size(), 1);
}

// Three half-second fragments in units of 100 ns: 0 to 5,000,000, then 10,000,000 to 15,000,000
// and 20,000,000 to 25,000,000. Each has its own output, so the engine is expected to stop three
// times.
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

// Connects a fresh run to the scripted engine for each test. The members are initialised in the
// order of their declaration, so host and engine must stay above run, which is built from them.
class EditingRunTest : public ::testing::Test
{
protected:
    // The same object serves as the control and as the configuration interface, so parameters and
    // callbacks meet in one place.
    EditingRunTest() : engine(new ScriptedEngine), run(host, engine, engine) { run.Attach(); }
    ~EditingRunTest() override
    {
        // Detached while the engine is certain to exist; the test's own reference is given up
        // after that.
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
    // Both passes use the same run, which also shows that a finished run can be started again.
    // Counters that are not reset add up over the passes.
    for (const bool closeAfter : {true, false}) {
        SCOPED_TRACE(closeAfter);
        host.closeAfter = closeAfter;
        host.closes = 0;
        platform::ui::ModalScript script;
        // Dialog 421 is the countdown before closing, and 1 lets it close the application. In the
        // second pass it does not come up, so its answer goes unused.
        script.answerDialog(421, closeAfter ? 1 : 0);
        ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
        EXPECT_TRUE(run.IsBatchRun());
        EXPECT_TRUE(host.graphsReleased);
        EXPECT_TRUE(host.timerOn);
        const QString jobFile = run.m_tempJobPath;
        EXPECT_EQ(engine->jobFile, jobFile);
        EXPECT_TRUE(QFile::exists(jobFile));
        EXPECT_EQ(engine->gifBytes, sizeof(EditEngineGifSettings));
        // A vector comparison pins the order of the clears as well as the bits. The record is
        // emptied below so that the second pass can compare against the same list.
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
        // The index counts from 0, so 2 is the third output. The last stop ends the run instead of
        // moving on.
        EXPECT_EQ(host.progress.GetCurrentOutput(), 2);
        EXPECT_EQ(host.timerStarts, 3); // the start and two moves on
        EXPECT_FALSE(host.timerOn);
        // Not reset between the passes, so it reads 1 and then 2: one restore per run.
        EXPECT_EQ(host.restores, closeAfter ? 1 : 2);
        EXPECT_EQ(host.restoreThread, gui);
        EXPECT_FALSE(host.graphsReleased);
        EXPECT_FALSE(run.IsBatchRun());
        EXPECT_FALSE(QFile::exists(jobFile));
        EXPECT_TRUE(run.IsRunFinished());
        ASSERT_EQ(script.asked().size(), closeAfter ? 2u : 1u);
        EXPECT_EQ(script.asked()[0].dialogId, 449);
        EXPECT_EQ(host.closes, closeAfter ? 1 : 0);
        // The engine came to its end by itself, so the run must not ask it to stop.
        EXPECT_EQ(engine->stops.load(), 0);
        host.timerStarts = 0;
    }
}

TEST_F(EditingRunTest, ResultBoxText)
{
    platform::ui::ModalScript script;
    QString shown;
    // The message is copied inside the handler, while the dialog object exists.
    script.answerDialog(449, [&](platform::ui::Dialog &dialog) {
        shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    KVN_TimeLines root;
    root.timelines.push_back(editing::MakeFragmentTask({}));
    ASSERT_TRUE(run.StartTrimJob(root, {}));
    engine->runOnWorker([&](IEditEngineControlCB &cb) {
        cb.OnStarted();
        // 3,725,000 ms are 3725 seconds, or 62 minutes and 5 seconds. The box counts minutes past
        // 60 instead of turning them into hours.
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
        // Stays on for the second block too. The countdown would show up as an extra request, so
        // the counts of one box also prove that it was left out.
        host.closeAfter = true;
        ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
        engine->runOnWorker([&](IEditEngineControlCB &cb) {
            cb.OnStarted();
            cb.OnStopped();
            cb.OnStopped();
            // The error belongs to the third output, after two good stops. It is stored when it
            // comes and shown when the last stop ends the run.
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
            // 0x80070070 is the Windows code for a full disk. The run does not wait for the
            // remaining outputs: it asks the engine to stop, once, and shows its own wording in
            // place of the engine's text.
            cb.OnError(static_cast<std::int32_t>(0x80070070), u"disk full");
            cb.OnStopped();
            cb.OnStopped(); // the one more stop that follows the engine's Stop
        });
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("There is not enough space on the disk!"));
        EXPECT_EQ(engine->stops.load(), 1);
        // One restore per block. The stop that comes after the run's end must not add another.
        EXPECT_EQ(host.restores, 2);
        EXPECT_FALSE(run.IsBatchRun());
    }
}

// Timer 2 during a job: the names as file names, an output percent read with S_FALSE skipped.
TEST_F(EditingRunTest, JobProgressStep)
{
    ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
    // The order matters, since the test changes entries 2 and 3 by index below. The 40 comes with
    // S_FALSE and the overall percent is -1, so the first tick leaves the shown percent at 0.
    engine->values = {
        {editengine::Param::Source, platform::Variant(QStringLiteral("/v/clip.mp4")), S_OK},
        {editengine::Param::Output, platform::Variant(QStringLiteral("/v/out2.mp4")), S_OK},
        {editengine::Param::OutputPercent, platform::Variant(std::int32_t{40}), S_FALSE},
        {editengine::Param::OverallPercent, platform::Variant(std::int32_t{-1}), S_OK},
    };
    run.OnRunTimer();
    EXPECT_EQ(host.progress.GetInputFileName(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(host.progress.GetOutputFileName(), QStringLiteral("out2.mp4"));
    EXPECT_EQ(host.progress.GetPercent(), 0);
    std::get<2>(engine->values[2]) = S_OK;
    // With both reads now valid, GetPercent gives the overall 55 and not the 40 of the current
    // output.
    std::get<1>(engine->values[3]) = platform::Variant(std::int32_t{55});
    run.OnRunTimer();
    EXPECT_EQ(host.progress.GetPercent(), 55);
}

// In a batch run the engine's text goes to the batch log; only the disk-full box is shown.
TEST_F(EditingRunTest, ErrorReportInABatch)
{
    FakeBatch batch;
    host.batch = &batch;
    run.SetBatchRun(true);
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK).persistent();
    // The store and report steps are called directly, without an engine. The first code gives a
    // log line alone, the second a log line and the box.
    run.StoreEngineError(static_cast<std::int32_t>(0x80004005), QStringLiteral("cannot read"));
    run.ReportEngineError(&host.view);
    run.StoreEngineError(static_cast<std::int32_t>(0x80070070), QStringLiteral("disk full"));
    run.ReportEngineError(&host.view);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, QStringLiteral("There is not enough space on the disk!"));
    EXPECT_EQ(batch.lines, (QStringList{QStringLiteral("1 Korvane Video Editing Engine error: cannot read"),
                                        QStringLiteral("1 Korvane Video Editing Engine error: disk full")}));
    // Code 0 shows nothing.
    run.ClearEngineError();
    // Back to the mode in which an engine error does bring up a box, so the unchanged count below
    // is due to the cleared code and not to the batch.
    run.SetBatchRun(false);
    run.ReportEngineError(&host.view);
    EXPECT_EQ(script.asked().size(), 1u);
    host.batch = nullptr;
}

// Cancel: the engine stops, no box, no countdown.
TEST_F(EditingRunTest, Cancel)
{
    platform::ui::ModalScript script;
    host.closeAfter = true;
    ASSERT_TRUE(run.StartTrimJob(threeTasks(), {}));
    // Cancel only asks the engine to stop. The run ends with the stop callback fired below, which
    // is where the graphs come back.
    EXPECT_EQ(host.progress.OnButtonCancel(), S_OK);
    EXPECT_EQ(engine->stops.load(), 1);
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
    // The engine was given the path before the start failed, so the fake still knows the name and
    // the test can see that the file was removed.
    EXPECT_FALSE(QFile::exists(engine->jobFile));
    EXPECT_FALSE(run.StartSingleOutput(QStringLiteral("<timelines/>"), {}, false, QString(), QString()));
    ASSERT_EQ(script.asked().size(), 2u);
    for (const auto &asked : script.asked())
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("Can't start trim process ( "))) << asked.text.toStdString();

    // A refused commit: the parameters box, nothing started.
    engine->startResult = S_OK;
    // A positive result is a success by the usual HRESULT test. The commit must return exactly
    // S_OK for the run to go on.
    engine->commitResult = 1;
    EXPECT_FALSE(run.StartTrimJob(threeTasks(), {}));
    // Still the two starts from above: the refused commit did not reach Start.
    EXPECT_EQ(engine->starts, 2);
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_FALSE(QFile::exists(engine->jobFile));

    // A name the writer refuses: its message, no engine call.
    KVN_TimeLines bad = threeTasks();
    // The quote makes the job writer refuse the name. The fourth box is its message, after two
    // failed starts and one refused commit.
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
    // The result is true when nothing is kept and the box has been shown. A task with a clip gives
    // false and no box; a task without clips and a root without tasks both give true.
    EXPECT_FALSE(editing::CheckIntervalKept(none, nullptr));
    none.timelines[0].groups[0].tracks[0].clips.clear();
    EXPECT_TRUE(editing::CheckIntervalKept(none, nullptr));
    EXPECT_TRUE(editing::CheckIntervalKept(KVN_TimeLines{}, nullptr));
    editing::ShowDirectShowError(nullptr, QStringLiteral("Indexing failed"), static_cast<HRESULT>(0x8123ABCD));
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_TRUE(script.asked()[0].text.startsWith(QStringLiteral("Please select at least one interval to be kept.")));
    // The third box, after the two interval messages. An unknown code is printed as eight
    // lower-case hex digits.
    EXPECT_EQ(script.asked()[2].text, QStringLiteral("Indexing failed\nUnknown Error. HRESULT: 0x8123abcd"));
}

} // namespace

#include "platform/base/ModuleEntry.h"

#include <QProcess>

#include <dlfcn.h>

namespace {

// Length of a file in seconds, or -1 when ffprobe is absent, fails or takes over 30 seconds. As a
// length is not negative, -1 fails the lower bounds in the tests.
double probeDuration(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
        return -1;
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// The video packets of a file in decode order: presentation time, key flag, MD5 of the data.
struct Packet
{
    double time;
    bool key;
    QString hash;
};
// Returns an empty list when the probe fails, which the callers catch with their own assertions.
// Lines without exactly three fields are skipped.
std::vector<Packet> videoPackets(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,flags,data_hash"),
                 QStringLiteral("-show_data_hash"), QStringLiteral("MD5"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    std::vector<Packet> packets;
    if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
        return packets;
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(u',');
        if (fields.size() == 3)
            packets.push_back({fields[0].toDouble(), fields[1].startsWith(u'K'), fields[2]});
    }
    return packets;
}

// The output's first video packet is the source's key frame at or before the mark, copied.
void expectStartsOnKeyFrameBefore(const QString &source, const QString &output, double mark)
{
    const Packet *key = nullptr;
    // Kept in a variable because key points into it; a loop over the temporary result would leave
    // that pointer dangling.
    const auto packets = videoPackets(source);
    for (const Packet &packet : packets)
        if (packet.key && packet.time <= mark + 1e-6 && (!key || packet.time > key->time))
            key = &packet;
    ASSERT_NE(key, nullptr);
    const auto out = videoPackets(output);
    ASSERT_FALSE(out.empty());
    // Equal hashes mean equal packet data, so the frame was copied and not encoded again. Times
    // are not compared, since the output has its own time line.
    EXPECT_EQ(out.front().hash, key->hash);
}

// The editing engine module itself cutting the fixture: one output of two kept fragments, and one
// output per fragment.
class RealEngineTest : public ::testing::Test
{
protected:
    // Loads the module and creates the engine through its entry point. A failed assertion here
    // ends the setup, and the test body does not run.
    void SetUp() override
    {
        void *module = dlopen(CLIPWRIGHT_EDIT_ENGINE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto create = reinterpret_cast<ComponentModuleEntry>(dlsym(module, kComponentModuleEntryName));
        ASSERT_NE(create, nullptr);
        void *object = nullptr;
        ASSERT_EQ(create(&CLSID_EditEngineControl, &IID_IEditEngineControl, &object), S_OK);
        // The entry point hands over one reference. attach takes it without adding another, so the
        // object is released exactly once by this pointer.
        engine = platform::ComPtr<IEditEngineControl>::attach(static_cast<IEditEngineControl *>(object));
        config = engine.as<IModuleConfig>(IID_IModuleConfig);
        ASSERT_TRUE(config);
        source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
        // The slash is added here because the tests append file names directly.
        dir = TestEnv::makeTempDir() + u'/';
    }

    // Takes seconds and stores units of 100 ns, so a stop of 0.5 becomes 5,000,000.
    KVN_TimeLine fragment(double start, double stop, const QString &output)
    {
        editing::FragmentSpec spec;
        spec.start = static_cast<std::int64_t>(start * 1e7);
        spec.stop = static_cast<std::int64_t>(stop * 1e7);
        spec.sourcePath = source;
        spec.outputName = output;
        KVN_TimeLine task = editing::MakeFragmentTask(spec);
        KVN_TimeLineTrack &track = task.groups[0].tracks[0];
        track.video = 1;
        track.audio = 1;
        track.text = 0;
        return task;
    }

    // The end of the run is handled on this thread, so it has to pump while it waits. A timeout is
    // recorded as a failure, and the test goes on to detach the run.
    void waitForRun(editing::EditingRun &run)
    {
        EXPECT_TRUE(platform::ui::WaitPumping([&] { return !run.IsRunning(); }, 60000));
    }

    platform::ComPtr<IEditEngineControl> engine;
    platform::ComPtr<IModuleConfig> config;
    QString source, dir;
    FakeHost host;
};

// Twelve frames at 25 per second, or 0.48 seconds. A cut that copies packets has to begin on a key
// frame, so it may start earlier than its mark by up to this much.
constexpr double kGop = 12.0 / 25.0;

TEST_F(RealEngineTest, SaveMediaFileAsTwoKeptFragments)
{
    KVN_TimeLines root;
    root.timelines.push_back(fragment(0.2, 0.7, QString()));
    KVN_TimeLineTrack &track = root.timelines[0].groups[0].tracks[0];
    track.SetClipCount(2);
    for (int i = 0; i < 2; ++i) {
        // Gives the clips 0.2 to 0.7 and 1.1 to 1.6, one second in all, as two clips of one track
        // that end up in one file.
        track.clips[i].start = static_cast<std::int64_t>((0.2 + 0.9 * i) * 1e7);
        track.clips[i].stop = static_cast<std::int64_t>((0.7 + 0.9 * i) * 1e7);
        track.clips[i].src = source;
    }
    root.timelines[0].groups[0].output = dir + QStringLiteral("cut.mp4");
    const QString job = editing::WriteJobText(root, nullptr);
    ASSERT_FALSE(job.isEmpty());

    editing::EditingRun run(host, engine.get(), config.get());
    ASSERT_EQ(run.Attach(), S_OK);
    platform::ui::ModalScript script;
    ASSERT_TRUE(run.StartSingleOutput(job, {}, false, QString(), QString()));
    waitForRun(run);
    // Detached before the messages are judged and before the run goes out of scope, so the engine
    // has no callback into a dead object.
    run.Detach();
    EXPECT_EQ(run.GetErrorCode(), 0) << run.GetErrorText().toStdString();
    EXPECT_TRUE(script.asked().empty()); // a single output ends without a box
    const double duration = probeDuration(dir + QStringLiteral("cut.mp4"));
    EXPECT_GE(duration, 1.0 - 0.05);
    // Each of the two clips may start up to one key frame distance early, so the limit is 1.0 +
    // 0.96 + 0.1 = 2.06 seconds.
    EXPECT_LE(duration, 1.0 + 2 * kGop + 0.1);
    expectStartsOnKeyFrameBefore(source, dir + QStringLiteral("cut.mp4"), 0.2);
}

TEST_F(RealEngineTest, SaveAllFragments)
{
    const double spans[][2] = {{0.1, 0.5}, {0.7, 1.2}, {1.5, 1.9}};
    KVN_TimeLines root;
    QStringList outputs;
    for (const auto &span : spans) {
        // The size is read before the new name is added, so the names run from part1 to part3.
        outputs << dir + QStringLiteral("part%1.mp4").arg(outputs.size() + 1);
        root.timelines.push_back(fragment(span[0], span[1], outputs.back()));
    }
    editing::EditingRun run(host, engine.get(), config.get());
    ASSERT_EQ(run.Attach(), S_OK);
    platform::ui::ModalScript script;
    script.answerDialog(449, IDOK);
    ASSERT_TRUE(run.StartTrimJob(root, {}));
    waitForRun(run);
    run.Detach();
    EXPECT_EQ(run.GetErrorCode(), 0) << run.GetErrorText().toStdString();
    EXPECT_EQ(script.asked().size(), 1u); // the one result box
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double planned = spans[i][1] - spans[i][0];
        const double duration = probeDuration(outputs[i]);
        EXPECT_GE(duration, planned - 0.05);
        // A file holds one fragment, so there is one early start to allow for: the first, planned
        // at 0.4 seconds, may last up to 0.98.
        EXPECT_LE(duration, planned + kGop + 0.1);
        expectStartsOnKeyFrameBefore(source, outputs[i], spans[i][0]);
    }
}

} // namespace

namespace {

// A run whose output size is shown waits at its stop until the engine reports the output final
// (a failed read ends the wait), shows the size once and clears the bit.
TEST_F(EditingRunTest, StopWaitsForTheOutputState)
{
    // With the states 0 and 1 the first read says "not yet" and the second "final", so two reads
    // are made. With no states the first read fails and ends the wait after one.
    const struct
    {
        std::vector<std::int32_t> states;
        int reads;
    } rows[] = {{{0, 1}, 2}, {{}, 1}};
    for (const auto &row : rows) {
        // Set directly, because the fake engine does not take set bits over into this word. Each
        // row needs it again, since the previous run cleared it.
        engine->flagWord = editengine::OptionFlag::TrackOutputSize;
        engine->outputStates = row.states;
        engine->stateReads = 0;
        engine->clearBits.clear();
        host.sizeUpdates = 0;
        ASSERT_TRUE(run.StartSingleOutput(QStringLiteral("<timelines/>"), {}, false, QString(), QString()));
        // The start clears flags of its own. Emptying the record here leaves the one clear that
        // belongs to the stop.
        engine->clearBits.clear();
        engine->runOnWorker([](IEditEngineControlCB &cb) {
            cb.OnStarted();
            cb.OnStopped();
        });
        EXPECT_EQ(engine->stateReads, row.reads);
        EXPECT_EQ(host.sizeUpdates, 1);
        EXPECT_EQ(engine->clearBits, std::vector<std::uint32_t>{editengine::OptionFlag::TrackOutputSize});
        EXPECT_EQ(engine->flagWord, 0u);
        EXPECT_TRUE(run.IsRunFinished());
    }
}

// One task with two outputs: the second group is a copy of the first under another name. In a
// batch it still counts as one task, with one stop and one log line naming both files.
KVN_TimeLine twoOutputTask()
{
    KVN_TimeLine task = namedTask(QStringLiteral("/v/b.mp4"));
    task.AddGroup(task.groups[0]);
    task.groups[1].output = QStringLiteral("/v/b.srt");
    return task;
}

// A batch of two queued tasks: the log lines in order, operation 4 with the queue's count and the
// list's name, one "Started task" line per task, the end with its lines and box.
TEST_F(EditingRunTest, BatchRun)
{
    FakeBatch batch;
    host.batch = &batch;
    batch.queue.push_back(namedTask(QStringLiteral("/v/a.mp4")));
    batch.queue.push_back(twoOutputTask());
    // The engine already names task 1, the second one, as current.
    engine->values = {{editengine::Param::InputCount, platform::Variant(std::int32_t{2}), S_OK},
                      {editengine::Param::CurrentTask, platform::Variant(std::int32_t{1}), S_OK}};
    platform::ui::ModalScript script;
    QString shown;
    script.answerDialog(449, [&](platform::ui::Dialog &dialog) {
        shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    ASSERT_TRUE(run.StartBatchProcessing(batch, 1, {}));
    // The selection is passed on to the list when it writes the job, so the list decides which
    // tasks go in.
    EXPECT_EQ(batch.savedSelection, 1);
    EXPECT_TRUE(run.IsBatchRun());
    const QString jobFile = run.m_tempJobPath;
    EXPECT_EQ(engine->jobFile, jobFile);
    EXPECT_TRUE(QFile::exists(jobFile));
    EXPECT_EQ(engine->gifBytes, sizeof(EditEngineGifSettings));
    EXPECT_EQ(host.progress.GetOperation(), 4);
    EXPECT_TRUE(host.timerOn);
    // The numbers come from the list rows: the first queued task sits in row 1 and is logged as
    // #2. Its line is written at the start, not when the engine reports that it has started.
    EXPECT_EQ(batch.lines, (QStringList{"0 Starting trim process...", "0 Dropping temporary file...", "2 Trimming...",
                                        "2 Started task #2 (Result file name : /v/a.mp4)"}));
    batch.lines.clear();

    engine->runOnWorker([&](IEditEngineControlCB &cb) {
        cb.OnStarted();
        cb.OnStopped();
        host.clock += 61'000;
        cb.OnStopped();
    });
    // A stop logs the end of its task before the next one is announced. The final line follows the
    // last task's own line.
    EXPECT_EQ(batch.lines, (QStringList{"3 Trim finished.", "2 Started task #3 (Result file name : /v/b.mp4, /v/b.srt)",
                                        "3 Trim finished.", "3 Trim process finished."}));
    EXPECT_EQ(host.progress.GetCurrentTask(), 1);
    // The clock moved on by 61,000 ms, which reads as 01:01.
    EXPECT_EQ(shown, QStringLiteral(
                         "Batch processing has been finished. Tasks finished: 2 / 2\nTotal processing time: 01:01"));
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_FALSE(QFile::exists(jobFile));
    EXPECT_FALSE(host.timerOn);
    EXPECT_EQ(host.restores, 1);
    host.batch = nullptr;
}

// A task that writes nothing, because the engine failed it or because it has no clip, is logged as
// failed and not counted as finished.
TEST_F(EditingRunTest, BatchTasksThatWriteNothingFail)
{
    FakeBatch batch;
    host.batch = &batch;
    batch.queue.push_back(namedTask(QStringLiteral("/v/a.mp4")));
    batch.queue.push_back(namedTask(QStringLiteral("/v/b.mp4")));
    // Without a clip the second task has nothing to write. The engine reports no error for it, so
    // its failure has to come from the queued task itself.
    batch.queue.back().groups[0].tracks[0].clips.clear();
    engine->values = {{editengine::Param::CurrentTask, platform::Variant(std::int32_t{1}), S_OK}};
    platform::ui::ModalScript script;
    QString shown;
    script.answerDialog(449, [&](platform::ui::Dialog &dialog) {
        shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    script.answerMessageBox(IDOK, QStringLiteral("cannot write"));
    ASSERT_TRUE(run.StartBatchProcessing(batch, 1, {}));
    batch.lines.clear();
    engine->runOnWorker([&](IEditEngineControlCB &cb) {
        cb.OnStarted();
        // The error counts for the task that stops next and is used up there. The second task is
        // logged with its own reason and not with this text.
        cb.OnError(static_cast<std::int32_t>(0x80070005), u"cannot write /v/a.mp4");
        cb.OnStopped();
        cb.OnStopped();
    });
    EXPECT_EQ(batch.lines,
              (QStringList{"1 Task failed: cannot write /v/a.mp4", "2 Started task #3 (Result file name : /v/b.mp4)",
                           "1 Task failed: the task has no clip to write.", "3 Trim process finished."}));
    // The total is the length of the queue: InputCount is not among the fake's answers here, and
    // two tasks are still reported.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Batch processing has been finished. Tasks finished: 0 / 2\n")))
        << shown.toStdString();
    host.batch = nullptr;
}

// On a busy machine the run timer reads the engine's next task before the first task's stop
// arrives: that stop still ends only the first task, and the second is logged and run to its end.
TEST_F(EditingRunTest, BatchRunWhoseTimerSeesTheNextTaskFirst)
{
    FakeBatch batch;
    host.batch = &batch;
    batch.queue.push_back(namedTask(QStringLiteral("/v/a.mp4")));
    batch.queue.push_back(twoOutputTask());
    engine->values = {{editengine::Param::CurrentTask, platform::Variant(std::int32_t{1}), S_OK}};
    platform::ui::ModalScript script;
    script.answerDialog(449, IDOK);
    ASSERT_TRUE(run.StartBatchProcessing(batch, 1, {}));
    batch.lines.clear();

    // The callbacks are fired in separate calls so that a timer tick can be placed between them on
    // the GUI thread.
    engine->runOnWorker([&](IEditEngineControlCB &cb) { cb.OnStarted(); });
    run.OnRunTimer();
    EXPECT_EQ(host.progress.GetCurrentTask(), 1) << "the timer shows the engine's task";
    engine->runOnWorker([&](IEditEngineControlCB &cb) { cb.OnStopped(); });
    // The progress window already shows index 1, yet this stop closes the first task. Tasks are
    // ended by counting stops; taking the timer's index would end the batch one task early.
    EXPECT_EQ(batch.lines,
              (QStringList{"3 Trim finished.", "2 Started task #3 (Result file name : /v/b.mp4, /v/b.srt)"}));
    EXPECT_TRUE(run.IsBatchRun()) << "the second task still runs";
    engine->runOnWorker([&](IEditEngineControlCB &cb) { cb.OnStopped(); });
    // The first two lines were compared above, and the log was not emptied since.
    EXPECT_EQ(batch.lines.mid(2), (QStringList{"3 Trim finished.", "3 Trim process finished."}));
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_EQ(host.restores, 1);
    host.batch = nullptr;
}

// A batch that does not start: the log says why (or the start box), nothing is left set or running.
TEST_F(EditingRunTest, BatchStartFailures)
{
    FakeBatch batch;
    host.batch = &batch;
    batch.queue.push_back(namedTask(QStringLiteral("/v/a.mp4")));

    batch.writable = false;
    EXPECT_FALSE(run.StartBatchProcessing(batch, 0, {}));
    EXPECT_EQ(batch.lines, (QStringList{"0 Starting trim process...", "0 Dropping temporary file...", "1 Write failed.",
                                        "0 Trim process stopped."}));
    // The job could not be written, so the engine has been given neither a file nor a commit.
    EXPECT_TRUE(engine->jobFile.isEmpty());
    EXPECT_EQ(engine->commits, 0);

    batch.writable = true;
    batch.lines.clear();
    engine->commitResult = E_FAIL;
    EXPECT_FALSE(run.StartBatchProcessing(batch, 0, {}));
    EXPECT_EQ(batch.lines.last(), QStringLiteral("1 Error due to parsing source file!"));
    EXPECT_EQ(engine->starts, 0);

    engine->commitResult = S_OK;
    engine->startResult = E_FAIL;
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK, QStringLiteral("Can't start trim process"));
    EXPECT_FALSE(run.StartBatchProcessing(batch, 0, {}));
    EXPECT_EQ(script.asked().size(), 1u);
    // Three attempts and one restore: only the one that got as far as Start had graphs to bring
    // back.
    EXPECT_EQ(host.restores, 1);
    EXPECT_FALSE(host.timerOn);
    EXPECT_FALSE(run.IsBatchRun());
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(run.m_tempJobPath.isEmpty());
    EXPECT_FALSE(run.StartBatchProcessing(batch, 2, {})) << "only all or the selected tasks";
    host.batch = nullptr;
}

// Runs other parts start and mark: an indexing moves on per input and ends with its box; a remux
// ends with the engine's error report.
TEST_F(EditingRunTest, IndexingAndRemuxStops)
{
    platform::ui::ModalScript script;
    QString shown;
    script.answerDialog(449, [&](platform::ui::Dialog &dialog) {
        shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    script.answerMessageBox(IDOK, QStringLiteral("cannot remux"));

    // Operation 9 is the indexing, as its closing text below shows, and it has two inputs to go
    // through.
    host.progress.SetOperation(9);
    host.progress.SetInputCount(2);
    // Marks a run that EditingRun did not start itself, so that it handles the stops. Without a
    // job, the operation set before decides how a stop is treated.
    run.BeginOtherRun();
    EXPECT_FALSE(run.IsRunFinished());
    engine->runOnWorker([](IEditEngineControlCB &cb) {
        cb.OnStarted();
        cb.OnStopped();
        cb.OnStopped();
    });
    EXPECT_EQ(host.progress.GetCurrentInput(), 1);
    // One start, made when the first input was done and the second began. BeginOtherRun leaves the
    // timer to whoever starts the work.
    EXPECT_EQ(host.timerStarts, 1);
    EXPECT_FALSE(host.timerOn);
    EXPECT_EQ(shown, QStringLiteral("Indexing process has been finished"));
    EXPECT_TRUE(host.progress.IsStopped());
    EXPECT_TRUE(run.IsRunFinished());

    // The first run left the progress window marked as stopped, so the mark is taken back before
    // the next run uses it.
    host.progress.SetStopped(0);
    host.progress.SetOperation(2);
    run.BeginOtherRun();
    engine->runOnWorker([](IEditEngineControlCB &cb) {
        cb.OnStarted();
        cb.OnError(static_cast<std::int32_t>(0x80004005), u"cannot remux");
        cb.OnStopped();
    });
    EXPECT_EQ(script.asked().size(), 2u);
    EXPECT_TRUE(host.progress.IsStopped());
    EXPECT_TRUE(run.IsRunFinished());
    // These runs did not release the graphs, so there is nothing to restore at their end.
    EXPECT_EQ(host.restores, 0);
}

} // namespace
