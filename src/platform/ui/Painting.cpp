/*
 * Cuts skin bitmaps into frames and draws them onto other images by direct pixel access. Callers
 * give logical coordinates; the code multiplies them by the whole-number pixel ratio before it
 * touches pixels, and the cutting functions share copyLogical for that. The two drawing functions
 * clip first, then loop over the overlap, and leave the work to a painter when source and
 * destination ratios differ. Both may replace the destination image with one of another format.
 */
#include "platform/ui/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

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

// Input that is already premultiplied is first converted back to straight alpha, so it is not
// multiplied twice. Division truncates: a channel of 200 at alpha 128 becomes 200 * 128 / 255 =
// 100.
QImage Premultiply(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage src = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    // A newly built QImage has ratio 1, so the source's ratio must be copied or the result would
    // count as larger in logical pixels.
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Art is mostly opaque or clear: those pixels need no arithmetic.
            if (a == 255)
                o[x] = in[x];
            else if (a == 0)
                o[x] = 0;
            else
                o[x] = qRgba(qRed(in[x]) * a / 255, qGreen(in[x]) * a / 255, qBlue(in[x]) * a / 255, a);
        }
    }
    return out;
}

int PixelRatio(const QImage &image)
{
    // Fractional ratios are rounded, so 1.25 counts as 1 and 1.5 as 2. The lower bound of 1 keeps
    // LogicalSize from dividing by zero.
    return std::max(1, static_cast<int>(std::lround(image.devicePixelRatio())));
}

QSize LogicalSize(const QImage &image)
{
    const int r = PixelRatio(image);
    return QSize(image.width() / r, image.height() / r);
}

namespace {

// A part of an image given in logical pixels, with the image's ratio kept.
QImage copyLogical(const QImage &source, const QRect &logical)
{
    const int r = PixelRatio(source);
    // Scaling comes before clipping because source.rect() is in device pixels. A rectangle wholly
    // outside the source, or one without width or height, gives a null image.
    const QRect px = QRect(logical.topLeft() * r, logical.size() * r).intersected(source.rect());
    if (px.isEmpty())
        return QImage();
    QImage part = source.copy(px);
    part.setDevicePixelRatio(source.devicePixelRatio());
    return part;
}

} // namespace

QImage CutBitmapColumns(const QImage &source, int x, int width)
{
    return copyLogical(source, QRect(x, 0, width, LogicalSize(source).height()));
}

std::vector<QImage> CutStrip(const QImage &strip, int count)
{
    std::vector<QImage> frames;
    if (count <= 0 || strip.isNull())
        return frames;
    // A strip 100 wide with count 3 gives frames of 33 at 0, 33 and 66, and column 99 is left out.
    // If count exceeds the width, w is 0 and the result still has count entries, all null images.
    const int w = LogicalSize(strip).width() / count;
    for (int i = 0; i < count; ++i)
        frames.push_back(CutBitmapColumns(strip, i * w, w));
    return frames;
}

std::vector<QImage> CutStripByWidth(const QImage &strip, int frameWidth)
{
    std::vector<QImage> frames;
    if (frameWidth <= 0 || strip.isNull())
        return frames;
    const QSize size = LogicalSize(strip);
    // With a width of 50 and frames of 21, frames start at 0 and 21; the next would end at 63, so
    // the loop stops.
    for (int x = 0; x + frameWidth <= size.width(); x += frameWidth)
        frames.push_back(copyLogical(strip, QRect(x, 0, frameWidth, size.height())));
    return frames;
}

QImage ApplyColorKey(const QImage &image, COLORREF key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // COLORREF holds red in the low byte and QRgb holds it in the third, so the key is rebuilt:
    // 0x0000FF becomes 0xFF0000. Masking off the top byte makes the comparison ignore alpha.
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
    const QSize size = LogicalSize(grid);
    const int w = size.width() / columns;
    const int h = size.height() / rows;
    // Row-major order puts the frame of row r and column c at index r * columns + c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            frames.push_back(copyLogical(grid, QRect(c * w, r * h, w, h)));
    return frames;
}

