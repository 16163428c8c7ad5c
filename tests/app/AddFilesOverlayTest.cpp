#include "AppDriver.h"

#include "controls/CSliderAddFilesWindow.h"
#include "controls/CTimelineSliderHintWindow.h"
#include "controls/ControlIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/TimelineDrop.h"
#include "shell/CommandIds.h"

#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QEvent>
#include <QImage>
#include <QLatin1String>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

// The add-files overlay over the empty timeline and the drag hint, as the user meets them on the
// program started whole: where they show, what a move, a click and a drop on the overlay do.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::topWindow;
using clipwright::test::waitFor;

controls::CSliderAddFilesWindow *overlay()
{
    return topWindow<controls::CSliderAddFilesWindow>();
}

// The timeline control's rectangle on the screen.
QRect timelineRect(const Program &program)
{
    const QWidget *timeline = program.view()->GetSlider().GetWidget();
    return timeline ? QRect(timeline->mapToGlobal(QPoint(0, 0)), timeline->size()) : QRect();
}

std::string text(const QRect &rect)
{
    std::ostringstream out;
    out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
    return out.str();
}

// The overlay shown exactly over the timeline control.
::testing::AssertionResult overTimeline(const Program &program, const QWidget *window)
{
    const auto lies = [&] {
        return window && window->isVisible() && !timelineRect(program).isEmpty() &&
               window->geometry() == timelineRect(program);
    };
    if (waitFor(lies, kWait, "the window over the timeline"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window " << (window && window->isVisible() ? "shown" : "hidden") << " at "
                                         << (window ? text(window->geometry()) : std::string("(none)"))
                                         << ", timeline at " << text(timelineRect(program));
}

::testing::AssertionResult hidden(const QWidget *window, const char *what)
{
    return waitFor([&] { return window && !window->isVisible(); }, kWait, what);
}

// The main window as the user sees it, the overlay's per-pixel-alpha picture laid over it as a
// compositing desktop lays it.
QImage composed(const Program &program, const controls::CSliderAddFilesWindow &window)
{
    QWidget *main = program.frame()->GetWidget();
    QImage image = main->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(window.mapToGlobal(QPoint(0, 0)) - main->mapToGlobal(QPoint(0, 0)), window.Image());
    return image;
}

// A drag of data over a window and its end, as the window system delivers them (points local).
void dragOver(QWidget *window, const QMimeData &data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at + QPoint(3, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    Program::served();
}

void dropOn(QWidget *window, const QMimeData &data, QPoint at)
{
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    Program::served();
}

// The empty program shows the overlay over the timeline control with its text, placed again when
// the window is moved or resized; a move over it lights it, leaving it puts it back.
TEST(AddFilesOverlay, TheEmptyProgramShowsItOverTheTimelineAndAMoveLightsIt)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    controls::CSliderAddFilesWindow *window = overlay();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(overTimeline(program, window));
    EXPECT_EQ(window->GetText(), q("Open or drag files for editing"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));

    // For review: the empty main window with the overlay.
    ASSERT_TRUE(waitIdle(program));
    const QString folder = TestEnv::binDir() + q("/../review");
    QDir().mkpath(folder);
    EXPECT_TRUE(composed(program, *window).save(folder + q("/add-files-overlay.png")));

    QWidget *main = program.frame()->GetWidget();
    const QRect before = timelineRect(program);
    main->move(main->pos() + QPoint(37, 23));
    ASSERT_TRUE(overTimeline(program, window)) << "after the window moved";
    EXPECT_EQ(timelineRect(program).topLeft(), before.topLeft() + QPoint(37, 23));
    main->resize(main->size() + QSize(120, 80));
    ASSERT_TRUE(waitFor([&] { return timelineRect(program).width() == before.width() + 120; }, kWait,
                        "the timeline widened"));
    ASSERT_TRUE(overTimeline(program, window)) << "after the window grew";

    const QImage normal = window->Image();
    const QPoint at = window->rect().center();
    QEnterEvent enter(at, at, window->mapToGlobal(at));
    QApplication::sendEvent(window, &enter);
    QMouseEvent move(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    EXPECT_TRUE(window->IsHovered());
    EXPECT_NE(window->Image(), normal) << "the light text and icon";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    EXPECT_FALSE(window->IsHovered());
    EXPECT_EQ(window->Image(), normal);
    EXPECT_TRUE(script.asked().empty()) << askedText(script);
}

// A press outside the overlay released over it opens nothing; a press and release on it open the
// files dialog, whose file goes into the library.
TEST(AddFilesOverlay, APressAndReleaseOnItOpensFilesIntoTheLibrary)
{
    const QString file = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    controls::CSliderAddFilesWindow *window = overlay();
    ASSERT_TRUE(overTimeline(program, window));
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    ASSERT_NE(library, nullptr);

    QWidget *outside = program.view()->GetWidget();
    const QPoint from(5, 5);
    QMouseEvent down(QEvent::MouseButtonPress, from, outside->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(outside, &down);
    const QPoint at = window->rect().center();
    QMouseEvent up(QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(window, &up);
    ASSERT_TRUE(waitIdle(program));
    EXPECT_TRUE(script.asked().empty()) << askedText(script);
    EXPECT_EQ(library->GetItemCount(), 0);

    script.answerFileDialog({file});
    press(window, at);
    ASSERT_TRUE(waitFor([&] { return library->GetItemCount() == 1 && program.idle(); }, kWait, "the tile"))
        << askedText(script);
    EXPECT_EQ(script.asked().size(), 1u) << askedText(script);
    EXPECT_EQ(library->GetItem(0)->GetPath(), file);
}

// A file opened for editing hides the overlay and File > Close shows it again; the library
// maximised over the timeline hides it and the editing area restored shows it.
TEST(AddFilesOverlay, ItShowsOnlyWhileNothingIsEditedAndTheTimelineShows)
{
    const QString file = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, file));
    ASSERT_TRUE(program.started());
    controls::CSliderAddFilesWindow *window = overlay();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait, "the file open"))
        << askedText(script);
    EXPECT_FALSE(window->isVisible());

    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdClose));
    ASSERT_TRUE(waitFor([&] { return !program.view()->IsSourceLoaded(); }, kWait, "the file closed"))
        << askedText(script);
    ASSERT_TRUE(overTimeline(program, window)) << "after Close";

    ASSERT_TRUE(program.click(shell::kCtlMaximizeMediaLibrary));
    ASSERT_TRUE(hidden(window, "the overlay hidden with the timeline"));
    ASSERT_TRUE(program.click(shell::kCtlRestoreEditingArea));
    ASSERT_TRUE(overTimeline(program, window)) << "after the editing area came back";
}

