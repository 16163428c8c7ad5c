/*
 * Runs the whole program inside the test process and drives it as a user would: it starts and
 * closes it, sends mouse, key and menu input, and reads back what the timeline, the video window
 * and the written files show. Input goes straight to the widgets as Qt events or to the frame as a
 * posted command, and then served() waits for the posted messages, so a caller sees their effect.
 * Longer work is polled with waitFor up to kWait. The helpers at the end compare decoded pictures
 * to tell which source frames an output, the video window or a planned cut holds.
 */
#include "AppDriver.h"

#include "shell/CommandIds.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "controls/CNewMenuBarEx.h"
#include "controls/ControlIds.h"
#include "dialogs/CDialogProgress.h"

#include "common/MediaDecode.h"
#include "common/PictureLuma.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/registry/Registry.h"
#include "platform/ui/MessageLoop.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace apptest {

using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

// Every test starts the program in a home of its own, so that the settings, library, lists, recent
// files and logs one test leaves never reach the next when a whole program of tests runs in one
// process, in any order. The hive files are chosen again: the registry keeps the ones it chose first.
class HomePerTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        // The new home has to be in place before the hive path is asked for, since that path is
        // computed here from the current configuration folder. The machine hive stays at one path
        // beside the test binary for each test.
        TestEnv::renewHome();
        platform::registry::setHiveFiles(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + q("/Clipwright/user.reg"),
            TestEnv::binDir() + q("/machine.reg"));
    }
};

// The listeners own what they are given.
const bool g_homePerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
    // The value is only a means to run the lambda: initialising the constant registers the
    // listener before the tests run.
    return true;
}();

} // namespace

// The source joins the command line only for Opening::Argument. For another way of opening it is
// ignored here, and the test has to open the file itself.
QStringList commandLine(Opening opening, const QString &source)
{
    QStringList arguments{q("clipwright")};
    if (opening == Opening::Argument)
        arguments.append(source);
    return arguments;
}

// A constructor cannot return a failure, so the result of InitInstance is kept for the test to
// check before it touches the view or the frame.
Program::Program(const QStringList &arguments)
{
    CSheartailAppApp::PrepareApplication(*qApp);
    m_app.SetArguments(arguments);
    m_started = m_app.InitInstance();
}

Program::~Program()
{
    // A program whose loop ended leaves Qt's own quit request posted (its last window closed while
    // the loop ran). main() returns then; this process goes on to the next test, whose modal runs
    // would all end at once if that request were served.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    // A program that failed to start, or whose main window is already gone, gets no close message
    // but still goes through the rest of the shutdown.
    if (m_started && m_app.GetMainWnd())
        m_app.GetMainWnd()->SendMessage(WM_CLOSE);
    // Closing may post more messages; they are handled before ExitInstance, while the application
    // object is still whole.
    served();
    m_app.ExitInstance();
    // Windows left at the top level would otherwise live on into the next test of this process.
    // They are deleted later rather than at once, so events are processed once more below.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->deleteLater();
    served();
}

CDialogProgress *progressWindow(const CSheartailAppView &view)
{
    return clipwright::test::topWindow<CDialogProgress>(view.GetWidget());
}

// True only when the progress window exists and is hidden. With no such window it is false, so a
// wait on it cannot end before the window has been created.
bool progressPutAway(const CSheartailAppView &view)
{
    const CDialogProgress *progress = progressWindow(view);
    return progress && !progress->IsWindowVisible();
}

// Probes a grid of points 4 pixels apart until one hits the item's tile. The library is asked in
// scrolled coordinates, but the point returned is in the widget's own, ready for press(): with a
// scroll position of 60, the probe at y = 2 asks about 62. A tile scrolled out of view gives (-1,
// -1).
QPoint tileAt(CMediaLibraryCtrlThumbnails &library, int index)
{
    for (int y = 2; y < library.height(); y += 4)
        for (int x = 2; x < library.width(); x += 4)
            if (library.GetTileAtPoint(QPoint(x, y + library.GetScrollPos())) == library.GetItem(index))
                return {x, y};
    return {-1, -1};
}

