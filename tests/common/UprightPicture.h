#pragma once

#include <QImage>
#include <QString>

// Media whose video carries a display rotation, and the picture the ffmpeg program shows of it.
namespace clipwright::test {

// A stream copy of `source` in `folder` whose video carries the rotation tag `degrees`, made by the
// ffmpeg program; empty (and the running test failed) when it cannot be made.
QString rotatedCopy(const QString &source, int degrees, const QString &folder);

// The first picture of `path` as the ffmpeg program decodes it, turned upright by its display
// matrix; null (and the running test failed) when it cannot be decoded.
QImage uprightFirstPicture(const QString &path);

} // namespace clipwright::test
