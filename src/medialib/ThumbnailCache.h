#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace medialib {

// (file path, thumbnail stream): a tile's key into the cache.
using ThumbnailKey = std::pair<QString, int>;
// A time (100-ns units) and its picture; a null image is a time wanted but not yet taken.
using ThumbnailEntry = std::pair<std::int64_t, QImage>;

// The media library's thumbnail pictures by file, stream and time. Pictures are implicitly
// shared, so a tile keeps painting what it loaded after a key is dropped. Any thread: one lock
// guards the map.
class ThumbnailCache
{
public:
    void CreateThumbnailCache(const ThumbnailKey &key);
    bool FindThumbnailCache(const ThumbnailKey &key, std::map<std::int64_t, QImage> *copy = nullptr) const;
    // Inserts the time or replaces its picture.
    void PutThumbnail(const ThumbnailKey &key, std::int64_t time, const QImage &image);
    bool HasThumbnailTime(const ThumbnailKey &key, std::int64_t time) const;
    bool HasThumbnailBitmap(const ThumbnailKey &key, std::int64_t time) const;
    // n entries: the first n/2 and the last n/2 in time order, and for odd n the middle one
    // between them. Nothing when the key is missing or empty.
    void GetThumbnails(const ThumbnailKey &key, int n, std::vector<ThumbnailEntry> &out) const;
    void DropThumbnailCache(const ThumbnailKey &key);
    void DropAllThumbnailCaches();

private:
    mutable std::mutex m_lock;
    std::map<ThumbnailKey, std::map<std::int64_t, QImage>> m_entries; // guarded by m_lock
};

} // namespace medialib
