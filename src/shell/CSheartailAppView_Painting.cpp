/*
 * Paints the view's own surface, the parts its child controls leave uncovered. OnPaint passes the
 * painter to OnDraw, which either hands a full-screen view to drawFullScreen or composes the
 * normal view in an off-screen picture and copies it to the target. Positions come from two
 * sources, the current rectangles of the child widgets and the shared layout state, so the layout
 * has to be up to date before a repaint. Images are loaded on first use and kept by id. The
 * captions of the input/output panel go into the same picture last.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/InformationCaptions.h"
#include "shell/panels/LayoutPanel.h"

#include "core/InterfaceLanguage.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// The view's own painting: its background, the separators and shading strips along its panes,
// and the captions of the input/output panel. The controls paint themselves over it.

namespace {

// These values carry no alpha byte. QColor's constructor from a QRgb ignores alpha and makes the
// colour opaque, so 0x464646 paints as solid grey.
constexpr QRgb kViewFill = 0x464646;
constexpr QRgb kSeparator = 0x313131;
constexpr QRgb kFullScreenTopLine = 0x212121;
constexpr QRgb kPanelBackground = 0x313131;

// A child's rectangle in the view's client coordinates; empty for a missing child or one held by
// another window (the full-screen window takes the video window).
QRect anyChildRect(const QWidget *view, const QWidget *child)
{
    // QWidget::mapTo needs the view to be an ancestor of the child, and isAncestorOf is true only
    // within one window. The test therefore has to come before the mapping.
    if (!child || !view->isAncestorOf(child))
        return QRect();
    return QRect(child->mapTo(view, QPoint(0, 0)), child->size());
}

// The same, empty for a hidden child too.
QRect childRect(const QWidget *view, const QWidget *child)
{
    // isVisibleTo asks whether the child would show if the view did, so the answer does not depend
    // on the view itself being on screen.
    return child && child->isVisibleTo(view) ? anyChildRect(view, child) : QRect();
}

void drawStrip(QPainter &painter, const QImage &strip, const QRect &target)
{
    // The strip is stretched to fill the target. Callers may pass a rectangle that came out empty
    // or negative; it is dropped here.
    if (!strip.isNull() && target.width() > 0 && target.height() > 0)
        painter.drawImage(target, strip);
}

QColor colorOf(COLORREF color)
{
    // A COLORREF keeps red in its lowest byte, the reverse of QRgb: 0x0000FF is pure red here and
    // becomes QColor(255, 0, 0).
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace

void CSheartailAppView::OnPaint(QPainter &painter)
{
    OnDraw(painter);
}

const QImage &CSheartailAppView::viewBitmap(int id)
{
    auto found = m_bitmaps.find(id);
    // The id alone is the key, so an image keeps the mode it was loaded with for as long as it
    // stays in the map. A null image is stored like any other and is not loaded again.
    if (found == m_bitmaps.end())
        found = m_bitmaps.emplace(id, platform::ui::Resources::LoadBitmap(id, m_bitmapsMode)).first;
    return found->second;
}

void CSheartailAppView::OnDraw(QPainter &target)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const QRect client = view->rect();
    if (client.isEmpty())
        return;
    // Full screen has just a few plain fills, so it is drawn straight to the target without the
    // off-screen picture.
    if (layoutState()->fullScreen != 0) {
        drawFullScreen(target, client);
        return;
    }

    // One off-screen picture at the screen's pixel ratio, copied in one draw.
    const qreal ratio = std::max<qreal>(view->devicePixelRatioF(), 1.0);
    // The picture is sized in device pixels: a client area of 800 by 600 at ratio 1.5 gives 1200
    // by 900. The ratio is set before the painter is opened, so the drawing below keeps using the
    // view's logical coordinates.
    QImage picture((QSizeF(client.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    // A new QImage holds undefined pixels, so the whole area has to be filled before anything else
    // is drawn.
    painter.fillRect(client, QColor(kViewFill));

    const auto bitmap = [this](int id) { return viewBitmap(id); };
    const QImage strip = bitmap(394);
    const QSize stripSize = strip.isNull() ? QSize() : platform::ui::LogicalSize(strip);
    const QImage panelArt = bitmap(154);
    const shell::ViewLayoutState &state = *layoutState();
    const bool panelShown = m_options.m_ShowInputOutputPanel1 != 0;
    QWidget *libraryWidget = mediaLibraryControlWidget().get();
    // The library counts only as a direct child of the view. Held by another parent, it gives an
    // empty rectangle and its strips are left out.
    const QRect library =
        libraryWidget && libraryWidget->parentWidget() == view ? childRect(view, libraryWidget) : QRect();
    const QRect timeline = childRect(view, GetSlider().GetWidget());
    const QRect save = childRect(view, m_controls.m_btnOutput.get());

    // QRect::bottom() is the last row inside the rectangle: for top 0 and height 200 it is 199, so
    // the strip starts at row 200, directly under the library.
    if (!library.isEmpty())
        drawStrip(painter, strip, QRect(0, library.bottom() + 1, client.width(), stripSize.height()));
    // A negative panelLeft means the layout gave the panel no place. The strip is as wide as the
    // panel's artwork, which is why a missing artwork image skips it.
    if (panelShown && !save.isEmpty() && !panelArt.isNull() && state.panelLeft >= 0)
        drawStrip(painter, strip,
                  QRect(state.panelLeft, save.top() - 3, platform::ui::LogicalSize(panelArt).width(),
                        stripSize.height()));
    if (!timeline.isEmpty()) {
        painter.fillRect(QRect(timeline.left(), timeline.top() - 1, timeline.width(), 1), QColor(kSeparator));
        // This strip follows the right edge of the view and stops 5 units above the timeline. With
        // the timeline at 3 the height would be -2; std::max makes it 0 and drawStrip then draws
        // nothing.
        drawStrip(painter, strip,
                  QRect(client.width() - stripSize.width(), 0, stripSize.width(), std::max(timeline.top() - 5, 0)));
    }
    if (!m_previewProjectLoaded && !library.isEmpty())
        drawStrip(painter, strip, QRect(state.columnRight, 0, stripSize.width(), library.bottom() + 1));
    // The black line lies a fixed distance above the bottom edge. In a client area 700 high it is
    // at 652, or at 604 in the tablet layout.
    if (timeline.height() > 1 && state.editingControlsShown) {
        const int fromBottom = (state.tablet ? 96 : 48);
        painter.fillRect(QRect(0, client.height() - fromBottom, client.width(), 1), Qt::black);
    }
    // The video area is looked up even when its window is hidden, because the view then has to
    // fill the place itself. The band of 6 above it is drawn in both cases.
    const QRect video = anyChildRect(view, m_controls.m_videoWindow.get());
    if (!video.isEmpty()) {
        if (!m_controls.m_videoWindow->isVisibleTo(view))
            painter.fillRect(video, QColor(kPanelBackground));
        painter.fillRect(QRect(video.left(), video.top() - 6, video.width(), 6), QColor(kSeparator));
    }
    if (panelShown)
        drawInformationCaptions(painter);
    // The painter is closed before the picture is read, so that no drawing is pending on it. The
    // picture's pixel ratio brings it back to logical size in the copy.
    painter.end();
    target.drawImage(QPoint(0, 0), picture);
}

void CSheartailAppView::drawFullScreen(QPainter &painter, const QRect &client)
{
    painter.fillRect(client, QColor(kViewFill));
    // While a preview player exists, the plain background is the whole picture.
    if (GetPreviewMpegPlayer())
        return;
    const QRect timeline = anyChildRect(GetWidget(), GetSlider().GetWidget());
    if (!timeline.isEmpty()) {
        painter.fillRect(QRect(timeline.left(), timeline.top() - 1, timeline.width(), 1), QColor(kSeparator));
        painter.fillRect(QRect(timeline.left(), timeline.bottom() + 1, timeline.width(), 1), Qt::black);
    }
    painter.fillRect(QRect(0, 38, client.width(), 1), QColor(kFullScreenTopLine));
}

void CSheartailAppView::drawInformationCaptions(QPainter &painter)
{
    const shell::ViewLayoutState &state = *layoutState();
    QWidget *view = GetWidget();
    const QRect save = childRect(view, m_controls.m_btnOutput.get());
    // Without a place for the panel there is no origin to count the captions from.
    if (state.panelLeft < 0)
        return;
    const InterfaceLanguage *language = GetApplicationLanguage();
    const QString languageName = language ? language->GetInterfaceLanguageName() : QString();
    std::optional<LOGFONTW> frameFont;
    if (m_pMainFrame)
        frameFont = m_pMainFrame->GetMenuFontDescription();
    const LOGFONTW font = shell::InformationCaptionFont(languageName, frameFont);
    painter.setFont(platform::ui::FontFromLogFont(font));
    painter.setPen(colorOf(m_options.m_clrSettings[2]));
    painter.setBackgroundMode(Qt::TransparentMode);
    // The lift depends on the interface language and moves the captions counted from the panel's
    // origin. Those placed under the output button do not use it.
    const int origin = state.panelOrigin - shell::InformationCaptionLift(languageName);
    const int x = state.panelLeft + 10;
    const QFontMetrics metrics = painter.fontMetrics();
    for (const shell::InformationCaption &caption : shell::InformationCaptionTable()) {
        // These captions are positioned from the output button, so they are left out while it is
        // hidden or missing.
        if (caption.belowOutputButton && save.isEmpty())
            continue;
        const int top = caption.belowOutputButton ? save.bottom() + 1 + caption.y : origin + caption.y;
        // drawText takes the baseline, while the table gives the top of the text. Adding the
        // ascent converts one to the other: top 100 with an ascent of 12 draws at 112.
        painter.drawText(QPoint(x, top + metrics.ascent()), ::GetLocalizedString(caption.key, caption.text));
    }
}
