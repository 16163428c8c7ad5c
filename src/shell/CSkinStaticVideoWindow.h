#pragma once

#include "controls/CSkinStatic.h"

#include "platform/ui/Menu.h"

#include <cstdint>
#include <memory>

// The label a camera's video is drawn into: camera 0 is the first camera, 1 the second. It keeps
// the context menu of the video area. GUI thread.
class CSkinStaticVideoWindow : public controls::CSkinStatic
{
public:
    explicit CSkinStaticVideoWindow(int cameraIndex = 0, QWidget *parent = nullptr);
    ~CSkinStaticVideoWindow() override;

    int GetCameraIndex() const { return m_cameraIndex; }
    platform::ui::Menu *GetVideoMenu() const { return m_videoMenu.get(); }

private:
    int m_cameraIndex;
    std::shared_ptr<platform::ui::Menu> m_videoMenu;
    std::int32_t m_cursorHidden = 0;
    std::int32_t m_zoomState = 0;
};
