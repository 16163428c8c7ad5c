#pragma once

#include "shell/CommandTable.h"

#include <cstdint>

class QWidget;

namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

// What the timeline panel asks of the main view beyond the marker editor's host it is given: the
// editing player's steps the marker editor does not take, the position field, the key-frame snap
// and the view's commands and time format. GUI thread.
class ITimelinePanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // The timeline's context menu made from its resource when the view has none yet.
    virtual void loadTimelineMenu(int resourceId) = 0;
    // The items of the timeline's popup as it shows, after change.
    virtual void showCommandStates(platform::ui::Menu &popup, const CommandStateChange &change) = 0;

    // The editing player.
    virtual bool editingPlayerHasAudio() const = 0;
    virtual void positionEditingPlayer(std::int64_t sourceTime) = 0;
    virtual void seekEditingPlayerNow(std::int64_t sourceTime) = 0;
    virtual void stopPositioning() = 0;
    virtual void repaintEditingPlayer() = 0;

    // The position field and the markers' selection.
    virtual void setPositionTimeField(std::int64_t time) = 0;
    virtual void setPositionFieldWithFrame(std::int64_t time, int frame) = 0;
    virtual void setKeyFrameSnap(std::int32_t value) = 0;

    // Whether a source is loaded for editing.
    virtual bool isSourceLoaded() const = 0;
    // The Player tab shown and the view taking input (no load, indexing or run under way): with
    // nothing edited, a press on its empty timeline previews the library's selected item.
    virtual bool canPreviewFromTimeline() const = 0;
    virtual void previewSelectedLibraryItem() = 0;

    // The view's answers to the control.
    virtual void sliderLayoutChanged() = 0;
    // A command of the control's context menu.
    virtual void contextMenuCommand(std::int32_t command) = 0;
    virtual void switchTimeFormat(int mode) = 0;
    // The user asked for no more warnings when the time format is switched.
    virtual void stopTimeSwitchWarnings() = 0;

protected:
    ~ITimelinePanelHost() = default;
};

} // namespace shell
