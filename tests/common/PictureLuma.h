#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace mediatest {

// The luma plane of a shown RGB picture (limited range), rows packed, as the decoder's planes hold it.
inline std::vector<std::uint8_t> luma(const QImage &picture)
{
    std::vector<std::uint8_t> plane;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            plane.push_back(static_cast<std::uint8_t>(
                16 + ((66 * qRed(row[x]) + 129 * qGreen(row[x]) + 25 * qBlue(row[x]) + 128) >> 8)));
    }
    return plane;
}

} // namespace mediatest
