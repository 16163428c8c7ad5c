#include "AppDriver.h"
#include "DialogInput.h"
#include "RepairScenes.h"

#include "controls/ControlIds.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"

#include "common/Wait.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The repair of a Windows Media file: its windows and the main window moving together, and a
// repair that fills the disk.

namespace {

using namespace apptest;
using namespace dialoginput;

// ---- the repair of a Windows Media file ----

// Counts a window's moves.
class MoveCounter : public QObject
{
public:
    explicit MoveCounter(QWidget *window) { window->installEventFilter(this); }
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            ++moves;
        return false;
    }
};

// A window manager that puts the client area where the program asked for the frame: each move the
// program makes of the window, once switched on, ends a decoration further, a moment later.
class DecorationOffsetManager : public QObject
{
public:
    static constexpr QPoint kDecoration{4, 26};

    explicit DecorationOffsetManager(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    bool on = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Move || !on || m_placing || event->spontaneous())
            return false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_placing = true;
                m_window->move(m_window->frameGeometry().topLeft() + kDecoration);
                m_placing = false;
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget *m_window;
    bool m_placing = false;
};

// While a repair runs, the user moves the main window, then the progress window under a window
// manager that places the main window a decoration away from where it is asked to go: the two
// travel together, each move followed once by the other window and never handed back, and the view
// stays where it is inside the main window.
TEST(EndToEndDialogRoads, TheRepairsProgressWindowAndTheMainWindowMoveTogether)
{
    RepairProgram repair("e2e-repair-moves");
    ASSERT_TRUE(repair.opened());
    QWidget *frame = repair.program.frame();
    QWidget *view = repair.program.view()->GetWidget();
    CDialogProgress *progress = repair.progressWindow();
    ASSERT_TRUE(progress) << "the file's check showed the progress window";
    QWidget *window = progress->GetWidget();
    frame->move(100, 80); // on the screen, where the platform leaves it as asked
    Program::served();
    const QPoint viewPlace = view->pos();
    const QPoint byUserToFrame(-40, 30);
    const QPoint byUserToProgress(-30, 40);
    QPoint frameEnd;
    QPoint progressEnd;
    MoveCounter frameMoves(frame);
    MoveCounter progressMoves(window);
    DecorationOffsetManager manager(frame);
    const OnFirstShow scene(window, [&] {
        const QPoint frameStart = frame->frameGeometry().topLeft();
        const QPoint offset = window->frameGeometry().topLeft() - frameStart;
        frameMoves.moves = progressMoves.moves = 0;
        frame->move(frameStart + byUserToFrame);
        Program::served();
        EXPECT_EQ(window->frameGeometry().topLeft(), frameStart + byUserToFrame + offset)
            << "the progress window follows";
        manager.on = true;
        progressEnd = window->frameGeometry().topLeft() + byUserToProgress;
        ASSERT_TRUE(drag(window, byUserToProgress));
        frameEnd = progressEnd - offset + DecorationOffsetManager::kDecoration;
        EXPECT_EQ(frame->frameGeometry().topLeft(), frameEnd) << "the main window follows";
        EXPECT_EQ(window->frameGeometry().topLeft(), progressEnd) << "the window manager's place is not handed back";
        EXPECT_EQ(frameMoves.moves, 3) << "by the user, after the progress window, by the window manager";
        EXPECT_EQ(progressMoves.moves, 2) << "after the main window, by the user";
    });
    ASSERT_TRUE(repair.repair(scene));
    manager.on = false;
    EXPECT_EQ(frame->frameGeometry().topLeft(), frameEnd);
    EXPECT_EQ(window->frameGeometry().topLeft(), progressEnd);
    EXPECT_EQ(view->pos(), viewPlace) << "the view keeps its place in the main window";
    EXPECT_FALSE(window->isVisible());
}

// A window manager as the program meets it under a desktop: a window it shows is first reported at
// the screen's origin, and placed where the program asked only a moment later; with `frame`, the
// main window lands a decoration further than the program asks, also a moment later. The moves the
// user makes go through it as asked.
class PlacingWindowManager : public QObject
{
public:
    static constexpr QPoint kDecoration{4, 26};

    PlacingWindowManager(QWidget *mainWindow, QWidget *progress, bool frame)
        : m_main(mainWindow), m_progress(progress), m_frame(frame)
    {
        mainWindow->installEventFilter(this);
        progress->installEventFilter(this);
    }
    QPoint decoration() const { return m_frame ? kDecoration : QPoint(); }

    // The user moves a window by its title bar.
    void userMoves(QWidget *window, QPoint by)
    {
        m_placing = true;
        window->move(window->pos() + by);
        m_placing = false;
        Program::served();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_placing || event->spontaneous())
            return false;
        if (watched == m_progress && event->type() == QEvent::Show) {
            const QPoint asked = m_progress->pos();
            place(m_progress, QPoint(0, 0));
            place(m_progress, asked);
        } else if (watched == m_main && event->type() == QEvent::Move && m_frame) {
            place(m_main, m_main->pos() + kDecoration);
        }
        return false;
    }

private:
    void place(QWidget *window, QPoint at)
    {
        QMetaObject::invokeMethod(
            this,
            [this, window, at] {
                m_placing = true;
                window->move(at);
                m_placing = false;
            },
            Qt::QueuedConnection);
    }

    QWidget *m_main;
    QWidget *m_progress;
    bool m_frame;
    bool m_placing = false;
};

