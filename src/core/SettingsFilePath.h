#pragma once

#include <QString>

// Where the preferences files lie. Any thread.

// "../../Data/" made absolute against the current folder (with its trailing "/"); empty when that
// path is longer than 1000 characters.
QString GetPortableDataFolder();
// True when the portable data folder exists.
bool IsPortableDataFolderPresent();
// The full path of a preferences file ("config.xml"): in the portable data folder when it exists,
// else in Brindlecove/Clipwright under the user's application data (created when missing). Empty
// when the application data folder cannot be had.
QString GetSettingsFilePath(const QString &bareName);
