#pragma once

#include "controls/CSkinStatic.h"

#include "platform/ui/Menu.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class CSkinStaticVideoWindow;
class QWidget;

// What a video window asks of the view it sits in. GUI thread.
class IVideoWindowOwner
{
public:
    // -1 without a player, else whether the player that plays has video.
    virtual int ActivePlayerVideoState() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void RefitVideoWindow(QWidget *window) = 0;
    // A drag by delta pans a zoomed video; false when there is none to pan.
    virtual bool PanZoomedVideo(QPoint delta) = 0;
    virtual void ShowVideoWindowMenu(CSkinStaticVideoWindow &window, QPoint screen) = 0;
    // The mouse left the window (its moves reach the view while it is over it).
    virtual void MouseLeftVideoWindow(CSkinStaticVideoWindow &window) = 0;

protected:
    ~IVideoWindowOwner() = default;
};

// The label a camera's video is drawn into: camera 0 is the first camera, 1 the second. It keeps
// the context menu of the video area; a drag pans a zoomed video and otherwise goes to the view,
// like its clicks. GUI thread.
class CSkinStaticVideoWindow : public controls::CSkinStatic
{
public:
    explicit CSkinStaticVideoWindow(int cameraIndex = 0, QWidget *parent = nullptr);
    ~CSkinStaticVideoWindow() override;

    int GetCameraIndex() const { return m_cameraIndex; }
    platform::ui::Menu *GetVideoMenu() const { return m_videoMenu.get(); }
    bool IsDragging() const { return m_dragging; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    IVideoWindowOwner *view() const;
    // The message to the view at the same screen point.
    void passToView(UINT message, WPARAM wParam, QPoint point);

    int m_cameraIndex;
    std::shared_ptr<platform::ui::Menu> m_videoMenu;
    std::int32_t m_cursorHidden = 0;
    std::int32_t m_zoomState = 0;
    bool m_dragging = false;
    bool m_panned = false;
    QPoint m_dragStart, m_dragLast;
    QRect m_frameRect;
};
