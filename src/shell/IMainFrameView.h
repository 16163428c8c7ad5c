#pragma once

#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

// The main frame's private messages to the relay window (the view, once its first update
// registered it). All three are posted.
// 0xA040: the frame's dropped-file list was refilled; the view reads it from the frame.
constexpr UINT WM_APPVIEW_FILES_DROPPED = 0xA040;
// 0xA041: the frame moved; lParam holds x in the low and y in the high 16 bits (signed).
constexpr UINT WM_APPVIEW_FRAME_MOVED = 0xA041;
// 0xA042: a copy of every WM_COMMAND that passed the frame's pre-translation, same wParam and lParam.
constexpr UINT WM_APPVIEW_COMMAND = 0xA042;

// What the main frame asks of its active view. The view implements it and hands itself to
// CMainFrame::SetView; until then the frame answers as if there were no view. GUI thread.
class IMainFrameView
{
public:
    virtual ~IMainFrameView() = default;

    // The close preparation: saves what must be saved and may ask the user; false cancels the
    // close (or the desktop's log-out).
    virtual bool PrepareClose() = 0;
    virtual bool IsFullScreen() const = 0;

    // The frame was maximised or restored (its WM_SIZE).
    virtual void OnFrameMaximized() = 0;
    virtual void OnFrameRestored() = 0;
    // The frame moved or changed size outside full screen: the second camera's window keeps its
    // offset from the frame.
    virtual void KeepSecondCameraWindowInPlace() = 0;
    // The desktop's composition changed: the view's pop-ups add or drop their layered style.
    virtual void OnCompositionChanged(bool compositionEnabled) = 0;
    // The interface language changed: the view's own texts follow it.
    virtual void RetranslateTexts() {}

    // The frame's minimum size: the media library pane's width, the map panel (visible flag and
    // width) and the client height the view's layout needs.
    virtual int GetMediaLibraryPaneWidth() const = 0;
    virtual bool IsMapPanelVisible() const = 0;
    virtual int GetMapPanelWidth() const = 0;
    virtual int GetRequiredClientHeight() const = 0;
    // The information panel's width beside the media library column; 0 while it is hidden.
    virtual int GetInformationPanelWidth() const { return 0; }

    // The join manager: whether it exists with a join running, whether its window shows, and the
    // reset of its result path before the program closes. No join manager: false, false, nothing.
    virtual bool IsJoinRunning() const { return false; }
    virtual bool IsJoinManagerVisible() const { return false; }
    virtual void ClearJoinResultPath() {}

    // A key the frame's own pre-translation got outside the view (no widget of the view has the
    // keyboard, as in the emptied editor): the view's hotkeys take it; true when one did.
    virtual bool TranslateFrameKey(platform::ui::Msg &) { return false; }
};
