#pragma once

#include <QImage>
#include <QPoint>

#include <memory>

class CMainFrame;
class CSkinStaticVideoWindow;
class QWidget;

namespace controls {
class CFixedTicksSlider;
class CSimpleSlider;
class CSimpleSliderMediaLibraryPlayer;
class CSkinButton;
class CSkinCameraAddTab;
class CSkinCheckButton;
class CSkinEditCoords;
class CSkinEditFramesEx;
class CSkinEditLevel;
class CSkinMapTab;
class CSkinProjectTab;
class CSkinSearchCtrl;
class CSkinStatic;
class CSkinStaticDragSource;
class CSkinThinButton;
class CSliderAddFilesWindow;
class CTimelineSliderHintWindow;
} // namespace controls

namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

// The controls the layout places, by area of the window (null where a control is missing).

// The timeline band with the add-files overlay and the drag hint over it; the media library column.
struct LayoutLibraryColumn
{
    QWidget *timeline = nullptr;
    controls::CSliderAddFilesWindow *sliderAddFiles = nullptr;
    controls::CTimelineSliderHintWindow *sliderHint = nullptr;
    QWidget *mediaLibrary = nullptr;
    controls::CSkinButton *addMediaFiles = nullptr;
    controls::CSkinCheckButton *extendedView = nullptr, *simpleView = nullptr;
    controls::CSkinSearchCtrl *searchBox = nullptr;
    controls::CSkinStatic *mediaLibraryCaption = nullptr;
    controls::CSkinThinButton *hideMediaLibrary = nullptr, *showMediaLibrary = nullptr,
                              *maximizeMediaLibrary = nullptr, *restoreEditingArea = nullptr;
};

// The input/output panel and its labels' context menu.
struct LayoutInfoPanel
{
    controls::CSkinButton *input = nullptr, *output = nullptr;
    controls::CSkinStaticDragSource *inputFile = nullptr, *outputFile = nullptr;
    controls::CSkinStatic *duration = nullptr, *movieInfo1 = nullptr, *movieInfo2 = nullptr, *movieInfo3 = nullptr,
                          *outputSize = nullptr, *selectedFragment = nullptr;
    std::shared_ptr<platform::ui::Menu> labelMenu;
};

// The side bar on the right.
struct LayoutSideBar
{
    controls::CSkinThinButton *mapBarCollapse = nullptr, *mapBarExpand = nullptr, *sensorsSmall = nullptr,
                              *sensorsLarge = nullptr;
    controls::CSkinMapTab *mapTabs = nullptr;
    controls::CSkinEditCoords *coords = nullptr;
    controls::CSkinEditLevel *level = nullptr;
    // The map browser's window (the form's placeholder until the browser takes its place).
    QWidget *mapWindow = nullptr;
};

// The video area, its pop-ups and the project tabs above it.
struct LayoutVideoArea
{
    controls::CSkinProjectTab *projectTabs = nullptr;
    CSkinStaticVideoWindow *videoWindow = nullptr, *videoWindow2 = nullptr;
    controls::CSkinStatic *zoomHint = nullptr;
    controls::CSimpleSliderMediaLibraryPlayer *previewSlider = nullptr;
    controls::CSkinMapTab *cameraSwitch = nullptr;
    controls::CSkinCameraAddTab *cameraTabs = nullptr;
    controls::CSkinButton *fullScreen = nullptr, *leaveFullScreen = nullptr;
};

// The transport row.
struct LayoutTransportRow
{
    controls::CSkinEditFramesEx *position = nullptr;
    controls::CSkinStatic *duration2 = nullptr;
    controls::CSkinButton *prevKeyFrame = nullptr, *prevFrame = nullptr, *play = nullptr, *pause = nullptr,
                          *stop = nullptr, *nextFrame = nullptr, *nextKeyFrame = nullptr, *screenshot = nullptr,
                          *browseScreenshot = nullptr, *mute = nullptr;
    controls::CSimpleSlider *volume = nullptr;
};

// The editing panel under the timeline.
struct LayoutEditingPanel
{
    controls::CSkinButton *markerKind = nullptr, *addBeginMarker = nullptr, *addEndMarker = nullptr,
                          *audioSilence = nullptr, *save = nullptr, *browseOutput = nullptr, *removeMarkers = nullptr,
                          *keepFragment = nullptr, *cutFragment = nullptr, *cutPrevFragment = nullptr,
                          *cutDropDown = nullptr, *invert = nullptr, *saveDropDown = nullptr, *startPreview = nullptr,
                          *calcFileSize = nullptr, *saveSelectedFragment = nullptr, *saveAllFragments = nullptr,
                          *addToBatch = nullptr, *slicing = nullptr, *waveformOn = nullptr, *waveformOff = nullptr,
                          *framesOn = nullptr, *framesOff = nullptr, *zoom = nullptr;
    controls::CSkinEditFramesEx *begin = nullptr, *end = nullptr;
    controls::CFixedTicksSlider *scale = nullptr;
};

struct LayoutControls : LayoutLibraryColumn,
                        LayoutInfoPanel,
                        LayoutSideBar,
                        LayoutVideoArea,
                        LayoutTransportRow,
                        LayoutEditingPanel
{};

// What the layout panel asks of the view: its controls and windows, the options it sets and the
// state it follows; the view's window the panel is given when made, and the view's steps a subclass
// may replace it takes part in through ILayoutSteps. GUI thread.
class ILayoutPanelHost
{
public:
    virtual ~ILayoutPanelHost() = default;

    // The frame (null before it is set).
    virtual CMainFrame *MainFrame() const = 0;
    virtual LayoutControls Controls() const = 0;
    // Puts a shown progress window back at its place beside the frame after the frame moved.
    virtual void KeepProgressWindowBesideFrame() = 0;
    // The second camera's window and its video area; null without one.
    virtual QWidget *CameraExtraWindow() const = 0;
    virtual QWidget *CameraExtraVideoArea() const = 0;
    // A loaded skin bitmap; null when not loaded.
    virtual QImage Bitmap(int id) const = 0;

    // The options the layout sets (it reads them from the view's section it was given).
    virtual void SetShowMediaLibrary(int show) = 0;
    virtual void SetMediaLibraryHeight(int height) = 0;
    virtual void StoreEditPanelVisibleButtonIndex(int index) = 0;
    virtual void StoreDeselectVisibleButtonIndex(int index) = 0;

    // The view's state the layout follows.
    virtual bool IsPreviewProjectLoaded() const = 0;
    virtual bool IsPreviewPlaying() const = 0;
    virtual bool IsEditingPlaybackRunning() const = 0;
    virtual bool HasGpsData() const = 0;

    // The camera shown, the source's video streams and the preview video stream.
    virtual int CameraTabIndex() const = 0;
    virtual int SourceVideoStreamCount() const = 0;
    virtual int PreviewVideoStreamIndex() = 0;

    // The video panel's buttons follow the player shown.
    virtual void UpdateVideoPanelButtons() = 0;
};

} // namespace shell
