/*
 * Wraps a maker function in a QIconEngine that runs it on the first question it cannot answer
 * alone, and keeps the QIcon it returns. Painting, sizes and pixmaps are then forwarded to that
 * icon through icon(). Only actualSize does work of its own, on screens with a pixel ratio above
 * one.
 */
#include "platform/ui/DeferredIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>

#include <optional>
#include <utility>

namespace platform::ui {

namespace {

class DeferredIconEngine final : public QIconEngine
{
public:
    DeferredIconEngine(std::function<QIcon()> make, DeferredIconKind kind) : m_make(std::move(make)), m_kind(kind) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // At one device pixel per pixel the made icon hands the size straight to its engine.
        if (!(qApp->devicePixelRatio() > 1.0))
            return icon().actualSize(size, mode, state);
        // Above one, the size is in device pixels: the picture of the mode (else the normal one),
        // scaled down to fit.
        QList<QSize> sizes = icon().availableSizes(mode, state);
        if (sizes.isEmpty())
            sizes = icon().availableSizes(QIcon::Normal, state);
        if (sizes.isEmpty())
            sizes = icon().availableSizes(QIcon::Normal, QIcon::Off);
        QSize actual;
        // The largest area wins. With 16x16 and 32x32 available, a request for 24x24 picks 32x32
        // and scales it to 24x24, while a request for 48x48 gets 32x32, since nothing is enlarged.
        for (const QSize &available : sizes) {
            if (available.width() * available.height() > actual.width() * actual.height())
                actual = available;
        }
        if (!actual.isNull() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // QIcon::pixmap takes a size in logical pixels, while size here is in device pixels: 32x32
        // at scale 2 is asked for as 16x16 with ratio 2.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return m_kind == DeferredIconKind::NeverNull ? false : icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // The copy shares an icon already made; a copy taken earlier runs the maker again for itself.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon &icon()
    {
        // An empty maker gives a null icon, which is kept like any other.
        if (!m_icon)
            m_icon = m_make ? m_make() : QIcon();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    DeferredIconKind m_kind;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon DeferredIcon(std::function<QIcon()> make, DeferredIconKind kind)
{
    // The icon takes ownership of its engine.
    return QIcon(new DeferredIconEngine(std::move(make), kind));
}

} // namespace platform::ui
