/*
 * Keeps a two-level map, from key to a time-ordered map of pictures, and holds the lock for the
 * whole of each call. Results leave as copies, so no reference into the map outlives the lock.
 */
#include "medialib/ThumbnailCache.h"

#include <iterator>

namespace medialib {

void ThumbnailCache::CreateThumbnailCache(const ThumbnailKey &key)
{
    std::lock_guard lock(m_lock);
    // Indexing inserts an empty map for a new key and leaves the pictures of an existing one
    // alone.
    m_entries[key];
}

bool ThumbnailCache::FindThumbnailCache(const ThumbnailKey &key, std::map<std::int64_t, QImage> *copy) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    if (copy)
        *copy = it->second;
    return true;
}

void ThumbnailCache::PutThumbnail(const ThumbnailKey &key, std::int64_t time, const QImage &image)
{
    std::lock_guard lock(m_lock);
    // A missing key is created here too, so storing a picture after a drop brings the key back.
    m_entries[key][time] = image;
}

bool ThumbnailCache::HasThumbnailTime(const ThumbnailKey &key, std::int64_t time) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.count(time) != 0;
}

bool ThumbnailCache::HasThumbnailBitmap(const ThumbnailKey &key, std::int64_t time) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    const auto entry = it->second.find(time);
    return entry != it->second.end() && !entry->second.isNull();
}

// Appends to out without clearing it. With nine times and n = 5, half is 2 and the entries are 0,
// 1, 4, 7 and 8. With fewer times than n, entries repeat: two times and n = 5 give 0, 1, 1, 0, 1.
void ThumbnailCache::GetThumbnails(const ThumbnailKey &key, int n, std::vector<ThumbnailEntry> &out) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.empty() || n <= 0)
        return;
    const std::map<std::int64_t, QImage> &times = it->second;
    const int m = static_cast<int>(times.size());
    const int half = n / 2;
    auto front = times.begin();
    for (int i = 0; i < half && front != times.end(); ++i, ++front)
        out.emplace_back(front->first, front->second);
    if (n % 2 == 1) {
        const auto middle = std::next(times.begin(), m / 2);
        out.emplace_back(middle->first, middle->second);
    }
    auto back = times.end();
    // The step back is capped at m, since going before begin() would be undefined.
    std::advance(back, -std::min(half, m));
    for (int i = 0; i < half && back != times.end(); ++i, ++back)
        out.emplace_back(back->first, back->second);
}

void ThumbnailCache::DropThumbnailCache(const ThumbnailKey &key)
{
    std::lock_guard lock(m_lock);
    m_entries.erase(key);
}

void ThumbnailCache::DropAllThumbnailCaches()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

} // namespace medialib
