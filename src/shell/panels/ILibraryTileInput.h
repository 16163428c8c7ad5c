#pragma once

namespace platform::ui {
struct Msg;
}

namespace shell {

// What the view's keys and the timeline ask of the media library's tiles: a key typed while the
// tiles have the keyboard, and their selection cleared when the timeline is pressed. GUI thread.
class ILibraryTileInput
{
public:
    // True when the tiles took the key.
    virtual bool HandleTileKey(const platform::ui::Msg &msg) = 0;
    // No tile stays selected; the tiles are redrawn.
    virtual void ClearTileSelection() = 0;

protected:
    ~ILibraryTileInput() = default;
};

} // namespace shell
