/*
 * Plays an animated image by passing each frame to a child widget that repaints itself with it.
 * The constructor loads the image, and InitAnimation creates the child and starts the frames. The
 * window may destroy the child first, so it is held through QPointer.
 */
#include "controls/ImageEx.h"

#include <QPainter>

namespace controls {

namespace {

// Shows the frame handed to it; takes no input, so the page under it keeps its clicks.
class FrameView final : public QWidget
{
public:
    explicit FrameView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void showFrame(const QImage &frame)
    {
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_frame);
    }

private:
    QImage m_frame;
};

} // namespace

ImageEx::ImageEx(const QString &resourceType, int resourceId)
{
    if (resourceType.compare(QLatin1String("GIF"), Qt::CaseInsensitive) == 0)
        m_bLoaded = m_image.LoadResource(resourceId);
}

ImageEx::~ImageEx()
{
    m_image.Stop();
    // Null when the window has already deleted the child, and deleting null does nothing.
    delete m_view.data();
}

void ImageEx::InitAnimation(QWidget *window, int x, int y)
{
    // A living m_view turns a second call into a no-op.
    if (!window || !m_bLoaded || m_image.FrameCount() < 2 || m_view)
        return;
    auto *view = new FrameView(window);
    view->setGeometry(QRect(QPoint(x, y), m_image.Size()));
    view->show();
    m_view = view;
    QPointer<QWidget> guard = view;
    m_image.SetPaused(m_bPause);
    // The callback holds its own guarded pointer, so frames arriving after the child is gone are
    // dropped.
    m_image.Start([guard](const QImage &frame, int) {
        if (guard)
            static_cast<FrameView *>(guard.data())->showFrame(frame);
    });
}

void ImageEx::SetPause(bool pause)
{
    if (m_image.FrameCount() < 2)
        return;
    m_image.SetPaused(pause);
    m_bPause = pause;
}

} // namespace controls
