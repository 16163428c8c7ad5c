#pragma once

#include "medialib/ThumbnailLibrary.h"

#include "platform/base/Sync.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class MLCThumbnailsItem;
class MediaLibraryItemInfo;

namespace medialib {

// What the worker asks of its owner while it handles a request. Any thread.
class ThumbnailWorkerOwner
{
public:
    // The video stream the view previews, -1 when none is checked (0 without a view).
    virtual int GetActiveVideoStream() const = 0;
    // Asks for a repaint; posts to the GUI thread.
    virtual void RequestRepaint() = 0;

protected:
    ~ThumbnailWorkerOwner() = default;
};

// Turns the thumbnail library's 32-bit BGRA pixels into 16-bit 5-6-5 ones.
QImage ConvertBgraToRgb565(const std::uint8_t *pixels, int width, int height);

// The media library's one background thread taking the tiles' thumbnails. A request names a tile
// and carries what the item's probe says of it (read by the pusher, on the thread that owns the
// probe); the times and the index path come from the tile when the request is handled. Push,
// remove, clear, pause and resume from any thread; the library instance is used by the worker
// thread only.
// Lock order: a remover holds the list lock while it waits for idle; the worker never takes the
// list lock while a request is in hand. The worker reads the tile and stores its pictures under
// the current lock (taking the tile's and the cache's locks inside it).
class ThumbnailWorker
{
public:
    using LibraryMaker = std::function<std::unique_ptr<ThumbnailLibrary>()>;

    ThumbnailWorker(ThumbnailWorkerOwner *owner, std::unique_ptr<ThumbnailLibrary> library);
    // The library is made by the first push, on the pushing thread, so that a library nobody
    // asks a picture of is never loaded.
    ThumbnailWorker(ThumbnailWorkerOwner *owner, LibraryMaker makeLibrary);
    ~ThumbnailWorker();
    ThumbnailWorker(const ThumbnailWorker &) = delete;
    ThumbnailWorker &operator=(const ThumbnailWorker &) = delete;

    void Start();
    void Stop();
    // Reads the tile's path, file type and video check on the caller's thread (the GUI thread for
    // a tile with an item): the worker never reads the item's probe.
    void PushTask(MLCThumbnailsItem *tile);
    // Return once the worker no longer uses the tile (all tiles); their requests are gone. The wait
    // for the picture in hand is bounded: past it the picture is dropped when it comes.
    void RemoveTask(MLCThumbnailsItem *tile);
    void ClearAll();
    void Pause();
    void Resume();
    bool IsCurrent(MLCThumbnailsItem *tile);
    void SetCurrent(MLCThumbnailsItem *tile);
    static QString GetItemIndexPath(const MediaLibraryItemInfo *item);

    // 16 on a 16-bit screen: pictures are kept as RGB16. Set by the owner on the GUI thread.
    void SetScreenDepth(int bits) { m_screenDepth = bits; }
    int GetQueuedCount();
    bool IsIdle() const { return m_idle.isSet(); }

private:
    struct Request
    {
        MLCThumbnailsItem *tile = nullptr;
        QString path;
        int fileType = 0;
        bool hasVideo = false;
    };
    void run();
    void handle(const Request &request);
    // Ends the worker's use of the tile if it is current (of any tile for null).
    void dropCurrent(MLCThumbnailsItem *tile);

    ThumbnailWorkerOwner *m_owner;
    LibraryMaker m_makeLibrary;             // until the first push, under the list lock
    std::unique_ptr<ThumbnailLibrary> m_library;
    platform::Event m_request{platform::Event::Reset::Auto, false};
    platform::Event m_idle{platform::Event::Reset::Manual, true};
    platform::Event m_run{platform::Event::Reset::Manual, false};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_screenDepth{32};
    std::thread m_thread;
    std::mutex m_listLock;                // guards m_requests and the busy flag's use by removers
    std::deque<Request> m_requests;
    std::mutex m_currentLock;             // guards m_current and the worker's use of it
    MLCThumbnailsItem *m_current = nullptr;
};

} // namespace medialib