// Library items dragged over the overlay darken the timeline with the hint, which takes no input
// and goes when the drag leaves or drops; a file dropped on the overlay opens as a drop on the view.
TEST(AddFilesOverlay, DragsOverItShowTheHintAndADroppedFileOpens)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    controls::CSliderAddFilesWindow *window = overlay();
    ASSERT_TRUE(overTimeline(program, window));
    auto *hint = topWindow<controls::CTimelineSliderHintWindow>();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsMouseThrough());
    EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint at = window->rect().center();

    QMimeData items;
    platform::ui::SetInProgramData(items, QLatin1String(medialib::kMediaLibElementFormat),
                                   medialib::SerializeItemIds({}));
    dragOver(window, items, at);
    ASSERT_TRUE(overTimeline(program, hint)) << "the hint while items are dragged";
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    ASSERT_TRUE(hidden(hint, "the hint hidden when the drag left"));
    dragOver(window, items, at);
    ASSERT_TRUE(overTimeline(program, hint)) << "the hint again";
    dropOn(window, items, at);
    ASSERT_TRUE(hidden(hint, "the hint hidden at the drop"));

    const QString file = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const std::unique_ptr<QMimeData> files(platform::ui::MakeFileDragData({file}));
    dragOver(window, *files, at);
    EXPECT_FALSE(hint->isVisible()) << "files show no hint";
    dropOn(window, *files, at);
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait,
                        "the dropped file open"))
        << askedText(script);
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    ASSERT_EQ(library->GetItemCount(), 1);
    EXPECT_EQ(library->GetItem(0)->GetPath(), file);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
