#pragma once

#include "shell/CSheartailAppView.h"

#include "common/TestEnv.h"
#include "core/CSettingsStore.h"

#include <QFile>
#include <QString>

#include <cstdint>

namespace realview {

// What a save of the view's options writes, read back by name from a preferences file of its own
// (the program's store is left alone).
class SavedOptions
{
public:
    explicit SavedOptions(CSheartailAppView &view)
    {
        const QString path = clipwright::test::TestEnv::makeTempDir(QStringLiteral("saved-options")) +
                             QStringLiteral("/preferences.xml");
        QFile file(path);
        // A save forgets the once-only ignoring of trimming errors; reading leaves the view as it was.
        const bool persistIgnore = view.GetPersistIgnoreTrimmingErrors();
        m_saved = file.open(QIODevice::WriteOnly) && file.write("<preferences/>\n") > 0 && file.flush() &&
                  m_store.Open(path) && view.SaveSettings(m_store) == 0;
        view.setPersistIgnoreTrimmingErrors(persistIgnore);
    }

    // The number saved under name, in any of the view's sections; -1 when none is.
    std::int32_t number(const QString &name)
    {
        for (const char *section : {"View", "Controls", "Tools", "PlayBack", "Gif", "Subtitles", "SmartTrimming"}) {
            std::uint32_t value = 0;
            if (m_saved && m_store.GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") +
                                                QLatin1String(section) + u'\\' + name,
                                            &value))
                return static_cast<std::int32_t>(value);
        }
        return -1;
    }

private:
    CSettingsStore m_store;
    bool m_saved = false;
};

// The number a save of the view's options writes under name; -1 when none is.
inline std::int32_t savedOption(CSheartailAppView &view, const QString &name)
{
    return SavedOptions(view).number(name);
}

} // namespace realview
