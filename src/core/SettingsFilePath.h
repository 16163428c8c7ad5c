#pragma once

#include <QString>

// Where the preferences files lie. Any thread. The program folder, when not given, is the running
// program's own (never the current folder, which any starter of the program may choose).

// "../../Data/" made absolute against the program folder (with its trailing "/"); empty when that
// path is longer than 1000 characters.
QString GetPortableDataFolder(const QString &programFolder = QString());
// True when the portable data folder exists.
bool IsPortableDataFolderPresent(const QString &programFolder = QString());
// The full path of a preferences file ("config.xml"): in the portable data folder when it exists,
// else in Brindlecove/Clipwright under the user's application data (created when missing). Empty
// when the application data folder cannot be had.
QString GetSettingsFilePath(const QString &bareName, const QString &programFolder = QString());
