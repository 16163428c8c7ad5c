#include "AppDriver.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "common/MediaDecode.h"
#include "common/PictureLuma.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"
#include "components/slider/SliderApi.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinClosableTab.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinProjectTab.h"
#include "controls/ControlIds.h"
#include "controls/EditText.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The editor's controls driven as a user drives them: presses and keys delivered as the window
// system delivers them (the toolkit gives the focus on a press and sends keys to the focused
// widget), on the program started whole with a file open for editing; what is checked is what the
// user sees: the focused field and the group under its caret, the times the fields, the timeline's
// cursor and the picture show, the button's caption, the menus' items.

namespace {

using clipwright::test::TestEnv;
using clipwright::test::waitFor;
using mediatest::luma;

using apptest::kWait;
using apptest::progressPutAway;
using apptest::q;
using apptest::shownFrame;

using clipwright::test::kFrame;
using clipwright::test::kSecond;

// Input as the window system delivers it: spontaneous events, through the application.
class User
{
public:
    void press(QWidget *widget, QPoint at, QEvent::Type type)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(++m_time);
        deliver(widget, event);
    }
    void click(QWidget *widget, QPoint at)
    {
        QPointer<QWidget> target(widget);
        press(widget, at, QEvent::MouseButtonPress);
        if (target)
            press(target, at, QEvent::MouseButtonRelease);
        m_time += 1000; // no double click
    }
    void click(QWidget *widget) { click(widget, widget->rect().center()); }
    // A key to the focused widget.
    void key(int code, const QString &text = QString())
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << "no widget has the keyboard";
            QKeyEvent event(type, code, Qt::NoModifier, text);
            deliver(focus, event);
        }
    }
    // Ctrl and a letter key, to the focused widget or, with none, to the active window.
    void ctrl(int code)
    {
        const auto send = [](QEvent::Type type, int key, Qt::KeyboardModifiers held) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
            ASSERT_NE(target, nullptr) << "no window has the keyboard";
            QKeyEvent event(type, key, held);
            deliver(target, event);
        };
        send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        send(QEvent::KeyPress, code, Qt::ControlModifier);
        send(QEvent::KeyRelease, code, Qt::ControlModifier);
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    }
    void type(const QString &digits)
    {
        for (const QChar c : digits)
            key(Qt::Key_0 + c.digitValue(), QString(c));
    }

private:
    static void deliver(QWidget *widget, QEvent &event)
    {
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(widget, &event);
    }
    quint64 m_time = 1;
};

// The program as main() runs it, on the test's event loop, with one file given on its command line.
class Program : public apptest::Program
{
public:
    using apptest::Program::Program;

    ISliderControl &timeline() const { return *view()->GetSlider().Control(); }

    bool enabled(UINT id) const
    {
        const UINT state = menuState(id);
        return state != kMenuStateMissing && (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    QString menuText(UINT id) const { return frame()->GetMenu()->GetMenuString(id, MF_BYCOMMAND); }
    controls::CSkinEditFramesEx &field(int id) const
    {
        return *dynamic_cast<controls::CSkinEditFramesEx *>(view()->GetDlgItem(id));
    }

    // Waits until the file is on the timeline, its length known.
    ::testing::AssertionResult opened(std::int64_t length)
    {
        return waitFor(
            [&] {
                ISliderControl *control = view()->GetSlider().Control();
                return view()->IsSourceLoaded() && control && std::llabs(control->GetLength() - length) <= 400'000 &&
                       platform::ui::MessageLoop::PendingPostCount() == 0;
            },
            kWait, "the file on the timeline");
    }
};

// The frame of the source shown at a timeline time (the file's own time).
int frameAt(const mediatest::Decoded &source, std::int64_t time)
{
    int frame = 0;
    while (frame + 1 < static_cast<int>(source.frames.size()) &&
           source.frames[static_cast<std::size_t>(frame) + 1].time <= time)
        ++frame;
    return frame;
}

// The group of the time-code mask the caret of a field's edit stands in ('h', 'm', 's', 'd').
QChar caretGroup(controls::CSkinEditFramesEx &field)
{
    controls::CSkinEditFrames &edit = field.Edit();
    return controls::FieldLetterAt(edit.GetMask(), controls::GetEditSel(edit).end);
}

// A point of a field's edit where a click puts the caret before the group's first digit.
QPoint groupPoint(controls::CSkinEditFramesEx &field, QChar group)
{
    controls::CSkinEditFrames &edit = field.Edit();
    const int first = static_cast<int>(edit.GetMask().indexOf(group));
    const int y = edit.height() / 2;
    int from = -1, to = -1;
    for (int x = 0; x < edit.width(); ++x) {
        if (edit.cursorPositionAt(QPoint(x, y)) == first) {
            from = from < 0 ? x : from;
            to = x;
        }
    }
    EXPECT_GE(from, 0) << "no place in the field for group " << group.toLatin1();
    return QPoint(std::max((from + to) / 2, 0), y);
}

class EditorFieldsTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_source = mediatest::decodeFile(TestEnv::fixture(q("mkv_h264_aac_long.mkv")), {true});
        ASSERT_TRUE(m_source.ok);
        m_program =
            std::make_unique<Program>(QStringList{q("clipwright"), TestEnv::fixture(q("mkv_h264_aac_long.mkv"))});
        ASSERT_TRUE(m_program->started());
        ASSERT_TRUE(m_program->opened(m_source.duration));
        m_program->frame()->GetWidget()->resize(1280, 800);
        Program::served();
    }
    void TearDown() override { m_program.reset(); }

    Program &program() { return *m_program; }

    // The time of the marker the field edits (found by the field's time when the row starts).
    std::int64_t markerTime(int) const
    {
        SliderMarkerInfo info;
        return m_marker >= 0 && SUCCEEDED(m_program->timeline().GetMarker(m_marker, info)) ? info.timelineTime : -1;
    }

