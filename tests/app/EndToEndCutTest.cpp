#include "AppDriver.h"

#include "shell/CommandIds.h"
#include "shell/panels/EditingTabsPanel.h"
#include "Screenshots.h"

#include "controls/ControlIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageLoop.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// One cut made through the main window as a user makes it: the program started as main() starts
// it, a file opened from the command line or the File menu, markers placed through the commands
// of menus and buttons, the result saved and decoded frame by frame.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;


struct CutRow
{
    const char *fixture;
    Opening opening;
    Accuracy wanted;
    bool offered; // whether Frame Accuracy can be checked for this file
    bool onKeyFrames = false; // begin markers on key frames (kKeyMarkers), else kMarkers
};

// The cursor's moves before each marker; with the Keep kind each begin and end pair keeps the
// fragment between them.
constexpr Place kMarkers[2][2] = {{{1, 3}, {0, 8}}, {{0, 0, "00000103"}, {0, 9}}};
// Each begin marker on the next key frame, as Next K Frame finds it.
constexpr Place kKeyMarkers[2][2] = {{{1, 0}, {0, 8}}, {{2, 0}, {0, 9}}};

class EndToEndCutTest : public ::testing::TestWithParam<CutRow>
{
};

// Opens the file as the row says and waits until it is on an editing tab: the library shows it,
// the indexing follow-up puts it on the timeline, and the control reports the source's length (the
// container's, within a frame).
void openForEditing(Program &program, platform::ui::ModalScript &script, Opening opening, const QString &source,
                    std::int64_t length)
{
    if (opening == Opening::FileMenu) {
        ASSERT_TRUE(program.enabled(shell::kCmdOpenMediaFile));
        script.answerFileDialog({source});
        program.command(shell::kCmdOpenMediaFile);
    }
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(onTimeline(program, length))
        << "the file did not reach the timeline; asked: " << askedText(script) << "; tiles "
        << (view->GetMediaLibraryControl() ? view->GetMediaLibraryControl()->GetItemCount() : -1) << ", tab "
        << view->panels().tabs.tabs().ActiveTabId() << ", loaded " << view->IsSourceLoaded() << ", length "
        << (program.timeline() ? program.timeline()->GetLength() : -1);
}

// The source, named on the command line, on the timeline with the markers of kMarkers; the
// fragments meant into `meant` when given.
void openAndMark(Program &program, platform::ui::ModalScript &script, const QString &source, Intervals *meant = nullptr)
{
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(
        openForEditing(program, script, Opening::Argument, source, mediatest::decodeFile(source).duration));
    const Intervals marked = markFragments(program, script, kMarkers);
    if (meant)
        *meant = marked;
}

// Counts the times the progress window is shown, also while a command runs its own loop.
class ProgressWatch : public QObject
{
public:
    explicit ProgressWatch(CSheartailAppView &view) : m_view(view) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    int shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the window's own events are read: calls posted from workers pass here too, and are
        // handed over to this thread only where they are received.
        if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        const CDialogProgress *progress = progressWindow(m_view);
        if (progress && watched == progress->GetWidget() && event->type() == QEvent::Show)
            ++m_shown;
        return false;
    }

private:
    CSheartailAppView &m_view;
    int m_shown = 0;
};

// Save Media File As... into the path, waiting for the run's end: the progress window shown and
// gone again, the output written and the source back in the editing player.
::testing::AssertionResult saveAs(Program &program, platform::ui::ModalScript &script, const QString &output)
{
    CSheartailAppView *view = program.view();
    ProgressWatch progress(*view);
    script.answerFileDialog({output});
    EXPECT_TRUE(program.enabled(shell::kCmdSaveMediaFileAs));
    program.command(shell::kCmdSaveMediaFileAs);
    return waitFor(
        [&] {
            return progress.shown() > 0 && progressPutAway(*view) && QFileInfo::exists(output) &&
                   view->IsSourceLoaded();
        },
        kWait, "the saving to end");
}