void press(QWidget *widget, QPoint at, bool twice, Qt::MouseButton button)
{
    const QPointF global(widget->mapToGlobal(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // A single click is the first two events of the list; a double click is all four, in the
        // order Qt delivers them.
        if (!twice && type == QEvent::MouseButtonDblClick)
            break;
        // Qt reports the buttons held after the event, so a release carries none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    Program::served();
}

::testing::AssertionResult choose(Program &program, int position, UINT id)
{
    auto *frame = dynamic_cast<CMainFrame *>(program.frame());
    controls::CNewMenuBarEx *bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar || bar->OpenItem(position) != 1 || !bar->OpenPopup())
        return ::testing::AssertionFailure() << "menu " << position << " does not open";
    QMenu *top = bar->OpenPopup();
    // Searches depth first through the submenus. An item that opens a submenu is never itself a
    // match, and separators are passed over.
    const std::function<QAction *(QMenu *)> find = [&](QMenu *menu) -> QAction * {
        emit menu->aboutToShow(); // the menu fills itself as when it opens
        for (QAction *action : menu->actions()) {
            if (QMenu *popup = action->menu()) {
                if (QAction *found = find(popup))
                    return found;
            } else if (!action->isSeparator() && action->data().toUInt() == id) {
                return action;
            }
        }
        return nullptr;
    };
    QAction *action = find(top);
    if (!action) {
        // The popup was really opened, so each way out from here hides it, or it would stay open
        // over the later steps.
        top->hide();
        return ::testing::AssertionFailure() << "no item " << id << " in menu " << position;
    }
    // Triggering a disabled action does nothing in Qt, so a greyed item is reported here instead
    // of passing as chosen.
    if (!action->isEnabled()) {
        top->hide();
        return ::testing::AssertionFailure() << "item " << id << " is greyed";
    }
    action->trigger();
    top->hide();
    Program::served();
    return ::testing::AssertionSuccess();
}

// Right-clicks the middle of the timeline and returns the items its menu offered, or nothing when
// there is no timeline or the first request after the click was not a popup menu. The choice is
// queued in the script before the press, because the menu is asked for and answered while the
// press is being handled.
std::optional<std::vector<platform::ui::ModalRequest::MenuItem>>
timelineMenuShown(Program &program, platform::ui::ModalScript &script, UINT choice)
{
    QWidget *timeline = program.view() ? program.view()->GetSlider().GetWidget() : nullptr;
    if (!timeline)
        return std::nullopt;
    script.answerPopupMenu(choice);
    // Requests from earlier steps stay in the script's list, so the menu is looked for at the
    // index the list had reached before the press.
    const std::size_t before = script.asked().size();
    press(timeline, timeline->rect().center(), false, Qt::RightButton);
    // The chosen command may ask more before the press returns: the menu is the first asked.
    const std::vector<platform::ui::ModalRequest> &asked = script.asked();
    if (asked.size() == before || asked[before].kind != platform::ui::ModalRequest::Kind::PopupMenu)
        return std::nullopt;
    return asked[before].menuItems;
}

::testing::AssertionResult chooseFromTimelineMenu(Program &program, platform::ui::ModalScript &script, UINT id)
{
    // The answer has already been given by the time the items are examined; the checks below tell
    // whether the menu really offered that item enabled.
    const auto items = timelineMenuShown(program, script, id);
    if (!items)
        return ::testing::AssertionFailure() << "the timeline's menu did not show";
    const auto item = std::find_if(items->begin(), items->end(),
                                   [id](const platform::ui::ModalRequest::MenuItem &i) { return i.id == id; });
    if (item == items->end())
        return ::testing::AssertionFailure() << "no item " << id << " in the timeline's menu";
    if ((item->flags & MF_GRAYED) != 0)
        return ::testing::AssertionFailure() << "item " << id << " of the timeline's menu is greyed";
    return ::testing::AssertionSuccess();
}

// A timeout is recorded as a test failure but does not stop the caller, which goes on with its
// next step.
void Program::served()
{
    EXPECT_TRUE(waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, kWait,
                        "the posted messages served"));
}

