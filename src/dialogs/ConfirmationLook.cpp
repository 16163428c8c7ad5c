/*
 * Paints the two panel backgrounds and builds controls already dressed in the shared fonts and
 * colours. Each Make function creates the control under the given parent, then applies bitmap,
 * font and colours, and returns it for the dialog to place or wire up. Both painters take width
 * and height as the right and bottom edges, so client must start at (0, 0).
 */
#include "dialogs/ConfirmationLook.h"

#include "controls/CMemDC.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinStatic.h"
#include "controls/SkinArt.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"

#include <QPainter>

using namespace platform::ui;

namespace dialogs::look {

LOGFONTW Font(const QString &face, int height, int weight)
{
    return MakeLogFont(face, height, weight);
}

void PaintFramedPanel(QPainter &painter, const QRect &client)
{
    const int f = kFrameWidth;
    const int r = client.width();
    const int b = client.height();
    painter.save();
    QPen pen(ColorFromRef(kFrameColor), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(ColorFromRef(kBackgroundColor));
    // The rectangle (f/2, f/2) - (r - f/2 + 1, b - f/2 + 1), its outline 2 pixels wide on the edge.
    painter.fillRect(client, ColorFromRef(kBackgroundColor));
    // The pen straddles the line, so a path 1 pixel inside the edge fills exactly the outer 2
    // pixels. A 300 x 200 client gives a rectangle from (1, 1) to (299, 199).
    painter.drawRect(QRectF(f / 2.0, f / 2.0, r - f, b - f));
    // The extra pixel of width and height is cut off by the intersection, which keeps the band off
    // the frame: at height 200 it covers rows 148 to 197.
    painter.fillRect(QRect(f, b - f - kBandHeight, r - 2 * f + 1, kBandHeight + 1).intersected(client.adjusted(f, f, -f, -f)),
                     ColorFromRef(kBandColor));
    painter.restore();
}

void PaintBorderedPanel(QPainter &painter, const QRect &client)
{
    controls::CMemDC mem(painter, &client, false);
    QPainter &dc = mem.painter();
    const int r = client.width();
    const int b = client.height();
    dc.fillRect(client, ColorFromRef(kBackgroundColor));
    QPen pen(ColorFromRef(kFrameColor), 3);
    pen.setJoinStyle(Qt::MiterJoin);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    // Centred half a pixel inside the edge, the 3-pixel pen loses its outermost pixel to clipping,
    // and the 2 left match the band's margin.
    dc.drawRect(QRectF(0.5, 0.5, r - 1, b - 1));
    dc.fillRect(QRect(2, b - 52, r - 4, 50), ColorFromRef(kBandColor));
}

// Upper-casing follows the lookup, so it applies to translated and default text alike. Keys are
// read as Latin-1, defaults as UTF-8.
QString Text(const char *key, const char *defaultText, bool upper)
{
    const QString text = GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
    return upper ? ToUpperCase(text) : text;
}

controls::CSkinStatic *MakeLabel(QWidget *parent, int id, const LOGFONTW &font, COLORREF color, const QRect &rect,
                                 const QString &text, bool centred)
{
    auto *label = new controls::CSkinStatic(parent);
    label->Create(QString(), rect, id);
    label->SetFont(&font);
    label->SetBkColor(kBackgroundColor, true);
    label->SetTextColor(color);
    label->SetCenter(centred);
    label->SetText(text);
    return label;
}

controls::CSkinButton *MakeButton(QWidget *parent, int id, int bitmapId, const LOGFONTW &font, const QString &caption,
                                  COLORREF captionColor, bool visible)
{
    auto *button = new controls::CSkinButton(parent);
    // Strip 392 has frames 114 wide; every other id is taken as 120. The button starts at (0, 0),
    // so the caller has to move it.
    const QSize frame(bitmapId == 392 ? 114 : 120, 34);
    button->Create(caption, QRect(QPoint(0, 0), frame), id, visible);
    // Without its bitmap the button still keeps the frame size, so the dialog's layout holds.
    if (!button->SetBitmap(bitmapId, true))
        button->resize(frame);
    button->SetFont(&font);
    button->SetTextColor(captionColor);
    button->SetHoverTextColor(captionColor);
    button->SetPressedTextColor(captionColor);
    button->SetDisabledTextColor(kDisabledCaptionColor);
    return button;
}

controls::CSkinCheckButton *MakeCheckBox(QWidget *parent, int id, const LOGFONTW &font, COLORREF color,
                                         const QRect &rect, const QString &caption)
{
    auto *box = new controls::CSkinCheckButton(parent);
    box->Create(caption, rect, id);
    box->SetBitmap(401, true);
    // Set again after the bitmap, so the box ends with the caller's rectangle whatever SetBitmap
    // did to its size.
    box->setGeometry(rect);
    box->SetFont(&font);
    box->SetTextAlign(TA_LEFT);
    box->SetBkColor(kBackgroundColor);
    box->SetTextColor(color);
    box->SetHoverTextColor(color);
    box->SetPressedTextColor(color);
    box->SetDisabledTextColor(kDisabledCaptionColor);
    box->SetTextMargins(-1, 1, -1, -1);
    return box;
}

// Built like the check box, but the text colour is fixed to kCaptionColor instead of chosen by the
// caller.
controls::CSkinRadioButton *MakeRadio(QWidget *parent, int id, const LOGFONTW &font, const QRect &rect,
                                      const QString &caption)
{
    auto *radio = new controls::CSkinRadioButton(parent);
    radio->Create(caption, rect, id);
    radio->SetBitmap(393, true);
    radio->setGeometry(rect);
    radio->SetFont(&font);
    radio->SetTextAlign(TA_LEFT);
    radio->SetBkColor(kBackgroundColor);
    radio->SetTextColor(kCaptionColor);
    radio->SetHoverTextColor(kCaptionColor);
    radio->SetPressedTextColor(kCaptionColor);
    radio->SetDisabledTextColor(kDisabledCaptionColor);
    return radio;
}

} // namespace dialogs::look