TEST_P(EndToEndCutTest, KeepsTwoFragments)
{
    const CutRow &row = GetParam();
    const QString source = TestEnv::fixture(q(row.fixture));
    const mediatest::Decoded original = mediatest::decodeFile(source, {true});
    ASSERT_TRUE(original.ok);
    ASSERT_GE(original.frames.size(), 50u);
    const std::int64_t length = original.duration;

    platform::ui::ModalScript script;
    Program program(commandLine(row.opening, source));
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(openForEditing(program, script, row.opening, source, length));

    const auto meant = markFragments(program, script, row.onKeyFrames ? kKeyMarkers : kMarkers);
    ASSERT_EQ(keptIntervals(*program.timeline()), meant);

    // Frame Accuracy: checked only where the file gets it.
    if (row.offered) {
        ASSERT_TRUE(program.enabled(shell::kCmdFrameAccuracySmartMode));
        if (program.checked(shell::kCmdFrameAccuracySmartMode) != (row.wanted == Accuracy::Frame))
            program.command(shell::kCmdFrameAccuracySmartMode);
    } else if (row.wanted == Accuracy::Frame && program.enabled(shell::kCmdFrameAccuracySmartMode)) {
        program.command(shell::kCmdFrameAccuracySmartMode);
    }
    const Accuracy accuracy = row.offered ? row.wanted : Accuracy::Gop;
    EXPECT_EQ(program.checked(shell::kCmdFrameAccuracySmartMode), accuracy == Accuracy::Frame);

    const QString output = TestEnv::makeTempDir(q("e2e")) + q("/cut.") + QFileInfo(source).suffix();
    ASSERT_TRUE(saveAs(program, script, output)) << "the run did not end; asked: " << askedText(script);
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);

    const mediatest::Decoded result = mediatest::decodeFile(output, {true});
    ASSERT_TRUE(result.ok);
    const std::vector<int> expected = keptFrames(original, mediatest::fileStartTime(source), meant, accuracy);
    EXPECT_EQ(sourceFramesOf(result, original), expected);
    // Sound as long as the picture, within one audio frame per fragment.
    ASSERT_GT(result.audioStreams, 0);
    const std::int64_t step = (original.frames.back().time - original.frames.front().time) /
                              static_cast<std::int64_t>(original.frames.size() - 1);
    const std::int64_t picture = static_cast<std::int64_t>(expected.size()) * step;
    EXPECT_LE(std::llabs(result.audioDuration - picture), 2 * std::max<std::int64_t>(result.audioFrame, 1))
        << "sound " << result.audioDuration << " picture " << picture;
}

const CutRow kRows[] = {
    {"mp4_h264_aac.mp4", Opening::Argument, Accuracy::Gop, false},
    {"mkv_h264_aac.mkv", Opening::FileMenu, Accuracy::Gop, false},
    {"avi_xvid_mp3.avi", Opening::FileMenu, Accuracy::Gop, true},
    {"avi_xvid_mp3.avi", Opening::FileMenu, Accuracy::Frame, true},
    {"wmv_wmv2_wmav2.wmv", Opening::FileMenu, Accuracy::Frame, true},
    // Frame accuracy asked for where it is not offered: the menu never promises it.
    {"mp4_h264_aac.mp4", Opening::FileMenu, Accuracy::Frame, false},
    // HEVC in open groups at 30 pictures a second; VP9 whose pictures stand 7 ms off the frame grid,
    // its begin markers put on key frames by Next K Frame.
    {"mp4_hevc_aac_open.mp4", Opening::FileMenu, Accuracy::Gop, false, true},
    {"webm_vp9_opus_30.webm", Opening::FileMenu, Accuracy::Gop, false, true},
};

void PrintTo(const CutRow &row, std::ostream *os)
{
    *os << row.fixture << (row.opening == Opening::Argument ? " argument" : " file menu")
        << (row.wanted == Accuracy::Gop ? " gop" : " frame");
}

// Each row is named by its file, its opening and its accuracy, the same in every build.
std::string cutRowName(const ::testing::TestParamInfo<CutRow> &info)
{
    std::string name = info.param.fixture;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    name += info.param.opening == Opening::Argument ? "_Argument" : "_FileMenu";
    name += info.param.wanted == Accuracy::Gop ? "_Gop" : "_Frame";
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndCutTest, ::testing::ValuesIn(kRows), cutRowName);

