/*
 * Follows RunSplitFiles from the list of files through the save dialog to its outcome: tasks
 * handed to the batch, a run started, a cancel, or nothing to do. Road wires the fakes together
 * and counts backups and attempts to create an engine. The save dialog is answered by a
 * ModalScript, with one answer queued for each call that opens it. SplitStartMemory carries the
 * previous choices from one call to the next, so tests set it up beforehand or check it
 * afterwards.
 */
#include "tasks/SplitStart.h"

#include "platform/ui/ModalHook.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using tasks::SplitSettings;
using tasks::SplitStartResult;

namespace {

class StartOutputHost : public tasks::ISplitOutputHost
{
public:
    void BuildStreamSelection(const QString &, int) override {}
    std::optional<QString> GetEnabledOutputMask() override { return std::nullopt; }
    QString BuildSaveFilterString(const QString &, int) override { return QStringLiteral("MP4 (*.mp4)|*.mp4||"); }
    int FindFilterIndexByExtension(const QString &) override { return 1; }
    // Records the path it was asked about, which shows whether the start went by the previous
    // output or by the first listed file.
    QString GetOutputFolder(const QString &path) override
    {
        folders << path;
        return QStringLiteral("/out/");
    }
    int GetSelectedFormatFlag(int) override { return 0; }
    int GetSelectedStreamMode(int) override { return 0; }
    QStringList folders;
};

// Keeps the error code and counts finished operations; the other notifications are ignored.
class StartRunHost : public tasks::ISplitRunHost
{
public:
    void ClearEngineError() override {}
    void StoreEngineError(std::int32_t code, const QString &) override { error = code; }
    std::int32_t GetLastEngineError() override { return error; }
    void ReportEngineError(QWidget *) override {}
    void TemporaryDestroyGraphs() override {}
    void RestorePreviewGraphs() override {}
    void RestoreFromTray() override {}
    void OnFinishOperation(QWidget *, int) override { ++finishes; }
    QString GetTempJobFileName() override { return jobFile; }
    QString jobFile;
    // Atomic, so that storing on one thread and reading on another is no data race.
    std::atomic<std::int32_t> error{0};
    int finishes = 0;
};

// The start road with its fakes; the engine is the real one unless `noEngine`.
struct Road
{
    // Members are initialised in the order of their declaration, not in the order written here.
    // The lambdas capture `this`, so a Road has to stay where it was built.
    explicit Road(bool noEngine = false)
        : run(runHost, &parent,
              noEngine ? tasks::SplitRun::EngineFactory([this](platform::ComPtr<IEditEngineControl> &) {
                  // Counts the attempt and fails it, so a test can prove that no engine was asked
                  // for. With an empty factory the run uses the real engine.
                  ++engines;
                  return E_FAIL;
              })
                       : tasks::SplitRun::EngineFactory{}),
          services{output,
                   [this] { ++backups; },
                   [this](std::unique_ptr<KVN_TimeLine> &task) {
                       // Takes ownership by moving the task out, which leaves the caller's pointer
                       // null.
                       batch.push_back(std::move(task));
                       return 1;
                   },
                   [](KVN_TimeLineTrack &track) {
                       track.video = 1;
                       track.audio = 1;
                       track.text = 0;
                   },
                   run,
                   &parent}
    {
        // Set after the run was constructed; that works because the host hands out the name only
        // when asked for it.
        runHost.jobFile = TestEnv::makeTempDir(QStringLiteral("startjob")) + QStringLiteral("/job.xtl");
    }

    // The order of the fields matters: the run takes the parent and the host, and the services
    // refer to the run, so each must be declared after what it uses. Destruction then goes the
    // other way round.
    QWidget parent;
    StartOutputHost output;
    StartRunHost runHost;
    tasks::SplitRun run;
    tasks::SplitStartMemory memory;
    int backups = 0;
    int engines = 0;
    std::vector<std::unique_ptr<KVN_TimeLine>> batch;
    tasks::SplitStartServices services;
};

// All listed files share one type, so differing file types play no part in these tests.
SplitFileItem listed(const QString &path)
{
    SplitFileItem item;
    item.path = path;
    item.fileType = 5;
    return item;
}

} // namespace

