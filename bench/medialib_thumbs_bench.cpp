// Times the media library's thumbnail worker filling nine thumbnails for each of the given files (a
// 990-pixel-wide pane in thumbnails view), then asks again for the same tiles, which must open no
// file. Prints "<first seconds> <second seconds>".
//   medialib_thumbs_bench BIN_DIR FILE...
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "components/filters/FiltersModule.h"
#include "core/Globals.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Asks each tile which times it wants and stops at the first one without a picture. A tile that
// lists no times counts as complete.
bool allTaken(const std::vector<MLCThumbnailsItem *> &tiles)
{
    for (MLCThumbnailsItem *tile : tiles) {
        std::vector<std::int64_t> times;
        tile->GetThumbnailTimes(times);
        for (const std::int64_t time : times)
            if (!tile->HasThumbnail(time))
                return false;
    }
    return true;
}

// Returns the seconds from the first request until the worker has settled, or -1 after ten
// minutes.
double fill(CMediaLibraryCtrlThumbnails &control, const std::vector<MLCThumbnailsItem *> &tiles)
{
    QElapsedTimer timer;
    timer.start();
    for (MLCThumbnailsItem *tile : tiles)
        control.RequestThumbnails(tile);
    // Complete tiles alone don't end the wait. In the second pass the pictures are already there,
    // so the queue and idle tests are what make it wait for the repeated requests.
    while (!allTaken(tiles) || control.GetWorker().GetQueuedCount() > 0 || !control.GetWorker().IsIdle()) {
        QCoreApplication::processEvents();
        // A 200-microsecond nap keeps the polling from taking a whole core from the worker, at a
        // small cost in precision.
        QThread::usleep(200);
        if (timer.elapsed() > 600000)
            return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BIN_DIR FILE...\n", argv[0]);
        return 2;
    }
    const QString bin = QString::fromLocal8Bit(argv[1]);
    const QString home = QDir::tempPath() + QStringLiteral("/medialib_thumbs_bench");
    QDir().mkpath(home);
    // The user hive lives in the temporary folder, apart from the user's own settings, while the
    // machine hive comes from BIN_DIR.
    platform::registry::setHiveFiles(home + QStringLiteral("/user.reg"), bin + QStringLiteral("/machine.reg"));
    filters::registerSystemFilters();
    platform::graph::FilterRegistry::instance().loadRegisteredFilters();

    medialib::MediaLibraryServices services;
    // Captures the path by value, so the factory does not depend on the local variable when it is
    // called later.
    services.makeThumbnailLibrary = [bin] { return medialib::MakeThumbnailLibrary(bin + QStringLiteral("/")); };
    CMediaLibraryCtrlThumbnails control(nullptr, services);
    control.resize(990 + 20, 800);
    control.SetListMode(false);

    // Owns the infos that the tiles are attached to; `tiles` holds plain pointers to what the
    // control returned.
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> items;
    std::vector<MLCThumbnailsItem *> tiles;
    for (int i = 2; i < argc; ++i) {
        auto item = std::make_unique<MediaLibraryItemInfo>();
        item->m_path = QString::fromLocal8Bit(argv[i]);
        item->m_probe.SetProfile(g_ComponentProfile);
        // Starts as a failure, so a probe that leaves it unset is reported as one.
        HRESULT hr = E_FAIL;
        item->m_probe.ProbeFile(item->m_path, nullptr, 0, &hr, kProbeStreams);
        // The graph is released before the timing starts, so the probe's own graph does not linger
        // during the fills.
        item->m_probe.ReleaseGraph();
        if (FAILED(hr)) {
            std::fprintf(stderr, "cannot probe %s\n", argv[i]);
            return 1;
        }
        MLCThumbnailsItem *tile = control.AddItem(item->m_path, false);
        control.AttachItemInfo(tile, item.get());
        tiles.push_back(tile);
        items.push_back(std::move(item));
    }
    // Runs once after the last tile is added, and outside the timed part.
    control.UpdateItemRects();
    const double first = fill(control, tiles);
    const double second = fill(control, tiles);
    std::printf("%.3f %.3f\n", first, second);
    // `items` is declared after `control` and is destroyed first, so the tiles are removed while
    // their infos still exist.
    control.RemoveAllItems(false);
    return first < 0 ? 1 : 0;
}
