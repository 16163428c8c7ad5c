/*
 * Runs the ffmpeg program through Spawn, once to write a file and once to catch a PNG from its
 * standard output. Failures are recorded without stopping the test, so callers go on and have to
 * check for an empty result.
 */
#include "UprightPicture.h"

#include "Spawn.h"

#include <chrono>

namespace clipwright::test {

namespace {

constexpr std::chrono::milliseconds kBound{60'000};

} // namespace

QString rotatedCopy(const QString &source, int degrees, const QString &folder)
{
    // With 90 degrees this is rotated90.mp4; a second copy at the same angle in the same folder
    // replaces the first, which -y allows without asking.
    const QString target = QStringLiteral("%1/rotated%2.mp4").arg(folder).arg(degrees);
    Spawn run("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                         QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-map"),
                         QStringLiteral("0"), QStringLiteral("-c"), QStringLiteral("copy"),
                         QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(degrees), target});
    const auto made = run.finish(kBound, "ffmpeg making a rotated copy");
    EXPECT_TRUE(made);
    return made ? target : QString();
}

QImage uprightFirstPicture(const QString &path)
{
    // The picture goes to standard output and ffmpeg's messages to standard error, so the captured
    // bytes are the PNG alone.
    Spawn run("ffmpeg",
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
               QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
               QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")},
              Spawn::Output::Capture);
    const auto decoded = run.finish(kBound, "ffmpeg decoding the first picture");
    EXPECT_TRUE(decoded);
    QImage picture;
    // Bytes that are no PNG give a null image, which stays null through the conversion and is
    // caught by the check below.
    if (decoded)
        picture = QImage::fromData(run.output(), "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(picture.isNull()) << "no picture decoded from " << path.toStdString();
    return picture;
}

} // namespace clipwright::test
