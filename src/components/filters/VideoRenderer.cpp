/*
 * Shows RGB32 video samples in a Qt child widget of an owner window. The streaming thread copies
 * each picture into a shared slot and posts at most one pending repaint; the widget then paints
 * whatever picture the slot holds at that moment. Window calls only change stored position and
 * visibility and apply them to the widget if there is one, so they work before an owner is set and
 * carry over to the next. The class id given at construction decides which control interfaces are
 * offered. The slot's mutex is the meeting point of the two threads.
 */
#include "VideoRenderer.h"

#include "FilterIds.h"

#include "platform/base/PostCall.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/WindowHandle.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <cstring>

// Off unless asked for (QT_LOGGING_RULES): a script waits for the first picture of a window.
Q_LOGGING_CATEGORY(lcRenderer, "clipwright.filters.renderer", QtInfoMsg)

namespace filters {

using namespace platform::graph;
using platform::ComPtr;

namespace {

constexpr std::int32_t kSwHide = 0;

// What present needs to know of a connection type. The height is without sign, and an aspect of 0
// means that the type names none.
struct PictureFormat
{
    int width = 0;
    int height = 0;
    double aspect = 0.0;
};

// Accepts only 32-bit RGB with a positive width and a nonzero height. A height of -480 yields 480,
// as the sign tells only the row order. A 16 by 9 ratio in a VIDEOINFOHEADER2 gives an aspect of
// about 1.78; if either number is 0, the aspect stays 0.
bool pictureFormat(const AM_MEDIA_TYPE &type, PictureFormat &out)
{
    if (type.majortype != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_RGB32)
        return false;
    BITMAPINFOHEADER bih;
    if (!readBitmapInfoHeader(type, bih) || bih.biWidth <= 0 || bih.biHeight == 0 || bih.biBitCount != 32)
        return false;
    out.width = bih.biWidth;
    out.height = std::abs(bih.biHeight);
    VIDEOINFOHEADER2 vih2;
    if (type.formattype == FORMAT_VideoInfo2 && readFormat(type, vih2) && vih2.dwPictAspectRatioX > 0 &&
        vih2.dwPictAspectRatioY > 0)
        out.aspect = double(vih2.dwPictAspectRatioX) / double(vih2.dwPictAspectRatioY);
    return true;
}

} // namespace

// The widget that paints a renderer's picture: black around it, the picture letterboxed or
// stretched. It takes no mouse or keyboard input. GUI thread.
class VideoWidget final : public QWidget
{
public:
    // The widget shares ownership of the slot, so it can still paint if it outlives the renderer,
    // as it may when its deletion is deferred.
    VideoWidget(QWidget *parent, std::shared_ptr<VideoFrameSlot> slot) : QWidget(parent), m_slot(std::move(slot))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt does not clear the background of an opaque widget, so paintEvent has to cover the
        // whole area itself, which its black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        QImage image;
        bool letterbox = true;
        double aspect = 0.0;
        {
            std::lock_guard lock(m_slot->mutex);
            // Cleared under the same lock that fetches the picture, so a picture arriving later
            // queues a new repaint and is not missed.
            m_slot->updateQueued = false;
            // This shares the pixels instead of copying them, which keeps the lock short. The
            // drawing below runs without the lock and does not hold up the streaming thread.
            image = m_slot->image;
            letterbox = m_slot->letterbox;
            aspect = m_slot->pictureAspect;
        }
        if (image.isNull())
            return;
        QRectF target = rect();
        if (letterbox) {
            if (aspect <= 0.0)
                aspect = double(image.width()) / double(image.height());
            const double w = width(), h = height();
            // A widget wider than the picture gets bars at the sides: 800 by 400 with aspect 1.5
            // shows 600 by 400, starting at x 100. Otherwise the bars lie above and below: 600 by
            // 600 shows 600 by 400, starting at y 100.
            if (w / h > aspect) {
                const double shown = h * aspect;
                target = QRectF((w - shown) / 2.0, 0.0, shown, h);
            } else {
                const double shown = w / aspect;
                target = QRectF(0.0, (h - shown) / 2.0, w, shown);
            }
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }

private:
    std::shared_ptr<VideoFrameSlot> m_slot;
};

VideoRenderer::VideoRenderer(const CLSID &classId)
    : BaseRenderer(classId, QStringLiteral("VMR Input0")), m_slot(std::make_shared<VideoFrameSlot>())
{}

VideoRenderer::~VideoRenderer()
{
    // Widgets belong to the GUI thread: a renderer released elsewhere leaves its widget to it.
    if (m_widget) {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            delete m_widget.data();
        else
            m_widget->deleteLater();
    }
}

// The class id is the only thing that tells the kinds apart. The cast is needed because GetClassID
// is not const.
bool VideoRenderer::isEvr() const
{
    CLSID clsid;
    const_cast<VideoRenderer *>(this)->GetClassID(&clsid);
    return clsid == CLSID_EnhancedVideoRenderer;
}

// The aspect ratio control is offered to callers of the VMR kinds and the service interface to
// those of the EVR. Both aspect ratio ids lead to the same interface pointer. The display control
// is not given here but through GetService.
HRESULT VideoRenderer::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IVideoWindow) {
        *object = static_cast<IVideoWindow *>(this);
    } else if ((iid == IID_IVMRAspectRatioControl || iid == IID_IVMRAspectRatioControl9) && !isEvr()) {
        *object = static_cast<IVMRAspectRatioControl *>(this);
    } else if (iid == IID_IMFGetService && isEvr()) {
        *object = static_cast<IMFGetService *>(this);
    } else {
        return BaseRenderer::queryFilterInterface(iid, object);
    }
    AddRef();
    return S_OK;
}

