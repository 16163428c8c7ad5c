#pragma once

#include <QString>

#include <cstdint>
#include <utility>

class CMpegPlayerAdv;
class ISliderControl;
struct KVN_TimeLine;
class QWidget;
namespace controls {
class CFixedTicksSlider;
class CSimpleSlider;
class CSimpleSliderMediaLibraryPlayer;
class CSkinButton;
class CSkinEditFramesEx;
} // namespace controls

namespace shell {

// What the playback panel asks of the main view: the two players and the flags the view's other
// parts read, the timers, the controls playback drives, and the editing steps (virtual in the view,
// so that tests see them). GUI thread.
class IPlaybackPanelHost
{
public:
    // The players; null while there is none.
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    virtual CMpegPlayerAdv *editingPlayer() const = 0;
    virtual bool isFileLoaded() const = 0;
    virtual void setTimer(unsigned id, unsigned milliseconds) = 0;
    virtual void killTimer(unsigned id) = 0;
    virtual bool previewPlaying() const = 0;
    virtual void setPreviewPlaying(bool playing) = 0;
    virtual void setVolume(int volume) = 0;
    // The source's length as it loaded, and the edited timeline's.
    virtual std::int64_t sourceLength() const = 0;
    virtual std::int64_t movieLength() = 0;
    virtual bool sliderPressed() const = 0;
    // The players' end-of-playback requests, taken (cleared) when read.
    virtual bool takeEditingStopRequest() = 0;
    virtual bool takeAutoSwitchRequest() = 0;

    // The controls.
    virtual controls::CSkinEditFramesEx *positionField() const = 0;
    virtual controls::CSkinEditFramesEx *beginField() const = 0;
    virtual controls::CSkinEditFramesEx *endField() const = 0;
    virtual QWidget *audioSilenceButton() const = 0;
    virtual QWidget *markerKindButton() const = 0;
    virtual QWidget *playButton() const = 0;
    virtual QWidget *pauseButton() const = 0;
    virtual controls::CSkinButton *muteButton() const = 0;
    virtual controls::CSimpleSlider *volumeSlider() const = 0;
    virtual controls::CFixedTicksSlider *scaleSlider() const = 0;
    virtual controls::CSimpleSliderMediaLibraryPlayer *previewSlider() const = 0;
    virtual QWidget *zoomInButton() const = 0;
    virtual QWidget *zoomOutButton() const = 0;
    virtual QWidget *cameraVideoWindow(int camera) const = 0;
    // The media library shows the previewed item selected.
    virtual void selectPreviewedItem() = 0;
    // With exactly one library item selected and another after it, that next one is selected
    // instead; false otherwise.
    virtual bool selectNextLibraryItem() = 0;
    // The library's selection-changed handling, and the preview of its selected item.
    virtual void librarySelectionChanged() = 0;
    virtual void previewSelectedLibraryItem() = 0;

    // The editing steps.
    virtual ISliderControl *timelineControl() const = 0;
    virtual bool editingPlayerHasAudio() const = 0;
    virtual bool isTimelineRemapped() const = 0;
    // The timeline written as the view's temporary project and opened in the editing player at a
    // source position; false when it could not be written.
    virtual bool openTimeline(const KVN_TimeLine &timeline, std::int64_t position) = 0;
    virtual void forgetMovedMarker() = 0;
    // The marker pair the selection fields show.
    virtual std::pair<std::int32_t, std::int32_t> markerPair() = 0;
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
