#pragma once

#include "shell/CommandTable.h"

#include <QString>

#include <cstdint>

class CMediaLibraryCtrlThumbnails;
class ISliderControl;
class QWidget;
namespace editing {
class IMarkerEditorHost;
} // namespace editing

namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

struct LoadedSource;

// What the timeline panel asks of the main view: the timeline control and the records its events
// change, the editing player, the time fields, the key-frame snap and the view's commands. GUI
// thread.
class ITimelinePanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // The timeline control; null before the first update made it.
    virtual ISliderControl *timelineControl() const = 0;
    // The timeline's context menu made from its resource when the view has none yet.
    virtual void loadTimelineMenu(int resourceId) = 0;
    virtual const LoadedSource &source() const = 0;
    // The view's side of the marker editor the panel owns.
    virtual editing::IMarkerEditorHost &markerEditorHost() = 0;
    virtual CMediaLibraryCtrlThumbnails *mediaLibraryControl() const = 0;
    // A change of what the menus show; the items of the timeline's popup as it shows, after change.
    virtual void changeCommandState(const CommandStateChange &change) = 0;
    virtual void showCommandStates(platform::ui::Menu &popup, const CommandStateChange &change) = 0;
    // The timeline's length in 100 ns units.
    virtual std::int64_t movieLength() = 0;

    // The editing player.
    virtual bool isEditingPlayback() const = 0;
    virtual bool editingPlayerHasAudio() const = 0;
    virtual void positionEditingPlayer(std::int64_t sourceTime) = 0;
    virtual void seekEditingPlayer(std::int64_t time) = 0;
    virtual void seekEditingPlayerNow(std::int64_t sourceTime) = 0;
    virtual void stopPositioning() = 0;
    virtual void pauseEditingPlayer() = 0;
    virtual void runEditingPlayer() = 0;
    virtual void repaintEditingPlayer() = 0;

    // The time fields and the markers' state.
    virtual void setPositionTimeField(std::int64_t time) = 0;
    virtual void setPositionFieldWithFrame(std::int64_t time, int frame) = 0;
    virtual void setBeginTimeField(std::int64_t time) = 0;
    virtual void setEndTimeField(std::int64_t time) = 0;
    virtual void updateSelectionFields(bool pairChanged) = 0;
    virtual void updateSelectionLabel() = 0;
    virtual void updateMarkerTimeFields() = 0;
    virtual void updateRemoveMarkersState() = 0;
    virtual void resetMarkerSelection() = 0;
    virtual int markerBitmapId(std::int32_t marker, bool selected) const = 0;
    // Records a marker's move on the undo list.
    virtual void pushMarkerMove(std::int64_t lookupTime, std::int64_t oldTime, std::int64_t newTime) = 0;

    // Key frames.
    virtual bool isKeyFrameSnapOn(int which) const = 0;
    virtual void setKeyFrameSnap(std::int32_t value) = 0;
    // The key frame at or before the next key frame after a position.
    virtual std::int64_t snapToKeyFrame(std::int64_t position) const = 0;
    // The frame index within its second at a position (which it may move); false when unknown.
    virtual bool frameInSecond(std::int64_t &position, int &frame) const = 0;

    // The view's answers to the control.
    virtual void sliderLayoutChanged() = 0;
    // A command of the control's context menu.
    virtual void contextMenuCommand(std::int32_t command) = 0;
    virtual void switchTimeFormat(int mode) = 0;
    virtual void setTimeFormatWarningOpen(bool open) = 0;
    // The user asked for no more warnings when the time format is switched.
    virtual void stopTimeSwitchWarnings() = 0;

protected:
    ~ITimelinePanelHost() = default;
};

} // namespace shell
