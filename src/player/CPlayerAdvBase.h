#pragma once

#include "platform/base/HResult.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>

// The window side of a preview player: which window shows each video stream. GUI thread.
class CPlayerAdvBase
{
public:
    using VideoWindowMap = std::map<int, QPointer<QWidget>>;

    // Binds the renderer of video stream `stream` to the window.
    virtual void SetVideoWindow(QWidget *window, int stream) = 0;
    // Keys 0 to 19 are always present; a window that is gone reads as none.
    virtual const VideoWindowMap &GetVideoWindowMap() const = 0;
    virtual std::uint8_t IsInitialized() const = 0;
    // Places stream `stream`'s video in the window with the zoom and pan; E_FAIL without a window,
    // the renderer lookup's failure without a renderer.
    virtual HRESULT AttachVideoWindow(int stream, QWidget *window) = 0;

protected:
    ~CPlayerAdvBase() = default;
};
