#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QRect>

#include <algorithm>

namespace dialogs {

// Dialog units to pixels by the interface font's average character width and height, so that a
// time code fits its edit. GUI thread.
inline QRect fontDialogUnits(int x, int y, int w, int h)
{
    const QFontMetrics fm(QApplication::font());
    const int cx = std::max(6, fm.horizontalAdvance(QStringLiteral("0123456789")) / 10 + 1);
    const int cy = std::max(13, fm.height());
    return QRect(x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8);
}

} // namespace dialogs
