/*
 * Supplies two version texts from different sources: the installed version is read from the
 * settings store at run time, the file version comes from a constant built into the program.
 */
#include "core/VersionTexts.h"

#include "core/CSettingsStore.h"

#include <QStringList>

#include <vector>

QString GetInstalledVersion()
{
    QString version = QStringLiteral("Unknown");
    const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Clipwright\\Version");
    CSettingsStore &store = globalSettingsStore();
    std::uint32_t count = 0;
    // The first call passes no buffer and only obtains the count that sizes the buffer for the
    // second.
    if (store.GetString(path, nullptr, &count) && count > 1) {
        std::vector<char16_t> buffer(count);
        if (store.GetString(path, buffer.data(), &count)) {
            const QString text = QString::fromUtf16(buffer.data());
            if (!text.isEmpty())
                version = text;
        }
    }
    return version;
}

QString GetFileVersionString()
{
    // Four numbers, as a version resource holds them.
    QStringList parts = QStringLiteral(CLIPWRIGHT_FILE_VERSION).split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}
