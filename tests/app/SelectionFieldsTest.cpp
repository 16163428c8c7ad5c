#include "AppDriver.h"

#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"
#include "components/slider/SliderApi.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/ControlIds.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/Messages.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The selection fields under the timeline follow every road that moves the cursor or changes the
// markers, and Save Selected Fragment As... writes the fragment they show: a ten-second MP4 from
// another muxer with two kept fragments, the cursor clicked into the first, then each road taken as
// a user takes it (keys, menus, the mouse), the program started whole.

namespace {

using apptest::Accuracy;
using apptest::askedText;
using apptest::choose;
using apptest::Intervals;
using apptest::kEditMenu;
using apptest::kFileMenu;
using apptest::kNavigationMenu;
using apptest::kWait;
using apptest::Opening;
using apptest::Place;
using apptest::progressPutAway;
using apptest::q;
using clipwright::test::kFrame;
using clipwright::test::kSecond;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Input as the window system delivers it: spontaneous events through the application, so that a
// press gives the focus and a key goes to the focused widget.
void deliver(QWidget *widget, QEvent &event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

void click(QWidget *widget, QPoint at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        deliver(widget, event);
    }
    apptest::Program::served();
}

// A click on the timeline where it shows the time nearest to `at`.
void clickTimeline(apptest::Program &program, std::int64_t at, bool onFlag = false)
{
    QWidget *widget = program.view()->GetDlgItem(controls::kCtlTimeline);
    ASSERT_NE(widget, nullptr);
    const int y = onFlag ? widget->height() - 8 : widget->height() / 2;
    int best = 0;
    for (int x = 0; x < widget->width(); ++x)
        if (std::llabs(program.timeline()->GetTimeAtPoint(x, y) - at) <
            std::llabs(program.timeline()->GetTimeAtPoint(best, y) - at))
            best = x;
    widget->window()->activateWindow();
    click(widget, QPoint(best, y));
}

// The position field clicked, as the user clicks it (the window activated), then the digits and
// Enter typed.
void typePosition(apptest::Program &program, const char *digits)
{
    QWidget *box = program.view()->GetDlgItem(controls::kCtlPositionField);
    QLineEdit *edit = box ? box->findChild<QLineEdit *>() : nullptr;
    ASSERT_NE(edit, nullptr) << "no position field";
    edit->window()->activateWindow();
    click(edit, edit->rect().center());
    ASSERT_TRUE(program.type(controls::kCtlPositionField, q(digits))) << "the position field takes no typing";
}

// A plain key to the focused widget, or with none to the active window.
void key(int code)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QKeyEvent event(type, code, Qt::NoModifier);
        deliver(target, event);
    }
    apptest::Program::served();
}

// The roads that move the cursor or change the markers.
enum class Road {
    Click,         // a click on the timeline at a time
    PressMarker,   // a press on the flag of the marker at a time
    Typed,         // the position field clicked, the digits typed, then Enter
    HomeKey,       // Home (Jump to Movie Start)
    RightKey,      // Right (Next K Frame)
    JumpToEnd,     // Navigation > Jump to Movie End
    NextFrame,     // Navigation > Next Frame
    PreviousFrame, // Navigation > Previous Frame
    Twentieth,     // Navigation > the 1/20th jump forward
    TwoMinutesBack, // Navigation > the 2-minute jump backward
    NextMarker,    // Navigation > Select Next Marker
    PreviousMarker, // Navigation > Select Previous Marker
    AddEndMarker,  // Edit > Add End Marker
    RemoveMarkers, // Edit > Remove Marker(s)
    Undo,          // Edit > Undo
    Redo,          // Edit > Redo
    SaveProject,   // File > Save Project As...
    LoadProject    // File > Load Project... of the project saved before
};

struct Step
{
    Road road;
    const char *typed = nullptr; // the digits, for Typed
    std::int64_t at = 0;         // the time clicked, for Click and PressMarker
    // The fragment the fields show afterwards (100-ns units); the begin -1 when not looked at.
    std::int64_t begin = -1;
    std::int64_t end = -1;
};

struct FollowRow
{
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const FollowRow &row, std::ostream *out)
{
    *out << row.name;
}

class SelectionFieldsTest : public ::testing::TestWithParam<FollowRow>
{};

std::int64_t fieldTime(apptest::Program &program, int id)
{
    auto *field = dynamic_cast<controls::CSkinEditFramesEx *>(program.view()->GetDlgItem(id));
    return field ? field->GetTime() : -1;
}

std::pair<std::int64_t, std::int64_t> shownFragment(apptest::Program &program)
{
    return {fieldTime(program, controls::kCtlBeginField), fieldTime(program, controls::kCtlEndField)};
}

