/*
 * Follows split runs on a fake engine to each of their endings: a normal stop, a cancel, an engine
 * error, a failed start and a run given up. Start writes the job file and starts the engine; the
 * engine's stop is only noted when it comes, and a timer then ends the run, which removes the job
 * file and gives the view its preview graphs back. The tests therefore have to wait with events
 * running before they look at an ending. The host counts the calls it gets, and a modal script,
 * made before the run, takes the message and dialog boxes.
 */
#include "tasks/SplitRun.h"

#include "dialogs/CDialogProgress.h"

#include "platform/ui/ModalHook.h"

#include "common/EngineErrorHost.h"
#include "common/FakeEngineRun.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using clipwright::test::FakeEngine;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using platform::ComPtr;

namespace {

// Has to follow the finish box's dialog id: the tests here only check that this box was not asked
// for, so an outdated number would pass unnoticed.
constexpr int kFinishBoxTemplate = 276;
constexpr std::int32_t kDiskFull = FakeEngine::kDiskFull;

class EndingsHost : public clipwright::test::EngineErrorHost<tasks::ISplitRunHost>
{
public:
    // Notes the error even when it is 0, so a list holding a single 0 means that the view was
    // asked and there was no error.
    void ReportEngineError(QWidget *) override { reportedErrors.push_back(error); }
    void TemporaryDestroyGraphs() override { ++graphsDestroyed; }
    void RestorePreviewGraphs() override { ++graphsRestored; }
    void RestoreFromTray() override {}
    void OnFinishOperation(QWidget *, int flags) override { finishFlags.push_back(flags); }
    QString GetTempJobFileName() override { return jobFile; }

    // A new folder for each host, so no run finds the job file of another.
    QString jobFile = TestEnv::makeTempDir(QStringLiteral("splitjob")) + QStringLiteral("/job.xtl");
    std::vector<std::int32_t> reportedErrors;
    int graphsDestroyed = 0;
    int graphsRestored = 0;
    std::vector<int> finishFlags;
};

KVN_TimeLines jobOf(int files)
{
    KVN_TimeLines job;
    job.timelines.resize(static_cast<std::size_t>(files));
    for (KVN_TimeLine &timeline : job.timelines) {
        // The group has to exist before its output folder can be set.
        timeline.SetGroupCount(1);
        timeline.groups[0].outdir = QStringLiteral("/out/");
    }
    return job;
}

KVN_TimeLines oneFileJob()
{
    return jobOf(1);
}

bool askedDialog(const platform::ui::ModalScript &script, int id)
{
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.kind == platform::ui::ModalRequest::Kind::Dialog && request.dialogId == id)
            return true;
    return false;
}

// Gives the text of the first message box, or an empty string if none came, so that a search in it
// simply fails.
QString messageBoxText(const platform::ui::ModalScript &script)
{
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.kind == platform::ui::ModalRequest::Kind::MessageBox)
            return request.text;
    return QString();
}

// A run over the fake engine, followed to its end; the engine's stop comes before its Stop returns.
using FakeRun = clipwright::test::FakeEngineRun<tasks::SplitRun, EndingsHost>;

} // namespace

TEST(SplitRunEndings, AStopBeforeStartReturnsFindsTheProgressWindowAndEndsTheRunInTheTimer)
{
    platform::ui::ModalScript script;
    // The stop arrives while Start is still at work, before the caller has anything to look at.
    FakeRun f(FakeEngine::Mode::StopsBeforeStartReturns);
    ASSERT_TRUE(f.run.Start(oneFileJob(), QStringLiteral("/out/")));
    ASSERT_NE(f.run.GetProgress(), nullptr) << "the run ends in the timer, not in the callback";
    EXPECT_TRUE(f.run.GetProgress()->IsWindowVisible());
    EXPECT_TRUE(QFile::exists(f.engine->jobFile));
    // Waiting lets the timer run; the bound turns a run that never ends into a failure instead of
    // a hang.
    ASSERT_TRUE(waitFor([&] { return f.finished; }, kWaitBound, "the run ends"));
    EXPECT_EQ(f.host.finishFlags, std::vector<int>{3});
    EXPECT_EQ(f.host.graphsRestored, 1);
    EXPECT_FALSE(askedDialog(script, kFinishBoxTemplate)) << "no parts, no finish box";
    EXPECT_FALSE(QFile::exists(f.engine->jobFile));
}

