#include "AppDriver.h"

#include "shell/CFullscreenWnd.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/LayoutPanel.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinClosableTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/ControlIds.h"

#include "platform/ui/ModalHook.h"
#include "timeline/CTimelinesXml.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// What the user sees of the full-screen strip and of the editing tabs over the video, on the
// program started whole and driven by the mouse as the window system delivers it.

namespace {

using apptest::kWait;
using apptest::Program;
using apptest::q;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Mouse input as the window system delivers it: spontaneous events, through the application.
class Mouse
{
public:
    void send(QWidget *widget, QPoint at, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                          ? Qt::NoButton
                                          : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
        event.setTimestamp(++m_time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(widget, &event);
    }
    void click(QWidget *widget, QPoint at)
    {
        QPointer<QWidget> target(widget);
        send(widget, at, QEvent::MouseButtonPress);
        if (target)
            send(target, at, QEvent::MouseButtonRelease);
        m_time += 1000; // no double click
    }
    // Press, release, then the second press as a double click and its release.
    void doubleClick(QWidget *widget, QPoint at)
    {
        QPointer<QWidget> target(widget);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
            if (target)
                send(target, at, type);
        m_time += 1000;
    }
    // The cursor goes there first, as the window system moves it before it reports the move.
    void move(QWidget *widget, QPoint at)
    {
        QCursor::setPos(widget->mapToGlobal(at));
        send(widget, at, QEvent::MouseMove, Qt::NoButton);
    }

private:
    quint64 m_time = 1;
};

QString review(const char *name)
{
    const QString folder = TestEnv::binDir() + q("/../review");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(q(name));
}

// A name for a control in failure messages: its id, or its class.
std::string nameOf(QWidget *w)
{
    if (const auto *window = platform::ui::Window::FromWidget(w); window && window->GetDlgCtrlID() != 0 &&
                                                                  window->GetDlgCtrlID() != 0xFFFF)
        return std::to_string(window->GetDlgCtrlID());
    return w->metaObject()->className();
}

::testing::AssertionResult opened(Program &program, std::int64_t length)
{
    return waitFor(
        [&] {
            ISliderControl *timeline = program.timeline();
            return program.idle() && program.view()->IsSourceLoaded() && timeline &&
                   std::llabs(timeline->GetLength() - length) <= 400'000;
        },
        kWait, "the file on the timeline");
}

// Full screen entered with a double click on the video and the strip brought up by a move of the
// mouse: at each width of the screen every control of the strip's rows (timeline, editing row,
// transport row) shows whole inside the strip, nothing covers another, and no empty band runs
// across the strip.
TEST(FullScreenStrip, EveryControlOfItsRowsShowsWholeAndUncovered)
{
    const QString source = TestEnv::fixture(q("mkv_h264_aac_long.mkv"));
    Program program({q("clipwright"), source});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(opened(program, mediatest::decodeFile(source).duration));
    CSheartailAppView &view = *program.view();
    QWidget *frame = view.GetWidget()->window();
    frame->resize(1280, 800);
    Program::served();

    Mouse mouse;
    QWidget *video = view.GetDlgItem(controls::kCtlVideoWindow);
    ASSERT_TRUE(video && video->isVisible());
    mouse.doubleClick(video, video->rect().center());
    ASSERT_TRUE(waitFor([&] { return view.IsFullScreen(); }, kWait, "full screen after a double click on the video"));
    CFullscreenWnd *window = view.panels().layout.FullScreenWindow();
    ASSERT_NE(window, nullptr);
    mouse.move(window, window->rect().center());
    ASSERT_TRUE(waitFor([&] { return frame->isVisible(); }, kWait, "the strip shown by a mouse move"));
    const QRect screen = platform::ui::PrimaryScreenRect();
    ASSERT_EQ(frame->height(), 323);
    // With the strip, the leave button shows at the picture's top right corner; the enter button not.
    QWidget *leave = view.GetDlgItem(controls::kCtlLeaveFullScreen);
    ASSERT_NE(leave, nullptr);
    EXPECT_TRUE(leave->isVisible());
    EXPECT_EQ(leave->geometry().topRight(), window->geometry().topRight());
    EXPECT_FALSE(view.GetDlgItem(controls::kCtlFullScreen) && view.GetDlgItem(controls::kCtlFullScreen)->isVisible());

    using namespace controls::commands;
    const int rowIds[] = {
        // the transport row
        kCtlPositionField,
        kCtlDuration2Label,
        kCtlPrevKeyFrame,
        kCtlPrevFrame,
        kCtlStop,
        kCtlNextFrame,
        kCtlNextKeyFrame,
        kCtlMute,
        kCtlBrowseScreenshot,
        kCtlScreenshot,
        // the editing row
        kCtlMarkerKind,
        kCtlAddBeginMarker,
        kCtlAddEndMarker,
        kCtlAudioSilence,
        kCtlBeginField,
        kCtlEndField,
        kCtlSave,
        kCtlBrowseOutput,
    };
    // The zoom button ends the editing row where the width leaves room for it; else it is folded
    // away (the View menu holds its commands).
    const struct
    {
        int width;
        bool zoom;
    } rows[] = {{1024, false}, {1280, true}, {1920, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        const int width = row.width;
        // The strip as wide as a screen of that width, the mouse resting over it.
        frame->setGeometry(screen.left(), screen.bottom() + 1 - 323, width, 323);
        Program::served();
        QWidget *strip = view.GetWidget();
        ASSERT_EQ(strip->width(), width);
        mouse.move(strip, QPoint(width / 2, strip->height() - 2));
        Program::served();
        ASSERT_TRUE(frame->isVisible()) << "the strip hid under the mouse";

        std::vector<QWidget *> expected;
        for (const int id : rowIds)
            expected.push_back(view.GetDlgItem(id));
        if (row.zoom)
            expected.push_back(view.GetDlgItem(controls::kCtlZoom));
        expected.push_back(view.GetDlgItem(controls::kCtlPlay)->isVisible() ? view.GetDlgItem(controls::kCtlPlay)
                                                                            : view.GetDlgItem(controls::kCtlPause));
        expected.push_back(view.GetDlgItem(controls::kCtlWaveformOn)->isVisible()
                               ? view.GetDlgItem(controls::kCtlWaveformOn)
                               : view.GetDlgItem(controls::kCtlWaveformOff));
        expected.push_back(view.GetDlgItem(controls::kCtlFramesOn)->isVisible()
                               ? view.GetDlgItem(controls::kCtlFramesOn)
                               : view.GetDlgItem(controls::kCtlFramesOff));
        expected.push_back(view.GetSlider().GetWidget());
        QWidget *volume = nullptr;
        for (QWidget *child : strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (dynamic_cast<controls::CSimpleSlider *>(child))
                volume = child;
        expected.push_back(volume);
        for (QWidget *control : expected) {
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisible()) << nameOf(control) << " hidden";
            EXPECT_FALSE(control->geometry().isEmpty()) << nameOf(control) << " has no size";
            EXPECT_TRUE(strip->rect().contains(control->geometry())) << nameOf(control) << " reaches out of the strip";
        }

        // Nothing that shows covers another, and every row of pixels across the strip belongs to a
        // control or to a gap of a few pixels between two of them. The pop-ups over the video (the
        // leave button among them) are windows of their own, placed on the screen.
        std::vector<QWidget *> shown;
        for (QWidget *child : strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow() && !child->geometry().isEmpty())
                shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << nameOf(shown[i]) << " and " << nameOf(shown[j]) << " overlap";
        std::vector<bool> covered(static_cast<std::size_t>(strip->height()), false);
        for (QWidget *child : shown)
            for (int y = std::max(child->geometry().top(), 0); y <= std::min(child->geometry().bottom(), strip->height() - 1); ++y)
                covered[static_cast<std::size_t>(y)] = true;
        int gap = 0;
        for (int y = 0; y < strip->height(); ++y) {
            gap = covered[static_cast<std::size_t>(y)] ? 0 : gap + 1;
            EXPECT_LE(gap, 8) << "an empty band across the strip at y " << y;
            if (gap > 8)
                break;
        }
        if (width == 1280) {
            EXPECT_TRUE(frame->grab().save(review("app_look_fullscreen_strip.png")));
        }
    }

    // Escape leaves: the video window shows the picture again in the window.
    view.LeaveFullScreen();
    Program::served();
    EXPECT_FALSE(view.IsFullScreen());
    EXPECT_TRUE(video->isVisible());
    EXPECT_FALSE(video->geometry().isEmpty());
}

// The files of the editing tab on the timeline, by name.
QStringList editedFiles(Program &program)
{
    QStringList files;
    ISliderControl *timeline = program.timeline();
    CTimelinesXml reader;
    KVN_TimeLine edited;
    if (!timeline || reader.LoadString(timeline->GetTimelineXml()) != S_OK || FAILED(reader.ReadTimeline(edited)) ||
        edited.groups.empty() || edited.groups[0].tracks.empty())
        return files;
    for (const KVN_TimeLineClip &clip : edited.groups[0].tracks[0].clips)
        files.append(QFileInfo(clip.src).fileName());
    return files;
}

::testing::AssertionResult editing(Program &program, const QString &file)
{
    ::testing::AssertionResult met = waitFor(
        [&] {
            return program.idle() && program.view()->IsSourceLoaded() && editedFiles(program) == QStringList{file};
        },
        kWait, "the file in the editor");
    if (!met)
        met << "; the editor holds \"" << editedFiles(program).join(u',').toStdString() << "\", tab "
            << program.view()->panels().tabs.tabs().ActiveTabId() << ", loaded " << program.view()->IsSourceLoaded();
    return met;
}

// The tabs an opened file keeps over the video: the Player tab and the file's editing tab. (Files
// the library takes are of one format and share that tab.) A click on the tab that is not active
// switches the editor to it: the Player tab closes the edited file, the editing tab loads it again.
TEST(EditingTabs, AClickOnAnInactiveTabSwitchesTheEditorToIt)
{
    const QString file = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program({q("clipwright"), file});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(editing(program, q("mp4_h264_aac.mp4")));
    CSheartailAppView &view = *program.view();
    QWidget *frame = view.GetWidget()->window();
    frame->resize(1280, 800);
    Program::served();
    const int fileTab = view.panels().tabs.tabs().ActiveTabId();
    const int playerTab = view.panels().tabs.tabs().PlayerTabId();
    ASSERT_NE(fileTab, playerTab);

    auto *strip = dynamic_cast<controls::CSkinProjectTab *>(view.GetDlgItem(controls::kCtlProjectTabs));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->GetTabCount(), 2);
    const QRect video = view.GetDlgItem(controls::kCtlVideoWindow)->geometry();
    EXPECT_LT(strip->geometry().bottom(), video.top()) << "the strip lies over the video";
    for (const int tab : {playerTab, fileTab}) {
        const int index = strip->FindTabById(tab);
        ASSERT_GE(index, 0) << "tab " << tab << " missing";
        controls::CSkinClosableTab *button = strip->Tab(index);
        EXPECT_TRUE(button->isVisible());
        EXPECT_FALSE(button->geometry().isEmpty()) << "tab " << tab << " has no size";
        EXPECT_TRUE(strip->rect().contains(button->geometry())) << "tab " << tab << " outside the strip";
        EXPECT_FALSE(strip->GetTabText(index).isEmpty());
    }
    EXPECT_EQ(strip->GetCurSelId(), fileTab);
    EXPECT_TRUE(strip->grab().save(review("app_look_tabs.png")));
    EXPECT_TRUE(frame->grab().save(review("app_look_tabs_window.png")));

    Mouse mouse;
    for (const int tab : {playerTab, fileTab}) {
        SCOPED_TRACE(tab == playerTab ? "the Player tab" : "the file's tab");
        controls::CSkinClosableTab *button = strip->Tab(strip->FindTabById(tab));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsLatched()) << "the inactive tab is drawn selected";
        // Left of the close button, in the caption.
        mouse.click(button, QPoint(button->width() / 3, button->height() / 2));
        if (tab == playerTab) {
            EXPECT_TRUE(waitFor([&] { return program.idle() && !view.IsSourceLoaded(); }, kWait,
                                "the edited file closed"));
        } else {
            EXPECT_TRUE(editing(program, q("mp4_h264_aac.mp4"))) << "the editor did not load the tab's file";
        }
        EXPECT_EQ(view.panels().tabs.tabs().ActiveTabId(), tab);
        EXPECT_EQ(strip->GetCurSelId(), tab);
        EXPECT_TRUE(button->IsLatched());
    }
    EXPECT_TRUE(script.unanswered().empty()) << apptest::askedText(script);
}

} // namespace
