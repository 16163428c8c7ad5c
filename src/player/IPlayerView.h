#pragma once

#include "platform/graph/Interfaces.h"
#include "platform/ui/WindowHandle.h"

class QObject;

// What the preview player needs of the main view and its stream selection. Implemented by the main
// view; a player or positioning thread without a view uses the defaults noted below.
// Threads: the value readers and the two position notices may be called from the player's worker
// and from the positioning thread, so they only read values or send/post; the others are called on
// the GUI thread.
class IPlayerView
{
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;

    // Any thread. The video stream chosen for the preview (stream selection, kind video); 0.
    virtual int GetPreviewStreamIndex() = 0;
    // Any thread. The edited timeline holds a two-camera item; false.
    virtual bool HasTwoCameraItem() = 0;
    // Any thread. Video streams the view's own media probe found; 0.
    virtual int GetVideoStreamCount() = 0;
    // Any thread. The view's option DisableVideoFrameAlignment; false.
    virtual bool GetDisableVideoFrameAlignment() = 0;
    // Any thread. The editing player is playing; false.
    virtual bool IsEditingPlaybackRunning() = 0;
    // Any thread. The new position of a seek, for the GPS panel: the view sends (not posts) 0xA145
    // to its window while its map and GPS panel is active, so a worker caller waits for the GUI
    // thread.
    virtual void RequestGpsPanelUpdate(REFERENCE_TIME position) = 0;
    // Any thread. The playing position for the timeline control, which the view forwards to it on
    // the GUI thread.
    virtual void ForwardTimelinePosition(REFERENCE_TIME position) = 0;
    // Any thread. The view's window, whose 0xA145 a waiting GUI thread serves; null for any window.
    virtual platform::ui::WindowHandle GetViewWindow() = 0;
    // Any thread. An object of the GUI thread that lives as long as the view; calls posted to the
    // view are tied to it and dropped once it is gone.
    virtual QObject *GetGuiContext() = 0;

    // GUI thread. Leaves full-screen mode.
    virtual void LeaveFullScreen() = 0;
    // GUI thread. Attaches both cameras' windows to the editing player.
    virtual void AttachVideoWindows() = 0;

    // Any thread. The video renderer the option VideoRenderer chooses (see
    // player::VideoRendererClsidForOption); the null id, the automatic choice.
    virtual CLSID GetVideoRendererClsid() { return CLSID(); }

protected:
    ~IPlayerView() = default;
};
