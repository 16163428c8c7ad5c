#pragma once

#include <QString>

#include <cstdint>

class CDialogCameraExtraView;
class CMediaLibraryCtrlThumbnails;
class CMpegPlayerAdv;
class ISliderControl;
class MediaLibraryItemInfo;
class QWidget;

namespace shell {

// What the cameras panel asks of the main view: the camera controls, the media files, the two
// players and their video windows, and the steps that follow a camera change. GUI thread.
class ICamerasPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // The camera switch and the add-camera strip shown or hidden; the switch's selection; the
    // Player tab's caption.
    virtual void showCameraControls(bool cameraSwitch, bool addCameraStrip) = 0;
    virtual void selectCamera(int camera) = 0;
    virtual void setPlayerTabText(const QString &text) = 0;
    virtual QString localizedString(const QString &key, const QString &defaultText) = 0;
    virtual QString componentsRegistryPath() = 0;

    // The media files and their library.
    virtual MediaLibraryItemInfo *findMediaFile(std::int32_t id) = 0;
    virtual std::int32_t freeMediaFileId() const = 0;
    virtual CMediaLibraryCtrlThumbnails *mediaLibraryControl() const = 0;
    virtual void previewSelectedMediaFile() = 0;
    virtual void showUnsupportedFileMessage(const QString &path) = 0;
    virtual void updateMediaLibraryButtons() = 0;
    // The camera marks of the media files, the tiles and the tabs' highlights, redrawn.
    virtual void refreshCameraState() = 0;
    virtual void setCameraAddTabs(const QString &path) = 0;
    virtual void invalidate() = 0;

    // The players and their windows.
    // Which player plays: 0 the preview player, 1 the editing player (each once it has a graph), 2 none.
    virtual int playingPlayer() const = 0;
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    virtual CMpegPlayerAdv *editingPlayer() const = 0;
    virtual CDialogCameraExtraView *cameraExtraView() const = 0;
    virtual QWidget *cameraVideoWindow(int camera) const = 0;
    // The full-screen video window while full screen is on, otherwise null.
    virtual QWidget *fullScreenVideoWindow() const = 0;
    virtual int cameraTabIndex() const = 0;
    virtual bool isFirstCameraSelected() const = 0;
    virtual bool hasTwoCameraItem() = 0;
    // Logs and refuses while a stream change or camera switch rebuilds the edited source.
    virtual bool refuseWhileSourceChanges(const char *operation) const = 0;
    virtual void changeEditingStream(int kind, int oldIndex, int newIndex) = 0;

    // The edited source's steps after its camera changed, in the order they run.
    virtual void attachVideoWindows() = 0;
    virtual void clearSliderConfig() = 0;
    virtual ISliderControl *timelineControl() const = 0;
    // The slider's configuration, the timeline control's option and the source length read again.
    virtual void reloadSliderConfig() = 0;
    virtual void setInitialTimeFormat() = 0;
    virtual void switchTimeFormat(int mode) = 0;
    // The screenshot button and the frame thumbnails follow whether a camera shows; the frame
    // accuracy is asked again.
    virtual void enableCameraTools(bool hasCamera) = 0;

protected:
    ~ICamerasPanelHost() = default;
};

} // namespace shell
