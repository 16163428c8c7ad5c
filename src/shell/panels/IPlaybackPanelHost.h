#pragma once

#include <cstdint>

class CMpegPlayerAdv;
class ISliderControl;
struct KVN_TimeLine;
class QWidget;

namespace shell {

// What the playback panel asks of the main view: the preview player and the flags the view's other
// parts read, the timers, and the editing steps (virtual in the view, so that tests see them); the
// controls it drives and the panels it reads it is given when made. GUI thread.
class IPlaybackPanelHost
{
public:
    // The Player tab's preview player; null while there is none.
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    virtual bool isFileLoaded() const = 0;
    virtual void setTimer(unsigned id, unsigned milliseconds) = 0;
    virtual void killTimer(unsigned id) = 0;
    virtual void setVolume(int volume) = 0;
    // The edited timeline's length.
    virtual std::int64_t movieLength() = 0;
    // The players' end-of-playback requests, taken (cleared) when read.
    virtual bool takeEditingStopRequest() = 0;
    virtual bool takeAutoSwitchRequest() = 0;

    // The camera's video window (the main one for camera 0).
    virtual QWidget *cameraVideoWindow(int camera) const = 0;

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
    virtual void repaintEditingPlayer() = 0;
    virtual void requestGpsPanelUpdate(std::int64_t position) = 0;
    virtual void correctTime(std::int64_t &time) = 0;
    // A timeline time moved back to the start of the frame that holds it.
    virtual void snapToHeldFrame(std::int64_t &time) = 0;
    virtual void updateCurrentPairFromPosition() = 0;
    virtual void updateSelectionFields() = 0;

protected:
    ~IPlaybackPanelHost() = default;
};

} // namespace shell
