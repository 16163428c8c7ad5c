#pragma once

#include <cstdint>

namespace shell {

class ICamerasPanelHost;
struct WindowOptions;

// The two cameras of a recording: the camera switch and the add-camera strip, linking a second
// camera file, switching cameras in the preview, in an edited pair and in a two-stream file. GUI
// thread.
class CamerasPanel
{
public:
    // The options are the view's section that says whether the extra camera view shows at all.
    CamerasPanel(ICamerasPanelHost &host, const WindowOptions &window) : m_host(host), m_window(window) {}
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

private:
    void swapPreviewWindows(int camera);
    void switchEditingCamera(int camera);

    // GUI thread; the panel holds no state of its own, the records it changes are the view's.
    ICamerasPanelHost &m_host;
    const WindowOptions &m_window;
};

} // namespace shell