    // Waits until the field names the frame that holds `wanted`, the timeline's cursor (position
    // field) or marker (begin and end fields) stands at the field's time and the picture is that
    // frame. The field's time, -1 when they never agreed.
    std::int64_t agree(int id, std::int64_t wanted)
    {
        Program::served();
        controls::CSkinEditFramesEx &field = m_program->field(id);
        const int frame = frameAt(m_source, wanted);
        const std::int64_t time = m_source.frames[static_cast<std::size_t>(frame)].time;
        int shown = -1;
        const bool met = waitFor(
            [&] {
                if (field.GetTime() != time ||
                    (id == controls::kCtlPositionField ? m_program->timeline().GetPosition() : markerTime(id)) != time)
                    return false;
                shown = shownFrame(*m_program->view(), m_source, frame);
                return shown == frame;
            },
            kWait, "field, timeline and picture at one frame");
        EXPECT_TRUE(met) << "wanted frame " << frame << " at " << time << "; field " << field.GetTime() << " ("
                         << field.Edit().text().toStdString() << "), cursor " << m_program->timeline().GetPosition()
                         << ", marker " << (id == controls::kCtlPositionField ? -1 : markerTime(id))
                         << ", picture frame " << shown;
        return met ? time : -1;
    }

    mediatest::Decoded m_source;
    std::unique_ptr<Program> m_program;
    User m_user;
    std::int32_t m_marker = -1;
};

// A click on a group of each time field gives its edit the keyboard with the caret in that group;
// typed digits and Enter move the cursor or the marker there, and the step buttons step the group
// under the caret; the field, the timeline and the picture agree after every step. The rows: the
// position field, and the begin and end fields of a fragment.
TEST_P(EditorFieldsTest, AClickedFieldTakesTheKeyboardAndTheStepsFollowItsCaret)
{
    const int id = GetParam();
    Program &p = program();
    if (id != controls::kCtlPositionField) {
        // Markers at the third and the twentieth key frame (one a second): the begin field then
        // shows the begin of the fragment after them.
        for (int i = 0; i < 3; ++i)
            p.command(shell::kCmdNextKFrame);
        p.command(shell::kCmdAddBeginMarker);
        for (int i = 0; i < 17; ++i)
            p.command(shell::kCmdNextKFrame);
        p.command(shell::kCmdAddEndMarker);
        // The marker before the cursor selected: the end field shows the fragment that it ends.
        if (id == controls::kCtlEndField)
            p.command(shell::kCmdSelectPreviousMarker);
        ASSERT_FALSE(p.field(id).IsReadOnly());
        ASSERT_GT(p.field(id).GetTime(), 18 * kSecond);
        ASSERT_LT(p.field(id).GetTime(), 20 * kSecond);
        for (std::int32_t i = 0; i < p.timeline().GetMarkerCount(); ++i) {
            SliderMarkerInfo info;
            if (SUCCEEDED(p.timeline().GetMarker(i, info)) && info.timelineTime == p.field(id).GetTime())
                m_marker = i;
        }
        ASSERT_GE(m_marker, 0) << "no marker where the field stands";
    }
    controls::CSkinEditFramesEx &field = p.field(id);
    controls::CSkinEditFrames &edit = field.Edit();

    // Before any click the caret rests after the last group: "+" steps one frame.
    const int next = frameAt(m_source, field.GetTime()) + 1;
    m_user.click(&field.IncrementButton());
    EXPECT_GE(agree(id, m_source.frames[static_cast<std::size_t>(next)].time), 0) << "the first +";
    EXPECT_EQ(caretGroup(field), u'd');

    // A click before the seconds' first digit, then "1200" and Enter: the first frame of second 12.
    m_user.click(&edit, groupPoint(field, u's'));
    Program::served();
    ASSERT_EQ(QApplication::focusWidget(), &edit) << "the field did not take the keyboard";
    EXPECT_EQ(caretGroup(field), u's');
    m_user.type(q("1200"));
    EXPECT_EQ(QApplication::focusWidget(), &edit);
    m_user.key(Qt::Key_Return, q("\r"));
    const std::int64_t typed =
        agree(id, m_source.frames[static_cast<std::size_t>(frameAt(m_source, 12 * kSecond - 1)) + 1].time);
    ASSERT_GE(typed, 0) << "typed 12 s";

    // "+" on the seconds group: a second later; the field keeps the keyboard and the group.
    m_user.click(&edit, groupPoint(field, u's'));
    EXPECT_EQ(caretGroup(field), u's');
    m_user.click(&field.IncrementButton());
    const std::int64_t stepped = agree(id, typed + kSecond);
    EXPECT_GE(stepped, 0) << "a second up";
    EXPECT_EQ(QApplication::focusWidget(), &edit);
    EXPECT_EQ(caretGroup(field), u's');

    // "-" on the frame group: one frame back.
    m_user.click(&edit, groupPoint(field, u'd'));
    EXPECT_EQ(caretGroup(field), u'd');
    m_user.click(&field.DecrementButton());
    EXPECT_GE(agree(id, stepped - kFrame), 0) << "a frame down";

    // A press elsewhere leaves the field.
    m_user.click(p.view()->GetSlider().GetWidget(), QPoint(2, 2));
    Program::served();
    EXPECT_NE(QApplication::focusWidget(), &edit);
}

INSTANTIATE_TEST_SUITE_P(Fields, EditorFieldsTest,
                         ::testing::Values(controls::kCtlPositionField, controls::kCtlBeginField,
                                           controls::kCtlEndField));

using EditorTypingTest = EditorFieldsTest;

// Digits typed into the position field stay where they are typed, whatever time the text passes
// through on the way (07;20 over 05;05 passes 07;25, one frame past the second), and Enter takes
// the time as typed.
TEST_F(EditorTypingTest, DigitsLandWhereTheyAreTyped)
{
    Program &p = program();
    controls::CSkinEditFramesEx &field = p.field(controls::kCtlPositionField);
    controls::CSkinEditFrames &edit = field.Edit();
    // The time of frame f of second s (counted from the second's first frame).
    const auto frameOfSecond = [&](std::int64_t s, int f) {
        return m_source.frames[static_cast<std::size_t>(frameAt(m_source, s * kSecond - 1) + 1 + f)].time;
    };
    m_user.click(&edit, groupPoint(field, u's'));
    Program::served();
    ASSERT_EQ(QApplication::focusWidget(), &edit) << "the field did not take the keyboard";
    m_user.type(q("0505"));
    m_user.key(Qt::Key_Return, q("\r"));
    ASSERT_GE(agree(controls::kCtlPositionField, frameOfSecond(5, 5)), 0) << "typed 05;05";

    m_user.click(&edit, groupPoint(field, u's'));
    Program::served();
    ASSERT_EQ(caretGroup(field), u's');
    const struct
    {
        char digit;
        const char *text;
    } keys[] = {{'0', "00:00:05;05"}, {'7', "00:00:07;05"}, {'2', "00:00:07;25"}, {'0', "00:00:07;20"}};
    for (const auto &key : keys) {
        m_user.type(QString(QLatin1Char(key.digit)));
        EXPECT_EQ(edit.text(), q(key.text)) << "after " << key.digit;
    }
    m_user.key(Qt::Key_Return, q("\r"));
    EXPECT_GE(agree(controls::kCtlPositionField, frameOfSecond(7, 20)), 0) << "typed 07;20";
    EXPECT_EQ(edit.text(), q("00:00:07;20"));
}