std::string fieldsText(apptest::Program &program)
{
    const auto [begin, end] = shownFragment(program);
    return "fields " + std::to_string(begin) + " / " + std::to_string(end) + ", cursor " +
           std::to_string(program.timeline()->GetPosition());
}

// The roads that choose a menu item.
struct MenuItemRoad
{
    Road road;
    int menu;
    UINT id;
};

constexpr MenuItemRoad kMenuItemRoads[] = {
    {Road::JumpToEnd, kNavigationMenu, shell::kCmdJumpToMovieEnd},
    {Road::NextFrame, kNavigationMenu, shell::kCmdNextFrame},
    {Road::PreviousFrame, kNavigationMenu, shell::kCmdPreviousFrame},
    {Road::Twentieth, kNavigationMenu, shell::kCmdJumpTwentiethForward},
    {Road::TwoMinutesBack, kNavigationMenu, shell::kCmdJumpTwoMinBackward},
    {Road::NextMarker, kNavigationMenu, shell::kCmdSelectNextMarker},
    {Road::PreviousMarker, kNavigationMenu, shell::kCmdSelectPreviousMarker},
    {Road::AddEndMarker, kEditMenu, shell::kCmdAddEndMarker},
    {Road::RemoveMarkers, kEditMenu, shell::kCmdRemoveMarkers},
    {Road::Undo, kEditMenu, shell::kCmdUndo},
    {Road::Redo, kEditMenu, shell::kCmdRedo},
    {Road::SaveProject, kFileMenu, shell::kCmdSaveProjectAs},
    {Road::LoadProject, kFileMenu, shell::kCmdLoadProject},
};

// Takes the step's road; a project is saved to and loaded from `project`, its cursor kept in
// `savedCursor`.
void take(apptest::Program &program, platform::ui::ModalScript &script, const Step &step, const QString &project,
          std::int64_t &savedCursor)
{
    if (step.road == Road::SaveProject || step.road == Road::LoadProject)
        script.answerFileDialog({project});
    for (const MenuItemRoad &item : kMenuItemRoads) {
        if (item.road == step.road) {
            ASSERT_TRUE(choose(program, item.menu, item.id));
        }
    }
    switch (step.road) {
    case Road::Click:
        ASSERT_NO_FATAL_FAILURE(clickTimeline(program, step.at));
        break;
    case Road::PressMarker:
        ASSERT_NO_FATAL_FAILURE(clickTimeline(program, step.at, true));
        break;
    case Road::Typed:
        ASSERT_NO_FATAL_FAILURE(typePosition(program, step.typed));
        break;
    case Road::HomeKey:
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Home));
        break;
    case Road::RightKey:
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Right));
        break;
    case Road::SaveProject:
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(project) && program.idle(); }, kWait, "the project saved"))
            << askedText(script);
        savedCursor = program.timeline()->GetPosition();
        break;
    case Road::LoadProject:
        ASSERT_TRUE(waitFor(
            [&] {
                ISliderControl *loaded = program.timeline();
                return program.view()->IsSourceLoaded() && loaded && loaded->GetPosition() == savedCursor &&
                       program.idle();
            },
            kWait, "the project loaded with its cursor"))
            << askedText(script);
        break;
    default: // a menu item, chosen above
        break;
    }
}

// Each road from the cursor clicked at 3;12 inside the kept 2-5 s (the fields show it), then the
// save of the fragment the fields show. Every step names the fragment the fields show after it; a
// loaded project shows the fragment at its cursor, not the one shown before it was loaded.
TEST_P(SelectionFieldsTest, FollowTheCursorAndSaveWhatTheyShow)
{
    const FollowRow &row = GetParam();
    const QString source = TestEnv::fixture(q("mp4_h264_aac_gst_10s.mp4"));
    const mediatest::Decoded original = mediatest::decodeFile(source, {.madeElsewhere = true});
    ASSERT_TRUE(original.ok);
    const QString folder = TestEnv::makeTempDir(q("selection"));
    platform::ui::ModalScript script;
    apptest::Program program(apptest::commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.timeline() && program.idle(); }, kWait,
                        "the file on the timeline"))
        << askedText(script);
    constexpr Place kPlaces[2][2] = {{{0, 0, "00000200"}, {0, 0, "00000500"}},
                                     {{0, 0, "00000600"}, {0, 0, "00000900"}}};
    const Intervals kept = apptest::markFragments(program, script, kPlaces);
    ASSERT_EQ(kept, (Intervals{{2 * kSecond, 5 * kSecond}, {6 * kSecond, 9 * kSecond}}));

    ISliderControl &timeline = *program.timeline();
    ASSERT_NO_FATAL_FAILURE(clickTimeline(program, 3 * kSecond + 12 * kFrame));
    ASSERT_GT(timeline.GetPosition(), 2 * kSecond);
    ASSERT_LT(timeline.GetPosition(), 5 * kSecond);
    ASSERT_EQ(shownFragment(program), std::make_pair(2 * kSecond, 5 * kSecond)) << fieldsText(program);

    std::int64_t savedCursor = -1;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        const Step &step = row.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(take(program, script, step, folder + q("/edit.cwp"), savedCursor));
        if (step.begin >= 0) {
            EXPECT_EQ(shownFragment(program), std::make_pair(step.begin, step.end)) << fieldsText(program);
        }
    }

    // The save writes the fragment the fields show, the command offered as they show one.
    const std::pair<std::int64_t, std::int64_t> shown = shownFragment(program);
    ASSERT_TRUE(program.enabled(shell::kCmdSaveSelectedFragmentAs)) << fieldsText(program);
    const QString output = folder + q("/fragment.mp4");
    script.answerFileDialog({output});
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveSelectedFragmentAs));
    CSheartailAppView &view = *program.view();
    ASSERT_TRUE(waitFor(
        [&] {
            return QFileInfo::exists(output) && progressPutAway(view) && view.IsSourceLoaded() &&
                   program.idle();
        },
        kWait, "the saving to end"))
        << askedText(script);
    const mediatest::Decoded result = mediatest::decodeFile(output);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(apptest::sourceFramesOf(result, original),
              apptest::keptFrames(original, mediatest::fileStartTime(source), {shown}, Accuracy::Gop))
        << fieldsText(program);
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

