#pragma once

#include "prefs/HotKeyAction.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace prefs {

// The option keys of the two hotkey pages in the preferences files.
inline const QString kAllHotKeysKey = QStringLiteral("ALL_HOTKEYS");
inline const QString kBatchManagerHotKeysKey = QStringLiteral("ALL_HOTKEYS_BATCHMANAGER");

// The built-in assignments of the main window (34 rows) and of the batch manager (9 rows), named in
// the current interface language. User interface thread (the names come from the language object).
std::vector<HotKeyAction> BuildMainDefaultHotKeys();
std::vector<HotKeyAction> BuildBatchManagerDefaultHotKeys();

// The localised text of an action by its string resource id, the resource as default; empty for an
// id of neither table.
QString GetActionName(std::uint32_t stringResourceId);

// The text of a key with its modifiers ("Ctrl + Shift + A"); empty for no key and for the keys that
// have no name (VK_CANCEL, VK_PAUSE).
QString FormatHotKeyName(std::uint16_t virtualKey, std::uint16_t modifiers);

// The name of the built-in profile in the current language.
QString DefaultProfileName();

// A menu item's text with its key text: cut before the first tab, then a tab and the key text.
QString MenuTextWithKey(const QString &itemText, const QString &keyName);

} // namespace prefs