// In time mode (a sound file) the position field shows its whole text: it never scrolls, so a
// click on a group puts the caret in that group every time, also after the caret went to the end.
TEST(EditorTimeMode, ThePositionFieldShowsItsWholeText)
{
    const QString source = TestEnv::fixture(q("audio_pcm.wav"));
    Program p({q("clipwright"), source});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(mediatest::decodeFile(source).duration));
    Program::served();
    controls::CSkinEditFramesEx &field = p.field(controls::kCtlPositionField);
    controls::CSkinEditFrames &edit = field.Edit();
    ASSERT_EQ(field.GetTimeMode(), 0);
    ASSERT_EQ(edit.text().size(), 12) << edit.text().toStdString();
    // The caret position a click at each x of the field gives.
    const auto positions = [&edit] {
        std::vector<int> at;
        for (int x = 0; x < edit.width(); ++x)
            at.push_back(edit.cursorPositionAt(QPoint(x, edit.height() / 2)));
        return at;
    };
    // The line edit keeps two pixels on either side of its text and one for the caret.
    EXPECT_LE(edit.fontMetrics().horizontalAdvance(edit.text()) + 2 * 2 + 1, edit.width()) << "the text is cut";
    const std::vector<int> shown = positions();
    std::vector<std::pair<QChar, QPoint>> groups;
    for (const QChar group : {u'h', u'm', u's', u'd'})
        groups.emplace_back(group, groupPoint(field, group));
    User user;
    for (const int round : {0, 1}) {
        for (const auto &[group, point] : groups) {
            SCOPED_TRACE(testing::Message() << "round " << round << " group " << group.toLatin1());
            user.click(&edit, point);
            Program::served();
            EXPECT_EQ(caretGroup(field), group);
            EXPECT_EQ(positions(), shown) << "the text moved";
        }
        for (const int key : {Qt::Key_End, Qt::Key_Home}) {
            user.key(key);
            EXPECT_EQ(positions(), shown) << "the text moved with the caret, round " << round;
        }
    }
}

// Jump to 1/20th Forward steps one twentieth of a 10-s file each time, on the frame grid: the
// cursor stands on the frame that holds k twentieths after k jumps.
TEST(EditorJumps, OneTwentiethStepsOnTheFrameGrid)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac_10s_front.mp4"));
    const mediatest::Decoded decoded = mediatest::decodeFile(source);
    Program p({q("clipwright"), source});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(decoded.duration));
    Program::served();
    ISliderControl &timeline = p.timeline();
    const std::int64_t length = timeline.GetLength();
    for (int k = 1; k <= 6; ++k) {
        p.command(shell::kCmdJumpTwentiethForward);
        Program::served();
        EXPECT_EQ(timeline.GetPosition(),
                  decoded.frames[static_cast<std::size_t>(frameAt(decoded, k * (length / 20)))].time)
            << "after " << k << " jumps";
    }
}

// The frame a position field's text names: the field counts the pictures of each second, its seconds
// starting where the first picture stands within a second (the time before it belongs to the
// first), so "ss;ff" is picture ff among those from second ss on. -1 when unreadable.
int namedFrame(controls::CSkinEditFramesEx &field, const mediatest::Decoded &decoded)
{
    const QStringList parts = field.Edit().text().split(QRegularExpression(q("[:;]")));
    if (parts.size() != 4 || decoded.frames.empty())
        return -1;
    const std::int64_t offset = (decoded.frames.front().time % kSecond + kSecond) % kSecond;
    const std::int64_t clock = (parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt()) * kSecond;
    const std::int64_t second = clock == 0 ? 0 : clock + offset;
    int first = 0;
    while (first < static_cast<int>(decoded.frames.size()) &&
           decoded.frames[static_cast<std::size_t>(first)].time < second)
        ++first;
    return first + parts[3].toInt();
}

// Waits until the picture shows the frame the position field names; the cursor stands at the
// field's time. The frame, -1 when they never agreed.
int fieldAndPictureAgree(Program &p, const mediatest::Decoded &decoded, const char *when)
{
    controls::CSkinEditFramesEx &field = p.field(controls::kCtlPositionField);
    const int frame = namedFrame(field, decoded);
    int shown = -1;
    const bool met =
        waitFor([&] { return (shown = shownFrame(*p.view(), decoded, frame)) == frame; }, kWait, "the field's frame");
    EXPECT_TRUE(met) << when << ": field " << field.Edit().text().toStdString() << " at " << field.GetTime()
                     << ", picture frame " << shown;
    EXPECT_EQ(p.timeline().GetPosition(), field.GetTime()) << when;
    return met ? frame : -1;
}

// Plays from the cursor until it passed `playedTo` and pauses: by the Play and Pause buttons, or
// by the menu's commands. The frame paused on, where the field and the picture agree.
int playUntil(Program &p, const mediatest::Decoded &decoded, std::int64_t playedTo, bool byButtons)
{
    ISliderControl &timeline = p.timeline();
    if (byButtons)
        EXPECT_TRUE(p.click(controls::kCtlPlay)) << "the Play button";
    else
        p.command(controls::commands::kCmdPlay);
    const bool reached =
        waitFor([&] { return timeline.GetPosition() >= playedTo; }, kWait, "playback reaching the row");
    EXPECT_TRUE(reached) << "the cursor stayed at " << timeline.GetPosition();
    if (byButtons)
        EXPECT_TRUE(p.click(controls::kCtlPause)) << "the Pause button";
    else
        p.command(controls::commands::kCmdPause);
    Program::served();
    EXPECT_FALSE(p.view()->IsEditingPlayerPlaying());
    return reached ? fieldAndPictureAgree(p, decoded, "after Pause") : -1;
}

