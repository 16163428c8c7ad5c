// Times 300 offscreen repaints of a 1920 x 209 timeline control with 2,000 markers, its thumbnail
// strip and waveform cached, against 300 drawImage calls of the images it shows, and prints the
// ratio (target: at most 3).
//   slider_paint MEDIA MODULE_FOLDER/
#include "components/slider/AudioPeaks.h"
#include "components/slider/SliderWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: slider_paint MEDIA MODULE_FOLDER/\n");
        return 2;
    }
    QTemporaryDir peaks;
    slider::SliderWidget widget;
    widget.resize(1920, 209);
    widget.SetThumbnailModuleFolder(QString::fromLocal8Bit(argv[2]));
    SliderSourceDescription source;
    source.sourcePath = QString::fromLocal8Bit(argv[1]);
    source.audioPeaksFolder = peaks.path();
    widget.MakeActive(true);
    (void)widget.SetSourceDescription(&source);
    const std::int64_t length = 600LL * 10'000'000;
    widget.SetLength(length);
    for (int i = 1; i <= 2000; ++i)
        widget.AddMarkerAt(length / 2001 * i);
    for (int i = 0; i < 2000; i += 2)
        widget.CutInterval(i);
    widget.SetPosition(length / 3);
    if (!widget.Strip()->waitIdle(600'000) || !widget.Peaks()->waitIdle(600'000))
        return 1;
    QApplication::processEvents();

    constexpr int kRounds = 300;
    const QImage last = widget.Render();
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i) {
        // A repaint after a cursor move: the cached picture stays.
        widget.SetPosition(length / 3 + i * 10'000'000LL);
        QPainter p(&target);
        widget.Paint(p);
    }
    const double paint = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    // The images a repaint shows (strip, waveform, band and markers as one picture), blitted.
    timer.restart();
    for (int i = 0; i < kRounds; ++i) {
        QPainter p(&target);
        p.drawImage(0, 0, last);
    }
    const double blit = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("repaints %.4f s, drawImage %.4f s, ratio %.2f\n", paint, blit, blit > 0 ? paint / blit : 0.0);
    return 0;
}
