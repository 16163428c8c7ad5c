/*
 * Splits real media fixtures with the real engine and checks what comes out: the parts, the calls
 * the run makes on its host, and the box shown at the end. Each test builds a job with
 * BuildFileTasks, scripts the answer to the finish box, then starts a SplitRun and waits for its
 * finished signal. The recording host counts the calls, so the tests can tell that something
 * happened exactly once. The finish box has to be scripted before Start, because it opens while
 * the test is waiting.
 */
#include "tasks/SplitJob.h"
#include "tasks/SplitRun.h"

#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "timeline/TimelineCodes.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include "common/EngineErrorHost.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using platform::ComPtr;
using platform::Variant;
using tasks::SplitSettings;

namespace {

// The view's side of a run, recorded.
class RecordingHost : public clipwright::test::EngineErrorHost<tasks::ISplitRunHost>
{
public:
    explicit RecordingHost(QString jobFile) : jobFile(std::move(jobFile)) {}

    void ReportEngineError(QWidget *owner) override
    {
        // The first test expects exactly one report per run, even for a run that succeeds, so a
        // count of one is no sign of failure.
        ++reports;
        reportOwner = owner;
        // Read during the call, so the value kept is the error as it stood when the run reported
        // it.
        reportedError = GetLastEngineError();
    }
    void TemporaryDestroyGraphs() override { ++graphsDestroyed; }
    void RestorePreviewGraphs() override { ++graphsRestored; }
    void RestoreFromTray() override { ++trayRestores; }
    void OnFinishOperation(QWidget *, int flags) override { finishFlags.push_back(flags); }
    QString GetTempJobFileName() override { return jobFile; }

    QString jobFile;
    int reports = 0;
    QWidget *reportOwner = nullptr;
    std::int32_t reportedError = 0;
    int graphsDestroyed = 0;
    int graphsRestored = 0;
    int trayRestores = 0;
    std::vector<int> finishFlags;
};

constexpr int kYesNoTemplate = 276;

// Answers the finish box (a Yes/No box) and keeps its text.
void answerFinishBox(platform::ui::ModalScript &script, int answer, QString &text)
{
    // The lambda runs later, when the box opens. It holds `text` by reference, so the caller's
    // string must outlive the script, while the answer is copied.
    script.answerDialog(kYesNoTemplate, [answer, &text](platform::ui::Dialog &d) {
        // If another dialog class arrives under this template, the text stays empty and the checks
        // on the finish text fail.
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&d))
            text = box->m_strMessage;
        return answer;
    });
}

// Every picture and every sound packet of the source once, in order, over the parts.
void expectPartsHoldTheSource(const QString &source, const QStringList &parts)
{
    std::vector<std::uint64_t> pictures;
    QByteArray sound;
    // The parts are joined in the order of the result list, so parts listed in the wrong order
    // fail just as lost pictures do.
    for (const QString &part : parts) {
        for (const mediatest::Frame &f : mediatest::decodeFile(part).frames)
            pictures.push_back(f.hash);
        sound += mediatest::readAudioPackets(part).data;
    }
    std::vector<std::uint64_t> expected;
    for (const mediatest::Frame &f : mediatest::decodeFile(source, {false, true}).frames)
        expected.push_back(f.hash);
    // Comparing the whole sequences catches a picture lost at a cut, one repeated in two
    // neighbouring parts and two swapped ones.
    EXPECT_EQ(pictures, expected) << "every picture once, in order";
    // The packets are compared as one joined run of bytes, so it doesn't matter between which
    // packets a cut fell. EXPECT_TRUE keeps the raw bytes out of the failure text.
    EXPECT_TRUE(sound == mediatest::readAudioPackets(source).data) << "every sound packet once, in order";
}

// Handed to BuildFileTasks as the callback that sets the streams of a track: video 1, audio 1 and
// no text.
void fillStreams(KVN_TimeLineTrack &track)
{
    track.video = 1;
    track.audio = 1;
    track.text = 0;
}

} // namespace