namespace {

// The overlap of a source rectangle drawn at destTopLeft with both images, in source coordinates.
QRect clipped(const QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect)
{
    // All values here are device pixels. For a 10 x 10 source rectangle at (0, 0) drawn at (-4,
    // 0), shift is (-4, 0); the overlap covers destination columns 0 to 5, which map back to
    // source columns 4 to 9.
    QRect src = sourceRect.intersected(source.rect());
    const QPoint shift = destTopLeft - sourceRect.topLeft();
    const QRect inDest = src.translated(shift).intersected(dest.rect());
    return inDest.translated(-shift);
}

} // namespace

namespace {

// Draws with a painter where the two images' ratios differ (no exact per-pixel rule then).
void paintScaled(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect)
{
    QPainter painter(&dest);
    // The painter applies the destination's own ratio, so the target stays logical, while the
    // source rectangle must be given in the source's device pixels.
    const int r = PixelRatio(source);
    painter.drawImage(QRect(destTopLeft, sourceRect.size()), source,
                      QRect(sourceRect.topLeft() * r, sourceRect.size() * r));
}

} // namespace

void AlphaBlend(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &logicalSourceRect,
                int constantAlpha)
{
    if (PixelRatio(dest) != PixelRatio(source)) {
        paintScaled(dest, destTopLeft, source, logicalSourceRect);
        return;
    }
    const int ratio = PixelRatio(source);
    destTopLeft *= ratio;
    const QRect sourceRect(logicalSourceRect.topLeft() * ratio, logicalSourceRect.size() * ratio);
    const QRect src = clipped(dest, destTopLeft, source, sourceRect);
    if (src.isEmpty())
        return;
    // The loop reads raw 32-bit premultiplied values, so any other source format is converted into
    // a copy and the caller's image stays as it was.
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
            // The constant alpha scales the source's colour and its alpha alike. With k = 128, a
            // premultiplied channel of 100 at alpha 128 over 200 gives sa = 64 and 50 + 200 * 191
            // / 255 = 50 + 149 = 199.
            const int sa = qAlpha(sp) * k / 255;
            const auto mix = [&](int sc, int dc) { return sc * k / 255 + dc * (255 - sa) / 255; };
            dp = qRgba(mix(qRed(sp), qRed(dp)), mix(qGreen(sp), qGreen(dp)), mix(qBlue(sp), qBlue(dp)),
                       destFormat == QImage::Format_RGB32 ? 255 : mix(qAlpha(sp), qAlpha(dp)));
        }
    }
    // Only ARGB32 is converted back; a destination that came in any other converted format stays
    // premultiplied ARGB32.
    if (destFormat == QImage::Format_ARGB32)
        dest = dest.convertToFormat(QImage::Format_ARGB32);
}

void TransparentBlit(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &logicalSourceRect,
                     COLORREF key)
{
    const int ratio = PixelRatio(source);
    if (PixelRatio(dest) != ratio) {
        // Key pixels are cleared before scaling, since the painter knows nothing of the key
        // colour.
        paintScaled(dest, destTopLeft, ApplyColorKey(source, key), logicalSourceRect);
        return;
    }
    destTopLeft *= ratio;
    const QRect sourceRect(logicalSourceRect.topLeft() * ratio, logicalSourceRect.size() * ratio);
    const QRect src = clipped(dest, destTopLeft, source, sourceRect);
    if (src.isEmpty())
        return;
    // RGB32 gives one pixel layout for the key comparison, and source alpha plays no part in the
    // copy.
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
            // Pixels are replaced, not blended. Setting the top byte makes them opaque, which is
            // valid in straight and premultiplied destinations alike.
            if ((in[x] & 0xFFFFFF) != (keyRgb & 0xFFFFFF))
                out[x + shift.x()] = in[x] | 0xFF000000u;
        }
    }
}

} // namespace platform::ui
