#pragma once

#include <cstdint>

// What the media library control asks of the main view. GUI thread.
class IMediaLibraryHost
{
public:
    virtual bool IsTabletMode() const = 0;
    // 0 the preview player runs, 1 the editing player, 2 none.
    virtual int GetPlayingPlayer() = 0;
    virtual std::int32_t GetPreviewItemId() const = 0;
    // The view's Add Media Files command (a click on the empty library, command 203).
    virtual void OnMediaLibraryAddFiles() = 0;

protected:
    ~IMediaLibraryHost() = default;
};
