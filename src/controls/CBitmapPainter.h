#pragma once

#include <QImage>

namespace controls {

// Painting helpers for the classes that draw art straight into an image (media library tiles,
// the About box). Any thread (images only).
class CBitmapPainter
{
public:
    virtual ~CBitmapPainter() = default;

protected:
    // Premultiplies a bitmap with alpha in place (c = c * a / 255, truncating); others stay.
    static void PremultiplyAlpha(QImage &bitmap);
    // Draws the whole bitmap at (x, y) (a negative x is drawn at 0), cut at the right and bottom
    // limits (0: none; a limit before the start draws nothing). A bitmap with alpha is blended
    // (per-pixel alpha over the destination); any other is copied with black transparent.
    static void DrawBitmap(QImage &dc, const QImage &bitmap, int x, int y, int rightLimit, int bottomLimit);
};

} // namespace controls
