// Times one thumbnail library instance taking shots of a file, as the media library takes them:
// the module loaded by name, one instance, the times in order, 110 x 80 letterboxed pictures.
//   thumbs_bench MODULE_FOLDER FILE TYPE TIME_S...     prints the seconds of all the shots
#include "components/thumbnails/ThumbNailModule.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: thumbs_bench MODULE_FOLDER FILE TYPE TIME_S...\n");
        return 2;
    }
    const ThumbNailModule module(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/'));
    const auto start = std::chrono::steady_clock::now();
    TNHandle h = module.TNCreateNewInstance();
    if (!h) {
        std::fprintf(stderr, "no thumbnail module\n");
        return 1;
    }
    (void)module.TNSetFileName(h, argv[2], std::atoi(argv[3]));
    (void)module.TNUseInternalResize(h, 1, 110, 80, 1);
    if (FAILED(module.TNRestoreScreenShootGraph(h))) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    int shots = 0;
    for (int i = 4; i < argc; ++i) {
        BITMAPINFOHEADER header;
        const auto time = static_cast<std::int64_t>(std::atof(argv[i]) * 10'000'000.0);
        std::uint8_t *buffer = module.TNScreenShot(h, time, &header, nullptr);
        if (buffer) {
            ++shots;
            (void)module.TNFreeImageBuffer(h, buffer);
        }
    }
    (void)module.TNDestroyScreenShootGraph(h);
    (void)module.TNReleaseInstance(h);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (shots != argc - 4) {
        std::fprintf(stderr, "%d of %d shots\n", shots, argc - 4);
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
