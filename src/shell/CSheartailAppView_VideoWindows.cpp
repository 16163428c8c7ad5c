#include "shell/CSheartailAppView.h"

#include "dialogs/CDialogCameraExtraView.h"
#include "player/CPlayerAdvBase.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstring>

// The video windows, the second camera's window, closing the edited source, the child windows
// around full screen, and the layout values.

controls::CSkinStatic *CSheartailAppView::GetCameraVideoWindow(int camera) const
{
    if (camera != 0 && camera != -1)
        return m_videoWindow2.get();
    return m_videoWindow.get();
}

int CSheartailAppView::GetCameraTabIndex() const
{
    const int index = m_cameraSwitch ? m_cameraSwitch->GetCurSel() : -1;
    return index < 0 ? 0 : index;
}

bool CSheartailAppView::IsFirstCameraSelected() const
{
    return GetCameraTabIndex() == 0;
}

void CSheartailAppView::StoreExtraCamPlacement(QPoint offset, QSize size)
{
    m_ExtraCamPos = offset;
    m_ExtraCamSize = size;
}

void CSheartailAppView::CreateCameraExtraView(CPlayerAdvBase *player)
{
    if (m_cameraExtraView) {
        m_cameraExtraView->SetPlayer(player);
        return;
    }
    m_cameraExtraView = std::make_unique<CDialogCameraExtraView>(GetWidget(), this);
    m_cameraExtraView->SetPlayer(player);
    if (!m_cameraExtraView->Create(CDialogCameraExtraView::kTemplate, GetWidget())) {
        m_cameraExtraView.reset();
        return;
    }
    QWidget *window = m_cameraExtraView->GetWidget();
    window->resize(m_ExtraCamSize);
    QPoint position;
    if (m_ExtraCamPos == QPoint(-1, -1)) {
        // Its bottom-right corner on the main video window's.
        const QWidget *video = m_videoWindow.get();
        const QPoint bottomRight = video->mapToGlobal(QPoint(video->width(), video->height()));
        position = bottomRight - QPoint(m_ExtraCamSize.width(), m_ExtraCamSize.height());
    } else {
        const QWidget *parent = GetWidget()->parentWidget() ? GetWidget()->parentWidget() : GetWidget();
        position = parent->mapToGlobal(QPoint(0, 0)) + m_ExtraCamPos;
    }
    int x = position.x(), y = position.y();
    m_cameraExtraView->ClampToScreen(x, y);
    m_cameraExtraView->MoveWindow(QRect(QPoint(x, y), m_ExtraCamSize), true);
}

void CSheartailAppView::CloseCurrentSource()
{
    ISliderControl *slider = m_slider.Control();
    if (slider)
        (void)slider->SetSourceDescription(nullptr);
    if (m_sliderAddFiles)
        m_sliderAddFiles->update();
    EraseAllSettings();
    if (m_cameraExtraView) {
        m_cameraExtraView->DestroyWindow();
        m_cameraExtraView.reset();
    }
    // The GPS store, the map page and the editing player come with their own parts.
    SetSliderConfig(nullptr);
    if (slider)
        slider->MakeActive(false);
    m_secondFileCamera = -1;
    CloseStreamSelection();
    if (!m_sourcePath.isEmpty())
        SetSourcePath(QString());
    m_sourceLoaded = false;
    UpdateCameraSwitchButtons();
}

void CSheartailAppView::HideOtherChildWindows(QWidget *kept)
{
    m_hiddenChildren.clear();
    const auto hide = [this](QWidget *child) {
        m_hiddenChildren.emplace_back(child, child->isVisible());
        child->hide();
    };
    for (QObject *object : GetWidget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != kept && !child->isWindow())
            hide(child);
    }
    if (m_sliderAddFiles && m_sliderAddFiles.data() != kept && m_sliderAddFiles->isWindow())
        hide(m_sliderAddFiles.data());
    if (m_cameraExtraView)
        hide(m_cameraExtraView->GetWidget());
}

void CSheartailAppView::ShowHiddenChildWindows()
{
    for (const auto &[child, visible] : m_hiddenChildren)
        if (child)
            child->setVisible(visible);
    m_hiddenChildren.clear();
}

void CSheartailAppView::ClampMediaLibraryHeight()
{
    if (m_ShowMediaLibrary != 0 && m_MediaLibraryHeight <= 300)
        m_MediaLibraryHeight = 300;
}

// ---- the players and their windows ----

