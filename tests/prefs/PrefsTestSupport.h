/*
 * Gives the tests a hotkey page model with its built-in profile selected, and reads and writes
 * whole files as raw bytes, so comparisons see line ends unchanged.
 */
#pragma once

#include "prefs/HotKeyProfiles.h"
#include "prefs/HotKeyTables.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace prefs::test {

// The main window's hotkey page model with its built-in profile current.
inline HotKeyProfiles MainPage()
{
    HotKeyProfiles page(kAllHotKeysKey);
    page.InitDefaultProfile(BuildMainDefaultHotKeys());
    page.ResetToDefaultProfile();
    return page;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failure here leaves just this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace prefs::test