TEST(SplitRunEndings, CancelFromTheProgressWindowShowsNoFinishBoxAndSkipsTheFinishStep)
{
    platform::ui::ModalScript script;
    FakeRun f(FakeEngine::Mode::StopsWhenAsked);
    // Cancelled in the first of three files: the one stop that Stop causes ends the run, whether it
    // comes before or after the progress window counts itself cancelled.
    ASSERT_TRUE(f.run.Start(jobOf(3), QStringLiteral("/out/")));
    ASSERT_NE(f.run.GetProgress(), nullptr);
    EXPECT_EQ(f.run.GetProgress()->OnButtonCancel(), S_OK);
    ASSERT_TRUE(waitFor([&] { return f.finished; }, kWaitBound, "the cancelled run ends"));
    // One cancel is one stop, although two files had not been started.
    EXPECT_EQ(f.engine->stops.load(), 1);
    // The finish step is left out after a cancel, but the preview still comes back.
    EXPECT_TRUE(f.host.finishFlags.empty());
    EXPECT_TRUE(f.host.reportedErrors.empty());
    EXPECT_EQ(f.host.graphsRestored, 1);
    EXPECT_FALSE(askedDialog(script, kFinishBoxTemplate));
    EXPECT_EQ(f.run.GetProgress(), nullptr);
}

// An error ends the engine's whole job with one stop, whatever the number of files: the run ends
// when the engine no longer runs, not only after one stop per file.
TEST(SplitRunEndings, AnEngineErrorIsReportedByTheViewAndNoFinishBoxFollows)
{
    for (const int files : {1, 3}) {
        SCOPED_TRACE(files);
        // Declared before the run, so it is destroyed after it and still answers boxes that come
        // up while the run goes away.
        platform::ui::ModalScript script;
        FakeRun f(FakeEngine::Mode::FailsThenStops);
        ASSERT_TRUE(f.run.Start(jobOf(files), QStringLiteral("/out/")));
        ASSERT_TRUE(waitFor([&] { return f.finished; }, kWaitBound, "the failed run ends"));
        // One entry for one file and for three: the error is reported for the job, not for each
        // file.
        EXPECT_EQ(f.host.reportedErrors, std::vector<std::int32_t>{kDiskFull});
        EXPECT_FALSE(askedDialog(script, kFinishBoxTemplate));
        // Unlike a cancelled run, a failed one still goes through the finish step.
        EXPECT_EQ(f.host.finishFlags, std::vector<int>{3});
        EXPECT_EQ(f.host.graphsRestored, 1);
        EXPECT_FALSE(QFile::exists(f.engine->jobFile));
    }
}

