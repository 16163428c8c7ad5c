#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class IActionBase;
class ISliderControl;
namespace controls {
class CSkinEditFramesEx;
}
namespace platform::graph {
class IModuleConfig;
}
namespace platform::ui {
class Window;
}

namespace shell {

// What the time fields ask of the main view. GUI thread.
class ITimeFieldsPanelHost
{
public:
    // The timeline control (null before the first update) and its configuration interface while a
    // source is loaded (null otherwise).
    virtual ISliderControl *TimelineControl() const = 0;
    virtual platform::graph::IModuleConfig *SliderConfig() const = 0;
    virtual bool HasSourcePath() const = 0;
    virtual std::int64_t SourceLength() const = 0;
    // The editing player: its frame-grid snap (-1 without a player), whether it holds media, a seek.
    virtual int SnapToEditingPlayerGrid(std::int64_t &time) = 0;
    virtual bool EditingPlayerHasMedia() const = 0;
    virtual void SeekEditingPlayer(std::int64_t time) = 0;
    // The key-frame snapping options (0 the position and end, 1 the begin) and the control's snap.
    virtual bool IsKeyFrameSnapOn(int which) const = 0;
    virtual void SetTimelineKeyFrameSnap(std::int32_t value) = 0;
    // The position, begin and end fields; null before the first update.
    virtual controls::CSkinEditFramesEx *PositionField() const = 0;
    virtual controls::CSkinEditFramesEx *BeginField() const = 0;
    virtual controls::CSkinEditFramesEx *EndField() const = 0;
    // The marker pair the begin and end fields show, and the marker the steps and jumps move.
    virtual std::pair<std::int32_t, std::int32_t> CurrentMarkerPair() = 0;
    virtual void SetCurrentMarkerPair(std::int32_t begin, std::int32_t end) = 0;
    virtual void SetMovedMarker(std::int32_t marker) = 0;
    virtual void ResetMarkerSelection() = 0;
    virtual void UpdateSelectionLabel() = 0;
    // A push on the active tab's history.
    virtual void PushUndoAction(std::unique_ptr<IActionBase> action) = 0;

protected:
    ~ITimeFieldsPanelHost() = default;
};

} // namespace shell
