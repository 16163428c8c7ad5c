/*
 * These tests check two windows laid over the timeline slider: one that opens files on a click and
 * passes drags on to its view, and one that only shows a hint. Mouse and drag events are sent
 * straight to the overlay, and a recording view counts the open requests and keeps the drag
 * points. The look is checked on the images that Paint() returns, some of which are also saved for
 * viewing.
 */
#include "controls/CSliderAddFilesWindow.h"
#include "controls/CTimelineSliderHintWindow.h"

#include "ControlsTestSupport.h"

#include "common/TestFiles.h"

#include <QMimeData>

using controls::CSliderAddFilesWindow;
using controls::CTimelineSliderHintWindow;

namespace {

// Drag enter, drag over and drop all go through take(), which logs the point and answers with the
// copy effect, so the view accepts every drag.
class View : public controls::ISliderAddFilesView
{
public:
    QWidget widget;
    int opened = 0;
    std::vector<QPoint> points;
    QWidget *GetViewWidget() override { return &widget; }
    void OpenFilesIntoMediaLibrary() override { ++opened; }
    std::uint32_t OnDragEnter(const QMimeData &, std::uint32_t, QPoint p) override { return take(p); }
    std::uint32_t OnDragOver(const QMimeData &, std::uint32_t, QPoint p) override { return take(p); }
    std::uint32_t OnDrop(const QMimeData &, std::uint32_t, QPoint p) override { return take(p); }
    std::uint32_t take(QPoint p)
    {
        points.push_back(p);
        return platform::ui::DROPEFFECT_COPY;
    }
};

using clipwright::test::reviewPath;

// The columns that hold anything but the base fill on the middle row.
std::pair<int, int> inkColumns(const QImage &image, QColor base)
{
    // Scans all rows and returns the first and last column, both inclusive, that hold a fully
    // opaque pixel of another colour. Translucent pixels do not count, and {-1, -1} means nothing
    // was found.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y) != base) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

} // namespace

TEST(SliderOverlays, AddFilesOverlayEdgeCases)
{
    controls::test::SkinRoot skin(controls::test::programSkin());
    View view;
    view.widget.setGeometry(100, 100, 900, 300);
    CSliderAddFilesWindow overlay(&view.widget, &view);
    // The overlay's origin differs from the view's, so a drag point passed on without mapping
    // would fail the last check.
    overlay.setGeometry(150, 250, 900, 160);
    overlay.SetText(QStringLiteral("Open or drag files for editing"));

    const struct
    {
        const char *name;
        std::function<void()> act;
        int opened;
    } rows[] = {
        {"press outside, release over it: nothing",
         [&] { controls::test::release(&overlay, QPoint(400, 80)); }, 0},
        {"press and release on it: open files",
         [&] {
             controls::test::press(&overlay, QPoint(400, 80));
             controls::test::release(&overlay, QPoint(400, 80));
         },
         1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The view is shared by the rows, so the count starts again for each.
        view.opened = 0;
        row.act();
        EXPECT_EQ(view.opened, row.opened);
    }

    // Hover switches to the light text and icon at once; leaving switches back.
    const QImage plain = overlay.Paint();
    controls::test::mouse(&overlay, QEvent::MouseMove, QPoint(300, 80), Qt::NoButton);
    EXPECT_TRUE(overlay.IsHovered());
    const QImage hovered = overlay.Paint();
    EXPECT_NE(plain, hovered);
    EXPECT_TRUE(plain.save(reviewPath(QStringLiteral("overlay-add-files"))));
    EXPECT_TRUE(hovered.save(reviewPath(QStringLiteral("overlay-add-files-hover"))));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&overlay, &leave);
    // Compares whole images, so nothing of the hover look may remain after the leave event.
    EXPECT_EQ(overlay.Paint(), plain);
    // Every pixel takes the mouse: nothing is fully transparent.
    EXPECT_EQ(plain.pixelColor(2, 2).alpha(), 1);

    // An empty text still draws the icon, centred with its gap.
    overlay.SetText(QString());
    const auto [first, last] = inkColumns(overlay.Paint(), QColor(49, 49, 49));
    ASSERT_GE(first, 0);
    // Icon and gap are 48 + 30 = 78 wide and start at 450 - 39 = 411, which puts the icon's middle
    // at 411 + 24 = 435. The tolerance allows for empty columns at the icon's edges.
    EXPECT_NEAR((first + last) / 2.0, 900 / 2 - 15, 4.0); // [48 icon][30 gap] centred

    // Drops arrive in the view's client coordinates.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4"))});
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &enter);
    QDropEvent drop(QPointF(10, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &drop);
    ASSERT_FALSE(view.points.empty());
    EXPECT_EQ(view.points.back(), view.widget.mapFromGlobal(overlay.mapToGlobal(QPoint(10, 20))));
}

// The fill is nearly opaque, 240 of 255. Letting the mouse through is checked both in the window's
// own answer and in the Qt attribute that makes Qt pass the events by.
TEST(SliderOverlays, HintWindowIsTranslucentAndMouseThrough)
{
    QWidget owner;
    CTimelineSliderHintWindow hint(&owner);
    hint.resize(600, 120);
    const QImage image = hint.Paint();
    EXPECT_EQ(image.size(), QSize(600, 120));
    EXPECT_EQ(image.pixelColor(300, 60), QColor(49, 49, 49, 240));
    EXPECT_TRUE(hint.IsMouseThrough());
    EXPECT_TRUE(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(image.save(reviewPath(QStringLiteral("overlay-hint"))));
}