// After Play and Pause the position field names the frame the picture shows and the cursor stands at
// the field's time; Next Frame then moves the field and the picture on by one. Pauses wherever
// playback reached, at 30 fps (HEVC in open groups, VP9 whose pictures stand off the frame grid) and
// at 25 fps (B-pictures with composition offsets from another muxer, in MP4 and in Matroska).
TEST(EditorPause, TheFieldNamesThePictureShown)
{
    for (const char *name :
         {"mp4_hevc_aac_open.mp4", "webm_vp9_opus_30.webm", "mp4_h264_aac_gst.mp4", "mkv_h264_aac_gst.mkv"}) {
        SCOPED_TRACE(name);
        const QString source = TestEnv::fixture(q(name));
        const mediatest::Decoded decoded = mediatest::decodeFile(source, {.keepPictures = true});
        ASSERT_GT(decoded.frames.size(), 40u);
        Program p({q("clipwright"), source});
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.opened(decoded.duration));
        Program::served();
        for (const std::int64_t playedTo : {3'000'000, 6'100'000, 9'200'000, 12'300'000, 15'400'000}) {
            SCOPED_TRACE(playedTo);
            const int paused = playUntil(p, decoded, playedTo, false);
            ASSERT_GE(paused, 0);
            p.command(shell::kCmdNextFrame);
            Program::served();
            EXPECT_EQ(fieldAndPictureAgree(p, decoded, "after Next Frame"), paused + 1);
        }
    }
}

// Next Frame from the start moves the field and the picture on by one picture each time, the field
// reading the picture's number as seconds and frames: video that starts 46 ms after its sound (the
// time before its first picture shows that picture) and VP9 whose pictures stand 7 ms off the
// seconds.
TEST(EditorSteps, EachNextFrameMovesTheFieldAndThePictureByOne)
{
    for (const char *name : {"wmv_wmv2_wmav2.wmv", "webm_vp9_opus_30.webm"}) {
        SCOPED_TRACE(name);
        const QString source = TestEnv::fixture(q(name));
        const mediatest::Decoded decoded = mediatest::decodeFile(source, {.keepPictures = true});
        ASSERT_GT(decoded.frames.size(), 40u);
        const int rate =
            static_cast<int>(std::lround(double(kSecond) / double(decoded.frames[1].time - decoded.frames[0].time)));
        Program p({q("clipwright"), source});
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.opened(decoded.duration));
        Program::served();
        controls::CSkinEditFramesEx &field = p.field(controls::kCtlPositionField);
        // Through the second second, or to the last picture.
        const int last = std::min(2 * rate + 5, static_cast<int>(decoded.frames.size()) - 1);
        for (int picture = 0; picture <= last; ++picture) {
            SCOPED_TRACE(picture);
            if (picture > 0)
                p.command(shell::kCmdNextFrame);
            Program::served();
            const QString named = q("00:00:%1;%2")
                                      .arg(picture / rate, 2, 10, QLatin1Char('0'))
                                      .arg(picture % rate, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(waitFor([&] { return field.Edit().text() == named; }, kWait, "the field's text"))
                << field.Edit().text().toStdString() << " instead of " << named.toStdString();
            ASSERT_EQ(fieldAndPictureAgree(p, decoded, "after Next Frame"), picture);
        }
    }
}

// A click, a drag and a key step on the timeline show the picture of the frame the field names, and
// the cursor stands at the field's time: B-pictures with composition offsets from another muxer,
// another muxer's Windows Media (video stamped hours after its sound), Windows Media whose video
// starts 46 ms after its sound, VP9 off the frame grid and HEVC.
TEST(EditorTimeline, ClicksDragsAndKeysShowTheFrameTheFieldNames)
{
    for (const char *name :
         {"mp4_h264_aac_gst.mp4", "wmv_gst_wmv2_wmav2.wmv", "wmv_wmv2_wmav2.wmv", "webm_vp9_opus_30.webm",
          "mp4_hevc_aac_open.mp4"}) {
        SCOPED_TRACE(name);
        const QString source = TestEnv::fixture(q(name));
        mediatest::Decoded decoded = mediatest::decodeFile(source, {.keepPictures = true, .madeElsewhere = true});
        ASSERT_GT(decoded.frames.size(), 40u);
        // Video stamped hours after its sound plays from the start with it, as long as its pictures.
        std::int64_t length = decoded.duration;
        if (const std::int64_t origin = decoded.frames.front().time; origin > decoded.duration) {
            for (mediatest::Frame &frame : decoded.frames)
                frame.time -= origin;
            length = decoded.frames.back().time + decoded.frames[1].time;
        }
        Program p({q("clipwright"), source});
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.opened(length)) << "length " << p.timeline().GetLength();
        Program::served();
        QWidget *timeline = p.view()->GetSlider().GetWidget();
        ASSERT_NE(timeline, nullptr);
        const int y = timeline->height() / 2;
        const auto at = [&](double fraction) { return QPoint(static_cast<int>(timeline->width() * fraction), y); };
        User user;
        std::int64_t before = -1;
        for (const double fraction : {0.13, 0.29, 0.47, 0.61, 0.83}) {
            user.click(timeline, at(fraction));
            Program::served();
            EXPECT_NE(p.timeline().GetPosition(), before) << "the click at " << fraction << " moved nothing";
            before = p.timeline().GetPosition();
            fieldAndPictureAgree(p, decoded, "after a click");
        }
        user.press(timeline, at(0.2), QEvent::MouseButtonPress);
        for (const double fraction : {0.3, 0.4, 0.55})
            user.press(timeline, at(fraction), QEvent::MouseMove);
        user.press(timeline, at(0.55), QEvent::MouseButtonRelease);
        Program::served();
        fieldAndPictureAgree(p, decoded, "after a drag");
        before = p.timeline().GetPosition();
        user.ctrl(Qt::Key_Right);
        Program::served();
        EXPECT_NE(p.timeline().GetPosition(), before) << "the key step moved nothing";
        fieldAndPictureAgree(p, decoded, "after a key step");
    }
}

