#pragma once

#include "platform/ui/Window.h"

class QWidget;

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

// The splash dialog's bitmap and how long it stays.
constexpr int IDB_SPLASH = 176;
constexpr int kSplashDurationMs = 2000;

// Starts rendering the splash bitmap on a worker thread, for StartSplashThread's first paint to
// take when it comes. GUI thread.
void PrepareSplashArt();

// Shows the splash dialog (bitmap 176, 425 x 159, topmost, captioned with the product name,
// centred on the screen) and paints it at once, so that it shows while start-up goes on; returns
// without waiting. Clicks do nothing; Enter or Escape close it at once, else it closes itself
// after kSplashDurationMs. The window deletes itself when it closes. GUI thread.
QWidget *StartSplashThread();
