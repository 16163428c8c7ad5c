#pragma once

#include <QString>

// Copying a settings file (a preferences file given on the command line) into the program's
// settings: its registry values into the registry through the global settings store, its hotkey
// and output-name sections into the preferences files. A file that is missing or not well formed
// imports nothing. User-interface thread, at start-up.

// The values below /preferences/RegistrySettings/<hive>: "i4" values that are not negative,
// "string" and "bin.base64" values; other types are skipped.
void ImportRegistryHive(const QString &path, const QString &hiveName);
// The sections ALL_HOTKEYS and OUTPUT_MASK into config.xml, ALL_HOTKEYS_BATCHMANAGER into
// config_batchManager.xml.
void ImportPreferencesFiles(const QString &path);
// Replaces the target's options element of that type by the settings file's. A target that exists
// but does not load is left alone.
void ImportPreferencesSection(const QString &path, const QString &sectionType, const QString &targetFileName);
