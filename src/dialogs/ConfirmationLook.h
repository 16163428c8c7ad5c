#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace controls {
class CSkinButton;
class CSkinCheckButton;
class CSkinRadioButton;
class CSkinStatic;
} // namespace controls

// The look shared by the small skinned confirmation dialogs: panel colours, the two painting styles
// and the making of their labels, buttons, check boxes and radio buttons. GUI thread.
namespace dialogs::look {

inline constexpr COLORREF kFrameColor = RGB(128, 128, 128);
inline constexpr COLORREF kBackgroundColor = RGB(49, 49, 49);
inline constexpr COLORREF kBandColor = RGB(70, 70, 70);
inline constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
inline constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
inline constexpr int kFrameWidth = 2;
inline constexpr int kBandHeight = 50;

// A font of the dialogs: ClearType, variable pitch, Swiss family.
LOGFONTW Font(const QString &face, int height, int weight = 0);

// Framed panel: a 2-pixel frame around the background, the band at the bottom inside the frame.
void PaintFramedPanel(QPainter &painter, const QRect &client);
// Bordered panel (double-buffered): background, a 3-pixel outline, the band inside a 2-pixel margin.
void PaintBorderedPanel(QPainter &painter, const QRect &client);

// The localised text of key (default when there is no table); upper-cased when asked.
QString Text(const char *key, const char *defaultText, bool upper = false);

controls::CSkinStatic *MakeLabel(QWidget *parent, int id, const LOGFONTW &font, COLORREF color, const QRect &rect,
                                 const QString &text, bool centred);
// A push button of one frame of strip bitmapId (120 x 34 or 114 x 34; that size, empty, without art).
controls::CSkinButton *MakeButton(QWidget *parent, int id, int bitmapId, const LOGFONTW &font, const QString &caption,
                                  COLORREF captionColor = kCaptionColor, bool visible = true);
controls::CSkinCheckButton *MakeCheckBox(QWidget *parent, int id, const LOGFONTW &font, COLORREF color,
                                         const QRect &rect, const QString &caption);
controls::CSkinRadioButton *MakeRadio(QWidget *parent, int id, const LOGFONTW &font, const QRect &rect,
                                      const QString &caption);

} // namespace dialogs::look