// A file the library does not take: no tile, no tab, one message naming it.
TEST(EndToEndFailures, AnUnsupportedFileIsRefusedWithOneMessage)
{
    const QString source = TestEnv::fixture(q("mpeg2_ps.vob"));
    platform::ui::ModalScript script;
    script.answerMessageBox(IDOK, q("is not supported or damaged"));
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    script.answerFileDialog({source});
    program.command(shell::kCmdOpenMediaFile);
    CSheartailAppView *view = program.view();
    // Once the program is idle nothing is left to ask more.
    ASSERT_TRUE(askedThenIdle(program, script, 2));
    EXPECT_EQ(view->GetMediaLibraryControl()->GetItemCount(), 0);
    EXPECT_FALSE(view->IsSourceLoaded());
    ASSERT_EQ(script.asked().size(), 2u) << askedText(script);
    const platform::ui::ModalRequest &message = script.asked()[1];
    EXPECT_EQ(message.kind, platform::ui::ModalRequest::Kind::MessageBox);
    EXPECT_TRUE(message.text.contains(q("Source File"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(q("mpeg2_ps.vob"))) << message.text.toStdString();
    EXPECT_TRUE(script.unanswered().empty());
}

// Saving onto the source itself is refused; the source stays as it was and the markers stay.
TEST(EndToEndFailures, SavingOntoTheSourceIsRefused)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-self"));
    const QString source = folder + q("/self.mp4");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), source));
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    platform::ui::ModalScript script;
    Program program({q("clipwright"), source});
    Intervals meant;
    ASSERT_NO_FATAL_FAILURE(openAndMark(program, script, source, &meant));
    const std::size_t before = script.asked().size();
    script.answerFileDialog({source});
    script.answerMessageBox(IDOK).persistent();
    program.command(shell::kCmdSaveMediaFileAs);
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(askedThenIdle(program, script, before + 2));
    EXPECT_FALSE(progressWindow(*view) && progressWindow(*view)->IsWindowVisible());
    ASSERT_GE(script.asked().size(), before + 2) << askedText(script);
    EXPECT_EQ(script.asked().back().kind, platform::ui::ModalRequest::Kind::MessageBox) << askedText(script);
    QFile after(source);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == bytes);
    EXPECT_TRUE(view->IsSourceLoaded());
    EXPECT_EQ(keptIntervals(*program.timeline()), meant);
}

// A video whose header states 2147483647 pictures a second (each shorter than the program's unit of
// time), cut frame accurately through File > Save Media File As...: the run is refused with a message
// that names the file and the reason, nothing is written, and the edit stays as it was.
TEST(EndToEndFailures, AFrameAccurateCutOfAnAbsurdFrameRateIsRefused)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-rate"));
    const QString source = folder + q("/absurd-rate.avi");
    {
        QFile fixture(TestEnv::fixture(q("avi_msmpeg4v3.avi")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        // The video stream header's scale and rate, 20 bytes after its type.
        const qint64 at = bytes.indexOf("vids");
        ASSERT_GE(at, 0);
        bytes.replace(at + 20, 8, QByteArray::fromHex("01000000ffffff7f"));
        QFile copy(source);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(bytes), bytes.size());
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright"), source});
    ASSERT_TRUE(program.started());
    // The sound's length: the pictures all lie within the file's first microsecond.
    ASSERT_NO_FATAL_FAILURE(openForEditing(program, script, Opening::Argument, source, 20'400'000));
    // One fragment, each marker added from the Edit menu where Navigation > Jump to 1/20th Forward,
    // chosen five times, brings the cursor.
    script.answerPopupMenu(shell::kCmdMarkerKindKeep);
    ASSERT_TRUE(program.click(controls::kCtlMarkerKind)) << "the marker-kind button";
    for (const UINT marker : {shell::kCmdAddBeginMarker, shell::kCmdAddEndMarker}) {
        for (int step = 0; step < 5; ++step)
            ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdJumpTwentiethForward));
        ASSERT_TRUE(choose(program, kEditMenu, marker));
    }
    const Intervals meant = keptIntervals(*program.timeline());
    ASSERT_EQ(meant.size(), 1u);
    if (!program.checked(shell::kCmdFrameAccuracySmartMode)) {
        ASSERT_TRUE(choose(program, kControlMenu, shell::kCmdFrameAccuracySmartMode));
    }
    ASSERT_TRUE(program.checked(shell::kCmdFrameAccuracySmartMode));

    // Twice: the refusal leaves nothing behind that changes the second save.
    CSheartailAppView *view = program.view();
    const QString output = TestEnv::makeTempDir(q("e2e-rate-out")) + q("/cut.avi");
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE("save " + std::to_string(pass));
        const std::size_t before = script.asked().size();
        script.answerFileDialog({output});
        script.answerMessageBox(IDOK, q("frame-accurately"));
        ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveMediaFileAs));
        ASSERT_TRUE(askedThenIdle(program, script, before + 2)) << askedText(script);
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        const platform::ui::ModalRequest &message = script.asked().back();
        EXPECT_EQ(message.kind, platform::ui::ModalRequest::Kind::MessageBox) << askedText(script);
        EXPECT_TRUE(message.text.contains(source)) << message.text.toStdString();
        EXPECT_TRUE(message.text.contains(q("2147483647 pictures a second"))) << message.text.toStdString();
        EXPECT_FALSE(progressWindow(*view) && progressWindow(*view)->IsWindowVisible());
        EXPECT_TRUE(QDir(QFileInfo(output).path()).isEmpty());
        EXPECT_TRUE(view->IsSourceLoaded());
        EXPECT_EQ(keptIntervals(*program.timeline()), meant);
        EXPECT_TRUE(program.checked(shell::kCmdFrameAccuracySmartMode));
    }
}

