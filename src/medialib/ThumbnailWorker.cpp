#include "medialib/ThumbnailWorker.h"

#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "core/ComponentLoader.h"
#include "core/Globals.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace medialib {

namespace {

// The program's component identifier as the library takes it: its 16 bytes as four 32-bit words.
void componentIdWords(std::uint32_t (&words)[4])
{
    const std::array<std::uint8_t, 16> bytes = g_ApplicationId.toBytes();
    std::memcpy(words, bytes.data(), sizeof words);
}

// How long a remover waits for the picture in hand; a later picture of the tile is dropped.
constexpr std::uint32_t kRemoveWaitMs = 500;

} // namespace

QImage ConvertBgraToRgb565(const std::uint8_t *pixels, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB16);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *in = pixels + static_cast<std::size_t>(y) * 4 * width;
        auto *out = reinterpret_cast<std::uint16_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = static_cast<std::uint16_t>(((in[2] >> 3) << 11) | ((in[1] >> 2) << 5) | (in[0] >> 3));
    }
    return image;
}

ThumbnailWorker::ThumbnailWorker(ThumbnailWorkerOwner *owner, std::unique_ptr<ThumbnailLibrary> library)
    : m_owner(owner), m_library(std::move(library))
{
}

ThumbnailWorker::ThumbnailWorker(ThumbnailWorkerOwner *owner, LibraryMaker makeLibrary)
    : m_owner(owner), m_makeLibrary(std::move(makeLibrary))
{
}

ThumbnailWorker::~ThumbnailWorker()
{
    Stop();
}

void ThumbnailWorker::Start()
{
    if (m_thread.joinable())
        return;
    m_quit = false;
    m_run.set();
    m_thread = std::thread([this] { run(); });
}

void ThumbnailWorker::Stop()
{
    m_quit = true;
    m_run.set();
    m_request.set();
    if (m_thread.joinable())
        m_thread.join();
    ClearAll();
}

void ThumbnailWorker::PushTask(MLCThumbnailsItem *tile)
{
    if (!tile)
        return;
    Request request{tile, tile->GetPath(), tile->GetFileType(), tile->HasVideo()};
    std::lock_guard lock(m_listLock);
    // The worker reads the library only for a request it took under the list lock.
    if (m_makeLibrary)
        m_library = std::exchange(m_makeLibrary, {})();
    m_requests.push_back(std::move(request));
    m_request.set();
}

void ThumbnailWorker::RemoveTask(MLCThumbnailsItem *tile)
{
    std::lock_guard lock(m_listLock);
    if (IsCurrent(tile)) {
        // The worker checks the busy flag between pictures; a picture that takes too long is
        // dropped: the tile stops being current, and the worker no longer touches it.
        m_busy = true;
        if (!m_idle.wait(kRemoveWaitMs))
            dropCurrent(tile);
        m_busy = false;
    }
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [tile](const Request &request) { return request.tile == tile; }),
                     m_requests.end());
}

void ThumbnailWorker::ClearAll()
{
    std::lock_guard lock(m_listLock);
    m_busy = true;
    if (!m_idle.wait(kRemoveWaitMs))
        dropCurrent(nullptr);
    m_busy = false;
    m_requests.clear();
}

void ThumbnailWorker::Pause()
{
    m_run.reset();
}

void ThumbnailWorker::Resume()
{
    m_run.set();
}

bool ThumbnailWorker::IsCurrent(MLCThumbnailsItem *tile)
{
    std::lock_guard lock(m_currentLock);
    return m_current == tile;
}

void ThumbnailWorker::SetCurrent(MLCThumbnailsItem *tile)
{
    std::lock_guard lock(m_currentLock);
    m_current = tile;
}

void ThumbnailWorker::dropCurrent(MLCThumbnailsItem *tile)
{
    std::lock_guard lock(m_currentLock);
    if (!tile || m_current == tile)
        m_current = nullptr;
}

QString ThumbnailWorker::GetItemIndexPath(const MediaLibraryItemInfo *item)
{
    return item ? item->GetIndexPath() : QString();
}

int ThumbnailWorker::GetQueuedCount()
{
    std::lock_guard lock(m_listLock);
    return static_cast<int>(m_requests.size());
}

void ThumbnailWorker::run()
{
    while (!m_quit) {
        m_request.wait(platform::kInfinite);
        m_run.wait(platform::kInfinite);
        if (m_quit)
            return;
        for (;;) {
            Request request;
            {
                std::lock_guard lock(m_listLock);
                if (m_requests.empty())
                    break;
                request = std::move(m_requests.front());
                m_requests.pop_front();
                SetCurrent(request.tile);
                m_idle.reset();
            }
            handle(request);
            // The tile stops being current before a remover waiting for idle goes on.
            SetCurrent(nullptr);
            m_busy = false;
            m_idle.set();
            m_run.wait(platform::kInfinite);
            if (m_quit)
                return;
        }
    }
}

void ThumbnailWorker::handle(const Request &request)
{
    MLCThumbnailsItem *tile = request.tile;
    // The tile is used only while it is current, under the lock: a remover that stopped waiting
    // takes it away, and what the library gives later is dropped.
    std::vector<std::int64_t> times;
    QString indexPath;
    {
        std::lock_guard lock(m_currentLock);
        if (m_current != tile)
            return;
        const MediaLibraryItemInfo *item = tile->GetItemInfo();
        // A tile being indexed asks again when its index is ready.
        if (!request.hasVideo || tile->HasIndexingTask())
            return;
        tile->FetchThumbnailTimes(times);
        if (times.empty() ||
            std::all_of(times.begin(), times.end(), [tile](std::int64_t time) { return tile->HasThumbnail(time); })) {
            tile->MarkThumbnailsDirty();
            return;
        }
        indexPath = GetItemIndexPath(item);
    }
    if (!m_library || !m_library->HasInstance())
        return;
    std::uint32_t componentId[4];
    componentIdWords(componentId);
    m_library->SetSilentPathVars(g_ComponentProfile, componentId, 1);
    m_library->SetFileName(request.path, request.fileType);
    m_library->SetActiveVStream(m_owner ? m_owner->GetActiveVideoStream() : 0);
    m_library->SetOpenWithShareWriteMode(false);
    m_library->SetIndexFileName(indexPath);
    const QSize size = MLCThumbnailsItem::GetThumbnailSize();
    m_library->UseInternalResize(true, size.width(), size.height(), true);
    m_library->RestoreScreenShootGraph();
    for (const std::int64_t time : times) {
        if (m_busy || m_quit || !IsCurrent(tile))
            break;
        BITMAPINFOHEADER header{};
        header.biSize = 0;
        header.biPlanes = 0;
        std::uint8_t *pixels = m_library->ScreenShot(time, &header);
        if (!pixels)
            continue;
        const int width = header.biWidth;
        const int height = std::abs(header.biHeight);
        QImage image;
        if (width > 0 && height > 0 && header.biBitCount == 32) {
            if (m_screenDepth == 16) {
                image = ConvertBgraToRgb565(pixels, width, height);
            } else {
                // The library's buffer goes back below: the picture takes a copy.
                image = QImage(pixels, width, height, 4 * width, QImage::Format_RGB32).copy();
            }
        }
        if (!image.isNull()) {
            std::lock_guard lock(m_currentLock);
            if (m_current == tile)
                tile->StoreThumbnail(time, image);
        }
        m_library->FreeImageBuffer(pixels);
    }
    m_library->DestroyScreenShootGraph();
    if (m_owner)
        m_owner->RequestRepaint();
}

} // namespace medialib
