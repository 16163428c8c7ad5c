/*
 * Runs joins of two files through the join task and checks what reaches the screen, the host and
 * the disk. Two tests use the real engine on fixture files and decode or read back the result,
 * while the others drive a scripted engine through a failed start, an error midway, a stop, a
 * cancel and a cancel that comes too late. Each follows one path: a timeline is built from file
 * facts, the run is started with it, a wait lets the finished signal arrive, and the host's
 * records are compared. A modal script stands in for the user and keeps every request, so a test
 * can also prove that a box was not shown.
 */
#include "tasks/JoinJob.h"
#include "tasks/JoinRun.h"

#include "JoinTestHost.h"

#include "dialogs/CDialogProgress.h"
#include "core/FileNameUtils.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include "common/FakeEngineRun.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using clipwright::test::FakeEngine;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

using jointest::JoinHost;

namespace {

// Dialog id by which the tests answer the finish box or look for it among the recorded requests.
constexpr int kJoinFinishBox = 276;
constexpr std::int32_t kDiskFull = FakeEngine::kDiskFull;

// Fills in nothing but the two paths and creates neither file, so the job is for runs that do not
// read their sources.
KVN_TimeLine twoFileJob(const QString &dir, const QString &output)
{
    tasks::JoinFileFacts a, b;
    a.path = dir + QStringLiteral("/a.mp4");
    b.path = dir + QStringLiteral("/b.mp4");
    KVN_TimeLine timeline;
    tasks::BuildJoinTimeline({&a, &b}, output, {}, {}, timeline);
    return timeline;
}

// Kind and id must both match, so an error message recorded by the same script does not count as
// the dialog looked for.
bool hasDialog(const platform::ui::ModalScript &script, int id)
{
    for (const platform::ui::ModalRequest &r : script.asked()) {
        if (r.kind == platform::ui::ModalRequest::Kind::Dialog && r.dialogId == id)
            return true;
    }
    return false;
}

// A run of twoFileJob into j.mp4 of a folder of its own, over a fake engine in `mode` that writes a
// scrap of that output when it starts and stops a while after it is asked to.
struct FakeJoinCase : clipwright::test::FakeEngineRun<tasks::JoinRun, JoinHost>
{
    explicit FakeJoinCase(FakeEngine::Mode mode)
        : FakeEngineRun(mode), dir(TestEnv::makeTempDir(QStringLiteral("join"))), output(dir + QStringLiteral("/j.mp4"))
    {
        // The scrap gives StopRun something to remove: without a file on disk during the run, its
        // absence afterwards would prove nothing.
        engine->scrapOutput = output;
        // The delay separates asking for a stop from having stopped. A StopRun that returned at
        // once would be caught with the run still going.
        engine->stopDelay = std::chrono::milliseconds(300);
    }
    // Hands back the result of Start, so a test can expect a refusal as well as a success.
    bool start(const tasks::JoinRunOptions &options = {}) { return run.Start(twoFileJob(dir, output), options); }

    // Must stay declared before output, whose initializer reads it: members are initialized in the
    // order of declaration, not in that of the constructor's list.
    const QString dir;
    const QString output;
};

} // namespace

// The fixture has the same name as the class under test, so inside these tests the class has to be
// written tasks::JoinRun.
class JoinRun : public jointest::ProbeSuite
{};

