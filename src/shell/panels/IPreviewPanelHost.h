#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include <QString>

#include <cstdint>

class CDialogCameraExtraView;
class CDialogStreamSelection;
class CMpegPlayerAdv;
class CPlayerAdvBase;
class ISliderControl;
class MediaLibraryItemInfo;
class QWidget;
namespace controls {
class CSimpleSliderMediaLibraryPlayer;
class CSkinCameraAddTab;
class CSkinMapTab;
} // namespace controls

namespace shell {

// What the preview panel asks of the main view: the preview player and the state the view's other
// parts read of it, the stream selection, the video windows, the camera controls and the view's
// virtual steps. GUI thread.
class IPreviewPanelHost
{
public:
    // The preview player; null while there is none.
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    // A new preview player replaces the old one (destroyed first); the players' threads see it.
    virtual CMpegPlayerAdv &makePreviewPlayer() = 0;
    // Destroys the preview player; the players' threads see none before it goes.
    virtual void releasePreviewPlayer() = 0;
    // The preview stream of a kind as the players' threads read it.
    virtual int previewStream(int kind) const = 0;
    // The players' callback object.
    virtual void attachPlayerCallback(CMpegPlayerAdv &player) = 0;

    // The stream selection of an item, built without asking; null while there is none.
    virtual void buildStreamSelection(const MediaLibraryItemInfo &item) = 0;
    virtual CDialogStreamSelection *streamSelection() const = 0;
    virtual void updatePreviewStreamCache() = 0;
    virtual const MediaLibraryItemInfo *findMediaFile(std::int32_t id) = 0;

    // The view's steps (virtual there, so that tests see them).
    virtual void updatePlayPauseButton() = 0;
    virtual void temporaryDestroyGraphs() = 0;
    virtual void recalcLayout() = 0;
    virtual void restoreVolume() = 0;
    virtual ISliderControl *timelineControl() const = 0;
    // The preview slider moved by the program; the playback keeps the position it was put at.
    virtual void rememberPreviewSliderPosition(std::int64_t position) = 0;
    virtual controls::CSimpleSliderMediaLibraryPlayer *previewSlider() const = 0;

    // Video windows and the camera controls.
    virtual QWidget *cameraVideoWindow(int camera) const = 0;
    virtual int cameraTabIndex() const = 0;
    virtual bool isFirstCameraSelected() const = 0;
    virtual void createCameraExtraView(CPlayerAdvBase &player) = 0;
    virtual CDialogCameraExtraView *cameraExtraView() const = 0;
    virtual void closeCameraExtraView() = 0;
    virtual controls::CSkinMapTab *cameraSwitch() const = 0;
    virtual controls::CSkinCameraAddTab *cameraAddTabs() const = 0;
    virtual void setCameraAddTabs(const QString &path) = 0;
    // Play and Stop on, the frame and key-frame steps off: what a preview can do.
    virtual void enablePreviewTransport() = 0;
    // Which player plays: 0 the preview player, 1 the editing player (each once it has a graph), 2 none.
    virtual int playingPlayer() const = 0;
    // Whether the edited source's first clip has video. Reads the source's project back and sets the
    // camera switch's visible flag by it (two groups are a two-camera edit).
    virtual bool editedSourceHasVideo() = 0;
    // The full-screen buttons, whether full screen is on and whether its cursor is hidden.
    virtual QWidget *fullScreenButton() const = 0;
    virtual QWidget *leaveFullScreenButton() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual bool isCursorHidden() const = 0;

protected:
    ~IPreviewPanelHost() = default;
};

} // namespace shell
