// Decodes the peaks of a file's first audio stream once and prints the seconds it took.
//   peaks_bench MEDIA
#include "components/slider/AudioPeaks.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::atomic<bool> cancel{false};
    slider::PeakLevels levels;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!slider::DecodePeaks(QString::fromLocal8Bit(argv[1]), -1, cancel, levels, error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%.4f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return 0;
}
