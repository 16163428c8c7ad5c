#pragma once

#include "platform/ui/Resources.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace controls {

// An image of the program's resources that plays the frames of an animated GIF in a window. The
// frames step on a GUI-thread timer (each delay at least 10 ms) and are drawn by a child of the
// window at (x, y) in the image's own size; nothing is drawn from another thread. GUI thread.
class ImageEx
{
public:
    // Only the "GIF" resource type holds images.
    ImageEx(const QString &resourceType, int resourceId);
    ~ImageEx();
    ImageEx(const ImageEx &) = delete;
    ImageEx &operator=(const ImageEx &) = delete;

    // Starts the animation in the window (once) when the image has more than one frame.
    void InitAnimation(QWidget *window, int x, int y);
    // Pauses or resumes an image of at least two frames.
    void SetPause(bool pause);

    bool IsLoaded() const { return m_bLoaded; }
    bool IsPaused() const { return m_bPause; }
    bool IsAnimating() const { return m_view != nullptr; }
    int GetFrameCount() const { return m_image.FrameCount(); }
    int GetCurrentFrame() const { return m_image.CurrentFrame(); }
    int GetWidth() const { return m_image.Size().width(); }
    int GetHeight() const { return m_image.Size().height(); }

private:
    platform::ui::AnimatedImage m_image;
    QPointer<QWidget> m_view; // the child that shows the frames, owned by the window
    bool m_bLoaded = false;
    bool m_bPause = false;
};

} // namespace controls