// Joins two copies of one fixture, so the expected result can be computed from a single decoded
// source instead of being stored with the test.
TEST_F(JoinRun, RealEngineJoinsTwoFilesPictureAfterPictureWithTheirSound)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("join"));
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    ASSERT_TRUE(QFile::copy(source, dir + QStringLiteral("/a.mp4")));
    ASSERT_TRUE(QFile::copy(source, dir + QStringLiteral("/b.mp4")));
    std::vector<std::unique_ptr<CMediaTypeChecker>> probes;
    std::vector<tasks::JoinFileFacts> facts;
    for (const char *name : {"a.mp4", "b.mp4"}) {
        probes.push_back(tasks::ProbeJoinFile(dir + u'/' + QLatin1String(name)));
        ASSERT_TRUE(probes.back()) << name;
        facts.push_back(tasks::ReadJoinFileFacts(*probes.back()));
    }
    // Pointers into facts are taken only now that the vector has stopped growing. Taken inside the
    // loop, the first would dangle once a push_back moved the elements.
    ASSERT_EQ(tasks::CheckJoinCompatibility({&facts[0], &facts[1]}), 0);
    // The title comes from the first file: a.mp4 gives a_Joined.mp4. The separate out folder is
    // made before the run starts.
    const QString output = dir + QStringLiteral("/out/") + tasks::DefaultJoinTitle(facts[0].path);
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/out")));
    EXPECT_TRUE(output.endsWith(QStringLiteral("/a_Joined.mp4")));
    KVN_TimeLine timeline;
    tasks::BuildJoinTimeline({&facts[0], &facts[1]}, output, {}, {}, timeline);

    JoinHost host;
    QWidget owner;
    tasks::JoinRun run(host, &owner);
    platform::ui::ModalScript script;
    QString finishText;
    // The text is copied while the box is being answered, since the box is only handed over for
    // this call. If it were of another class, finishText would stay empty and the check on it
    // below would fail.
    script.answerDialog(kJoinFinishBox, [&finishText](platform::ui::Dialog &d) {
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&d))
            finishText = box->m_strMessage;
        return IDNO;
    });
    bool finished = false;
    // Connected before Start, so the signal cannot be missed however soon the run ends.
    QObject::connect(&run, &tasks::JoinRun::finished, [&finished] { finished = true; });
    ASSERT_TRUE(run.Start(timeline, {}));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitBound, "the join ends"));
    EXPECT_FALSE(run.IsRunning());
    // A successful join reports to the host too, exactly once and with code 0, so an empty list
    // would be wrong here.
    EXPECT_EQ(host.reported, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(host.finishFlags, (std::vector<int>{3}));
    EXPECT_TRUE(finishText.contains(QStringLiteral("Joining process has been finished.")));
    // The finish box was answered with No, and after that answer the run offers no result path.
    EXPECT_TRUE(run.GetResultPath().isEmpty());

    const mediatest::Decoded joined = mediatest::decodeFile(output);
    const mediatest::Decoded one = mediatest::decodeFile(source);
    ASSERT_TRUE(joined.ok);
    ASSERT_FALSE(one.frames.empty());
    // For a source with pictures h0 h1 h2 the list becomes h0 h1 h2 h0 h1 h2. Comparing whole
    // sequences of hashes catches a lost, repeated or swapped picture, which a count alone would
    // not.
    std::vector<std::uint64_t> expected;
    for (int copy = 0; copy < 2; ++copy) {
        for (const mediatest::Frame &f : one.frames)
            expected.push_back(f.hash);
    }
    std::vector<std::uint64_t> pictures;
    for (const mediatest::Frame &f : joined.frames)
        pictures.push_back(f.hash);
    EXPECT_EQ(pictures, expected) << "the first file's pictures, then the second's";
    // Both files' sound, none lost or doubled, and each seam off the picture by no more than a frame.
    const std::int64_t frame = joined.frames.size() > 1 ? joined.frames[1].time - joined.frames[0].time : 0;
    EXPECT_LE(std::abs(joined.audioDuration - 2 * one.audioDuration), joined.audioFrame);
    // A frame's time is its start, so one frame length is added for the last picture to be counted
    // in full: starts at 0, 40 and 80 give 80 + 40 - 0 = 120.
    const std::int64_t pictureSpan = joined.frames.back().time + frame - joined.frames.front().time;
    EXPECT_LE(std::abs(joined.audioDuration - pictureSpan), 2 * std::max(frame, joined.audioFrame))
        << "sound as long as the picture within a frame a file";
}

