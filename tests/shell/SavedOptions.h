#pragma once

#include "shell/CSheartailAppView.h"

#include "common/TestEnv.h"
#include "core/CSettingsStore.h"

#include <QFile>
#include <QString>

#include <cstdint>

namespace realview {

// The number a save of the view's options writes under name, read back from a preferences file
// of its own (the program's store is left alone); -1 when the save writes no number of that name.
inline std::int32_t savedOption(CSheartailAppView &view, const QString &name)
{
    const QString path =
        clipwright::test::TestEnv::makeTempDir(QStringLiteral("saved-options")) + QStringLiteral("/preferences.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("<preferences/>\n") < 0)
            return -1;
    }
    CSettingsStore store;
    if (!store.Open(path))
        return -1;
    view.SaveSettings(store);
    for (const char *section : {"View", "Controls", "Tools", "PlayBack", "Gif", "Subtitles", "SmartTrimming"}) {
        std::uint32_t value = 0;
        if (store.GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(section) +
                               u'\\' + name,
                           &value))
            return static_cast<std::int32_t>(value);
    }
    return -1;
}

} // namespace realview
