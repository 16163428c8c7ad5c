#pragma once

#include "controls/CSkinButton.h"
#include "platform/ui/Painting.h"

// What the settings pages share of their look.
namespace prefs::look {

inline constexpr COLORREF kPageColor = RGB(49, 49, 49);
inline constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
inline constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);
inline constexpr COLORREF kEditFrameColor = RGB(26, 26, 26);

// Push-button captions: the caption colour in every state but disabled.
inline void SetCaptionColours(controls::CSkinButton &button)
{
    button.SetTextColor(kCaptionColor);
    button.SetHoverTextColor(kCaptionColor);
    button.SetPressedTextColor(kCaptionColor);
    button.SetDisabledTextColor(kDisabledCaptionColor);
}

} // namespace prefs::look
