// Long batch runs fill the run log and the task list. Times 20,000 lines added to the log view
// against a plain QListWidget (target: within 1.5x), and painting and scrolling a multi-line list of
// 50,000 rows against one of 100 rows (target: within 2x), each laid out and painted offscreen.
//   lists_bench
#include "controls/CMultilineList.h"
#include "controls/CSkinLogView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kLines = 20'000;
constexpr int kRuns = 3;
constexpr int kScrollSteps = 400;

QString lineText(int i)
{
    return QStringLiteral("/home/user/Videos/batch/clip_%1.mp4 -> /home/user/Videos/out/clip_%1_cut.mp4").arg(i);
}

double bestOf(const std::function<double()> &run)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i)
        best = std::min(best, run());
    return best;
}

// Adds the lines, then lets the view lay them out and paint once.
template <class View, class Add>
double fillAndPaint(Add add)
{
    View view;
    view.resize(640, 300);
    view.show();
    QApplication::processEvents();
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLines; ++i)
        add(view, i);
    QApplication::processEvents();
    view.render(&target);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double scrollAndPaint(int rows)
{
    controls::CMultilineList list;
    list.resize(640, 400);
    list.SetSize(3, rows);
    list.SetColumnWidth(0, 260);
    list.SetColumnWidth(1, 200);
    list.SetColumnWidth(2, 160);
    for (int r = 0; r < rows; ++r) {
        list.SetItemText(0, r, QStringLiteral("/home/user/Videos/batch/clip_%1.mp4").arg(r));
        list.SetItemText(1, r, QStringLiteral("clip_%1_cut.mp4").arg(r));
        list.SetItemText(2, r, r % 7 == 0 ? QStringLiteral("Fragments:\n00:00:01:00\n00:00:09:50") : QStringLiteral("Waiting"));
    }
    list.show();
    QApplication::processEvents();
    QImage target(list.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kScrollSteps; ++i) {
        // The same walk in both lists: 40 lines down from the top, again and again.
        list.SendMessage(WM_VSCROLL, MAKEWPARAM(i % 40 == 0 ? SB_THUMBPOSITION : SB_LINEDOWN, 0));
        list.render(&target);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const double log = bestOf([] {
        return fillAndPaint<controls::CSkinLogView>(
            [](controls::CSkinLogView &view, int i) { (void)view.AddLine(lineText(i), i % 5); });
    });
    const double plain = bestOf([] {
        return fillAndPaint<QListWidget>([](QListWidget &view, int i) {
            view.addItem(controls::FormatLogTime() + QStringLiteral(" : ") + lineText(i));
        });
    });
    std::printf("log view, %d lines:        %.3f s\n", kLines, log);
    std::printf("plain QListWidget:          %.3f s\n", plain);
    std::printf("ratio:                      %.2f (target at most 1.5)\n", log / plain);

    const double big = bestOf([] { return scrollAndPaint(50'000); });
    const double small = bestOf([] { return scrollAndPaint(100); });
    std::printf("multi-line list, 50,000 rows, %d scrolls and paints: %.3f s\n", kScrollSteps, big);
    std::printf("multi-line list, 100 rows:                           %.3f s\n", small);
    std::printf("ratio:                                               %.2f (target at most 2)\n", big / small);
    return 0;
}
