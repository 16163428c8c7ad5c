#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// Colours as the program writes them: COLORREF 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c)
{
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GetGValue(COLORREF c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t GetBValue(COLORREF c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
// An unset colour, where a caller passes -1.
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

namespace platform::ui {

// Bitmap helpers of the skinned controls: strips, premultiplied alpha and colour-key blits.
// Images are QImage; 32-bit images with alpha are Format_ARGB32_Premultiplied after Premultiply.
// Coordinates and sizes are logical pixels: an image rendered for a high-density screen carries
// its device pixel ratio, and every cut keeps it. Any thread (no widgets involved).

// The whole-number device pixel ratio of an image (1 for plain images).
int PixelRatio(const QImage &image);
// The image's size in logical pixels.
QSize LogicalSize(const QImage &image);

QColor ColorFromRef(COLORREF c, int alpha = 255);
COLORREF RefFromColor(const QColor &c);

// Premultiplies every pixel with the exact integer rule c = c * a / 255 (truncating), alpha kept.
// The result is Format_ARGB32_Premultiplied; images without alpha come back as they are.
QImage Premultiply(const QImage &image);

// Columns [x, x + width) of the source, all rows, in the source's format (clipped to the source).
QImage CutBitmapColumns(const QImage &source, int x, int width);
// A strip of equal frames left to right: frame width = width / count (rounded down; the last
// columns are ignored).
std::vector<QImage> CutStrip(const QImage &strip, int count);
// A grid of rows x columns equal frames (check and radio buttons: two rows of four), row by row.
std::vector<QImage> CutGrid(const QImage &grid, int columns, int rows);

// Frames of a fixed width, left to right (icon strips: 21-pixel menu icons); a last partial frame
// is dropped.
std::vector<QImage> CutStripByWidth(const QImage &strip, int frameWidth);
// The image with every pixel of the key colour made transparent (Format_ARGB32).
QImage ApplyColorKey(const QImage &image, COLORREF key);

// AlphaBlend with AC_SRC_OVER and per-pixel alpha over a destination: src premultiplied,
// dst = src * k / 255 + dst * (255 - srcAlpha * k / 255) / 255 per channel, k the constant alpha.
// The source rectangle is drawn at destTopLeft without stretching; the destination is clipped.
// Both images at the same ratio follow the rule pixel for pixel; at different ratios the source
// is scaled with a painter.
void AlphaBlend(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect,
                int constantAlpha = 255);
// TransparentBlt: copies the source rectangle to destTopLeft except pixels of the key colour.
void TransparentBlit(QImage &dest, QPoint destTopLeft, const QImage &source, const QRect &sourceRect, COLORREF key);

} // namespace platform::ui
