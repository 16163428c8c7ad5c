/*
 * Opens, reuses and places the extra camera window, returns the view to its state without a
 * source, and binds players again to a video window that has changed. The extra window's place and
 * size live in the options: StoreExtraCamPlacement writes them and CreateCameraExtraView reads
 * them at the next creation. CloseCurrentSource destroys that window, so the following request
 * builds a new one. Two helpers that use no view state cut a picture out of a strip and give the
 * display scale.
 */
#include "shell/CSheartailAppView.h"

#include "dialogs/CDialogCameraExtraView.h"
#include "player/CPlayerAdvBase.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstring>

// The second camera's window, closing the edited source, refitting a video window, and the
// picture helpers.

void CSheartailAppView::StoreExtraCamPlacement(QPoint offset, QSize size)
{
    m_options.m_ExtraCamPos = offset;
    m_options.m_ExtraCamSize = size;
}

void CSheartailAppView::CreateCameraExtraView(CPlayerAdvBase *player)
{
    // An open window only changes its player; it keeps the place and size it has now.
    if (m_cameraExtraView) {
        m_cameraExtraView->SetPlayer(player);
        return;
    }
    m_cameraExtraView = std::make_unique<CDialogCameraExtraView>(GetWidget(), this);
    m_cameraExtraView->SetPlayer(player);
    if (!m_cameraExtraView->Create(CDialogCameraExtraView::kTemplate, GetWidget())) {
        // Dropping the failed object lets the next call try again instead of taking the reuse
        // branch above.
        m_cameraExtraView.reset();
        return;
    }
    QWidget *window = m_cameraExtraView->GetWidget();
    window->resize(m_options.m_ExtraCamSize);
    QPoint position;
    if (m_options.m_ExtraCamPos == QPoint(-1, -1)) {
        // Its bottom-right corner on the main video window's.
        const QWidget *video = m_controls.m_videoWindow.get();
        const QPoint bottomRight = video->mapToGlobal(QPoint(video->width(), video->height()));
        // With the video's corner at (1000, 700) and a size of 320 x 240, the window starts at
        // (680, 460).
        position = bottomRight - QPoint(m_options.m_ExtraCamSize.width(), m_options.m_ExtraCamSize.height());
    } else {
        // The stored offset counts from the parent's origin, so the window reopens beside the main
        // window wherever that has moved.
        const QWidget *parent = GetWidget()->parentWidget() ? GetWidget()->parentWidget() : GetWidget();
        position = parent->mapToGlobal(QPoint(0, 0)) + m_options.m_ExtraCamPos;
    }
    int x = position.x(), y = position.y();
    m_cameraExtraView->ClampToScreen(x, y);
    m_cameraExtraView->MoveWindow(QRect(QPoint(x, y), m_options.m_ExtraCamSize), true);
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
    m_gpsTrackStore.Clear();
    InitMap();
    SetSliderConfig(nullptr);
    if (slider)
        slider->MakeActive(false);
    m_secondFileCamera = -1;
    CloseStreamSelection();
    if (!source().path.isEmpty())
        SetSourcePath(QString());
    m_sourceLoader->SetLoaded(false);
    m_save->ForgetEditOrigin();
    UpdateCameraSwitchButtons();
    UpdateVideoPanelButtons();
    ShowDragFilesWindow(true);
}

// ---- the players and their windows ----

void CSheartailAppView::RefitVideoWindow(QWidget *window)
{
    for (CMpegPlayerAdv *player : {GetPreviewMpegPlayer(), editingPlayerOwner().get()}) {
        if (!window || !player || !player->IsInitialized())
            continue;
        // Notes whether this player draws into the window, so the pan below runs once, after its
        // streams are attached again.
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

QImage CSheartailAppView::ExtractBitmapStripItem(const QImage &strip, int x, int width)
{
    if (strip.isNull() || width <= 0)
        return QImage();
    // Both images use 32-bit pixels, which lets a row be copied as one block of QRgb.
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
    QImage item(width, source.height(), QImage::Format_ARGB32);
    item.fill(Qt::transparent);
    // Only the columns the source has; the rest stays transparent.
    const int from = std::max(x, 0);
    // The sum is made in 64 bits so that a large x cannot overflow. For a strip 100 wide, x = 90
    // and width = 20 copy columns 90 to 99 into 0 to 9; x = -5 copies columns 0 to 14 into 5 to
    // 19.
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
    // 96 dpi gives 1.0 and 144 dpi gives 1.5; without a screen the scale is 1.0.
    return screen ? static_cast<float>(screen->logicalDotsPerInchX() / 96.0) : 1.0f;
}
