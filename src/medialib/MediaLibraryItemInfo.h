#pragma once

#include "media/CMediaTypeChecker.h"

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>

// One file of the view's media-library list: its path, index file, size and probe. The index-file
// path is guarded by the item's own lock, since the indexing workers read and write it; the other
// fields belong to the GUI thread.
class MediaLibraryItemInfo
{
public:
    MediaLibraryItemInfo() = default;
    MediaLibraryItemInfo(const MediaLibraryItemInfo &other);
    MediaLibraryItemInfo &operator=(const MediaLibraryItemInfo &other);
    ~MediaLibraryItemInfo() = default;

    QString GetIndexPath() const;
    void SetIndexPath(const QString &path);
    // The item identifier: the last of the nine words, -1 for none.
    std::int32_t GetItemId() const { return m_words[8]; }
    void SetItemId(std::int32_t id) { m_words[8] = id; }

    QString m_path;
    std::int32_t m_indexWanted = 1;
    std::int64_t m_fileSize = 0;
    CMediaTypeChecker m_probe;
    std::array<std::int32_t, 9> m_words{0, 0, 0, 0, 0, 0, 0, 0, -1};
    std::uint8_t m_flag = 1;
    std::uint8_t m_state = 0;
    // The partner camera item; not owned.
    MediaLibraryItemInfo *m_partner = nullptr;

private:
    mutable std::recursive_mutex m_indexLock; // guards m_indexPath
    QString m_indexPath;
};
