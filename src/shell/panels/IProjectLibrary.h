#pragma once

#include "medialib/MediaFileEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

class MediaLibraryItemInfo;
class QString;

namespace shell {

// What the projects panel asks of the media library: the files a project or task brings and the
// indexing they need first. GUI thread.
class IProjectLibrary
{
public:
    virtual bool IsEmpty() const = 0;
    virtual const MediaLibraryItemInfo *FindByPath(const QString &path) const = 0;
    // The first (which 1) or second (which 2) camera's file of a two-camera item; null without one.
    virtual const MediaLibraryItemInfo *FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const = 0;
    virtual void Clear() = 0;
    // The ids of the items that got a tile.
    virtual std::vector<std::int32_t> AppendFiles(const MediaFileEntries &entries, bool addToRecentFiles) = 0;
    // The library items that must be indexed before use (none without the library control).
    virtual std::vector<int> RequiredIndexationItems() const = 0;
    // True when a waiting thread was started or joined.
    virtual bool IndexItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) = 0;

protected:
    ~IProjectLibrary() = default;
};

} // namespace shell
