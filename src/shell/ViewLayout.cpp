/*
 * Builds the view's font set for a given scale and holds the layout state's special members.
 */
#include "shell/ViewLayout.h"

#include "shell/CFullscreenWnd.h"

namespace shell {

namespace {

LOGFONTW font(const char *face, int weight, int height, int scale)
{
    LOGFONTW f;
    // A negative height asks for character height without internal leading; -12 at scale 2 becomes
    // -24.
    f.lfHeight = height * scale;
    f.lfWeight = weight;
    f.lfQuality = 5;
    f.lfFaceName = QString::fromLatin1(face);
    return f;
}

} // namespace

ViewFonts MakeViewFonts(int scale)
{
    ViewFonts fonts;
    fonts.a = font("Tahoma", FW_BOLD, -12, scale);
    fonts.b = font("Tahoma", FW_NORMAL, -12, scale);
    fonts.bPrime = font("Tahoma", FW_NORMAL, -14, scale);
    fonts.c = font("Arial", FW_BOLD, -16, scale);
    fonts.d = font("Tahoma", FW_NORMAL, -12, scale);
    fonts.e = font("Arial", 900, -12, scale);
    fonts.e.lfPitchAndFamily = 0x12;
    return fonts;
}

// Defined here because the unique_ptr member needs the complete CFullscreenWnd, which the header
// only declares.
ViewLayoutState::ViewLayoutState() = default;
ViewLayoutState::~ViewLayoutState() = default;

} // namespace shell
