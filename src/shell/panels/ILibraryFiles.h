#pragma once

#include <cstdint>

class MediaLibraryItemInfo;
namespace medialib {
class MediaFileList;
}

namespace shell {

// What the editing tabs ask of the media library: its files, read, and the tiles of the shown
// tab's files marked. GUI thread.
class ILibraryFiles
{
public:
    virtual const medialib::MediaFileList &Items() const = 0;
    virtual const MediaLibraryItemInfo *FindById(std::int32_t id) const = 0;
    virtual void HighlightActiveTabItems() = 0;

protected:
    ~ILibraryFiles() = default;
};

} // namespace shell
