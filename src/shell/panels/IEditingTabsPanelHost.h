#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class MediaLibraryItemInfo;
namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

// What the editing tabs panel asks of the main view: the edited source's closing and loading, the preview player's
// making, the cameras and the stream choices; the tab strip, the loaded source, the edit, the stream dialog, the
// preview and the library it is given when made. GUI thread.
class IEditingTabsPanelHost
{
public:
    // The frame's Edit menu, whose undo and redo items a tab's history drives; null while there is none.
    virtual platform::ui::Menu *editMenu() const = 0;
    // The history list shows the active tab's history (after a switch, or after the tabs' histories went).
    virtual void showActiveTabHistory() = 0;

    // The edited source and the timeline.
    virtual void closeCurrentSource() = 0;
    virtual void resetTimeline() = 0;
    // Loads a media file or project into the editing player; 0 on failure.
    virtual int loadMediaFile(const QString &path) = 0;
    // A tab's timeline was loaded: the fields and the picture follow the cursor it brought.
    virtual void followLoadedTimeline() = 0;
    // The next default project name, its number taken.
    virtual QString defaultTabName() = 0;
    // The timeline document of the library items in order; empty when the first names no item.
    virtual QString timelineTextForItems(const std::vector<std::int32_t> &ids) = 0;
    virtual void invalidate() = 0;

    // The preview player, the cameras.
    virtual void createPreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items) = 0;
    virtual void destroyPreviewPlayer() = 0;
    virtual void updateCameraSwitchButtons() = 0;
    // Closes the extra camera view's window and forgets it.
    virtual void destroyCameraExtraView() = 0;
    virtual void eraseAllSettings() = 0;

protected:
    ~IEditingTabsPanelHost() = default;
};

} // namespace shell
