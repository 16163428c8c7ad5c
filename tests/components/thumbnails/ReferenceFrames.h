#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Every picture of a file's first (or n-th) video stream, decoded front to back by plain FFmpeg
// calls, with times counted from the file's first timestamp as the library counts them: the
// answers the thumbnail library's shots are compared with.
struct ReferencePicture
{
    std::int64_t time = 0; // 100-ns units
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // top-down rows, display size
};

std::vector<ReferencePicture> decodeAllPictures(const QString &path);

// The picture shown at a time: the last starting at or before it, the first before any.
const ReferencePicture &pictureAt(const std::vector<ReferencePicture> &pictures, std::int64_t time);

// Peak signal-to-noise ratio of two equally sized BGRA images over their colour bytes (dB; 100
// for identical images).
double psnr(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b);