// The editing after the first file: the next file, opened after the edit ended, plays, and where it
// pauses the field names the picture. The first file, shorter, from the command line, played, cut
// and saved, so that Close asks about the project; then each road that ends an edit (File > Close
// with each answer, the library's last item removed) and each that starts the next (File > Open
// Media File..., a recent file, File > Load Project...).
struct AfterCloseRow
{
    const char *name;
    // How the first edit ends: closed, its last library tile removed, or given up for the
    // library's files when another file is opened over it.
    enum { CloseDontSave, CloseSaveProject, LibraryEmptied, SecondFile } end;
    enum { OpenNext, RecentFirst, LoadFirstProject } next;
};

const AfterCloseRow kAfterCloseRows[] = {
    {"DontSave", AfterCloseRow::CloseDontSave, AfterCloseRow::OpenNext},
    {"SaveProject", AfterCloseRow::CloseSaveProject, AfterCloseRow::OpenNext},
    {"DontSaveThenRecentFile", AfterCloseRow::CloseDontSave, AfterCloseRow::RecentFirst},
    {"SaveProjectThenLoadIt", AfterCloseRow::CloseSaveProject, AfterCloseRow::LoadFirstProject},
    {"LibraryEmptied", AfterCloseRow::LibraryEmptied, AfterCloseRow::OpenNext},
    {"SecondFileOpened", AfterCloseRow::SecondFile, AfterCloseRow::OpenNext},
};

class EditorAfterCloseTest : public ::testing::TestWithParam<AfterCloseRow>
{};

TEST_P(EditorAfterCloseTest, TheNextFilePlaysAndTheFieldNamesThePicture)
{
    const AfterCloseRow &row = GetParam();
    const QString first = TestEnv::fixture(q("wmv_wmv2_24.wmv"));
    const QString next = TestEnv::fixture(q("webm_vp9_opus_30.webm"));
    const mediatest::Decoded firstDecoded = mediatest::decodeFile(first, {.keepPictures = true});
    const mediatest::Decoded nextDecoded = mediatest::decodeFile(next, {.keepPictures = true});
    ASSERT_LT(firstDecoded.duration, 2 * kSecond + kSecond * 3 / 2);
    const QString folder = TestEnv::makeTempDir(q("close"));
    platform::ui::ModalScript script;
    Program p({q("clipwright"), first});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(firstDecoded.duration));
    ASSERT_GE(playUntil(p, firstDecoded, kSecond, true), 0);
    p.command(controls::commands::kCmdAddBeginMarker);
    const QString output = folder + q("/cut.wmv");
    script.answerFileDialog({output});
    ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdSaveMediaFileAs));
    ASSERT_TRUE(waitFor(
        [&] {
            return QFileInfo::exists(output) && p.view()->IsSourceLoaded() &&
                   progressPutAway(*p.view()) && p.idle();
        },
        kWait, "the saving to end"));

    const QString project = folder + q("/first.cwp");
    const int firstTab = p.view()->panels().tabs.tabs().ActiveTabId();
    if (row.end == AfterCloseRow::SecondFile) {
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
    } else if (row.end == AfterCloseRow::LibraryEmptied) {
        CMediaLibraryCtrlThumbnails *library = p.view()->GetMediaLibraryControl();
        ASSERT_EQ(library->GetItemCount(), 1);
        const QPoint tile = apptest::tileAt(*library, 0);
        ASSERT_GE(tile.x(), 0) << "the tile is not shown";
        User user;
        user.click(library, tile);
        script.answerPopupMenu(controls::commands::kCmdLibraryRemove);
        // The last tile takes the changed edit with it: the project's save question comes first.
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        QContextMenuEvent event(QContextMenuEvent::Mouse, tile, library->mapToGlobal(tile));
        QApplication::sendEvent(library, &event);
        ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == 0 && p.idle(); }, kWait, "the tile removed"))
            << apptest::askedText(script);
    } else {
        const bool saveProject = row.end == AfterCloseRow::CloseSaveProject;
        script.answerDialog(dialogs::kYesNoCancelTemplate, saveProject ? IDYES : IDNO);
        if (saveProject)
            script.answerFileDialog({project});
        ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdClose));
        EXPECT_EQ(QFileInfo::exists(project), saveProject);
    }
    if (row.end != AfterCloseRow::SecondFile) {
        ASSERT_FALSE(p.view()->IsSourceLoaded());
    }

    if (row.end == AfterCloseRow::SecondFile) {
        // Another file of the same kind, which the library takes beside the first: in step with
        // the library, the edit's timeline holds both.
        const QString second = folder + q("/second.wmv");
        ASSERT_TRUE(QFile::copy(first, second));
        script.answerFileDialog({second});
        ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdOpenMediaFile));
        ASSERT_TRUE(p.opened(2 * firstDecoded.duration)) << apptest::askedText(script);
        EXPECT_EQ(p.view()->panels().tabs.tabs().ActiveTabId(), firstTab);
        EXPECT_EQ(p.view()->GetMediaLibraryControl()->GetItemCount(), 2);
        // The pictures of both, one after the other.
        mediatest::Decoded both = firstDecoded;
        const std::int64_t secondStart = p.timeline().GetLength() / 2;
        for (mediatest::Frame frame : firstDecoded.frames) {
            frame.time += secondStart;
            both.frames.push_back(std::move(frame));
        }
        ASSERT_TRUE(p.type(controls::kCtlPositionField, q("00000000")));
        Program::served();
        const int paused = playUntil(p, both, kSecond, true);
        EXPECT_GT(paused, 0) << "the picture moved";
        EXPECT_GT(playUntil(p, both, secondStart + kSecond, true), paused) << "into the second file";
    } else if (row.next == AfterCloseRow::OpenNext) {
        script.answerFileDialog({next});
        ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdOpenMediaFile));
        ASSERT_TRUE(p.opened(nextDecoded.duration));
        const int paused = playUntil(p, nextDecoded, 2 * kSecond, true);
        EXPECT_GT(paused, 0) << "the picture moved";
        // Past the first file's length.
        EXPECT_GT(playUntil(p, nextDecoded, 7 * kSecond / 2, true), paused) << "the picture moved on";
    } else {
        if (row.next == AfterCloseRow::RecentFirst) {
            ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdRecentFile));
        } else {
            script.answerFileDialog({project});
            ASSERT_TRUE(apptest::choose(p, apptest::kFileMenu, controls::commands::kCmdLoadProject));
        }
        ASSERT_TRUE(p.opened(firstDecoded.duration));
        // From the start: the project's cursor stands on its begin marker, where the cut part starts.
        ASSERT_TRUE(p.type(controls::kCtlPositionField, q("00000000")));
        Program::served();
        EXPECT_GT(playUntil(p, firstDecoded, kSecond / 2, true), 0) << "the picture moved";
    }
    EXPECT_TRUE(script.unanswered().empty()) << apptest::askedText(script);
}

