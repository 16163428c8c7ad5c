#include "platform/ui/Painting.h"

#include <algorithm>

namespace platform::ui {

QColor ColorFromRef(COLORREF c, int alpha)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

COLORREF RefFromColor(const QColor &c)
{
    return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

QImage Premultiply(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(in[x]);
            o[x] = qRgba(qRed(in[x]) * a / 255, qGreen(in[x]) * a / 255, qBlue(in[x]) * a / 255, a);
        }
    }
    return out;
}

QImage CutBitmapColumns(const QImage &source, int x, int width)
{
    const QRect r = QRect(x, 0, width, source.height()).intersected(source.rect());
    if (r.isEmpty())
        return QImage();
    return source.copy(r);
}

std::vector<QImage> CutStrip(const QImage &strip, int count)
{
    std::vector<QImage> frames;
    if (count <= 0 || strip.isNull())
        return frames;
    const int w = strip.width() / count;
    for (int i = 0; i < count; ++i)
        frames.push_back(CutBitmapColumns(strip, i * w, w));
    return frames;
}

std::vector<QImage> CutStripByWidth(const QImage &strip, int frameWidth)
{
    std::vector<QImage> frames;
    if (frameWidth <= 0 || strip.isNull())
        return frames;
    for (int x = 0; x + frameWidth <= strip.width(); x += frameWidth)
        frames.push_back(strip.copy(x, 0, frameWidth, strip.height()));
    return frames;
}

QImage ApplyColorKey(const QImage &image, COLORREF key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == keyRgb)
                row[x] = 0;
    }
    return out;
}

std::vector<QImage> CutGrid(const QImage &grid, int columns, int rows)
{
    std::vector<QImage> frames;
    if (columns <= 0 || rows <= 0 || grid.isNull())
        return frames;
    const int w = grid.width() / columns;
    const int h = grid.height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            frames.push_back(grid.copy(c * w, r * h, w, h));
    return frames;
}

namespace {

// The overlap of a source rectangle drawn at destTopLeft with both images, in source coordinates.
QRect clipped(const QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect)
{
    QRect src = sourceRect.intersected(source.rect());
    const QPoint shift = destTopLeft - sourceRect.topLeft();
    const QRect inDest = src.translated(shift).intersected(dest.rect());
    return inDest.translated(-shift);
}

} // namespace

void AlphaBlend(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect, int constantAlpha)
{
    const QRect src = clipped(dest, destTopLeft, source, sourceRect);
    if (src.isEmpty())
        return;
    const QImage s = source.format() == QImage::Format_ARGB32_Premultiplied
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The blend works on premultiplied pixels: a straight-alpha destination is converted for it
    // and back after it.
    const QImage::Format destFormat = dest.format();
    if (destFormat != QImage::Format_ARGB32_Premultiplied && destFormat != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int k = std::clamp(constantAlpha, 0, 255);
    const QPoint shift = destTopLeft - sourceRect.topLeft();
    for (int y = src.top(); y <= src.bottom(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(s.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(y + shift.y()));
        for (int x = src.left(); x <= src.right(); ++x) {
            const QRgb sp = in[x];
            QRgb &dp = out[x + shift.x()];
            const int sa = qAlpha(sp) * k / 255;
            const auto mix = [&](int sc, int dc) { return sc * k / 255 + dc * (255 - sa) / 255; };
            dp = qRgba(mix(qRed(sp), qRed(dp)), mix(qGreen(sp), qGreen(dp)), mix(qBlue(sp), qBlue(dp)),
                       destFormat == QImage::Format_RGB32 ? 255 : mix(qAlpha(sp), qAlpha(dp)));
        }
    }
    if (destFormat == QImage::Format_ARGB32)
        dest = dest.convertToFormat(QImage::Format_ARGB32);
}

void TransparentBlit(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect, COLORREF key)
{
    const QRect src = clipped(dest, destTopLeft, source, sourceRect);
    if (src.isEmpty())
        return;
    const QImage s = source.convertToFormat(QImage::Format_RGB32);
    if (dest.format() != QImage::Format_RGB32 && dest.format() != QImage::Format_ARGB32 &&
        dest.format() != QImage::Format_ARGB32_Premultiplied)
        dest = dest.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    const QPoint shift = destTopLeft - sourceRect.topLeft();
    for (int y = src.top(); y <= src.bottom(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(s.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(dest.scanLine(y + shift.y()));
        for (int x = src.left(); x <= src.right(); ++x) {
            if ((in[x] & 0xFFFFFF) != (keyRgb & 0xFFFFFF))
                out[x + shift.x()] = in[x] | 0xFF000000u;
        }
    }
}

} // namespace platform::ui
