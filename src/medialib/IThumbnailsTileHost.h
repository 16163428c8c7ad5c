#pragma once

#include <QImage>

class MLCThumbnailsItem;

namespace medialib {

class ThumbnailCache;

// What a media library tile asks of the control that lays it out: the view's modes and scroll, the
// thumbnail cache and the thumbnail worker's queue, repaints. GUI thread, except RequestRepaint and
// RequestIndexingResults, which any thread may call.
class IThumbnailsTileHost
{
public:
    virtual bool IsTabletMode() const = 0;
    virtual bool IsListMode() const = 0;
    virtual int GetScrollPos() const = 0;
    virtual int GetThumbnailStream() const = 0;
    // Index of the tile in the library list (its even/odd shade).
    virtual int LibraryIndexOfTile(const MLCThumbnailsItem *tile) const = 0;
    virtual const QImage &GetPlaceholderBitmap() const = 0;
    virtual ThumbnailCache &GetThumbnailCache() = 0;
    virtual void RequestThumbnails(MLCThumbnailsItem *tile) = 0;
    // Takes the tile out of the worker's queue (a tile that goes).
    virtual void DropThumbnailRequests(MLCThumbnailsItem *tile) = 0;
    virtual void RequestRepaint() = 0;
    virtual void RequestIndexingResults() = 0;

protected:
    ~IThumbnailsTileHost() = default;
};

} // namespace medialib
