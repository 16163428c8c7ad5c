#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::ui {

QRect PrimaryScreenRect()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

QRect VirtualScreenRect()
{
    QRect r;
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
