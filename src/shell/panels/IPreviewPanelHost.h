#pragma once

#include <QString>

#include <cstdint>

class CDialogCameraExtraView;
class CPlayerAdvBase;
class ISliderControl;
class MediaLibraryItemInfo;
class QWidget;

namespace shell {

// What the preview panel asks of the main view: the stream selection of an item, the view's steps,
// the video windows and the second camera's window, and the state of the view's full screen and
// of its playing player. GUI thread.
class IPreviewPanelHost
{
public:
    // The stream selection of an item, built without asking.
    virtual void buildStreamSelection(const MediaLibraryItemInfo &item) = 0;

    // The view's steps (virtual there, so that tests see them).
    virtual void updatePlayPauseButton() = 0;
    virtual void temporaryDestroyGraphs() = 0;
    virtual void recalcLayout() = 0;
    virtual void restoreVolume() = 0;
    // The duration labels, from the preview player's length.
    virtual void updateDurationInfo() = 0;
    virtual ISliderControl *timelineControl() const = 0;
    // The preview slider moved by the program; the playback keeps the position it was put at.
    virtual void rememberPreviewSliderPosition(std::int64_t position) = 0;

    // Video windows and the camera controls.
    virtual QWidget *cameraVideoWindow(int camera) const = 0;
    // The player renders the selected camera into the main (or full-screen) video window.
    virtual void attachVideoWindow(CPlayerAdvBase &player) = 0;
    virtual int cameraTabIndex() const = 0;
    virtual bool isFirstCameraSelected() const = 0;
    virtual void createCameraExtraView(CPlayerAdvBase &player) = 0;
    virtual CDialogCameraExtraView *cameraExtraView() const = 0;
    virtual void closeCameraExtraView() = 0;
    virtual void setCameraAddTabs(const QString &path) = 0;
    // Which player plays: 0 the preview player, 1 the editing player (each once it has a graph), 2 none.
    virtual int playingPlayer() const = 0;
    // Whether the edited source's first clip has video. Reads the source's project back and sets the
    // camera switch's visible flag by it (two groups are a two-camera edit).
    virtual bool editedSourceHasVideo() = 0;
    // Whether full screen is on and whether its cursor is hidden.
    virtual bool isFullScreen() const = 0;
    virtual bool isCursorHidden() const = 0;

protected:
    ~IPreviewPanelHost() = default;
};

} // namespace shell
