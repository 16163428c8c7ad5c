/*
 * Draws a text link and reacts to the mouse over its text. A paint adopts a background colour if
 * none is set, lays the text out with CalcLayout and draws it; the resulting m_rcText is also the
 * area that OnMouseMove tests for hovering. Hover state picks the colour and underline, and holds
 * the mouse grab. A press on the hovered text goes to OnClick, which calls the callback or passes
 * an address to OpenAddress, where the allowed schemes are checked.
 */
#include "controls/CHyperlink.h"

#include "core/Globals.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TextDraw.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QUrl>

namespace controls {

using platform::ui::ColorFromRef;

CHyperlink::CHyperlink(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    hide();
    Attach(this);
}

bool CHyperlink::Create(const QString &text, const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    SetWindowText(text);
    setVisible(visible);
    return true;
}

// A visible link is painted before this returns, while a hidden one is just marked for its next
// paint.
void CHyperlink::Repaint()
{
    if (isVisible())
        repaint();
    else
        update();
}

void CHyperlink::SetTextColor(COLORREF color)
{
    m_clrText = color;
    Repaint();
}

void CHyperlink::SetHoverColor(COLORREF color)
{
    m_clrHover = color;
    Repaint();
}

void CHyperlink::SetTextBkColor(COLORREF color)
{
    m_clrTextBk = color;
    Repaint();
}

void CHyperlink::SetBackgroundColor(COLORREF color)
{
    m_clrBackground = color;
    Repaint();
}

void CHyperlink::SetFontStyle(bool bold, bool italic)
{
    m_bBold = bold;
    m_bItalic = italic;
    Repaint();
}

void CHyperlink::SetFontName(const QString &face)
{
    m_strFaceName = face;
    Repaint();
}

void CHyperlink::SetFontSize(int height, int width)
{
    m_nFontHeight = height;
    m_nFontWidth = width;
    Repaint();
}

// A null font drops the template, and CreateLinkFont goes back to its built-in Arial base.
void CHyperlink::SetFont(const LOGFONTW *font, bool overrideFont)
{
    if (font)
        m_templateFont = *font;
    else
        m_templateFont.reset();
    m_bOverrideFont = overrideFont;
    Repaint();
}

void CHyperlink::EnableFontOverride(bool enable)
{
    m_bOverrideFont = enable;
    Repaint();
}

void CHyperlink::SetTextPlacement(int placement, int alignment)
{
    m_nPlacement = placement;
    m_nAlignment = alignment;
    Repaint();
}

void CHyperlink::SetWordWrap(bool wrap)
{
    m_bWordWrap = wrap;
    Repaint();
}

// Builds the font in layers: the template or the Arial default, then the override's face, size and
// style, then the hover underline. CalcLayout and paintEvent both get it through LinkFont, so text
// is measured in the font it is drawn in.
LOGFONTW CHyperlink::CreateLinkFont() const
{
    LOGFONTW lf;
    if (m_templateFont) {
        lf = *m_templateFont;
    } else {
        lf.lfHeight = m_nFontHeight;
        lf.lfWidth = 0;
        lf.lfWeight = FW_MEDIUM;
        lf.lfCharSet = RUSSIAN_CHARSET;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        lf.lfFaceName = QStringLiteral("Arial");
    }
    if (m_bOverrideFont) {
        if (!m_strFaceName.isEmpty())
            lf.lfFaceName = m_strFaceName;
        // A height of 0 means not set: the base font keeps both its height and its width, and
        // m_nFontWidth is ignored.
        if (m_nFontHeight != 0) {
            lf.lfHeight = m_nFontHeight;
            lf.lfWidth = m_nFontWidth;
        }
        // With the override on, weight and italic are replaced even when neither was set, so a
        // bold template becomes normal.
        lf.lfWeight = m_bBold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = m_bItalic ? 1 : 0;
    }
    if (m_nHover && m_nUnderline != 1)
        lf.lfUnderline = 1;
    return lf;
}

QFont CHyperlink::LinkFont() const
{
    return platform::ui::FontFromLogFont(CreateLinkFont());
}

// Besides measuring, this stores the default text and placement when they are missing, so
// GetWindowText can return something else afterwards.
void CHyperlink::CalcLayout()
{
    if (GetWindowText().isEmpty())
        SetWindowText(QStringLiteral("Click here"));
    if (m_nPlacement == 0)
        m_nPlacement = 5;
    // The one-pixel image just gives the painter a device to measure on; DT_CALCRECT draws
    // nothing.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter measure(&scratch);
    measure.setFont(LinkFont());
    QRect text(0, 0, 1, 1);
    platform::ui::DrawText(measure, GetWindowText(), text,
                           DT_CALCRECT | DT_NOPREFIX | (m_bWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    if (text.width() < 1)
        text.setWidth(1);
    const QRect client = rect();
    // Centring works in both directions, while left and right alignment keep the text at the top
    // of the client area.
    if (m_nAlignment == 1)
        text.moveCenter(client.center());
    else if (m_nAlignment == 2)
        text.moveRight(client.right());
    else
        text.moveTopLeft(client.topLeft());
    m_rcText = text;
}

void CHyperlink::AdoptBackgroundColor()
{
    // The colour under the link's top-left corner (inset by 1 px) as the parent paints it; the
    // parent is rendered without its children, so the link itself is not drawn into it.
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const QPoint at = pos() + QPoint(1, 1);
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The parent's palette colour is a fallback for a parent whose render paints nothing at this
    // point.
    pixel.fill(parent->palette().color(parent->backgroundRole()));
    parent->render(&pixel, QPoint(), QRegion(QRect(at, QSize(1, 1))), QWidget::DrawWindowBackground);
    const QColor c = pixel.pixelColor(0, 0);
    m_clrBackground = RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                          static_cast<std::uint8_t>(c.blue()));
}

void CHyperlink::paintEvent(QPaintEvent *)
{
    // The adopted colour replaces kNone, so this runs once and not again until someone sets kNone.
    // A later change of the parent's colour is not followed.
    if (m_clrBackground == kNone)
        AdoptBackgroundColor();
    // Laid out at each paint, because text, font, hover state and size may have changed since the
    // last one.
    CalcLayout();
    QPainter painter(this);
    if (m_clrBackground != kNone)
        painter.fillRect(rect(), ColorFromRef(m_clrBackground));
    const QString text = GetWindowText();
    if (text.isEmpty())
        return;
    painter.setFont(LinkFont());
    // Placements 2, 3 and 4 leave out the text background even when a colour is set.
    const bool transparent = m_clrTextBk == kNone || m_nPlacement == 2 || m_nPlacement == 3 || m_nPlacement == 4;
    if (!transparent)
        painter.fillRect(m_rcText, ColorFromRef(m_clrTextBk));
    painter.setPen(ColorFromRef(m_nHover ? m_clrHover : m_clrText));
    QRect box = m_rcText;
    UINT format = DT_NOPREFIX | (m_bWordWrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (m_nAlignment == 1)
        format |= DT_CENTER;
    else if (m_nAlignment == 2)
        format |= DT_RIGHT;
    platform::ui::DrawText(painter, text, box, format);
}

bool CHyperlink::event(QEvent *e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowTitleChange) // the window text changed
        Repaint();
    return handled;
}

// Tests against the rectangle of the last layout, so before the first one nothing counts as
// hovered. Work is done only when the state changes, which keeps ordinary moves from repainting.
void CHyperlink::OnMouseMove(QPoint point)
{
    const int hover = m_rcText.contains(point) ? 1 : 0;
    if (hover == m_nHover)
        return;
    m_nHover = hover;
    // Captured while hovered, so that leaving the text is seen even when the mouse leaves fast.
    if (hover && isVisible())
        grabMouse();
    else if (!hover && QWidget::mouseGrabber() == this)
        releaseMouse();
    Repaint();
}

LRESULT CHyperlink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased when paintEvent will fill it with its own colour.
        return m_clrBackground != kNone ? 1 : Window::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
        OnMouseMove(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        break;
    case WM_LBUTTONDOWN:
        // The press itself acts, with no wait for the release. Hover and grab are dropped
        // afterwards, as the opened window may take the mouse away; the next move over the text
        // sets them again.
        if (m_nHover) {
            OnClick();
            m_nHover = 0;
            if (QWidget::mouseGrabber() == this)
                releaseMouse();
            Repaint();
        }
        break;
    case WM_RBUTTONDOWN:
        if (m_nHover) {
            OnRightClick();
            m_nHover = 0;
            if (QWidget::mouseGrabber() == this)
                releaseMouse();
            Repaint();
        }
        break;
    default:
        break;
    }
    return Window::WindowProc(message, wParam, lParam);
}

void CHyperlink::OnClick()
{
    // A callback replaces the opening completely, and the stored address is not looked at.
    if (m_pCallback) {
        m_pCallback->OnHyperlinkClicked(this);
        return;
    }
    QString address = m_strUrl;
    // Without a stored address the text itself is used, and a text with an @ sign is taken as a
    // mail address and gets the mailto: scheme.
    if (address.isEmpty()) {
        address = GetWindowText();
        if (!address.isEmpty() && address.contains(u'@') && !address.startsWith(QLatin1String("mailto:")))
            address.prepend(QStringLiteral("mailto:"));
    }
    (void)OpenAddress(address);
}

// Web and mail schemes go straight to the desktop. A file must exist and lie under the program's
// folder; whatever is left is logged and refused.
bool CHyperlink::OpenAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                          scheme == QLatin1String("mailto")))
        return platform::ui::OpenUrl(address);
    if (url.isValid() && scheme == QLatin1String("file")) {
        // The program's own pages lie beside it; their query (campaign parameters) is dropped.
        const QString page = QFileInfo(url.toLocalFile()).canonicalFilePath();
        // Canonical paths have links and ".." resolved and are empty for a missing file. The slash
        // added for the comparison matters: with the folder /opt/app, a page in /opt/app2 would
        // otherwise match.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
        if (!page.isEmpty() && !folder.isEmpty() && page.startsWith(folder + u'/'))
            return platform::ui::OpenLocalFile(page);
    }
    g_Logger << u"CHyperlink::OnClick refused to open " << address << u"\r\n";
    return false;
}

} // namespace controls