HRESULT VideoRenderer::checkMediaType(const AM_MEDIA_TYPE &type)
{
    PictureFormat format;
    return pictureFormat(type, format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Copies a sample into the slot as a top-down image and asks the widget to repaint. Without a
// widget the picture is still stored, so lastFrame can return it.
void VideoRenderer::present(IMediaSample *sample)
{
    PictureFormat format;
    if (!pictureFormat(inputPin().connectionType(), format))
        return;
    std::uint8_t *data = nullptr;
    const std::size_t bytes = std::size_t(format.width) * std::size_t(format.height) * 4;
    // A sample shorter than the full picture is skipped, since the row copy would read past its
    // data. A 640 by 480 picture needs 1228800 bytes.
    if (FAILED(sample->GetPointer(&data)) || sample->GetActualDataLength() < static_cast<std::int32_t>(bytes))
        return;
    BITMAPINFOHEADER bih;
    readBitmapInfoHeader(inputPin().connectionType(), bih);
    // The buffer of the picture before the shown one is filled again, unless a painter or a caller
    // of lastFrame() still holds it (or it has another size): writing into a shared image would
    // copy it, so a fresh one is taken then.
    QImage image;
    {
        std::lock_guard lock(m_slot->mutex);
        image = std::move(m_slot->spare);
    }
    // A null spare, as with the first picture, does not count as detached either, so it also leads
    // to a new buffer.
    if (!image.isDetached() || image.width() != format.width || image.height() != format.height ||
        image.format() != QImage::Format_RGB32)
        image = QImage(format.width, format.height, QImage::Format_RGB32);
    for (int y = 0; y < format.height; ++y) {
        // Positive heights are bottom-up rows.
        const int row = bih.biHeight > 0 ? format.height - 1 - y : y;
        std::memcpy(image.scanLine(y), data + std::size_t(row) * std::size_t(format.width) * 4,
                    std::size_t(format.width) * 4);
    }
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    QPointer<VideoWidget> widget;
    bool notify = false;
    bool first = false;
    {
        std::lock_guard lock(m_slot->mutex);
        first = !m_slot->haveFrame;
        // The two buffers change places here: the picture shown so far becomes the spare, and the
        // newly filled one takes its position.
        m_slot->spare = std::move(m_slot->image);
        m_slot->image = std::move(image);
        m_slot->start = start;
        m_slot->haveFrame = true;
        m_slot->pictureAspect = format.aspect;
        widget = m_widget;
        // While a repaint is pending no other is posted, so a busy GUI thread gets one event for
        // several pictures and paints the newest.
        notify = !m_slot->updateQueued && widget;
        if (notify)
            m_slot->updateQueued = true;
    }
    if (first && widget)
        qCDebug(lcRenderer, "first picture shown: %dx%d", format.width, format.height);
    if (notify && QCoreApplication::instance()) {
        // The application object serves as the target because the widget may be gone by the time
        // the call runs. The captured pointer is then null, and nothing happens.
        platform::PostToGuiThread(QCoreApplication::instance(), [widget] {
            if (widget)
                widget->update();
        });
    }
}

HRESULT VideoRenderer::renderSample(IMediaSample *sample)
{
    REFERENCE_TIME start = 0, stop = 0, now = 0;
    // A picture whose time is over while running is dropped, so late video catches up.
    if (state() == State_Running && sample->GetTime(&start, &stop) == S_OK && streamTime(&now) && now > stop) {
        ++m_dropped;
        return S_OK;
    }
    present(sample);
    return S_OK;
}

void VideoRenderer::onPrerollSample(IMediaSample *sample)
{
    // Goes straight to the slot, without the lateness test that renderSample makes.
    present(sample);
}

// Either pointer may be null if the caller does not want that part. The image shares its pixels
// with the slot, and present will not write into them while the caller holds it.
bool VideoRenderer::lastFrame(QImage *image, REFERENCE_TIME *start)
{
    std::lock_guard lock(m_slot->mutex);
    if (!m_slot->haveFrame)
        return false;
    if (image)
        *image = m_slot->image;
    if (start)
        *start = m_slot->start;
    return true;
}

QWidget *VideoRenderer::videoWidget() const
{
    return m_widget.data();
}

void VideoRenderer::applyGeometry()
{
    if (m_widget)
        m_widget->setGeometry(m_position);
}

void VideoRenderer::applyVisibility()
{
    // Both conditions must hold: put_Visible alone does not show a widget whose window state is
    // hidden.
    if (m_widget)
        m_widget->setVisible(m_visible && m_windowState != kSwHide);
}

// Moves the picture to another owner by making a new widget, as the old one is a child of the
// former owner. Zero removes the widget, while position, visibility and the last picture stay for
// the next owner.
HRESULT VideoRenderer::put_Owner(std::uintptr_t owner)
{
    QWidget *parent = nullptr;
    if (owner != 0) {
        parent = platform::ui::WindowHandle::fromValue(owner).widget();
        // Checked before anything changes, so an unknown handle leaves the present widget alone.
        if (!parent)
            return E_INVALIDARG;
    }
    // Setting the same owner again keeps the widget.
    if (m_widget && m_widget->parentWidget() == parent)
        return S_OK;
    delete m_widget.data();
    m_owner = owner;
    if (!parent)
        return S_OK;
    auto *widget = new VideoWidget(parent, m_slot);
    {
        // The streaming thread copies the pointer in present().
        std::lock_guard lock(m_slot->mutex);
        m_widget = widget;
    }
    applyGeometry();
    // A child added to a window that is already shown stays hidden until it is told to show
    // itself.
    applyVisibility();
    // Placed below its siblings, so the owner's other child widgets stay visible over the picture.
    widget->lower();
    return S_OK;
}

HRESULT VideoRenderer::put_MessageDrain(std::uintptr_t drain)
{
    // The widget lets every click through to the window under it, the drain included.
    m_drain = drain;
    return S_OK;
}

HRESULT VideoRenderer::put_Visible(std::int32_t visible)
{
    m_visible = visible != 0;
    applyVisibility();
    return S_OK;
}

HRESULT VideoRenderer::get_Visible(std::int32_t *visible)
{
    if (!visible)
        return E_POINTER;
    *visible = m_visible ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT VideoRenderer::put_AutoShow(std::int32_t autoShow)
{
    m_autoShow = autoShow != 0;
    return S_OK;
}

HRESULT VideoRenderer::put_WindowState(std::int32_t state)
{
    m_windowState = state;
    // Each state but hide also turns visibility on, undoing an earlier put_Visible with 0. Hiding
    // leaves that flag unchanged.
    if (state != kSwHide)
        m_visible = true;
    applyVisibility();
    return S_OK;
}

HRESULT VideoRenderer::put_WindowStyle(std::int32_t)
{
    return S_OK;
}

HRESULT VideoRenderer::put_Left(std::int32_t left)
{
    m_position.moveLeft(left);
    applyGeometry();
    return S_OK;
}

HRESULT VideoRenderer::put_Top(std::int32_t top)
{
    m_position.moveTop(top);
    applyGeometry();
    return S_OK;
}

HRESULT VideoRenderer::put_Width(std::int32_t width)
{
    if (width < 0)
        return E_INVALIDARG;
    m_position.setWidth(width);
    applyGeometry();
    return S_OK;
}

HRESULT VideoRenderer::put_Height(std::int32_t height)
{
    if (height < 0)
        return E_INVALIDARG;
    m_position.setHeight(height);
    applyGeometry();
    if (m_widget)
        m_widget->update();
    return S_OK;
}

HRESULT VideoRenderer::get_Height(std::int32_t *height)
{
    if (!height)
        return E_POINTER;
    *height = m_position.height();
    return S_OK;
}

HRESULT VideoRenderer::get_Width(std::int32_t *width)
{
    if (!width)
        return E_POINTER;
    *width = m_position.width();
    return S_OK;
}

HRESULT VideoRenderer::SetWindowPosition(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    // Sets the four values together, so the widget moves once instead of passing through
    // in-between sizes.
    m_position = QRect(left, top, width, height);
    applyGeometry();
    return S_OK;
}

HRESULT VideoRenderer::put_FullScreenMode(std::int32_t)
{
    // Full screen is the owner's own window; the renderer follows its owner.
    return E_NOTIMPL;
}

HRESULT VideoRenderer::get_FullScreenMode(std::int32_t *fullScreen)
{
    if (!fullScreen)
        return E_POINTER;
    *fullScreen = OAFALSE;
    return S_OK;
}

HRESULT VideoRenderer::GetAspectRatioMode(std::uint32_t *mode)
{
    if (!mode)
        return E_POINTER;
    std::lock_guard lock(m_slot->mutex);
    *mode = m_slot->letterbox ? VMR_ARMODE_LETTER_BOX : VMR_ARMODE_NONE;
    return S_OK;
}

HRESULT VideoRenderer::SetAspectRatioMode(std::uint32_t mode)
{
    if (mode != VMR_ARMODE_NONE && mode != VMR_ARMODE_LETTER_BOX)
        return E_INVALIDARG;
    {
        std::lock_guard lock(m_slot->mutex);
        m_slot->letterbox = mode == VMR_ARMODE_LETTER_BOX;
    }
    // Repaints the picture already in the slot, so the new mode shows even when no further sample
    // arrives, as in pause. The lock is released first, because painting takes it too.
    if (m_widget)
        m_widget->update();
    return S_OK;
}

HRESULT VideoRenderer::GetService(const GUID &service, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (service != MR_VIDEO_RENDER_SERVICE)
        return E_NOINTERFACE;
    if (iid != IID_IMFVideoDisplayControl)
        return E_NOINTERFACE;
    *object = static_cast<IMFVideoDisplayControl *>(this);
    AddRef();
    return S_OK;
}

// Unlike put_Owner alone, this also turns visibility on. A failed owner change leaves the flag as
// it was.
HRESULT VideoRenderer::SetVideoWindow(std::uintptr_t window)
{
    const HRESULT hr = put_Owner(window);
    if (SUCCEEDED(hr)) {
        m_visible = true;
        applyVisibility();
    }
    return hr;
}

HRESULT VideoRenderer::GetVideoWindow(std::uintptr_t *window)
{
    if (!window)
        return E_POINTER;
    *window = m_widget ? m_owner : 0;
    return S_OK;
}

// The source rectangle is ignored and the whole picture is drawn. Without a destination nothing
// changes. An empty rectangle is accepted, a reversed one is not.
HRESULT VideoRenderer::SetVideoPosition(const MFVideoNormalizedRect *, const RECT *destination)
{
    if (!destination)
        return S_OK;
    if (destination->right < destination->left || destination->bottom < destination->top)
        return E_INVALIDARG;
    m_position = QRect(destination->left, destination->top, destination->right - destination->left,
                       destination->bottom - destination->top);
    applyGeometry();
    return S_OK;
}

HRESULT VideoRenderer::GetVideoPosition(MFVideoNormalizedRect *source, RECT *destination)
{
    if (source)
        *source = MFVideoNormalizedRect();
    if (destination) {
        destination->left = m_position.left();
        destination->top = m_position.top();
        // RECT edges lie one past the last pixel, while QRect::right() is the last pixel itself.
        // With left 10 and width 100 this gives 110, where right() would give 109, so the
        // rectangle matches the one passed to SetVideoPosition.
        destination->right = m_position.left() + m_position.width();
        destination->bottom = m_position.top() + m_position.height();
    }
    return S_OK;
}

HRESULT VideoRenderer::RepaintVideo()
{
    if (m_widget)
        m_widget->update();
    return S_OK;
}

} // namespace filters