int CSheartailAppView::AttachVideoWindow(CPlayerAdvBase *player, int camera)
{
    if (!player)
        return 0;
    const std::int32_t stream = std::max(GetPreviewStreamIndex(0), 0);
    QWidget *window = nullptr;
    if (m_fullScreen != 0 && !IsFullScreenSuspended())
        window = GetFullScreenVideoWindow();
    if (!window)
        window = GetCameraVideoWindow(camera);
    player->SetVideoWindow(window, stream);
    return 1;
}

void CSheartailAppView::RefitVideoWindow(QWidget *window)
{
    for (CMpegPlayerAdv *player : {m_previewPlayer.get(), m_pMpegPlayerAdv.get()}) {
        if (!window || !player || !player->IsInitialized())
            continue;
        bool shown = false;
        for (const auto &[stream, bound] : player->GetVideoWindowMap()) {
            if (bound.data() == window) {
                (void)player->AttachVideoWindow(stream, window);
                shown = true;
            }
        }
        // A zoomed picture keeps its factor; its offsets are limited anew so that it leaves no gap
        // at the new size.
        if (shown && player->GetZoom() > 1.0)
            player->Pan(0, 0);
    }
}

void CSheartailAppView::AttachVideoWindows()
{
    CPlayerAdvBase *player = GetEditingPlayer();
    if (!player)
        return;
    if (!HasTwoCameraItem() || m_sourceProbe.GetVideoStreamCount() != 2) {
        (void)AttachVideoWindow(player, GetCameraTabIndex());
        return;
    }
    // Both cameras: the selected one in the main (or full-screen) window, the other in its own.
    QWidget *first = m_fullScreen != 0 ? GetFullScreenVideoWindow() : nullptr;
    if (!first)
        first = m_videoWindow.get();
    player->SetVideoWindow(first, GetCameraTabIndex());
    if (m_cameraExtraView)
        player->SetVideoWindow(m_cameraExtraView->GetVideoArea(), IsFirstCameraSelected() ? 1 : 0);
}

int CSheartailAppView::GetPlayingPlayer() const
{
    const CPlayerAdvBase *preview = GetPreviewPlayer();
    if (preview && preview->IsInitialized())
        return 0;
    const CPlayerAdvBase *editing = GetEditingPlayer();
    if (editing && editing->IsInitialized())
        return 1;
    return 2;
}

CPlayerAdvBase *CSheartailAppView::GetActivePlayer() const
{
    if (CPlayerAdvBase *preview = GetPreviewPlayer())
        return preview;
    return GetEditingPlayer();
}

int CSheartailAppView::GetDragOverHalf() const
{
    return GetDragOverHalfAt(QCursor::pos());
}

int CSheartailAppView::GetDragOverHalfAt(QPoint globalPoint) const
{
    const QWidget *view = GetWidget();
    if (!view)
        return -1;
    const QRect rect(view->mapToGlobal(QPoint(0, 0)), view->size());
    if (!rect.contains(globalPoint))
        return -1;
    return globalPoint.x() < rect.left() + rect.width() / 2 ? 0 : 1;
}

bool CSheartailAppView::IsMapPanelVisible() const
{
    if (m_MapEnabled == 0)
        return false;
    // The GPS track store, whose data would also show the panel, comes with the map.
    return m_hasGpsData && GetPlayingPlayer() != 2;
}

// ---- layout values ----

int CSheartailAppView::GetLayoutUnit() const
{
    return m_tablet ? 2 : 1;
}

int CSheartailAppView::GetMinimumViewHeight() const
{
    const int rows = (m_btnMaximizeMediaLibrary ? m_btnMaximizeMediaLibrary->height() : 0) +
                     (m_btnAddMediaFiles ? m_btnAddMediaFiles->height() : 0);
    return rows + (m_tablet ? 606 : 558);
}

QImage CSheartailAppView::ExtractBitmapStripItem(const QImage &strip, int x, int width)
{
    if (strip.isNull() || width <= 0)
        return QImage();
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    QImage item(width, source.height(), QImage::Format_ARGB32);
    item.fill(Qt::transparent);
    // Only the columns the source has; the rest stays transparent.
    const int from = std::max(x, 0);
    const int to = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, source.width()));
    if (from < to) {
        for (int y = 0; y < source.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y)) + from;
            auto *out = reinterpret_cast<QRgb *>(item.scanLine(y)) + (from - x);
            std::memcpy(out, in, static_cast<std::size_t>(to - from) * sizeof(QRgb));
        }
    }
    return item;
}

float CSheartailAppView::GetDpiScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<float>(screen->logicalDotsPerInchX() / 96.0) : 1.0f;
}