INSTANTIATE_TEST_SUITE_P(Roads, EditorAfterCloseTest, ::testing::ValuesIn(kAfterCloseRows),
                         [](const ::testing::TestParamInfo<AfterCloseRow> &info) {
                             return std::string(info.param.name);
                         });

// The caption a button had at each of its paints.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(controls::CSkinButton &button) : m_button(button) { button.installEventFilter(this); }
    ~PaintWatch() override { m_button.removeEventFilter(this); }
    QString painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_button && event->type() == QEvent::Paint)
            m_painted = m_button.GetWindowText();
        return false;
    }

private:
    controls::CSkinButton &m_button;
    QString m_painted;
};

// The marker-kind button: each kind chosen from its drop-down is drawn on it at once, and the
// drop-down checks the current kind.
TEST(EditorMarkerKind, TheButtonShowsTheChosenKindAtOnceAndItsMenuChecksIt)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program p({q("clipwright"), source});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(mediatest::decodeFile(source).duration));
    auto *button = dynamic_cast<controls::CSkinButton *>(p.view()->GetDlgItem(controls::kCtlMarkerKind));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    User user;
    struct Row
    {
        UINT choice;
        const char *caption;
    };
    for (const Row &row : {Row{shell::kCmdMarkerKindKeep, "Keep"}, Row{shell::kCmdMarkerKindCut, "Cut"},
                           Row{shell::kCmdMarkerKindKeep, "Keep"}}) {
        SCOPED_TRACE(row.caption);
        const UINT current =
            button->GetWindowText() == q("Keep") ? shell::kCmdMarkerKindKeep : shell::kCmdMarkerKindCut;
        // The drop-down as the click shows it, then its choice, which it posts as a command once the
        // button has been drawn released.
        script.answerPopupMenu(0);
        user.click(button);
        Program::served();
        QCoreApplication::processEvents();
        PaintWatch watch(*button);
        p.command(row.choice);
        ASSERT_FALSE(script.asked().empty());
        const platform::ui::ModalRequest &menu = script.asked().back();
        ASSERT_EQ(menu.kind, platform::ui::ModalRequest::Kind::PopupMenu);
        ASSERT_EQ(menu.menuItems.size(), 2u);
        for (const platform::ui::ModalRequest::MenuItem &item : menu.menuItems)
            EXPECT_EQ((item.flags & MF_CHECKED) != 0, item.id == current)
                << item.text.toStdString() << " checked wrongly; the button read "
                << button->GetWindowText().toStdString();
        EXPECT_TRUE(waitFor([&] { return watch.painted() == q(row.caption); }, kWait, "the kind drawn on the button"))
            << "last drawn: " << watch.painted().toStdString();
        EXPECT_EQ(button->GetTooltipText(), q(row.caption));
    }
    EXPECT_TRUE(script.unanswered().empty());
}

// The Edit items that need a file, and Save Media File As... .
constexpr UINT kSourceItems[] = {shell::kCmdAddBeginMarker,         shell::kCmdAddEndMarker,
                                 shell::kCmdRemoveMarkers,          shell::kCmdKeepSelectedFragment,
                                 shell::kCmdCutOutSelectedFragment, shell::kCmdCutOutPreviousFragment,
                                 shell::kCmdClearAllMarkers,        shell::kCmdInvertTimeLineFragments,
                                 shell::kCmdSetAudioSilence,        shell::kCmdSaveMediaFileAs};

::testing::AssertionResult greyedWithoutSource(const Program &p)
{
    for (const UINT id : kSourceItems) {
        if (p.enabled(id))
            return ::testing::AssertionFailure()
                   << "item " << id << " (" << p.menuText(id).toStdString() << ") is offered with nothing loaded";
    }
    return ::testing::AssertionSuccess();
}

// With nothing loaded the commands that need a file are greyed, at start.
TEST(EditorHistory, NothingLoadedGreysTheCommandsThatNeedAFile)
{
    Program p({q("clipwright")});
    ASSERT_TRUE(p.started());
    Program::served();
    ASSERT_FALSE(p.view()->IsSourceLoaded());
    EXPECT_TRUE(greyedWithoutSource(p));
    EXPECT_FALSE(p.enabled(shell::kCmdUndo));
    EXPECT_FALSE(p.enabled(shell::kCmdRedo));
}

// The toolkit's warnings while an instance lives (from any thread).
class ToolkitWarnings
{
public:
    ToolkitWarnings() { s_previous = qInstallMessageHandler(&record); }
    ~ToolkitWarnings() { qInstallMessageHandler(s_previous); }
    static QStringList seen()
    {
        const std::lock_guard<std::mutex> lock(s_lock);
        return s_seen;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg) {
            const std::lock_guard<std::mutex> lock(s_lock);
            s_seen.append(text);
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline std::mutex s_lock;
    static inline QStringList s_seen;
    static inline QtMessageHandler s_previous = nullptr;
};

// Undo and Redo through the whole history of a file opened from the File menu, by the Edit menu's
// items and by Ctrl+Z and Ctrl+Y: every step offered changes something; where the editor is left
// empty the commands that need a file are greyed; each Redo brings back exactly what its Undo took
// (the file, its length, its markers and which fragments are kept), up to the file with its marker.
class EditorHistoryTest : public ::testing::TestWithParam<bool>
{
protected:
    // The program started empty, the file then opened from File > Open Media File... .
    void SetUp() override
    {
        m_program = std::make_unique<Program>(QStringList{q("clipwright")});
        ASSERT_TRUE(m_program->started());
        m_script.answerFileDialog({m_source});
        ASSERT_TRUE(apptest::choose(*m_program, apptest::kFileMenu, controls::commands::kCmdOpenMediaFile));
        ASSERT_TRUE(m_program->opened(m_length));
    }
    void TearDown() override { m_program.reset(); }

