#pragma once

#include <QString>

#include <cstdint>

class CMediaLibraryCtrlThumbnails;
class CMediaTypeChecker;
class MediaLibraryItemInfo;

namespace shell {

// What the cameras ask of the media library: its files, read, a second camera's file linked to an
// item, the tiles of the chosen camera shown and marked, and the selection previewed. GUI thread.
class ILibraryCameras
{
public:
    virtual const MediaLibraryItemInfo *FindById(std::int32_t id) const = 0;
    virtual CMediaLibraryCtrlThumbnails *GetControl() = 0;
    // The item's partner takes the file and its probe, as the camera not shown; a partner item is
    // made before the item unless it has one.
    virtual void LinkCameraPartner(std::int32_t id, const QString &path, const CMediaTypeChecker &probe) = 0;
    // "Source File is not supported or damaged" (or "is not found"), naming the file.
    virtual void ShowUnsupportedFileMessage(const QString &path) = 0;
    virtual void PreviewSelected() = 0;
    virtual void UpdateButtons() = 0;
    // Items of the camera switch's camera, and those without a partner, are shown.
    virtual void ApplyCameraFilter() = 0;
    virtual void RebuildTiles() = 0;
    virtual void HighlightActiveTabItems() = 0;

protected:
    ~ILibraryCameras() = default;
};

} // namespace shell
