#pragma once

#include "platform/ui/Painting.h"

#include <array>

class QApplication;

namespace platform::ui {

// The program's one flat dark look for the standard widgets (bodies RGB(49,49,49), bands
// RGB(70,70,70), text RGB(230,230,230), highlight RGB(251,164,50)). Call once at start-up.
void ApplyProgramLook(QApplication &app);

// The skin art's palette: every colour of the art under resources/skin is one of these (the art
// script holds the same list). Darkest first.
struct SkinColor
{
    const char *name;
    COLORREF color;
};
inline constexpr std::array<SkinColor, 12> kSkinPalette{{
    {"line", RGB(0x1A, 0x1A, 0x1A)},
    {"body", RGB(0x31, 0x31, 0x31)},
    {"pressed", RGB(0x3C, 0x3C, 0x3C)},
    {"band", RGB(0x46, 0x46, 0x46)},
    {"hover", RGB(0x53, 0x53, 0x53)},
    {"frame", RGB(0x80, 0x80, 0x80)},
    {"frameHover", RGB(0xA6, 0xA6, 0xA6)},
    {"message", RGB(0xE6, 0xE6, 0xE6)},
    {"caption", RGB(0xF2, 0xF2, 0xF2)},
    {"accentPressed", RGB(0xD9, 0x86, 0x1C)},
    {"accent", RGB(0xFB, 0xA4, 0x32)},
    {"accentHover", RGB(0xFC, 0xB9, 0x5F)},
}};

} // namespace platform::ui