// Screenshot mode (scripts/screenshots): with CLIPWRIGHT_SCREENSHOTS naming a folder that holds
// clip.mp4, the same road writes the whole offscreen screen before opening, with two kept
// fragments, and while saving.
TEST(EndToEndScreenshots, MainWindow)
{
    const QString folder = qEnvironmentVariable("CLIPWRIGHT_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    ASSERT_TRUE(QFileInfo::exists(clip)) << clip.toStdString();
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    // The whole screen once the program has served its posted work and repainted.
    auto shoot = [&](const char *name) {
        ASSERT_TRUE(waitIdle(program)) << name;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(grabScreen().save(folder + u'/' + q(name))) << name;
    };
    program.frame()->GetWidget()->showMaximized();
    shoot("main-empty.png");

    const mediatest::Decoded original = mediatest::decodeFile(clip);
    ASSERT_TRUE(original.ok);
    ASSERT_NO_FATAL_FAILURE(openForEditing(program, script, Opening::FileMenu, clip, original.duration));
    // Two long fragments, so the run lasts: key frames every two seconds.
    constexpr Place places[2][2] = {{{1, 0}, {14, 0}}, {{1, 0}, {12, 0}}};
    const auto meant = markFragments(program, script, places);
    ASSERT_EQ(keptIntervals(*program.timeline()), meant);
    shoot("main-markers.png");

    // The run may go on inside the command's own loop: a timer watches the percentage there too,
    // as the window shows it (its texts follow the run at its own ticks). A quick run can end
    // between two looks; the save is then made again.
    const QString output = folder + q("/cut.mp4");
    CSheartailAppView *view = program.view();
    const auto percent = [view] {
        const CDialogProgress *progress = progressWindow(*view);
        return progress && progress->IsWindowVisible() ? shownPercent(*progress) : 0;
    };
    bool shot = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shot || percent() <= 0 || percent() >= 100)
            return;
        shot = true;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        grabScreen().save(folder + q("/main-saving.png"));
    });
    watch.start(1);
    for (int attempt = 0; attempt < 5 && !shot; ++attempt) {
        QFile::remove(output);
        script.answerFileDialog({output});
        program.command(shell::kCmdSaveMediaFileAs);
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(output) && progressPutAway(*view); },
                            kWait, "the output and the progress window closed"))
            << "the run did not end";
    }
    EXPECT_TRUE(shot) << "the progress window never showed a percentage";
}

// ---- the edit kept: the roads that replace the work ask about its changes first, and a file or
// project that is refused leaves the edit as it was ----

