#pragma once

#include <QString>

class CDialogCameraExtraView;
class CMpegPlayerAdv;
class ISliderControl;
class QWidget;

namespace shell {

// What the cameras panel asks of the main view: the two players and their video windows, and the
// steps that follow a camera change. GUI thread.
class ICamerasPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    virtual QString localizedString(const QString &key, const QString &defaultText) = 0;
    virtual QString componentsRegistryPath() = 0;
    virtual void invalidate() = 0;

    // The players and their windows.
    // Which player plays: 0 the preview player, 1 the editing player (each once it has a graph), 2 none.
    virtual int playingPlayer() const = 0;
    virtual CMpegPlayerAdv *previewPlayer() const = 0;
    virtual CDialogCameraExtraView *cameraExtraView() const = 0;
    virtual QWidget *cameraVideoWindow(int camera) const = 0;
    // The full-screen video window while full screen is on, otherwise null.
    virtual QWidget *fullScreenVideoWindow() const = 0;
    // A two-stream file's camera change: the editing road's stream change.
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