// Whether a window's frame lies on the work area: wholly where it fits, else from its top-left
// corner (where its title bar and menus start) on.
::testing::AssertionResult onWorkArea(const QWidget *window, const char *name)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const bool across = frame.left() >= area.left() &&
                        (frame.width() <= area.width() ? frame.right() <= area.right() : frame.left() <= area.right());
    const bool down = frame.top() >= area.top() && (frame.height() <= area.height() ? frame.bottom() <= area.bottom()
                                                                                    : frame.top() <= area.bottom());
    if (across && down)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " at " << frame.x() << "," << frame.y() << " " << frame.width()
                                         << "x" << frame.height() << " off the work area " << area.x() << ","
                                         << area.y() << " " << area.width() << "x" << area.height();
}

// During a repair the user moves the main window and the progress window in every order, under a
// window manager that places the windows as asked and under one that offsets the main window by its
// decoration: both windows stay on the work area, the window the user moved goes where it was put,
// and the other follows it (the main window within the decoration its window manager adds).
TEST(EndToEndDialogRoads, TheRepairsWindowsFollowEachOtherInEveryOrder)
{
    enum Which { Main, Progress };
    struct Move
    {
        Which window;
        QPoint by;
    };
    const struct Row
    {
        const char *name;
        std::vector<Move> moves;
    } rows[] = {
        {"none", {}},
        {"the progress window up and left", {{Progress, {-40, -30}}}},
        {"the main window", {{Main, {-40, -30}}}},
        {"the main window, then the progress window", {{Main, {-40, -30}}, {Progress, {-30, 40}}}},
        {"the progress window, then the main window", {{Progress, {-30, -40}}, {Main, {20, 20}}}},
        {"the progress window, the main window, the progress window up and left",
         {{Progress, {-20, 30}}, {Main, {-30, -20}}, {Progress, {-50, -40}}}},
    };
    for (const bool frame : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (frame ? " (decorating window manager)" : ""));
            RepairProgram repair("e2e-repair-orders");
            ASSERT_TRUE(repair.opened());
            QWidget *mainWindow = repair.program.frame();
            CDialogProgress *progress = repair.progressWindow();
            ASSERT_TRUE(progress) << "the file's check showed the progress window";
            QWidget *window = progress->GetWidget();
            const QRect area = mainWindow->screen()->availableGeometry();
            mainWindow->move(area.topLeft() + QPoint(100, 80));
            Program::served();
            std::unique_ptr<PlacingWindowManager> manager;
            const OnFirstShow scene(window, [&] {
                Program::served(); // the window manager places the window
                EXPECT_TRUE(onWorkArea(mainWindow, "the main window")) << "after the window manager's placing";
                EXPECT_TRUE(onWorkArea(window, "the progress window")) << "after the window manager's placing";
                for (const Move &move : row.moves) {
                    QWidget *moved = move.window == Main ? mainWindow : window;
                    QWidget *other = move.window == Main ? window : mainWindow;
                    const QPoint movedFrom = moved->frameGeometry().topLeft();
                    const QPoint otherFrom = other->frameGeometry().topLeft();
                    if (move.window == Main)
                        manager->userMoves(mainWindow, move.by);
                    else
                        ASSERT_TRUE(drag(window, move.by));
                    Program::served();
                    const QPoint followed = other->frameGeometry().topLeft() - otherFrom;
                    const QPoint slack = move.window == Progress ? manager->decoration() : QPoint();
                    EXPECT_EQ(moved->frameGeometry().topLeft(), movedFrom + move.by) << "the window as the user put it";
                    EXPECT_TRUE(followed == move.by || followed == move.by + slack)
                        << "followed by " << followed.x() << "," << followed.y() << " the move by " << move.by.x()
                        << "," << move.by.y();
                    EXPECT_TRUE(onWorkArea(mainWindow, "the main window"));
                    EXPECT_TRUE(onWorkArea(window, "the progress window"));
                }
            });
            manager = std::make_unique<PlacingWindowManager>(mainWindow, window, frame);
            ASSERT_TRUE(repair.repair(scene));
            EXPECT_TRUE(onWorkArea(mainWindow, "the main window")) << "after the repair";
            manager.reset();
        }
    }
}

// A repair that fails because the disk is full says so.
TEST(EndToEndDialogRoads, ARepairThatFillsTheDiskSaysSo)
{
    ASSERT_TRUE(QFileInfo::exists(q("/dev/full")));
    RepairProgram repair("e2e-repair-full");
    ASSERT_TRUE(repair.opened());
    Program &program = repair.program;
    platform::ui::ModalScript &script = repair.script;
    script.answerDialog(dialogs::kBrowseRepairTemplate, [](platform::ui::Dialog &dialog) {
        auto *path = qobject_cast<QLineEdit *>(dialog.GetDlgItem(dialogs::kBrowseRepairPathId));
        if (!path)
            return IDCANCEL;
        path->setText(q("/dev/full"));
        return IDOK;
    });
    script.answerMessageBox(IDOK, q("Unable to repair file"));
    const std::size_t asked = script.asked().size();
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdRepairWindowsMediaFile));
    ASSERT_TRUE(askedThenIdle(program, script, asked + 2));
    const platform::ui::ModalRequest &box = script.asked().back();
    ASSERT_EQ(box.kind, platform::ui::ModalRequest::Kind::MessageBox) << askedText(script);
    EXPECT_EQ(box.text, q("Unable to repair file\nThere is not enough space on the disk!"));
}

} // namespace