constexpr std::int64_t kAt0 = 0;
constexpr std::int64_t kAt2 = 2 * kSecond;
constexpr std::int64_t kAt5 = 5 * kSecond;
constexpr std::int64_t kAt6 = 6 * kSecond;
constexpr std::int64_t kAt9 = 9 * kSecond;
constexpr std::int64_t kAt10 = 10 * kSecond;

const FollowRow kRows[] = {
    {"TypedPosition", {{.road = Road::Typed, .typed = "00000700", .begin = kAt6, .end = kAt9}}},
    {"JumpToMovieEnd", {{.road = Road::JumpToEnd, .begin = kAt9, .end = kAt10}}},
    {"NextFrame",
     {{.road = Road::Click, .at = kAt6 - kFrame, .begin = kAt5, .end = kAt6},
      {.road = Road::NextFrame, .begin = kAt6, .end = kAt9}}},
    {"PreviousFrame",
     {{.road = Road::Click, .at = kAt6 + kFrame, .begin = kAt6, .end = kAt9},
      {.road = Road::PreviousFrame},
      {.road = Road::PreviousFrame, .begin = kAt5, .end = kAt6}}},
    {"TwentiethJump",
     {{.road = Road::Click, .at = kAt6 - kFrame, .begin = kAt5, .end = kAt6},
      {.road = Road::Twentieth, .begin = kAt6, .end = kAt9}}},
    {"TwoMinutesBack", {{.road = Road::TwoMinutesBack, .begin = kAt0, .end = kAt2}}},
    {"MarkerSelection",
     {{.road = Road::NextMarker},
      {.road = Road::NextMarker, .begin = kAt6, .end = kAt9},
      {.road = Road::NextMarker, .begin = kAt9, .end = kAt10},
      {.road = Road::PreviousMarker, .begin = kAt6, .end = kAt9},
      {.road = Road::PreviousMarker},
      {.road = Road::PreviousMarker, .begin = kAt2, .end = kAt5}}},
    {"HomeThenRightKeys",
     {{.road = Road::HomeKey, .begin = kAt0, .end = kAt2},
      {.road = Road::RightKey},
      {.road = Road::RightKey},
      {.road = Road::RightKey, .begin = kAt6, .end = kAt9}}},
    {"MarkerAddedThenTypedPosition",
     {{.road = Road::Typed, .typed = "00000712"},
      {.road = Road::AddEndMarker},
      {.road = Road::Typed, .typed = "00000300", .begin = kAt2, .end = kAt5}}},
    {"UndoRedo",
     {{.road = Road::PressMarker, .at = kAt2, .begin = kAt2, .end = kAt2},
      {.road = Road::RemoveMarkers, .begin = kAt0, .end = kAt5},
      {.road = Road::Undo, .begin = kAt2, .end = kAt2},
      {.road = Road::Redo, .begin = kAt0, .end = kAt5}}},
    {"ProjectLoaded",
     {{.road = Road::Click, .at = 7 * kSecond, .begin = kAt6, .end = kAt9},
      {.road = Road::SaveProject},
      {.road = Road::Click, .at = 3 * kSecond + 12 * kFrame, .begin = kAt2, .end = kAt5},
      {.road = Road::LoadProject, .begin = kAt6, .end = kAt9}}},
};

INSTANTIATE_TEST_SUITE_P(Roads, SelectionFieldsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FollowRow> &info) { return std::string(info.param.name); });

} // namespace