    const QString m_source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const std::int64_t m_length = mediatest::decodeFile(m_source).duration;
    platform::ui::ModalScript m_script;
    std::unique_ptr<Program> m_program;
};

TEST_P(EditorHistoryTest, UndoToTheStartAndRedoToTheEndBringTheFileBack)
{
    const bool byKeys = GetParam();
    const std::int64_t length = m_length;
    platform::ui::ModalScript &script = m_script;
    Program &p = *m_program;
    // Each change of the marker kind (Cut, then Keep) inverts the fragments; then a marker.
    p.command(shell::kCmdMarkerKindCut);
    p.command(shell::kCmdMarkerKindKeep);
    p.command(shell::kCmdNextKFrame);
    p.command(shell::kCmdAddBeginMarker);
    ISliderControl &timeline = p.timeline();
    const std::int32_t markers = timeline.GetMarkerCount();
    ASSERT_GT(markers, 0);

    // What the user can tell apart: the file loaded, its length, its markers, its fragments.
    using Fragments = std::vector<std::tuple<std::int64_t, std::int64_t, int>>;
    const auto state = [&] {
        Fragments fragments;
        const bool loaded = p.view()->IsSourceLoaded();
        for (std::int32_t i = 0; loaded && i < timeline.GetIntervalCount(); ++i) {
            SliderIntervalInfo info;
            if (SUCCEEDED(timeline.GetInterval(i, info)))
                fragments.emplace_back(info.start, info.end, info.kept);
        }
        return std::make_tuple(loaded, loaded ? timeline.GetLength() : 0, loaded ? timeline.GetMarkerCount() : 0,
                               fragments);
    };
    const auto settled = [&] {
        Program::served();
        EXPECT_TRUE(waitFor([&] { return !p.view()->panels().mediaLibrary.IsIndexing(); }, kWait, "an idle view"));
        Program::served();
    };
    User user;
    const auto step = [&](UINT id) {
        if (byKeys)
            user.ctrl(id == shell::kCmdUndo ? Qt::Key_Z : Qt::Key_Y);
        else
            p.command(id);
        settled();
    };
    const ToolkitWarnings warnings;
    std::vector<decltype(state())> undoneFrom;
    for (int undone = 0; undone < 10 && p.enabled(shell::kCmdUndo); ++undone) {
        undoneFrom.push_back(state());
        const QString label = p.menuText(shell::kCmdUndo);
        step(shell::kCmdUndo);
        EXPECT_NE(state(), undoneFrom.back()) << label.toStdString() << " changed nothing";
        EXPECT_TRUE(p.enabled(shell::kCmdRedo)) << "no Redo after " << label.toStdString();
        if (!p.view()->IsSourceLoaded()) {
            EXPECT_TRUE(greyedWithoutSource(p)) << "after " << label.toStdString();
        }
    }
    ASSERT_FALSE(undoneFrom.empty());
    int redone = 0;
    for (; redone < 10 && p.enabled(shell::kCmdRedo); ++redone) {
        const QString label = p.menuText(shell::kCmdRedo);
        step(shell::kCmdRedo);
        ASSERT_LT(static_cast<std::size_t>(redone), undoneFrom.size());
        EXPECT_EQ(state(), undoneFrom[undoneFrom.size() - 1 - static_cast<std::size_t>(redone)])
            << label.toStdString() << " did not bring back what its Undo took";
    }
    EXPECT_EQ(static_cast<std::size_t>(redone), undoneFrom.size());
    EXPECT_TRUE(p.view()->IsSourceLoaded());
    EXPECT_LE(std::llabs(timeline.GetLength() - length), 400'000);
    EXPECT_EQ(timeline.GetMarkerCount(), markers);
    EXPECT_TRUE(p.enabled(shell::kCmdUndo));
    EXPECT_TRUE(script.unanswered().empty());
    // The empty editor reads no file under an empty name.
    for (const QString &warning : ToolkitWarnings::seen())
        EXPECT_FALSE(warning.contains(q("No file name specified"))) << warning.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MenuAndKeys, EditorHistoryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Keys" : "Menu");
                         });

// Undo of the first file added and its Redo, by keys and by the menu: the file comes back with the
// cursor where it stood, and the position field names the cursor's time.
TEST_P(EditorHistoryTest, RedoOfTheFirstFileLeavesTheFieldAtTheCursor)
{
    const bool byKeys = GetParam();
    Program &p = *m_program;
    ISliderControl &timeline = p.timeline();
    for (int step = 0; step < 3; ++step)
        p.command(controls::commands::kCmdNextKFrame);
    const std::int64_t cursor = timeline.GetPosition();
    ASSERT_GT(cursor, 0);
    User user;
    const auto step = [&](UINT id) {
        if (byKeys)
            user.ctrl(id == shell::kCmdUndo ? Qt::Key_Z : Qt::Key_Y);
        else
            ASSERT_TRUE(apptest::choose(p, apptest::kEditMenu, id));
        Program::served();
    };
    step(shell::kCmdUndo);
    ASSERT_TRUE(waitFor([&] { return !p.view()->IsSourceLoaded(); }, kWait, "the file undone"));
    step(shell::kCmdRedo);
    ASSERT_TRUE(p.opened(m_length));
    EXPECT_EQ(timeline.GetPosition(), cursor);
    EXPECT_EQ(p.field(controls::kCtlPositionField).GetTime(), cursor)
        << p.field(controls::kCtlPositionField).Edit().text().toStdString();
    EXPECT_TRUE(m_script.unanswered().empty()) << apptest::askedText(m_script);
}

// After a position typed into its field, which keeps the keyboard, Ctrl+C copies the field's text
// and leaves the markers alone, while Edit > Clear All Markers chosen from the menu clears them as
// one step of the history: Undo brings every marker back, Redo clears them again.
TEST(EditorHistory, ClearAllMarkersFromTheMenuClearsWhileATimeFieldHasTheKeyboard)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac_10s_front.mp4"));
    Program p({q("clipwright"), source});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(mediatest::decodeFile(source).duration));
    Program::served();
    for (const UINT id : {shell::kCmdNextKFrame, shell::kCmdAddBeginMarker, shell::kCmdNextKFrame,
                          shell::kCmdNextKFrame, shell::kCmdAddEndMarker})
        p.command(id);
    ISliderControl &timeline = p.timeline();
    const auto markers = [&] {
        std::vector<std::int64_t> times;
        for (std::int32_t i = 0; i < timeline.GetMarkerCount(); ++i) {
            SliderMarkerInfo info;
            if (SUCCEEDED(timeline.GetMarker(i, info)))
                times.push_back(info.timelineTime);
        }
        return times;
    };
    const std::vector<std::int64_t> marked = markers();
    ASSERT_EQ(marked.size(), 4u) << "the two ends and two markers";

    controls::CSkinEditFramesEx &field = p.field(controls::kCtlPositionField);
    ASSERT_TRUE(p.type(controls::kCtlPositionField, q("00000700")));
    ASSERT_TRUE(field.isAncestorOf(QApplication::focusWidget())) << "the field keeps the keyboard";
    ASSERT_EQ(field.Edit().text().toStdString(), "00:00:07;00");
    platform::ui::SetClipboardText(QString());
    User().ctrl(Qt::Key_C);
    Program::served();
    EXPECT_EQ(platform::ui::GetClipboardText().toStdString(), "00:00:07;00") << "Ctrl+C copies the field";
    EXPECT_EQ(markers(), marked) << "Ctrl+C in the field clears nothing";

    const QString undoBefore = p.menuText(shell::kCmdUndo);
    ASSERT_TRUE(apptest::choose(p, apptest::kEditMenu, shell::kCmdClearAllMarkers));
    EXPECT_EQ(markers().size(), 2u) << "only the two ends are left";
    EXPECT_TRUE(p.menuText(shell::kCmdUndo).startsWith(q("Undo (Clear All Markers)")))
        << "after " << undoBefore.toStdString() << ": " << p.menuText(shell::kCmdUndo).toStdString();
    ASSERT_TRUE(apptest::choose(p, apptest::kEditMenu, shell::kCmdUndo));
    EXPECT_EQ(markers(), marked) << "Undo brings the markers back";
    ASSERT_TRUE(apptest::choose(p, apptest::kEditMenu, shell::kCmdRedo));
    EXPECT_EQ(markers().size(), 2u) << "Redo clears them again";
}