// Each .srt lies beside its .mp4 under the same base name, and the job must join the two texts as
// well as the two videos.
TEST_F(JoinRun, RealEngineJoinsTheSubtitleSideFilesBesideTheOutput)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("joinsrt"));
    std::vector<std::unique_ptr<CMediaTypeChecker>> probes;
    std::vector<tasks::JoinFileFacts> facts;
    for (const char *title : {"a", "b"}) {
        const QString base = dir + u'/' + QLatin1String(title);
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("clip.mp4")), base + QStringLiteral(".mp4")));
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QStringLiteral("clip.srt")), base + QStringLiteral(".srt")));
        probes.push_back(tasks::ProbeJoinFile(base + QStringLiteral(".mp4")));
        ASSERT_TRUE(probes.back()) << title;
        facts.push_back(tasks::ReadJoinFileFacts(*probes.back()));
    }
    // The subtitles were copied before the facts were read, so they are listed as the file's one
    // side file.
    ASSERT_EQ(facts[0].sideFiles.size(), 1);
    const QString output = dir + QStringLiteral("/joined.mp4");
    KVN_TimeLine timeline;
    tasks::BuildJoinTimeline({&facts[0], &facts[1]}, output, {}, {}, timeline);
    // One group for the videos and a second for the subtitles, whose output is named after the
    // joined file: joined.mp4 leads to joined.srt.
    ASSERT_EQ(timeline.groupCount(), 2);
    const QString subtitles = timeline.groups[1].output;
    EXPECT_EQ(subtitles, DeriveCompanionFileName(facts[0].path, facts[0].sideFiles[0], output));
    EXPECT_EQ(subtitles, dir + QStringLiteral("/joined.srt"));

    JoinHost host;
    QWidget owner;
    tasks::JoinRun run(host, &owner);
    platform::ui::ModalScript script;
    script.answerDialog(kJoinFinishBox, IDNO);
    bool finished = false;
    QObject::connect(&run, &tasks::JoinRun::finished, [&finished] { finished = true; });
    ASSERT_TRUE(run.Start(timeline, {}));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitBound, "the join ends"));
    EXPECT_EQ(host.reported, (std::vector<std::int32_t>{0}));
    const QString text = QString::fromUtf8(clipwright::test::readFile(subtitles));
    // The fixture's lines must show up once for each source. A count of 1 would mean that one
    // file's subtitles were dropped.
    EXPECT_EQ(text.count(QStringLiteral("First line")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Second line")), 2) << text.toStdString();
    EXPECT_TRUE(mediatest::decodeFile(output).ok);
}

TEST_F(JoinRun, FailedStartShowsTheEngineErrorAndReleasesTheEngine)
{
    FakeJoinCase c(FakeEngine::Mode::StartFails);
    platform::ui::ModalScript script;
    // The options are given by position, and the flag checks at the end of the test show which
    // bits these four values lead to.
    EXPECT_FALSE(c.start({true, 1, false, true}));
    EXPECT_FALSE(c.run.IsRunning());
    EXPECT_EQ(c.run.GetProgress(), nullptr);
    // Exactly one request, the error message, which also rules out a finish box.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("HRESULT: 0x80070005")))
        << script.asked()[0].text.toStdString();
    EXPECT_TRUE(c.host.finishFlags.empty());
    // The options reached the engine as set and cleared bits, and the job as text.
    EXPECT_EQ(c.engine->flagsSet, (std::vector<std::uint32_t>{0x8000u, 0x80000u, 0x2000u}));
    EXPECT_EQ(c.engine->flagsCleared, (std::vector<std::uint32_t>{0x100000u, 0x200000u}));
    EXPECT_TRUE(c.engine->jobText.contains(QStringLiteral("a.mp4")));
    EXPECT_TRUE(c.engine->jobText.contains(QStringLiteral("b.mp4")));
}

// The start succeeds here and the error comes later, so it goes through the host and not through
// the return value of Start.
TEST_F(JoinRun, EngineErrorReachesTheViewAndNoFinishBoxFollows)
{
    FakeJoinCase c(FakeEngine::Mode::FailsThenStops);
    platform::ui::ModalScript script;
    ASSERT_TRUE(c.start());
    // finished turns true for a failed or cancelled join just as for a completed one. It marks the
    // end only, and the host's records and the finish box tell the outcomes apart.
    ASSERT_TRUE(waitFor([&] { return c.finished; }, kWaitBound, "the failed join ends"));
    EXPECT_EQ(c.host.reported, (std::vector<std::int32_t>{kDiskFull}));
    EXPECT_FALSE(hasDialog(script, kJoinFinishBox));
    EXPECT_FALSE(c.run.IsRunning());
}

TEST_F(JoinRun, StopRunWaitsForTheStopAndLeavesNoPartialOutput)
{
    FakeJoinCase c(FakeEngine::Mode::StopsWhenAsked);
    platform::ui::ModalScript script;
    ASSERT_TRUE(c.start());
    // Makes sure that the scrap is there before the stop, so that the check for its absence below
    // means something.
    ASSERT_TRUE(QFile::exists(c.output));
    // Blocks until the engine has stopped or the bound has passed. No waitFor is needed after it:
    // the run is already over and the output gone when it returns true.
    EXPECT_TRUE(c.run.StopRun(kWaitBound));
    EXPECT_EQ(c.engine->stops.load(), 1);
    EXPECT_FALSE(c.run.IsRunning());
    EXPECT_FALSE(QFile::exists(c.output)) << "no partial output";
    EXPECT_FALSE(hasDialog(script, kJoinFinishBox));
    EXPECT_TRUE(c.host.finishFlags.empty()) << "a stopped run is not a finished one";
}

// Unlike StopRun, the button only begins the stop, so the test has to wait for the run to end.
TEST_F(JoinRun, CancelInTheProgressWindowEndsWithoutTheFinishBox)
{
    FakeJoinCase c(FakeEngine::Mode::StopsWhenAsked);
    platform::ui::ModalScript script;
    ASSERT_TRUE(c.start());
    // The progress window exists as soon as Start has returned, before any waiting.
    ASSERT_NE(c.run.GetProgress(), nullptr);
    (void)c.run.GetProgress()->OnButtonCancel();
    ASSERT_TRUE(waitFor([&] { return c.finished; }, kWaitBound, "the cancelled join ends"));
    EXPECT_FALSE(hasDialog(script, kJoinFinishBox));
    EXPECT_TRUE(c.host.finishFlags.empty());
    EXPECT_FALSE(c.run.IsRunning());
}

// A Cancel pressed between the engine's own end of the join and the timer that takes it up cancels
// nothing: the join ends as a finished one.
TEST_F(JoinRun, ACancelAfterTheEngineEndedTheJoinComesTooLate)
{
    FakeJoinCase c(FakeEngine::Mode::StopsWhenAsked);
    platform::ui::ModalScript script;
    ASSERT_TRUE(c.start());
    // Nothing between this line and the cancel may process events. A wait here would let the timer
    // take up the end of the join, and the cancel would no longer fall into the gap under test.
    c.engine->finishJob();
    ASSERT_NE(c.run.GetProgress(), nullptr) << "the timer has not run yet";
    (void)c.run.GetProgress()->OnButtonCancel();
    ASSERT_TRUE(waitFor([&] { return c.finished; }, kWaitBound, "the finished join ends"));
    // The box and the finish flags are what a cancelled run lacks, so together they show that the
    // late cancel was ignored.
    EXPECT_TRUE(hasDialog(script, kJoinFinishBox));
    EXPECT_FALSE(c.host.finishFlags.empty());
}