// What the user sees of the edit, as one text to compare.
std::string editState(Program &program)
{
    CSheartailAppView *view = program.view();
    ISliderControl *timeline = program.timeline();
    QStringList parts;
    parts << q("loaded %1, tab %2, tiles %3")
                 .arg(view->IsSourceLoaded())
                 .arg(view->panels().tabs.tabs().ActiveTabId())
                 .arg(view->GetMediaLibraryControl() ? view->GetMediaLibraryControl()->GetItemCount() : -1);
    if (timeline) {
        parts << q("markers %1, cursor %2").arg(timeline->GetMarkerCount()).arg(timeline->GetPosition());
        for (const auto &[start, end] : keptIntervals(*timeline))
            parts << q("kept %1-%2").arg(start).arg(end);
    }
    if (CMpegPlayerAdv *player = view->GetEditingPlayerAdv())
        parts << q("player at %1").arg(player->GetPosition());
    parts << q("undo \"%1\" %2")
                 .arg(program.frame()->GetMenu()->GetMenuString(shell::kCmdUndo, MF_BYCOMMAND))
                 .arg(program.enabled(shell::kCmdUndo) ? q("enabled") : q("greyed"));
    return parts.join(q("; ")).toStdString();
}

enum class Road { OpenMediaFile, LoadProject, Close };
enum class Chosen { None, DamagedFile, UnmatchedFile, DamagedProject };

struct KeepRow
{
    const char *name;
    Road road;
    Chosen chosen;
};

void PrintTo(const KeepRow &row, std::ostream *out)
{
    *out << row.name;
}

class EndToEndKeepsTheEdit : public ::testing::TestWithParam<KeepRow>
{
};