UINT Program::menuState(UINT idOrPosition, UINT by) const
{
    return menu() ? menu()->GetMenuState(idOrPosition, by) : kMenuStateMissing;
}

bool Program::enabled(UINT idOrPosition, UINT by) const
{
    const UINT state = menuState(idOrPosition, by);
    // The missing value is ruled out first, so that its bits are not read as menu flags.
    return state != kMenuStateMissing && (state & MF_GRAYED) == 0;
}

bool Program::checked(UINT id) const
{
    const UINT state = menuState(id);
    return state != kMenuStateMissing && (state & MF_CHECKED) != 0;
}

// Needs all three: no posted message waiting, a view, and a library that has finished indexing.
// Without a view the program never counts as idle.
bool Program::idle() const
{
    return platform::ui::MessageLoop::PendingPostCount() == 0 && view() && !view()->panels().mediaLibrary.IsIndexing();
}

// The command is posted, so it runs from the message loop, not inside this call. Whether its menu
// item is enabled is not checked; callers ask enabled() first where that matters.
void Program::command(UINT id)
{
    frame()->PostMessage(WM_COMMAND, id, 0);
    served();
}

// Returns false, sending nothing, when the control is missing, hidden or disabled. True says only
// that the click was delivered.
bool Program::click(int id)
{
    QWidget *button = view() ? view()->GetDlgItem(id) : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global(button->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    served();
    return true;
}

// Types into the line edit inside the control, key by key. The text may hold decimal digits only,
// since each key code is counted from Key_0: '7' becomes Key_7.
bool Program::type(int id, const QString &digits)
{
    QWidget *box = view() ? view()->GetDlgItem(id) : nullptr;
    QLineEdit *field = box ? box->findChild<QLineEdit *>() : nullptr;
    if (!field || !field->isVisible() || !field->isEnabled())
        return false;
    field->setFocus();
    auto key = [&](int code, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
    };
    // Home makes the typing start at the first character wherever the focus left the cursor, and
    // Return ends the entry.
    key(Qt::Key_Home, QString());
    for (QChar c : digits)
        key(Qt::Key_0 + c.digitValue(), QString(c));
    key(Qt::Key_Return, QString(u'\r'));
    served();
    return true;
}

::testing::AssertionResult waitIdle(const Program &program)
{
    return waitFor([&] { return program.idle(); }, kWait, "the program idle");
}

::testing::AssertionResult askedThenIdle(const Program &program, const platform::ui::ModalScript &script,
                                         std::size_t count)
{
    // Both parts are tested together, because the program may be idle before the requests have
    // come. The count covers everything asked since the script was made, not since this call.
    return waitFor([&] { return script.asked().size() >= count && program.idle(); }, kWait,
                   "the modal requests asked and then an idle program");
}

// Lists the kept intervals in timeline order; one that cannot be read is left out without a
// failure.
Intervals keptIntervals(ISliderControl &timeline)
{
    Intervals kept;
    for (std::int32_t i = 0; i < timeline.GetIntervalCount(); ++i) {
        SliderIntervalInfo info{};
        if (SUCCEEDED(timeline.GetInterval(i, info)) && info.kept)
            kept.emplace_back(info.start, info.end);
    }
    return kept;
}

std::string askedText(const platform::ui::ModalScript &script)
{
    QStringList lines;
    for (const platform::ui::ModalRequest &request : script.asked())
        lines.append(QString::number(static_cast<int>(request.kind)) + u' ' + QString::number(request.dialogId) + u' ' +
                     request.caption + q(" | ") + request.text);
    return lines.join(u'\n').toStdString();
}

::testing::AssertionResult onTimeline(Program &program, std::int64_t length)
{
    CSheartailAppView *view = program.view();
    return waitFor(
        [&] {
            // The timeline is fetched again at each poll, since it may not exist until the file
            // has loaded.
            ISliderControl *timeline = program.timeline();
            return view->GetMediaLibraryControl() && view->GetMediaLibraryControl()->GetItemCount() == 1 &&
                   view->panels().tabs.tabs().ActiveTabId() >= 0 && view->IsSourceLoaded() && timeline &&
                   std::llabs(timeline->GetLength() - length) <= 400'000;
        },
        kWait, "the file on the timeline");
}

// Sets a begin and an end marker for each of two fragments and returns the positions they were set
// at, to compare with keptIntervals(). Each place is reached by the typed position, if there is
// one, then by key-frame steps, then by single frames. A place without a typed position starts
// from where the one before ended.
Intervals markFragments(Program &program, platform::ui::ModalScript &script, const Place (&places)[2][2])
{
    Intervals meant;
    auto send = [&](UINT id) {
        EXPECT_TRUE(program.enabled(id)) << id;
        program.command(id);
    };
    // The answer is queued before the click, because the button's menu takes it while the click is
    // handled.
    script.answerPopupMenu(shell::kCmdMarkerKindKeep);
    EXPECT_TRUE(program.click(controls::kCtlMarkerKind)) << "the marker-kind button";
    ISliderControl &timeline = *program.timeline();
    for (const auto &fragment : places) {
        std::int64_t begin = 0;
        for (int side = 0; side < 2; ++side) {
            if (fragment[side].typed) {
                EXPECT_TRUE(program.type(controls::kCtlPositionField, QString::fromLatin1(fragment[side].typed)))
                    << "the position field";
            }
            for (int k = 0; k < fragment[side].keySteps; ++k)
                send(shell::kCmdNextKFrame);
            for (int f = 0; f < fragment[side].frameSteps; ++f)
                send(shell::kCmdNextFrame);
            // The position is read before the marker command is sent, so a move caused by the
            // command could not change the expected value.
            if (side == 0)
                begin = timeline.GetPosition();
            else
                meant.emplace_back(begin, timeline.GetPosition());
            send(side == 0 ? shell::kCmdAddBeginMarker : shell::kCmdAddEndMarker);
        }
    }
    return meant;
}

Intervals keepTwoFragments(Program &program, platform::ui::ModalScript &script)
{
    // One step for each place: the first fragment runs from step 1 to step 2, the second from step
    // 3 to step 4, and the stretch between them stays unmarked.
    constexpr Place kKeyFrameSteps[2][2] = {{{1, 0}, {1, 0}}, {{1, 0}, {1, 0}}};
    return markFragments(program, script, kKeyFrameSteps);
}

// Which source frame each output frame shows: by hash when copied, else by the best PSNR.
std::vector<int> sourceFramesOf(const mediatest::Decoded &output, const mediatest::Decoded &source)
{
    std::vector<int> shown;
    for (const mediatest::Frame &frame : output.frames) {
        // Source frames with the same hash all resolve to the earliest of them, so a still scene
        // gives a repeated index.
        const auto same = std::find_if(source.frames.begin(), source.frames.end(),
                                       [&](const mediatest::Frame &f) { return f.hash == frame.hash; });
        const bool copied = same != source.frames.end();
        int best = copied ? static_cast<int>(same - source.frames.begin()) : -1;
        double bestPsnr = 0;
        for (std::size_t i = 0; !copied && i < source.frames.size(); ++i) {
            const double psnr = mediatest::lumaPsnr(frame.luma, source.frames[i].luma);
            if (psnr > bestPsnr) {
                bestPsnr = psnr;
                best = static_cast<int>(i);
            }
        }
        shown.push_back(best);
    }
    return shown;
}

// Finds the source frame nearest to what the video window shows, looking only around the expected
// index. Returns -1 when the window is hidden, the picture is too small, or nothing matches well
// enough.
int shownFrame(CSheartailAppView &view, const mediatest::Decoded &source, int around)
{
    QWidget *window = view.GetDlgItem(controls::kCtlVideoWindow);
    if (!window || !window->isVisible())
        return -1;
    QWidget *video = window;
    // The picture may be drawn by a child widget. A visible child takes over when it covers more
    // than a quarter of the widget chosen so far, which passes over small controls.
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->isVisible() && child->width() * child->height() > video->width() * video->height() / 4)
            video = child;
    const QImage shot = video->grab().toImage();
    if (shot.isNull() || shot.width() < 8 || shot.height() < 8)
        return -1;
    const double aspect = double(source.width) / source.height;
    QRect picture = shot.rect();
    // Cuts off the bars around the picture before comparing. A 1000x400 shot of a 16:9 source is
    // wider than the source, so the picture is 711 wide and starts at x = 144.
    if (double(shot.width()) / shot.height() > aspect) {
        const int w = static_cast<int>(shot.height() * aspect);
        picture = QRect((shot.width() - w) / 2, 0, w, shot.height());
    } else {
        const int h = static_cast<int>(shot.width() / aspect);
        picture = QRect(0, (shot.height() - h) / 2, shot.width(), h);
    }
    const std::vector<std::uint8_t> seen = mediatest::luma(
        shot.copy(picture).scaled(source.width, source.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    int best = -1;
    double bestPsnr = 20.0; // a black or foreign picture matches none
    const int count = static_cast<int>(source.frames.size());
    // The upper bound is excluded: around 10 in a source of 300 frames, indices 0 to 59 are
    // compared.
    for (int i = std::max(around - 50, 0); i < std::min(around + 50, count); ++i) {
        const double psnr = mediatest::lumaPsnr(seen, source.frames[static_cast<std::size_t>(i)].luma);
        if (psnr > bestPsnr) {
            bestPsnr = psnr;
            best = i;
        }
    }
    return best;
}

// The source frames a cut keeps: those whose times from the file's start (origin) lie in the kept
// intervals. A key-frame cut starts each fragment at the key frame at or before its start; every
// fragment ends before the picture at its end, and without the B-pictures stored after that
// picture, which need it.
std::vector<int> keptFrames(const mediatest::Decoded &source, std::int64_t origin,
                            const std::vector<std::pair<std::int64_t, std::int64_t>> &kept, Accuracy accuracy)
{
    std::vector<int> frames;
    const int count = static_cast<int>(source.frames.size());
    auto frame = [&](int i) -> const mediatest::Frame & { return source.frames[static_cast<std::size_t>(i)]; };
    for (const auto &[start, end] : kept) {
        int first = 0;
        while (first < count && frame(first).time - origin < start)
            ++first;
        // Goes back to a key frame, or to frame 0 if there is none. With key frames at 0, 12 and
        // 24, a start at frame 15 gives 12. A start past the last picture goes back to the last
        // key frame.
        if (accuracy == Accuracy::Gop)
            while (first > 0 && (first == count || !frame(first).key))
                --first;
        int next = first;
        for (; next < count && frame(next).time - origin < end; ++next)
            frames.push_back(next);
        // The picture at the end is never written, nor a picture stored after it (a B-picture
        // before the end that needs it).
        int firstPast = INT_MAX;
        // The earliest decode position among the pictures at or after the end; negative orders are
        // skipped. With no such picture it stays INT_MAX and nothing is dropped below.
        for (int i = next; i < count; ++i)
            if (frame(i).decodeOrder >= 0)
                firstPast = std::min(firstPast, frame(i).decodeOrder);
        // Take pictures 0 to 3 with decode orders 0, 2, 3, 1 and an end at picture 3. Then
        // firstPast is 1, so pictures 2 and 1 are dropped and 0 stays. The test against first
        // keeps the loop out of fragments that lie before this one.
        while (!frames.empty() && frames.back() >= first && frame(frames.back()).decodeOrder > firstPast)
            frames.pop_back();
    }
    return frames;
}

// An XML-RPC answer with the given version and a fixed address. The version is inserted as it is,
// so it must not contain XML markup characters.
QByteArray versionAnswer(const QString &version)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><params><param><value><struct>"
           "<member><name>Version</name><value><string>" +
           version.toUtf8() +
           "</string></value></member><member><name>Url</name><value><string>https://example.invalid/get</string>"
           "</value></member></struct></value></param></params></methodResponse>\n";
}

} // namespace apptest
