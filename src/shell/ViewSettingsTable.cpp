/*
 * Moves single settings between the typed calls of the settings store and StoredSetting, choosing
 * the call by the setting's kind. The load and save templates pass table rows through here, and a
 * false from read is what makes them treat a value as missing.
 */
#include "shell/ViewSettingsTable.h"

#include "core/CSettingsStore.h"

#include <vector>

namespace shell {

namespace {

// For "View" and "ShowMenu" the path ends in \View\ShowMenu. Both parts are taken as Latin-1.
QString valuePath(const char *section, const char *name)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\") + QLatin1String(section) + u'\\' +
           QLatin1String(name);
}

} // namespace

bool SettingsValues::read(const char *section, const char *name, SettingKind kind, std::uint32_t size,
                          StoredSetting &value)
{
    const QString path = valuePath(section, name);
    switch (kind) {
    case SettingKind::Number: {
        std::uint32_t number = 0;
        if (!m_store.GetDWORD(path, &number))
            return false;
        // Keeps the 32 bits: a stored 0xFFFFFFFF reads as -1, and write casts it back.
        value.number = static_cast<std::int32_t>(number);
        return true;
    }
    case SettingKind::Text: {
        // Length first, then the text.
        std::uint32_t count = 0;
        // The count includes the closing zero, so 1 means an empty text.
        if (!m_store.GetString(path, nullptr, &count) || count <= 1)
            return false;
        std::vector<char16_t> text(count);
        if (!m_store.GetString(path, text.data(), &count))
            return false;
        value.text = QString::fromUtf16(text.data()).left(static_cast<qsizetype>(text.size()));
        return !value.text.isEmpty();
    }
    case SettingKind::Bytes: {
        std::uint32_t stored = 0;
        // A size mismatch is rejected before any buffer is filled.
        if (!m_store.GetBinary(path, nullptr, &stored) || stored != size)
            return false;
        value.bytes.resize(static_cast<qsizetype>(size));
        std::uint32_t count = size;
        return m_store.GetBinary(path, value.bytes.data(), &count) && count == size;
    }
    }
    return false;
}

// Reports nothing to the caller about a value that could not be stored.
void SettingsValues::write(const char *section, const char *name, SettingKind kind, const StoredSetting &value)
{
    const QString path = valuePath(section, name);
    switch (kind) {
    case SettingKind::Number:
        m_store.SetDWORD(path, static_cast<std::uint32_t>(value.number));
        break;
    case SettingKind::Text:
        m_store.SetString(path, value.text);
        break;
    case SettingKind::Bytes:
        m_store.SetBinary(path, value.bytes.constData(), static_cast<std::uint32_t>(value.bytes.size()));
        break;
    }
}

} // namespace shell