TEST(SplitRunEndings, NothingStartsWithoutAnEngineOrAJobFile)
{
    {
        SCOPED_TRACE("no engine");
        platform::ui::ModalScript script;
        EndingsHost host;
        QWidget owner;
        // The factory fails as COM does for a class that is not registered; its code has to appear
        // in the message as 0x80040154.
        tasks::SplitRun run(host, &owner, [](ComPtr<IEditEngineControl> &) { return REGDB_E_CLASSNOTREG; });
        EXPECT_FALSE(run.Start(oneFileJob(), QStringLiteral("/out/")));
        EXPECT_TRUE(messageBoxText(script).contains(QStringLiteral("HRESULT: 0x80040154")))
            << messageBoxText(script).toStdString();
        // The preview is restored even though this run never took it down.
        EXPECT_EQ(host.graphsRestored, 1);
        EXPECT_EQ(host.graphsDestroyed, 0);
        EXPECT_FALSE(run.IsRunning());
    }
    {
        SCOPED_TRACE("job file not writable");
        platform::ui::ModalScript script;
        FakeRun f(FakeEngine::Mode::StopsWhenAsked);
        // The folder "missing" is never made, so creating the file in it fails.
        f.host.jobFile = TestEnv::makeTempDir(QStringLiteral("splitjob")) + QStringLiteral("/missing/job.xtl");
        EXPECT_FALSE(f.run.Start(oneFileJob(), QStringLiteral("/out/")));
        EXPECT_TRUE(messageBoxText(script).contains(QStringLiteral("cannot create file")));
        // The job file comes first: if it cannot be written, the engine is not started and the
        // preview graphs are not touched.
        EXPECT_EQ(f.engine->starts.load(), 0);
        EXPECT_EQ(f.host.graphsDestroyed, 0);
        EXPECT_FALSE(f.run.IsRunning());
    }
}

// A Cancel pressed between the engine's own end of the job and the timer that takes it up cancels
// nothing: the run ends as a finished one.
TEST(SplitRunEndings, ACancelAfterTheEngineEndedTheJobComesTooLate)
{
    platform::ui::ModalScript script;
    FakeRun f(FakeEngine::Mode::StopsWhenAsked);
    ASSERT_TRUE(f.run.Start(oneFileJob(), QStringLiteral("/out/")));
    f.engine->finishJob();
    // No events have run since the engine ended, so the run has not taken up the end and its
    // progress window is still there to be cancelled.
    ASSERT_NE(f.run.GetProgress(), nullptr) << "the timer has not run yet";
    (void)f.run.GetProgress()->OnButtonCancel();
    ASSERT_TRUE(waitFor([&] { return f.finished; }, kWaitBound, "the finished run ends"));
    EXPECT_EQ(f.host.finishFlags, std::vector<int>{3});
    // The finished run asks the view with error 0; a cancelled one would have left this list
    // empty.
    EXPECT_EQ(f.host.reportedErrors, std::vector<std::int32_t>{0});
    EXPECT_EQ(f.host.graphsRestored, 1);
}

// A run whose window goes (or whose object goes with the program) stops the engine instead of
// leaving it writing parts; a window that goes gives the view its preview back.
TEST(SplitRunEndings, ARunGivenUpStopsTheEngine)
{
    for (const bool abandoned : {true, false}) {
        SCOPED_TRACE(abandoned ? "window closed" : "object destroyed");
        platform::ui::ModalScript script;
        // Held by pointer so that the test can destroy the run at a chosen moment.
        auto f = std::make_unique<FakeRun>(FakeEngine::Mode::StopsWhenAsked);
        // A reference of its own keeps the engine alive after the run is gone, so its stop count
        // can still be read.
        ComPtr<FakeEngine> engine = f->engine;
        ASSERT_TRUE(f->run.Start(jobOf(3), QStringLiteral("/out/")));
        const QString jobFile = engine->jobFile;
        if (abandoned) {
            f->run.Abandon();
            // Giving up takes effect at once, without waiting for the timer.
            EXPECT_FALSE(f->run.IsRunning());
            EXPECT_EQ(f->run.GetProgress(), nullptr);
            EXPECT_EQ(f->host.graphsRestored, 1);
            EXPECT_TRUE(f->host.finishFlags.empty());
            f->run.Abandon(); // nothing left to give up
            // The second call must not restore the preview again.
            EXPECT_EQ(f->host.graphsRestored, 1);
        }
        // For the abandoned run the engine has already been stopped, and destroying it must not
        // add a second stop. For the other run this is what stops the engine and removes the job
        // file.
        f.reset();
        EXPECT_EQ(engine->stops.load(), 1);
        EXPECT_FALSE(QFile::exists(jobFile));
    }
}