// Each undo step is named after the command that made it, also where a marker command keeps or cuts
// out a fragment instead of adding a marker.
struct LabelRow
{
    const char *name;
    UINT kind;                // the marker kind: Cut or Keep
    std::vector<UINT> before; // commands run first (kStep a key-frame step)
    UINT command;
    const char *label;
    bool addsMarker;
};

void PrintTo(const LabelRow &row, std::ostream *os)
{
    *os << row.name;
}

class EditorUndoLabelsTest : public ::testing::TestWithParam<LabelRow>
{};

TEST_P(EditorUndoLabelsTest, TheUndoItemNamesTheCommand)
{
    const LabelRow &row = GetParam();
    const QString source = TestEnv::fixture(q("mkv_h264_aac_long.mkv"));
    Program p({q("clipwright"), source});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.opened(mediatest::decodeFile(source).duration));
    p.command(row.kind);
    for (const UINT id : row.before)
        p.command(id);
    ISliderControl &timeline = p.timeline();
    const std::int32_t markers = timeline.GetMarkerCount();
    const QString previous = p.menuText(shell::kCmdUndo);
    ASSERT_TRUE(p.enabled(row.command));
    p.command(row.command);
    EXPECT_NE(p.menuText(shell::kCmdUndo), previous) << "the command made no undo step";
    EXPECT_EQ(timeline.GetMarkerCount() > markers, row.addsMarker);
    EXPECT_TRUE(p.menuText(shell::kCmdUndo).startsWith(q("Undo (") + q(row.label) + q(")")))
        << p.menuText(shell::kCmdUndo).toStdString();
    p.command(shell::kCmdUndo);
    EXPECT_TRUE(p.menuText(shell::kCmdRedo).startsWith(q("Redo (") + q(row.label) + q(")")))
        << p.menuText(shell::kCmdRedo).toStdString();
}

constexpr UINT kStep = shell::kCmdNextKFrame;

const LabelRow kLabelRows[] = {
    {"CutEndOnItsBegin",
     shell::kCmdMarkerKindCut,
     {kStep, shell::kCmdAddBeginMarker},
     shell::kCmdAddEndMarker,
     "Add End Marker",
     false},
    {"KeepEndOnItsBegin",
     shell::kCmdMarkerKindKeep,
     {kStep, shell::kCmdAddBeginMarker},
     shell::kCmdAddEndMarker,
     "Add End Marker",
     false},
    {"KeepBeginOnAFragmentEnd",
     shell::kCmdMarkerKindKeep,
     {kStep, shell::kCmdAddBeginMarker, kStep, kStep, shell::kCmdAddEndMarker},
     shell::kCmdAddBeginMarker,
     "Add Begin Marker",
     false},
    {"CutBeginOnAFragmentEnd",
     shell::kCmdMarkerKindCut,
     {kStep, shell::kCmdAddBeginMarker, kStep, kStep, shell::kCmdAddEndMarker},
     shell::kCmdAddBeginMarker,
     "Add Begin Marker",
     false},
    {"CutOutPrevious",
     shell::kCmdMarkerKindKeep,
     {kStep, shell::kCmdAddBeginMarker, kStep, kStep, shell::kCmdAddEndMarker, kStep},
     shell::kCmdCutOutPreviousFragment,
     "Cut Out Previous Fragment",
     false},
    {"AddEnd",
     shell::kCmdMarkerKindCut,
     {kStep, shell::kCmdAddBeginMarker, kStep},
     shell::kCmdAddEndMarker,
     "Add End Marker",
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, EditorUndoLabelsTest, ::testing::ValuesIn(kLabelRows),
                         [](const ::testing::TestParamInfo<LabelRow> &info) { return std::string(info.param.name); });

} // namespace
