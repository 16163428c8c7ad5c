#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

// Showing a stream upright: the turn its display matrix asks for, and the turning of 32-bit
// pictures. Any thread.
namespace platform::av {

// Clockwise quarter turns (0 to 3) that show the stream's pictures upright. Angles between quarter
// turns are rare in practice and take the nearest one; a mirroring in the matrix is not followed.
inline int quarterTurnsOf(const AVStream &stream)
{
    std::size_t size = 0;
    const std::uint8_t *matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(std::int32_t))
        return 0;
    // The matrix's angle is counter-clockwise.
    const double degrees = -av_display_rotation_get(reinterpret_cast<const std::int32_t *>(matrix));
    if (!std::isfinite(degrees))
        return 0;
    const long turns = std::lround(degrees / 90.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

// Whether a turn swaps a picture's width and height.
inline bool swapsSides(int quarterTurns)
{
    return (quarterTurns & 1) != 0;
}

// Copies a picture of 32-bit pixels, `width` x `height`, turned `quarterTurns` clockwise into
// `target` (which is `height` x `width` for an odd count). The two must not overlap.
inline void turnPicture32(const std::uint8_t *source, std::ptrdiff_t sourceStride, int width, int height,
                          int quarterTurns, std::uint8_t *target, std::ptrdiff_t targetStride)
{
    const int turns = ((quarterTurns % 4) + 4) % 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = source + sourceStride * y;
        for (int x = 0; x < width; ++x) {
            int tx = x, ty = y;
            switch (turns) {
            case 1:
                tx = height - 1 - y;
                ty = x;
                break;
            case 2:
                tx = width - 1 - x;
                ty = height - 1 - y;
                break;
            case 3:
                tx = y;
                ty = width - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(target + targetStride * ty + std::ptrdiff_t(tx) * 4, row + std::ptrdiff_t(x) * 4, 4);
        }
    }
}

} // namespace platform::av
