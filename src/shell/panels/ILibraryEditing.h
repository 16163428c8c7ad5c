#pragma once

#include "shell/panels/ILibraryFiles.h"

#include "medialib/MediaFileEntry.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CMediaLibraryCtrlThumbnails;
class MediaLibraryItemInfo;

namespace shell {

// What the library's commands and drops ask of the media library beyond what the editing tabs ask:
// its items by path and its tiles, read; files added and indexed; items removed, given back and
// moved; the selection's follow-ups. GUI thread.
class ILibraryEditing : public ILibraryFiles
{
public:
    virtual const MediaLibraryItemInfo *FindByPath(const QString &path) const = 0;
    virtual CMediaLibraryCtrlThumbnails *GetControl() = 0;
    // The ids of the items that got a tile.
    virtual std::vector<std::int32_t> AppendFiles(const MediaFileEntries &entries, bool addToRecentFiles) = 0;
    // True when a waiting thread was started or joined.
    virtual bool IndexItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) = 0;
    // The item's tile and the item go, and the other camera of its pair forgets it; false when no
    // item has the id.
    virtual bool RemoveItem(std::int32_t id, bool redraw) = 0;
    // A removed item back at its place (the end at most), paired again with the other camera of
    // its pair when that one is here unpaired, with a free id when its own was taken meanwhile, and
    // with a tile when shown; nothing when its file is listed.
    virtual void RestoreItem(const MediaLibraryItemInfo &item, std::size_t position, const QString &partnerPath) = 0;
    // The tiles take the list's order.
    virtual void SyncTileOrder() = 0;
    // The reordering drop: the moved item before the target, after it when after is set, and the
    // tiles follow; false when either is missing or they are one.
    virtual bool MoveItem(std::int32_t targetId, std::int32_t movedId, bool after) = 0;
    virtual void OnSelChanged() = 0;
    virtual void UpdateButtons() = 0;

protected:
    ~ILibraryEditing() = default;
};

} // namespace shell
