#pragma once

#include "platform/graph/BaseRenderer.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <memory>
#include <mutex>

class QWidget;

namespace filters {

class VideoWidget;

// The picture a video renderer shows, shared between the streaming thread (which replaces it) and
// the widget (which paints it). A queue of one: a picture not yet painted is replaced by a newer one.
struct VideoFrameSlot
{
    std::mutex mutex; // guards every field
    QImage image;
    // The picture shown before `image`, its buffer kept for the next picture once nothing else
    // holds it.
    QImage spare;
    platform::graph::REFERENCE_TIME start = 0;
    bool haveFrame = false;
    bool letterbox = true;
    double pictureAspect = 0.0; // width / height of the picture as shown; 0: the image's own
    bool updateQueued = false;
};

// The video renderer under the VMR-7, VMR-9 and EVR class ids: RGB32 pictures drawn into a Qt
// child widget of the owner window at the window position, scaled with letterbox or stretch. The
// widget takes no input, so clicks reach the owner. Window calls on the GUI thread; samples on
// the streaming thread.
class VideoRenderer final : public platform::graph::BaseRenderer,
                            public platform::graph::IVideoWindow,
                            public platform::graph::IVMRAspectRatioControl,
                            public platform::graph::IMFGetService,
                            public platform::graph::IMFVideoDisplayControl
{
public:
    explicit VideoRenderer(const CLSID &classId);

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseRenderer::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseRenderer::AddRef(); }
    std::uint32_t Release() override { return BaseRenderer::Release(); }

    // IVideoWindow
    HRESULT put_Visible(std::int32_t visible) override;
    HRESULT get_Visible(std::int32_t *visible) override;
    HRESULT put_AutoShow(std::int32_t autoShow) override;
    HRESULT put_WindowState(std::int32_t state) override;
    HRESULT put_WindowStyle(std::int32_t style) override;
    HRESULT put_Owner(std::uintptr_t owner) override;
    HRESULT put_MessageDrain(std::uintptr_t drain) override;
    HRESULT put_Left(std::int32_t left) override;
    HRESULT put_Top(std::int32_t top) override;
    HRESULT put_Width(std::int32_t width) override;
    HRESULT put_Height(std::int32_t height) override;
    HRESULT get_Height(std::int32_t *height) override;
    HRESULT get_Width(std::int32_t *width) override;
    HRESULT SetWindowPosition(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;
    HRESULT put_FullScreenMode(std::int32_t fullScreen) override;
    HRESULT get_FullScreenMode(std::int32_t *fullScreen) override;

    // IVMRAspectRatioControl (VMR-7 and VMR-9 only)
    HRESULT GetAspectRatioMode(std::uint32_t *mode) override;
    HRESULT SetAspectRatioMode(std::uint32_t mode) override;

    // IMFGetService and IMFVideoDisplayControl (EVR only)
    HRESULT GetService(const GUID &service, const IID &iid, void **object) override;
    HRESULT SetVideoWindow(std::uintptr_t window) override;
    HRESULT GetVideoWindow(std::uintptr_t *window) override;
    HRESULT SetVideoPosition(const platform::graph::MFVideoNormalizedRect *source, const RECT *destination) override;
    HRESULT GetVideoPosition(platform::graph::MFVideoNormalizedRect *source, RECT *destination) override;
    HRESULT RepaintVideo() override;

    // The last picture shown (or held as the paused still) and its start time; false before the
    // first. Kept with or without an owner. Any thread.
    bool lastFrame(QImage *image, platform::graph::REFERENCE_TIME *start);
    // Pictures dropped because they came after their time.
    int droppedCount() const { return m_dropped.load(); }
    // The video widget, null without an owner. GUI thread.
    QWidget *videoWidget() const;

protected:
    ~VideoRenderer() override;

    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT renderSample(platform::graph::IMediaSample *sample) override;
    void onPrerollSample(platform::graph::IMediaSample *sample) override;

private:
    bool isEvr() const;
    void present(platform::graph::IMediaSample *sample);
    void applyGeometry();
    void applyVisibility();

    std::shared_ptr<VideoFrameSlot> m_slot;
    std::atomic<int> m_dropped{0};
    // GUI thread only: the window side. m_widget is set under m_slot->mutex, which present() reads it under.
    QPointer<VideoWidget> m_widget;
    std::uintptr_t m_owner = 0;
    std::uintptr_t m_drain = 0;
    QRect m_position;
    bool m_visible = true;
    bool m_autoShow = true;
    std::int32_t m_windowState = 5; // SW_SHOW
};

} // namespace filters