TEST(SplitStart, AddToBatchHandsTheTasksToTheBatchManagerAndStartsNoEngine)
{
    Road road(true);
    SplitOutputParams last;
    last.addToBatch = true; // the save dialog's don't-start-now box stays as it was
    road.memory.lastChoice = last;
    platform::ui::ModalScript script;
    // A single typed name for two files, so the numbering has to continue from the first task to
    // the second.
    script.answerFileDialog({QStringLiteral("/out/cut.mp4")});
    const std::vector<SplitFileItem> items{listed(QStringLiteral("/v/a.mp4")), listed(QStringLiteral("/v/b.mp4"))};
    EXPECT_EQ(tasks::RunSplitFiles(items, SplitSettings{}, road.memory, road.services), SplitStartResult::AddedToBatch);
    ASSERT_EQ(road.batch.size(), 2u);
    // The second task carries on the count of the first, with four digits, instead of starting
    // again at 1.
    EXPECT_EQ(road.batch[1]->groups[0].outmask, QStringLiteral("cut[n:4,n_start=prev_increment]"));
    // One backup for the whole call, not one per file.
    EXPECT_EQ(road.backups, 1);
    EXPECT_EQ(road.engines, 0);
    EXPECT_EQ(road.memory.previousOutput, QStringLiteral("/out/cut.mp4"));
}

TEST(SplitStart, CancelChoosesNothingAndAnotherFirstFileForgetsThePreviousOutput)
{
    Road road(true);
    // The memory of an earlier split that began with a.mp4 and was written to /prev/cut.mp4.
    road.memory.previousFirstFile = QStringLiteral("/v/a.mp4");
    road.memory.previousOutput = QStringLiteral("/prev/cut.mp4");
    platform::ui::ModalScript script;
    // Two answers for the two calls that open the dialog; the last call, with an empty list, needs
    // none.
    script.answerFileDialogCancel();
    script.answerFileDialogCancel();
    EXPECT_EQ(tasks::RunSplitFiles({listed(QStringLiteral("/v/a.mp4"))}, SplitSettings{}, road.memory, road.services),
              SplitStartResult::Cancelled);
    EXPECT_EQ(tasks::RunSplitFiles({listed(QStringLiteral("/v/z.mp4"))}, SplitSettings{}, road.memory, road.services),
              SplitStartResult::Cancelled);
    // The first call starts with the remembered file and so asks with the previous output. The
    // second starts with z.mp4, so it asks with that file's own path.
    EXPECT_EQ(road.output.folders, QStringList({QStringLiteral("/prev/cut.mp4"), QStringLiteral("/v/z.mp4")}));
    // A cancelled dialog ends the call before any backup is made.
    EXPECT_EQ(road.backups, 0);
    EXPECT_EQ(tasks::RunSplitFiles({}, SplitSettings{}, road.memory, road.services), SplitStartResult::NothingListed);
}

TEST(SplitStart, FilesOfOneNameInTwoFoldersAreSplitIntoMirroredSubFolders)
{
    const QString in = TestEnv::makeTempDir(QStringLiteral("samename"));
    const QString out = TestEnv::makeTempDir(QStringLiteral("samenameout"));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("a")) && QDir(in).mkpath(QStringLiteral("b")));
    const QString source = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    // Two copies of one source under the same name; written to a single folder, their parts would
    // have the same names.
    ASSERT_TRUE(QFile::copy(source, in + QStringLiteral("/a/x.mp4")));
    ASSERT_TRUE(QFile::copy(source, in + QStringLiteral("/b/x.mp4")));

    Road road;
    platform::ui::ModalScript script;
    script.answerFileDialog({out + QStringLiteral("/x_.mp4")});
    bool finished = false;
    QObject::connect(&road.run, &tasks::SplitRun::finished, [&] { finished = true; });
    SplitSettings settings;
    settings.type = SplitSettings::IntoParts;
    settings.parts = 2;
    ASSERT_EQ(tasks::RunSplitFiles({listed(in + QStringLiteral("/a/x.mp4")), listed(in + QStringLiteral("/b/x.mp4"))},
                                   settings, road.memory, road.services),
              SplitStartResult::Started);
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitBound, "the split run ends"));
    // The subfolders a and b are repeated below the output folder, and the count starts at 0001 in
    // each of them.
    EXPECT_EQ(road.run.GetResults(),
              QStringList({out + QStringLiteral("/a/x_0001.mp4"), out + QStringLiteral("/a/x_0002.mp4"),
                           out + QStringLiteral("/b/x_0001.mp4"), out + QStringLiteral("/b/x_0002.mp4")}));
    // Both files belong to one run, so the host hears of one finish.
    EXPECT_EQ(road.runHost.finishes, 1);
    // The inputs are two copies of the source, so the four parts together must hold twice its
    // pictures: 100 in the source would make 200.
    const std::size_t pictures = mediatest::decodeFile(source, {false, true}).frames.size();
    std::size_t inParts = 0;
    for (const QString &part : road.run.GetResults())
        inParts += mediatest::decodeFile(part).frames.size();
    EXPECT_EQ(inParts, 2 * pictures);
}