// A marked edit, then the road answered Cancel (nothing else asked, nothing changed) and then Don't
// Save: a refused file or project is named with its reason and the edit stays, still unsaved; Close
// empties the editor and leaves nothing to ask about.
TEST_P(EndToEndKeepsTheEdit, CancelThenDontSave)
{
    const KeepRow &row = GetParam();
    const QString folder = TestEnv::makeTempDir(q("e2e-keep"));
    QString chosen;
    switch (row.chosen) {
    case Chosen::None:
        break;
    case Chosen::DamagedFile: {
        chosen = folder + q("/damaged.mp4");
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
        file.write(bytes);
        break;
    }
    case Chosen::UnmatchedFile:
        chosen = TestEnv::fixture(q("mkv_h264_aac.mkv"));
        break;
    case Chosen::DamagedProject: {
        chosen = folder + q("/damaged.cwp");
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text");
        break;
    }
    }
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program({q("clipwright"), source});
    ASSERT_NO_FATAL_FAILURE(openAndMark(program, script, source));
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(view->IsProjectModified());
    const std::string before = editState(program);
    ASSERT_TRUE(script.unanswered().empty()) << askedText(script);

    const auto act = [&] {
        switch (row.road) {
        case Road::OpenMediaFile:
        case Road::LoadProject:
            script.answerFileDialog({chosen});
            program.command(row.road == Road::OpenMediaFile ? shell::kCmdOpenMediaFile : shell::kCmdLoadProject);
            break;
        case Road::Close:
            program.command(shell::kCmdClose);
            break;
        }
        return waitIdle(program);
    };
    const auto kindsSince = [&](std::size_t first) {
        QStringList kinds;
        for (std::size_t i = first; i < script.asked().size(); ++i) {
            const platform::ui::ModalRequest &request = script.asked()[i];
            kinds << (request.kind == platform::ui::ModalRequest::Kind::Dialog
                          ? q("dialog %1").arg(request.dialogId)
                          : q("kind %1").arg(static_cast<int>(request.kind)));
        }
        return kinds.join(q(", "));
    };
    const QString question = q("dialog %1").arg(dialogs::kYesNoCancelTemplate);
    const QString opening = row.road == Road::Close
                                ? QString()
                                : q("kind %1, ").arg(static_cast<int>(platform::ui::ModalRequest::Kind::FileDialog));

    // Cancel: the question and nothing more.
    std::size_t first = script.asked().size();
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDCANCEL);
    ASSERT_TRUE(act());
    EXPECT_EQ(kindsSince(first), opening + question);
    EXPECT_EQ(editState(program), before);
    EXPECT_TRUE(view->IsProjectModified());

    // Don't Save.
    first = script.asked().size();
    QString okBox;
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
    script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &dialog) {
        okBox = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
        return IDOK;
    });
    script.answerMessageBox(IDOK);
    ASSERT_TRUE(act());
    const QString name = QFileInfo(chosen).fileName();
    const platform::ui::ModalRequest &last = script.asked().back();
    switch (row.chosen) {
    case Chosen::None:
        EXPECT_EQ(kindsSince(first), question);
        EXPECT_FALSE(view->IsSourceLoaded());
        EXPECT_EQ(view->GetMediaLibraryControl()->GetItemCount(), 0);
        EXPECT_FALSE(view->IsProjectModified()) << "nothing is left to ask about";
        first = script.asked().size();
        program.command(shell::kCmdClose);
        EXPECT_EQ(kindsSince(first), QString()) << "a second Close asks nothing";
        break;
    case Chosen::DamagedFile:
    case Chosen::DamagedProject:
        EXPECT_EQ(kindsSince(first),
                  opening + question +
                      q(", kind %1").arg(static_cast<int>(platform::ui::ModalRequest::Kind::MessageBox)));
        EXPECT_TRUE(last.text.contains(name)) << last.text.toStdString();
        EXPECT_TRUE(last.text.contains(row.chosen == Chosen::DamagedFile ? q("is not supported or damaged")
                                                                         : q("Can't open project file")))
            << last.text.toStdString();
        if (row.chosen == Chosen::DamagedProject) {
            EXPECT_EQ(last.caption, q("Clipwright"));
            EXPECT_EQ(last.style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        }
        break;
    case Chosen::UnmatchedFile:
        EXPECT_EQ(kindsSince(first), opening + question + q(", dialog %1").arg(dialogs::kOkBoxTemplate));
        EXPECT_TRUE(okBox.contains(q("unmatched content"))) << okBox.toStdString();
        EXPECT_TRUE(okBox.contains(name)) << okBox.toStdString();
        break;
    }
    if (row.chosen != Chosen::None) {
        EXPECT_EQ(editState(program), before);
        EXPECT_TRUE(view->IsProjectModified()) << "the changes are still unsaved";
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

const KeepRow kKeepRows[] = {
    {"OpenDamagedFile", Road::OpenMediaFile, Chosen::DamagedFile},
    {"OpenUnmatchedFile", Road::OpenMediaFile, Chosen::UnmatchedFile},
    {"LoadDamagedProject", Road::LoadProject, Chosen::DamagedProject},
    {"Close", Road::Close, Chosen::None},
};

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndKeepsTheEdit, ::testing::ValuesIn(kKeepRows),
                         [](const ::testing::TestParamInfo<KeepRow> &info) { return std::string(info.param.name); });

// Exit with unsaved changes: the video window's menu answered Cancel keeps the program and the
// edit; File > Exit answered Don't Save closes the window and ends the program's loop.
TEST(EndToEndExit, AsksThenEndsTheProgram)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program({q("clipwright"), source});
    ASSERT_NO_FATAL_FAILURE(openAndMark(program, script, source));
    CSheartailAppView *view = program.view();
    const std::string before = editState(program);
    QWidget *window = program.frame()->GetWidget();
    ASSERT_TRUE(window->isVisible());

    QWidget *video = nullptr;
    for (QWidget *child : view->GetWidget()->findChildren<QWidget *>())
        if (dynamic_cast<CSkinStaticVideoWindow *>(child) && child->isVisible())
            video = child;
    ASSERT_NE(video, nullptr) << "no video window shown";
    std::size_t first = script.asked().size();
    script.answerPopupMenu(shell::kCmdVideoExit);
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDCANCEL);
    view->OnContextMenu(video->mapToGlobal(video->rect().center()));
    ASSERT_TRUE(waitIdle(program));
    ASSERT_EQ(script.asked().size(), first + 2) << askedText(script);
    EXPECT_EQ(script.asked()[first + 1].dialogId, dialogs::kYesNoCancelTemplate);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(editState(program), before);

    // The loop the program runs in main(), ended by the command or else by the bound.
    first = script.asked().size();
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
    ASSERT_TRUE(program.enabled(shell::kCmdExit));
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(kWait);
    QTimer::singleShot(0, window, [&] { program.frame()->PostMessage(WM_COMMAND, shell::kCmdExit, 0); });
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end";
    bound.stop();
    ASSERT_EQ(script.asked().size(), first + 1) << askedText(script);
    EXPECT_EQ(script.asked()[first].dialogId, dialogs::kYesNoCancelTemplate);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(view->GetEditingPlayerAdv(), nullptr) << "the close was prepared";
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
