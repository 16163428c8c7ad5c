#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>

// A font in LOGFONT terms: a negative height is the character height in
// pixels, a positive one the cell height; weight 100-900 (0 = normal).
struct LOGFONTW
{
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    QString lfFaceName;
};

constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_BOLD = 700;
constexpr std::uint8_t DEFAULT_QUALITY = 0;
constexpr std::uint8_t PROOF_QUALITY = 2;
constexpr std::uint8_t NONANTIALIASED_QUALITY = 3;
constexpr std::uint8_t ANTIALIASED_QUALITY = 4;
constexpr std::uint8_t CLEARTYPE_QUALITY = 5;
constexpr std::uint8_t DEFAULT_CHARSET = 1;
constexpr std::uint8_t RUSSIAN_CHARSET = 204;
constexpr std::uint8_t VARIABLE_PITCH = 2;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_SWISS = 0x20;

namespace platform::ui {

// The installed family that stands in for a Windows face: Arial -> Liberation Sans,
// Tahoma and Verdana -> DejaVu Sans, Calibri -> Carlito, MS Sans Serif -> DejaVu Sans; other
// faces stand for themselves.
QString SubstituteFace(const QString &face);

// The Qt font of a LOGFONT (substitute family first, the original face as a fallback name).
// GUI thread (font metrics need the application's font database).
QFont FontFromLogFont(const LOGFONTW &lf);

// Fills the application's font database on a worker thread of the global pool, so that the
// first text the GUI thread measures finds it filled rather than reading the system's font
// configuration itself (which takes a good share of a start). Does nothing after its first call.
// GUI thread, once the application object exists.
void PrepareFontDatabase();

// A LOGFONT with the given face, pixel height (negative = character height) and weight.
LOGFONTW MakeLogFont(const QString &face, int height, int weight = FW_NORMAL, std::uint8_t quality = CLEARTYPE_QUALITY);
// The font in the 92-byte layout files and components exchange: five little-endian 32-bit fields,
// eight bytes, 32 UTF-16 units of face name (at most 31 kept, zero-terminated).
std::array<std::uint8_t, 92> PackLogFont(const LOGFONTW &font);

} // namespace platform::ui
