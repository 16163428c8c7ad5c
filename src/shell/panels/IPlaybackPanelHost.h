#pragma once

#include <cstdint>

class CMpegPlayerAdv;
class ISliderControl;
struct KVN_TimeLine;

namespace shell {

// What the playback panel asks of the main view: the preview player, the volume option, the
// timers, and the editing steps (virtual in the view, so that tests see them); the controls it
// drives and the panels it reads it is given when made. GUI thread.
class IPlaybackPanelHost
{
public:
    // The Player tab's preview player; null while there is none.
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    virtual void setTimer(unsigned id, unsigned milliseconds) = 0;
    virtual void killTimer(unsigned id) = 0;
    virtual void setVolume(int volume) = 0;

    // The editing steps.
    virtual ISliderControl *timelineControl() const = 0;
    virtual bool editingPlayerHasAudio() const = 0;
    virtual bool isTimelineRemapped() const = 0;
    // The timeline written as the view's temporary project and opened in the editing player at a
    // source position; false when it could not be written.
    virtual bool openTimeline(const KVN_TimeLine &timeline, std::int64_t position) = 0;
    virtual void seekEditingPlayer(std::int64_t time) = 0;
    virtual void seekEditingPlayerNow(std::int64_t time) = 0;
    virtual void resetMarkerSelection() = 0;
    virtual void runEditingPlayer() = 0;
    virtual void pauseEditingPlayer() = 0;
    virtual bool isEditingPlayerPlaying() const = 0;
    virtual void requestGpsPanelUpdate(std::int64_t position) = 0;
    virtual void updateSelectionFields() = 0;
    // The time fields turned read-only or writable: the commands that need them follow.
    virtual void timeFieldsEditableChanged() = 0;

protected:
    ~IPlaybackPanelHost() = default;
};

} // namespace shell
