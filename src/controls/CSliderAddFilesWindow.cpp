/*
 * Paints an overlay picture and passes its input on to a view. A change of text, size or hover
 * state ends in redraw, which builds a fresh image in Paint and gives it to SetImage. A left click
 * asks the view to open files; drag calls go to the view with the point converted by toView, and
 * the view's answer is returned. Without a view, clicks do nothing and drags are answered with
 * DROPEFFECT_NONE.
 */
#include "controls/CSliderAddFilesWindow.h"

#include "controls/SkinArt.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace controls {

namespace {

constexpr int kIconNormal = 616;
constexpr int kIconHover = 617;
constexpr int kGap = 30;

QFont overlayFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CSliderAddFilesWindow::CSliderAddFilesWindow(QWidget *owner, ISliderAddFilesView *view)
    : LayeredPopup(owner, false), m_view(view)
{
    setMouseTracking(true);
    m_icon = LoadSkinBitmap(kIconNormal, "CSliderAddFilesWindow");
    m_iconHover = LoadSkinBitmap(kIconHover, "CSliderAddFilesWindow");
    platform::ui::RegisterDropTarget(this, this);
    // Comes after both icons are loaded, since Paint draws from them.
    redraw();
}

CSliderAddFilesWindow::~CSliderAddFilesWindow()
{
    // Pairs with the registration in the constructor, so no drag is sent to a destroyed overlay.
    platform::ui::RevokeDropTarget(this);
}

void CSliderAddFilesWindow::SetText(const QString &text)
{
    m_text = text;
    redraw();
}

QImage CSliderAddFilesWindow::Paint() const
{
    // A painter cannot work on an empty image, so a size of zero still gives one pixel.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    // Straight alpha, as the layered picture is given.
    QImage image(w, h, QImage::Format_ARGB32);
    // All but invisible, yet every pixel takes the mouse.
    image.fill(QColor(49, 49, 49, 1));
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode replaces the faint fill, making the band fully opaque. At height 200 it covers
    // rows 84 to 113, starting at x 100.
    p.fillRect(QRect(100, h / 2 - 16, w - 100, 30), QColor(49, 49, 49, 255));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage &icon = m_hover ? m_iconHover : m_icon;
    const QColor textColour = m_hover ? QColor(237, 237, 237) : QColor(128, 128, 128);
    p.setFont(overlayFont());
    const QFontMetrics fm(p.font());
    const int tw = m_text.isEmpty() ? 0 : fm.horizontalAdvance(m_text);
    const int th = fm.height();
    // Image size in pixels divided by its ratio gives the logical size. A missing icon still
    // reserves 48 by 48, so the text is placed as if there were one.
    const int iw = icon.isNull() ? 48 : static_cast<int>(icon.width() / icon.devicePixelRatio());
    const int ih = icon.isNull() ? 48 : static_cast<int>(icon.height() / icon.devicePixelRatio());
    // Centres icon, gap and text as one group: width 600, icon 48 and text 100 give 300 - 89 =
    // 211, and the text runs from 289 to 388, leaving 211 on the right too.
    const int x0 = w / 2 - (iw + tw + kGap) / 2;
    if (!icon.isNull())
        p.drawImage(QRect(x0, h / 2 - ih / 2, iw, ih), icon);
    p.setPen(textColour);
    p.drawText(QRect(x0 + iw + kGap, h / 2 - th / 2, tw, th), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    return image;
}

void CSliderAddFilesWindow::redraw()
{
    SetImage(Paint());
}

bool CSliderAddFilesWindow::event(QEvent *event)
{
    // The overlay takes clicks and drops, never the keyboard: a window system that activates it
    // anyway gives the activation straight back to the main window, which would otherwise be left
    // without the keyboard once the overlay hides.
    if (event->type() == QEvent::WindowActivate && parentWidget())
        parentWidget()->window()->activateWindow();
    return LayeredPopup::event(event);
}

void CSliderAddFilesWindow::resizeEvent(QResizeEvent *event)
{
    // The base class handles the new size first; the picture is then rebuilt to match it.
    LayeredPopup::resizeEvent(event);
    redraw();
}

void CSliderAddFilesWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void CSliderAddFilesWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool pressed = m_pressed;
    // Cleared before the view is called, so a release handled while that call is still running
    // opens nothing again. A release without a press here is ignored.
    m_pressed = false;
    if (pressed && m_view)
        m_view->OpenFilesIntoMediaLibrary();
}

void CSliderAddFilesWindow::mouseMoveEvent(QMouseEvent *)
{
    // Sets the hover state even if no enter event came first; setHover returns at once when
    // nothing changes, so repeated moves cost no redraw.
    setHover(true);
}

void CSliderAddFilesWindow::enterEvent(QEnterEvent *)
{
    setHover(true);
}

void CSliderAddFilesWindow::leaveEvent(QEvent *)
{
    setHover(false);
}

void CSliderAddFilesWindow::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    redraw();
}

QPoint CSliderAddFilesWindow::toView(QPoint point) const
{
    QWidget *view = m_view ? m_view->GetViewWidget() : nullptr;
    // Goes through screen coordinates, which works even though overlay and view need not share a
    // parent. With no view widget the point is passed on unchanged.
    return view ? view->mapFromGlobal(mapToGlobal(point)) : point;
}

std::uint32_t CSliderAddFilesWindow::OnDragEnter(const QMimeData &data, std::uint32_t keyState, QPoint point)
{
    return m_view ? m_view->OnDragEnter(data, keyState, toView(point)) : platform::ui::DROPEFFECT_NONE;
}

std::uint32_t CSliderAddFilesWindow::OnDragOver(const QMimeData &data, std::uint32_t keyState, QPoint point)
{
    return m_view ? m_view->OnDragOver(data, keyState, toView(point)) : platform::ui::DROPEFFECT_NONE;
}

std::uint32_t CSliderAddFilesWindow::OnDrop(const QMimeData &data, std::uint32_t keyState, QPoint point)
{
    return m_view ? m_view->OnDrop(data, keyState, toView(point)) : platform::ui::DROPEFFECT_NONE;
}

void CSliderAddFilesWindow::OnDragLeave()
{
    if (m_view)
        m_view->OnDragLeave();
}

} // namespace controls
