/*
 * Turns LOGFONT records into Qt fonts and into a fixed byte record. FontFromLogFont passes the
 * face through SubstituteFace, builds a list of families to try in order, then maps weight, style
 * flags, quality and height onto the QFont. PackLogFont writes the same record at fixed offsets.
 * PrepareFontDatabase stands apart from both and only warms Qt's database.
 */
#include "platform/ui/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::ui {

QString SubstituteFace(const QString &face)
{
    struct Pair
    {
        const char *windows;
        const char *here;
    };
    static const Pair kPairs[] = {
        {"Arial", "Liberation Sans"}, {"Tahoma", "DejaVu Sans"},        {"Verdana", "DejaVu Sans"},
        {"Calibri", "Carlito"},       {"MS Sans Serif", "DejaVu Sans"}, {"Microsoft Sans Serif", "DejaVu Sans"},
    };
    for (const Pair &p : kPairs)
        if (face.compare(QLatin1String(p.windows), Qt::CaseInsensitive) == 0)
            return QLatin1String(p.here);
    return face;
}

void PrepareFontDatabase()
{
    static bool started = false;
    // The exchange stores true and yields the old value, so only the first call gets past this
    // line.
    if (std::exchange(started, true))
        return;
    // The database takes its own lock: a GUI-thread lookup that comes first waits for the fill
    // instead of starting another. The application object waits for the pool before it goes.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
}

QFont FontFromLogFont(const LOGFONTW &lf)
{
    QFont font;
    const QString face = lf.lfFaceName.isEmpty() ? QStringLiteral("Arial") : lf.lfFaceName;
    const QString family = SubstituteFace(face);
    QStringList families{family};
    if (family != face)
        families << face;
    // Last resort for faces not installed: "Calibri" gives Carlito, Calibri, DejaVu Sans.
    families << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    // Zero and negative weights become 400; the clamp keeps the rest within the 1 to 1000 that
    // QFont accepts, so 1200 becomes 1000.
    font.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? FW_NORMAL : std::clamp(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    switch (lf.lfQuality) {
    case NONANTIALIASED_QUALITY:
        font.setStyleStrategy(QFont::NoAntialias);
        break;
    case ANTIALIASED_QUALITY:
    case CLEARTYPE_QUALITY:
        font.setStyleStrategy(QFont::PreferAntialias);
        break;
    default:
        break;
    }
    if (lf.lfHeight < 0) {
        font.setPixelSize(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A cell height: the largest character height whose line fits in it.
        int px = lf.lfHeight;
        font.setPixelSize(px);
        // Shrinks one pixel at a time, since line height is usually larger than the pixel size. It
        // stops at 1 even if that line is still too tall.
        while (px > 1 && QFontMetrics(font).height() > lf.lfHeight)
            font.setPixelSize(--px);
    } else {
        font.setPixelSize(12);
    }
    return font;
}

LOGFONTW MakeLogFont(const QString &face, int height, int weight, std::uint8_t quality)
{
    LOGFONTW lf;
    lf.lfFaceName = face;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    return lf;
}

std::array<std::uint8_t, 92> PackLogFont(const LOGFONTW &font)
{
    std::array<std::uint8_t, 92> bytes{};
    const std::int32_t ints[5] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
    std::memcpy(bytes.data(), ints, sizeof ints);
    const std::uint8_t flags[8] = {font.lfItalic,     font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                                   font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::memcpy(bytes.data() + 20, flags, sizeof flags);
    const QString face = font.lfFaceName.left(31);
    // Up to 31 units fill bytes 28 to 89; the zeroed array leaves at least bytes 90 and 91 as the
    // terminator.
    std::memcpy(bytes.data() + 28, face.utf16(), static_cast<std::size_t>(face.size()) * 2);
    return bytes;
}

} // namespace platform::ui
