#pragma once

#include "prefs/HotKeyProfiles.h"
#include "prefs/HotKeyTables.h"

namespace prefs::test {

// The main window's hotkey page model with its built-in profile current.
inline HotKeyProfiles MainPage()
{
    HotKeyProfiles page(kAllHotKeysKey);
    page.InitDefaultProfile(BuildMainDefaultHotKeys());
    page.ResetToDefaultProfile();
    return page;
}

} // namespace prefs::test
