/*
 * Copies items field by field, because the mutex in each item cannot be copied, and passes the
 * index path in and out by value under that mutex.
 */
#include "medialib/MediaLibraryItemInfo.h"

MediaLibraryItemInfo::MediaLibraryItemInfo(const MediaLibraryItemInfo &other)
{
    *this = other;
}

MediaLibraryItemInfo &MediaLibraryItemInfo::operator=(const MediaLibraryItemInfo &other)
{
    if (this == &other)
        return *this;
    m_path = other.m_path;
    {
        // The source's path is read under its own lock, the destination's written under ours.
        const QString indexPath = other.GetIndexPath();
        // The source's lock is already released here, so two items assigned to each other on
        // different threads cannot deadlock.
        std::lock_guard lock(m_indexLock);
        m_indexPath = indexPath;
    }
    m_fileSize = other.m_fileSize;
    m_probe = other.m_probe;
    m_words = other.m_words;
    m_indexWanted = other.m_indexWanted;
    m_flag = other.m_flag;
    m_state = other.m_state;
    m_partner = other.m_partner;
    return *this;
}

QString MediaLibraryItemInfo::GetIndexPath() const
{
    std::lock_guard lock(m_indexLock);
    return m_indexPath;
}

void MediaLibraryItemInfo::SetIndexPath(const QString &path)
{
    std::lock_guard lock(m_indexLock);
    m_indexPath = path;
}
