#include "AppDriver.h"
#include "RepairScenes.h"

#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"

#include "common/Wait.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// The repair's progress window and the main window moved by real input under a real window manager
// (the test runs on a display of its own with openbox, see with-window-manager.sh): a move of either
// by the user is followed by the other at the offset between them, and none is undone.

namespace {

using namespace apptest;
using clipwright::test::waitFor;

constexpr std::chrono::milliseconds kBound{20'000};

// One run of xdotool, the X server's test input, with the GUI thread served meanwhile.
::testing::AssertionResult xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(q("xdotool"), arguments);
    if (!tool.waitForStarted())
        return ::testing::AssertionFailure() << "xdotool did not start";
    const auto done = waitFor([&] { return tool.state() == QProcess::NotRunning; }, kBound,
                              "xdotool " + arguments.join(QLatin1Char(' ')).toStdString());
    if (!done)
        return done;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return ::testing::AssertionFailure() << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString()
                                             << " failed: " << tool.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pointerTo(QPoint at)
{
    return xdotool({q("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// A small window of the test's own: once the window manager answers a move of it, it has answered
// every request the program made before (it serves them in order), and their reports are in.
class Settler : public QObject
{
public:
    Settler()
    {
        m_window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_window.setAttribute(Qt::WA_ShowWithoutActivating);
        m_window.resize(8, 8);
        m_window.move(0, 0);
        m_window.show();
        m_window.windowHandle()->installEventFilter(this);
    }

    ::testing::AssertionResult settle()
    {
        m_at = m_at == QPoint(0, 0) ? QPoint(0, 10) : QPoint(0, 0);
        m_reported = false;
        m_window.move(m_at);
        return waitFor([this] { return m_reported; }, kBound, "the window manager's answer to a move");
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move && event->spontaneous()
            && static_cast<QMoveEvent *>(event)->pos() == m_at)
            m_reported = true;
        return false;
    }

private:
    QWidget m_window;
    QPoint m_at;
    bool m_reported = false;
};

QPoint frameAt(const QWidget *window)
{
    return window->frameGeometry().topLeft();
}

std::string text(QPoint p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

// Whether `at` lies within `slack` of `expected` along each axis.
bool near(QPoint at, QPoint expected, QPoint slack)
{
    return std::abs(at.x() - expected.x()) <= slack.x() && std::abs(at.y() - expected.y()) <= slack.y();
}

enum class Road {
    MainByTitleBar,   // the main window's title bar dragged
    MainByManager,    // the main window moved by another client through the window manager
    ProgressByBand,   // a bare part of the progress window dragged
    ProgressByHeading, // the progress window's heading text dragged
    ProgressByAltDrag, // the window manager's Alt+drag on the progress window
    ProgressOffScreen, // the progress window sent to another desktop, then moved there by another client
};

struct Move
{
    Road road;
    QPoint by;
};

bool movesMain(Road road)
{
    return road == Road::MainByTitleBar || road == Road::MainByManager;
}

// A press at `grab`, the pointer taken `by` further in steps, the release. The window manager takes
// the move over from the program once the press reached the program and its request reached the
// window manager: each settling waits for one of them.
::testing::AssertionResult dragWithPointer(Settler &settler, const QWidget *window, QPoint grab, QPoint by, bool alt)
{
    const QPoint from = frameAt(window);
    if (auto r = pointerTo(grab); !r)
        return r;
    if (auto r = alt ? xdotool({q("keydown"), q("alt")}) : ::testing::AssertionSuccess(); !r)
        return r;
    if (auto r = xdotool({q("mousedown"), q("1")}); !r)
        return r;
    for (int settling = 0; settling < 2; ++settling) {
        if (auto r = settler.settle(); !r)
            return r;
        Program::served();
    }
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step)
        if (auto r = pointerTo(grab + by * step / kSteps); !r)
            return r;
    if (auto r = xdotool({q("mouseup"), q("1")}); !r)
        return r;
    if (auto r = alt ? xdotool({q("keyup"), q("alt")}) : ::testing::AssertionSuccess(); !r)
        return r;
    return waitFor([&] { return frameAt(window) != from; }, kBound, "the dragged window moved");
}

::testing::AssertionResult perform(Settler &settler, const Move &move, QWidget *mainWindow,
                                   CDialogProgress &progressDialog)
{
    QWidget *progress = progressDialog.GetWidget();
    const QWidget *heading = progressDialog.GetDlgItem(dialogs::progress::kStatus);
    if (!heading || !heading->isVisible())
        return ::testing::AssertionFailure() << "the progress window shows no heading";
    const QPoint onHeading = progress->mapToGlobal(heading->geometry().center());
    switch (move.road) {
    case Road::MainByTitleBar: {
        const QRect frame = mainWindow->frameGeometry();
        const QRect client = mainWindow->geometry();
        if (client.top() - frame.top() < 4)
            return ::testing::AssertionFailure() << "the main window has no title bar";
        const QPoint grab(client.center().x(), (frame.top() + client.top()) / 2);
        return dragWithPointer(settler, mainWindow, grab, move.by, false);
    }
    case Road::MainByManager: {
        const QPoint to = mainWindow->geometry().topLeft() + move.by;
        return xdotool({q("windowmove"), QString::number(mainWindow->winId()), QString::number(to.x()),
                        QString::number(to.y())});
    }
    case Road::ProgressByBand: {
        // Beside the buttons, where the window has no control.
        const QPoint at(40, progress->height() - 25);
        return dragWithPointer(settler, progress, progress->mapToGlobal(at), move.by, false);
    }
    case Road::ProgressByHeading:
        return dragWithPointer(settler, progress, onHeading, move.by, false);
    case Road::ProgressByAltDrag:
        return dragWithPointer(settler, progress, onHeading, move.by, true);
    case Road::ProgressOffScreen: {
        const QString id = QString::number(progress->winId());
        if (auto r = xdotool({q("set_desktop_for_window"), id, q("1")}); !r)
            return r;
        if (auto r = waitFor([&] { return !progress->windowHandle()->isExposed(); }, kBound,
                             "the progress window off the screen");
            !r)
            return r;
        const QPoint to = progress->geometry().topLeft() + move.by;
        return xdotool({q("windowmove"), id, QString::number(to.x()), QString::number(to.y())});
    }
    }
    return ::testing::AssertionFailure() << "no such road";
}

// While a repair runs, the user moves the two windows in every order, by every road: the window
// moved goes where the user put it, the other follows by the same distance (so the offset between
// them stays), and once the window manager has answered every request neither has moved again.
TEST(RepairWindowsUnderWindowManager, EachWindowFollowsTheOthersMovesAndNoneIsUndone)
{
    ASSERT_EQ(QGuiApplication::platformName(), q("xcb")) << "run through tests/app/with-window-manager.sh";
    const struct Row
    {
        const char *name;
        std::vector<Move> moves;
    } rows[] = {
        {"the main window by its title bar", {{Road::MainByTitleBar, {-40, 30}}}},
        {"the progress window by its band", {{Road::ProgressByBand, {-30, 40}}}},
        {"the progress window by its heading", {{Road::ProgressByHeading, {50, -20}}}},
        {"the progress window by the window manager's Alt+drag", {{Road::ProgressByAltDrag, {-30, -30}}}},
        {"the main window by the window manager", {{Road::MainByManager, {35, 25}}}},
        {"the progress window on another desktop by the window manager", {{Road::ProgressOffScreen, {-45, 35}}}},
        {"the progress window by its band, then the main window by its title bar",
         {{Road::ProgressByBand, {-30, -40}}, {Road::MainByTitleBar, {60, 20}}}},
        {"the main window, the progress window by Alt+drag, the main window, the progress window by its heading",
         {{Road::MainByTitleBar, {-20, 30}},
          {Road::ProgressByAltDrag, {40, 30}},
          {Road::MainByTitleBar, {-50, -40}},
          {Road::ProgressByHeading, {-25, 15}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RepairProgram repair("e2e-repair-window-manager");
        ASSERT_TRUE(repair.opened());
        QWidget *mainWindow = repair.program.frame();
        CDialogProgress *progressDialog = repair.progressWindow();
        ASSERT_TRUE(progressDialog) << "the file's check showed the progress window";
        QWidget *progress = progressDialog->GetWidget();
        Settler settler;
        mainWindow->move(100, 80);
        ASSERT_TRUE(settler.settle());
        const OnFirstShow scene(progress, [&] {
            ASSERT_TRUE(waitFor([&] { return progress->windowHandle() && progress->windowHandle()->isExposed(); },
                                kBound, "the progress window shown"));
            ASSERT_TRUE(settler.settle());
            Program::served();
            for (const Move &move : row.moves) {
                QWidget *moved = movesMain(move.road) ? mainWindow : progress;
                QWidget *other = movesMain(move.road) ? progress : mainWindow;
                const QPoint movedFrom = frameAt(moved);
                const QPoint otherFrom = frameAt(other);
                const QPoint offset = frameAt(progress) - frameAt(mainWindow);
                // A drag moves the window by the pointer's way; the window manager's move of a client
                // place may land its frame a decoration off.
                const QPoint slack = QPoint(1, 1)
                                     + (move.road == Road::MainByManager || move.road == Road::ProgressOffScreen
                                            ? moved->geometry().topLeft() - frameAt(moved)
                                            : QPoint());
                const auto asPut = [&] { return near(frameAt(moved), movedFrom + move.by, slack); };
                ASSERT_TRUE(perform(settler, move, mainWindow, *progressDialog));
                EXPECT_TRUE(waitFor(asPut, kBound, "the window where the user put it"))
                    << "at " << text(frameAt(moved)) << " for " << text(movedFrom + move.by);
                const QPoint by = frameAt(moved) - movedFrom;
                const auto followed = [&] { return frameAt(progress) - frameAt(mainWindow) == offset; };
                EXPECT_TRUE(waitFor(followed, kBound, "the other window following"))
                    << "offset " << text(frameAt(progress) - frameAt(mainWindow)) << " for " << text(offset);
                const QPoint movedAt = frameAt(moved);
                ASSERT_TRUE(settler.settle());
                Program::served();
                ASSERT_TRUE(settler.settle());
                EXPECT_EQ(text(frameAt(moved)), text(movedAt)) << "the user's move undone";
                EXPECT_TRUE(asPut()) << "the user's move undone: at " << text(frameAt(moved)) << " for "
                                     << text(movedFrom + move.by);
                EXPECT_EQ(text(frameAt(other)), text(otherFrom + by)) << "the other window as far as the moved one";
            }
        });
        ASSERT_TRUE(repair.repair(scene));
    }
}

} // namespace
