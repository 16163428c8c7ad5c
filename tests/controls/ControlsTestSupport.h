#pragma once

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace controls::test {

using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

// A parent window that records every message it gets.
class Recorder : public QWidget, public platform::ui::Window
{
public:
    explicit Recorder(QWidget *parent = nullptr) : QWidget(parent)
    {
        resize(400, 300);
        Attach(this);
    }
    struct Seen
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;
    std::function<void(const Seen &)> onMessage;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SHOWWINDOW && message != WM_MOVE && message != WM_SIZE && message != WM_SETFOCUS &&
            message != WM_KILLFOCUS && message != WM_ENABLE) {
            seen.push_back({message, wParam, lParam});
            if (onMessage)
                onMessage(seen.back());
        }
        return Window::WindowProc(message, wParam, lParam);
    }
    int count(UINT message, int low = -1) const
    {
        int n = 0;
        for (const Seen &s : seen)
            if (s.message == message && (low < 0 || LOWORD(s.wParam) == low))
                ++n;
        return n;
    }
    // Serves the posted messages waiting for delivery.
    static void pump()
    {
        EXPECT_TRUE(waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, kWaitBound,
                            "the posted messages served"));
    }
};

inline void mouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons held = Qt::LeftButton,
                  Qt::MouseButton button = Qt::LeftButton)
{
    static quint64 stamp = 5000;
    if (type == QEvent::MouseMove)
        button = Qt::NoButton;
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held, Qt::NoModifier);
    e.setTimestamp(++stamp);
    QApplication::sendEvent(w, &e);
}
inline void press(QWidget *w, QPoint p)
{
    mouse(w, QEvent::MouseButtonPress, p);
}
inline void release(QWidget *w, QPoint p)
{
    mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}
inline void move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::NoButton)
{
    mouse(w, QEvent::MouseMove, p, held);
}
inline void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

using clipwright::test::writeFile;

// Where a test saves a picture for review by eye, named with the screen's pixel ratio.
inline QString reviewPathAtRatio(const QString &name)
{
    return clipwright::test::reviewPath(QStringLiteral("%1@%2x").arg(name).arg(platform::ui::Resources::PixelRatio()));
}

inline QByteArray solidSvg(int w, int h, const char *fill = "#464646")
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                          "<rect width='%1' height='%2' fill='%3'/></svg>")
        .arg(w)
        .arg(h)
        .arg(QLatin1String(fill))
        .toUtf8();
}

// Points the skin at a folder for one test and restores the default after it.
struct SkinRoot
{
    explicit SkinRoot(const QString &root) { platform::ui::Resources::SetRoot(root); }
    ~SkinRoot()
    {
        platform::ui::Resources::SetRoot(QString());
        platform::ui::Resources::SetMode(platform::ui::SkinMode::Normal);
    }
};

// A pixel of a grabbed picture, addressed in logical coordinates.
inline QColor pixelAt(const QImage &image, QPoint logical)
{
    return image.pixelColor(logical * static_cast<int>(image.devicePixelRatio()));
}

// The part of a grabbed picture inside a logical rectangle.
inline QImage regionOf(const QImage &image, const QRect &logical)
{
    const int ratio = static_cast<int>(image.devicePixelRatio());
    return image.copy(QRect(logical.topLeft() * ratio, logical.size() * ratio));
}

// How many pixels of a grabbed picture inside a logical rectangle have the colour, give or take a
// little: anti-aliased text reaches its own colour only in its stems.
inline int countNear(const QImage &image, const QRect &logical, const QColor &colour, int tolerance = 24)
{
    const int ratio = static_cast<int>(image.devicePixelRatio());
    const QRect area = QRect(logical.topLeft() * ratio, logical.size() * ratio).intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    }
    return n;
}

// The program's own art, from the source tree.
inline QString programSkin()
{
    return clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin");
}

} // namespace controls::test
