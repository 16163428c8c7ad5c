#pragma once

#include "platform/ui/Window.h"

// The frame's bitmap splash window. Start-up switches it off before the frame exists and nothing
// switches it on, so it never shows; the splash dialog of StartSplashThread is the program's only
// splash. GUI thread.
class CSplashWnd
{
public:
    static void EnableSplashScreen(bool enable);
    static bool IsSplashScreenEnabled();
    // While a splash window exists a key or mouse-button press hides it and is consumed.
    static bool PreTranslateAppMessage(const platform::ui::Msg &msg);
};

// Shows the splash dialog (425 x 159, topmost, captioned with the product name) without waiting:
// it closes itself after 2,000 ms or on a click. GUI thread.
void StartSplashThread();