TEST(SplitRun, RealEngineSplitsEachKindKeepingEveryPictureAndSoundOnce)
{
    struct Row
    {
        const char *fixture;
        int type;
        // Serves as the duration in 100 ns units or as the number of parts, depending on the type:
        // 30'000'000 is 3 seconds.
        std::int64_t value; // a size is 35 % of the file
        // For the size row, parts of 35 % need three files, since two hold only 70 % of the
        // source.
        int parts;
    };
    const Row rows[] = {
        {"split_h264_aac_gop2s.mkv", SplitSettings::IntoParts, 3, 3},
        {"split_h264_aac.mp4", SplitSettings::ByDuration, 30'000'000, 4},
        {"split_audio.wav", SplitSettings::BySize, 0, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fixture);
        const QString source = TestEnv::fixture(QString::fromLatin1(row.fixture));
        const QString dir = TestEnv::makeTempDir(QStringLiteral("split"));
        SplitSettings settings;
        settings.type = row.type;
        // Duration, parts and size are filled for every row, and the type alone decides which one
        // counts. The size row thus carries 0 for both duration and parts.
        settings.duration = row.value;
        settings.parts = static_cast<int>(row.value);
        settings.size = QFileInfo(source).size() * 35 / 100;
        SplitFileItem item;
        item.path = source;
        SplitOutputParams params;
        // The underscore ends up before the part number: split_h264_aac.mp4 gives
        // split_h264_aac_.mp4 as the output name, and the parts start with split_h264_aac_.
        params.outputPath =
            dir + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral("_.") + QFileInfo(source).suffix();
        const tasks::SplitJob job = tasks::BuildFileTasks({item}, params, settings, fillStreams);

        RecordingHost host(dir + QStringLiteral("/job.xtl"));
        QWidget owner;
        platform::ui::ModalScript script;
        QString finishText;
        answerFinishBox(script, IDNO, finishText);
        // The host and the owner are declared before the run, so they are destroyed after it and
        // its pointers to them stay valid.
        tasks::SplitRun run(host, &owner);
        bool finished = false;
        // Connected before Start, so even a run that ends at once is noticed.
        QObject::connect(&run, &tasks::SplitRun::finished, [&] { finished = true; });
        ASSERT_TRUE(run.Start(job.timelines, job.outputFolder));
        // The progress window exists while the run is working and is gone once it has finished, as
        // the null check further down shows.
        ASSERT_NE(run.GetProgress(), nullptr);
        EXPECT_EQ(run.GetProgress()->GetOperation(), 13);
        ASSERT_TRUE(waitFor([&] { return finished; }, kWaitBound, "the split run ends"));

        const QStringList parts = run.GetResults();
        // Asserted before the contents are compared, so a wrong count ends the test with a plain
        // message.
        ASSERT_EQ(parts.size(), row.parts);
        for (const QString &part : parts)
            EXPECT_TRUE(part.startsWith(dir + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral("_")))
                << part.toStdString();
        expectPartsHoldTheSource(source, parts);

        EXPECT_EQ(host.graphsDestroyed, 1);
        EXPECT_EQ(host.graphsRestored, 1);
        EXPECT_EQ(host.reports, 1);
        EXPECT_EQ(host.reportOwner, &owner);
        EXPECT_EQ(host.finishFlags, std::vector<int>{3});
        // The processing time differs from run to run, so only the fixed text before and after it
        // is compared.
        EXPECT_TRUE(
            finishText.startsWith(QStringLiteral("Slicing process has been finished.\nTotal processing time: ")))
            << finishText.toStdString();
        EXPECT_TRUE(finishText.endsWith(QStringLiteral("\n\nWould you like to browse the output file(s)?")));
        EXPECT_EQ(run.GetProgress(), nullptr);
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/job.xtl"))) << "the job file goes with the run";
    }
}

// One typed name serves two files, so the counter runs on: the first file gets cut0001 and
// cut0002, the second cut0003 and cut0004.
TEST(SplitRun, ATypedNameNumbersThePartsThroughAllFiles)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("split"));
    std::vector<SplitFileItem> items(2);
    items[0].path = TestEnv::fixture(QStringLiteral("split_h264_aac.mp4"));
    items[1].path = TestEnv::fixture(QStringLiteral("split_h264_aac_gop2s.mkv"));
    // The differing type is why the parts of the second file are expected to end in .mkv although
    // the typed name ends in .mp4.
    items[1].fileType = 1; // another type than the first
    SplitOutputParams params;
    params.outputPath = dir + QStringLiteral("/cut.mp4");
    SplitSettings settings;
    settings.type = SplitSettings::IntoParts;
    settings.parts = 2;
    const tasks::SplitJob job = tasks::BuildFileTasks(items, params, settings, fillStreams);

    RecordingHost host(dir + QStringLiteral("/job.xtl"));
    QWidget owner;
    platform::ui::ModalScript script;
    QString finishText;
    answerFinishBox(script, IDYES, finishText);
    QStringList shown;
    // A copy of the current shell with one function replaced, so its other functions stay as they
    // were.
    platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
    shell.showItems = [&](const QStringList &uris) {
        shown = uris;
        return true;
    };
    // Held in an optional so that the replacement can be ended by hand right after the run. If an
    // assertion leaves the test early, the destructor ends it.
    std::optional<platform::ScopedService<platform::ui::DesktopShell>> installed;
    installed.emplace(platform::ui::DesktopShellSlot(), shell);
    tasks::SplitRun run(host, &owner);
    bool finished = false;
    QObject::connect(&run, &tasks::SplitRun::finished, [&] { finished = true; });
    ASSERT_TRUE(run.Start(job.timelines, job.outputFolder));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitBound, "the split run ends"));
    installed.reset();
    const QStringList expected{dir + QStringLiteral("/cut0001.mp4"), dir + QStringLiteral("/cut0002.mp4"),
                               dir + QStringLiteral("/cut0003.mkv"), dir + QStringLiteral("/cut0004.mkv")};
    EXPECT_EQ(run.GetResults(), expected);
    EXPECT_EQ(host.finishFlags, std::vector<int>{3});
    // Yes shows every part in the file manager.
    QStringList expectedUris;
    // The shell receives URIs and not paths, so the expected paths are turned into file URLs
    // first.
    for (const QString &path : expected)
        expectedUris << QUrl::fromLocalFile(path).toString();
    EXPECT_EQ(shown, expectedUris);
}
