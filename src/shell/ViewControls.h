#pragma once

#include "shell/CSkinStaticVideoWindow.h"
#include "shell/OwnedWidget.h"

#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinSearchCtrl.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticDragSource.h"
#include "controls/CSkinThinButton.h"

#include <memory>

namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

// The main view's own controls, made with the view and handed to its window by the first update,
// one record per area of the window (the areas the layout places). GUI thread.

// The media library column's header and toggles.
struct LibraryColumnControls
{
    OwnedWidget<controls::CSkinButton> m_btnAddMediaFiles;
    OwnedWidget<controls::CSkinCheckButton> m_btnExtendedView, m_btnSimpleView;
    OwnedWidget<controls::CSkinThinButton> m_btnHideMediaLibrary, m_btnShowMediaLibrary, m_btnMaximizeMediaLibrary,
        m_btnRestoreEditingArea;
    OwnedWidget<controls::CSkinStatic> m_lblMediaLibrary;
    OwnedWidget<controls::CSkinSearchCtrl> m_searchBox;
};

// The input/output panel: file buttons, file names and the source's information.
struct InfoPanelControls
{
    OwnedWidget<controls::CSkinButton> m_btnInput, m_btnOutput;
    OwnedWidget<controls::CSkinStaticDragSource> m_lblInputFile, m_lblOutputFile, m_lblInputName, m_lblCamera1File,
        m_lblCamera2File;
    OwnedWidget<controls::CSkinStatic> m_lblSelectedFragment, m_lblMovieInfo1, m_lblMovieInfo2, m_lblMovieInfo3,
        m_lblDuration, m_lblOutputSize;
};

// The side bar on the right: the map and the sensors.
struct SideBarControls
{
    OwnedWidget<controls::CSkinThinButton> m_btnSensorsSmall, m_btnSensorsLarge, m_btnMapBarExpand, m_btnMapBarCollapse;
    OwnedWidget<controls::CSkinMapTab> m_mapTabs;
    OwnedWidget<controls::CSkinEditCoords> m_editCoords;
    OwnedWidget<controls::CSkinEditLevel> m_editLevel;
    // The map page's place.
    OwnedWidget<controls::CSkinStatic> m_mapPlaceholder;
};

// The video area, its pop-ups, the cameras and the project tabs above it.
struct VideoAreaControls
{
    OwnedWidget<controls::CSkinProjectTab> m_projectTabs;
    OwnedWidget<CSkinStaticVideoWindow> m_videoWindow{0}, m_videoWindow2{1};
    OwnedWidget<controls::CSkinStatic> m_lblZoomHint;
    OwnedWidget<controls::CSimpleSliderMediaLibraryPlayer> m_mediaLibraryPlayerSlider;
    OwnedWidget<controls::CSkinMapTab> m_cameraSwitch;
    OwnedWidget<controls::CSkinCameraAddTab> m_cameraTabs;
    OwnedWidget<controls::CSkinButton> m_btnFullScreen, m_btnLeaveFullScreen, m_btnOpenCamera1, m_btnOpenCamera2,
        m_btnZoomIn, m_btnZoomOut, m_btnLinkCamera;
    // The camera the switch selects, the first one without a selection.
    int selectedCamera() const
    {
        const int index = m_cameraSwitch ? m_cameraSwitch->GetCurSel() : -1;
        return index < 0 ? 0 : index;
    }
};

// The transport row: position, playback, screenshots and sound.
struct TransportControls
{
    OwnedWidget<controls::CSkinEditFramesEx> m_editPosition;
    OwnedWidget<controls::CSkinStatic> m_lblDuration2;
    OwnedWidget<controls::CSkinButton> m_btnPrevKeyFrame, m_btnPlay, m_btnStop, m_btnNextKeyFrame, m_btnPause,
        m_btnNextFrame, m_btnPrevFrame, m_btnScreenshot, m_btnBrowseScreenshot, m_btnMute;
    OwnedWidget<controls::CSimpleSlider> m_volumeSlider;
};

// The editing panel under the timeline: markers, fragments, saving and the timeline's strips.
struct EditingPanelControls
{
    OwnedWidget<controls::CSkinButton> m_btnAddBeginMarker, m_btnAddEndMarker, m_btnKeepFragment, m_btnCutFragment,
        m_btnCutPrevFragment, m_btnCutDropDown, m_btnRemoveMarkers, m_btnInvert, m_btnAudioSilence, m_btnSave,
        m_btnBrowseOutput, m_btnCalcFileSize, m_btnSaveDropDown, m_btnMarkerKind, m_btnSaveSelectedFragment,
        m_btnSaveAllFragments, m_btnStartPreview, m_btnAddToBatch, m_btnSlicing, m_btnZoom;
    OwnedWidget<controls::CSkinButton> m_btnWaveformOn, m_btnWaveformOff, m_btnFramesOn, m_btnFramesOff;
    OwnedWidget<controls::CSkinEditFramesEx> m_editBegin, m_editEnd;
    OwnedWidget<controls::CFixedTicksSlider> m_scaleSlider;
};

// The view's pop-up menus (null until made).
struct ViewMenus
{
    // The context menus of the labels, the media library ("Input File List") and the timeline.
    std::shared_ptr<platform::ui::Menu> m_labelMenu, m_mediaLibraryMenu, m_timelineMenu;
    // The drop-down menus of the save (485), cut (535) and marker-kind (556) buttons.
    std::shared_ptr<platform::ui::Menu> m_saveMenu, m_cutMenu, m_markerKindMenu;
};

// Every control and menu of the view under its own name: m_controls.m_btnPlay.
struct ViewControls : LibraryColumnControls,
                      InfoPanelControls,
                      SideBarControls,
                      VideoAreaControls,
                      TransportControls,
                      EditingPanelControls,
                      ViewMenus
{};

} // namespace shell
