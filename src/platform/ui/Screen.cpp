/*
 * Answers geometry questions from QGuiApplication's current screens, keeping no state; without a
 * screen the rectangles come back null.
 */
#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform::ui {

QRect PrimaryScreenRect()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

QRect VirtualScreenRect()
{
    QRect r;
    // Uniting with a null rectangle yields the other one, so the origin isn't pulled in.
    for (const QScreen *s : QGuiApplication::screens())
        r = r.united(s->geometry());
    return r;
}

QRect WorkArea(QPoint onScreen)
{
    const QScreen *s = QGuiApplication::screenAt(onScreen);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QRect WorkArea()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QPoint OnWorkArea(const QRect &frame)
{
    const QRect area = WorkArea(frame.center());
    if (area.isEmpty())
        return frame.topLeft();
    // QRect's right() and bottom() are inclusive, hence last + 1. On an area 0 to 1919, a frame
    // 800 wide at 1500 moves to 1120; one 2500 wide at -100 moves to 0, but at 300 stays.
    const auto along = [](int at, int size, int first, int last) {
        return std::clamp(at, first, size <= last + 1 - first ? last + 1 - size : last);
    };
    return {along(frame.left(), frame.width(), area.left(), area.right()),
            along(frame.top(), frame.height(), area.top(), area.bottom())};
}

int MonitorCount()
{
    return static_cast<int>(QGuiApplication::screens().size());
}

double DpiScale()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() / 96.0 : 1.0;
}

} // namespace platform::ui
