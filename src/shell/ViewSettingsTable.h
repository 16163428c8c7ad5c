#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

class CSettingsStore;

namespace shell {

enum class SettingKind { Number, Text, Bytes };

// What makes a stored value special; a plain value is read if present and written as it is.
enum SettingFlag : unsigned {
    kSettingPlain = 0,
    // Written but never read back: reading treats it as missing.
    kSettingNotRead = 1u << 0,
    // A missing value sets the option to the row's whenMissing instead of leaving it alone.
    kSettingResetWhenMissing = 1u << 1,
    // Corrected on reading: any value but 0 reads as 1.
    kSettingNonZeroIsOne = 1u << 2,
    // Corrected on reading: 1 reads as 1, any other value as 0.
    kSettingOnlyOneIsOne = 1u << 3,
};

// A value as stored: a number, a text (empty: missing) or bytes (of the row's size).
struct StoredSetting
{
    std::int32_t number = 0;
    QString text;
    QByteArray bytes;
};

// One stored option of Options: where it is stored, what it holds, its value at construction and
// how it is special. A plain number (stored in 32 bits, held in 32 or 8), or a text, is one member of
// Options; any other value reads itself
// through `read` and writes itself through `write` (false: not written this time), with Context for
// what lies outside the options (what is applied once the store is closed, the window's state).
template <class Options, class Context>
struct Setting
{
    const char *section;
    const char *name;
    SettingKind kind;
    std::int32_t Options::*number = nullptr;
    std::uint8_t Options::*byte = nullptr;
    QString Options::*text = nullptr;
    std::int32_t defaultNumber = 0;
    const char *defaultText = "";
    unsigned flags = kSettingPlain;
    std::int32_t whenMissing = 0;
    // Bytes: a stored value of another size is ignored.
    std::uint32_t size = 0;
    void (*read)(Options &, Context &, const StoredSetting &) = nullptr;
    bool (*write)(const Options &, const Context &, StoredSetting &) = nullptr;
};

// The values under "HKEY_CURRENT_USER\Software\Clipwright\<section>\<name>" of one store.
class SettingsValues
{
public:
    explicit SettingsValues(CSettingsStore &store) : m_store(store) {}

    // False when the value is missing, of another type or (bytes) of another size than size;
    // an empty text counts as missing.
    bool read(const char *section, const char *name, SettingKind kind, std::uint32_t size, StoredSetting &value);
    void write(const char *section, const char *name, SettingKind kind, const StoredSetting &value);

private:
    CSettingsStore &m_store;
};

// Reads the rows in table order and takes each value as its flags say.
template <class Options, class Context>
void loadSettings(CSettingsStore &store, std::span<const Setting<Options, Context>> table, Options &options,
                  Context &context)
{
    SettingsValues values(store);
    for (const auto &row : table) {
        StoredSetting value;
        const bool present =
            (row.flags & kSettingNotRead) == 0 && values.read(row.section, row.name, row.kind, row.size, value);
        if (!present) {
            if ((row.flags & kSettingResetWhenMissing) == 0)
                continue;
            value.number = row.whenMissing;
        }
        if (row.flags & kSettingNonZeroIsOne)
            value.number = value.number != 0 ? 1 : 0;
        if (row.flags & kSettingOnlyOneIsOne)
            value.number = value.number == 1 ? 1 : 0;
        if (row.read)
            row.read(options, context, value);
        else if (row.number)
            options.*row.number = value.number;
        else if (row.byte)
            options.*row.byte = static_cast<std::uint8_t>(value.number);
        else if (row.text)
            options.*row.text = value.text;
    }
}

// Writes every row in table order.
template <class Options, class Context>
void saveSettings(CSettingsStore &store, std::span<const Setting<Options, Context>> table, const Options &options,
                  const Context &context)
{
    SettingsValues values(store);
    for (const auto &row : table) {
        StoredSetting value;
        if (row.write) {
            if (!row.write(options, context, value))
                continue;
        } else if (row.number) {
            value.number = options.*row.number;
        } else if (row.byte) {
            value.number = options.*row.byte;
        } else if (row.text) {
            value.text = options.*row.text;
        }
        values.write(row.section, row.name, row.kind, value);
    }
}

// Puts every option that is a member, or a number read through its row, at its value at
// construction.
template <class Options, class Context>
void resetSettings(std::span<const Setting<Options, Context>> table, Options &options, Context &context)
{
    for (const auto &row : table) {
        if (row.number)
            options.*row.number = row.defaultNumber;
        else if (row.byte)
            options.*row.byte = static_cast<std::uint8_t>(row.defaultNumber);
        else if (row.text)
            options.*row.text = QString::fromUtf8(row.defaultText);
        else if (row.kind == SettingKind::Number && row.read)
            row.read(options, context, StoredSetting{row.defaultNumber, {}, {}});
    }
}

} // namespace shell
