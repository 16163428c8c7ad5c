#pragma once

#include <QString>

#include <cstdint>

namespace shell {

class EditingTabsPanel;
class ICameraSource;
class ICamerasPanelHost;
class ILibraryCameras;
class IPreviewedItem;
struct VideoAreaControls;
struct WindowOptions;

// The two cameras of a recording: the camera switch and the add-camera strip, linking a second
// camera file, switching cameras in the preview, in an edited pair and in a two-stream file. GUI
// thread.
class CamerasPanel
{
public:
    // The options are the view's section that says whether the extra camera view shows at all; the
    // controls are the video area's, whose camera switch, add-camera strip and Player tab the panel
    // drives; the panels are those whose records a camera change reads and changes: the loaded
    // source and the source switch, the editing tabs, the previewed item and the library's files.
    CamerasPanel(ICamerasPanelHost &host, const WindowOptions &window, VideoAreaControls &controls,
                 ICameraSource &source, const EditingTabsPanel &tabs, IPreviewedItem &preview,
                 ILibraryCameras &library)
        : m_host(host), m_window(window), m_controls(controls), m_source(source), m_tabs(tabs), m_preview(preview),
          m_library(library)
    {}
    CamerasPanel(const CamerasPanel &) = delete;
    CamerasPanel &operator=(const CamerasPanel &) = delete;

    // Shows the camera switch when the playing source has two cameras, and the add-camera strip
    // when a previewed two-camera recording has no partner yet.
    void updateSwitchButtons();
    void showExtraView(bool show);
    // The camera's video window (the main one for camera 0) shown or hidden.
    void showVideoWindow(int camera, bool show);
    // The Player tab's selected library item gets its partner file.
    void linkSecondCameraFile();
    // Links the partner file of the item (a new partner unless it has one) after the file dialog.
    void linkSecondCameraFileTo(std::int32_t itemId);
    void switchCamera(int camera);
    // The add-camera strip offers the cameras a two-camera file's name leaves open.
    void setCameraAddTabs(const QString &path);
    // The camera marks of the media files, the tiles and the tabs' highlights, redrawn.
    void refreshCameraState();

private:
    void swapPreviewWindows(int camera);
    void switchEditingCamera(int camera);
    void showCameraControls(bool cameraSwitch, bool addCameraStrip);
    void setPlayerTabText(const QString &text);

    // GUI thread; the panel holds no state of its own, the records it changes are the other panels'.
    ICamerasPanelHost &m_host;
    const WindowOptions &m_window;
    VideoAreaControls &m_controls;
    ICameraSource &m_source;
    const EditingTabsPanel &m_tabs;
    IPreviewedItem &m_preview;
    ILibraryCameras &m_library;
};

} // namespace shell
