#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Internal to the registry layer: the key tree of one hive file and its .reg text form.
namespace platform::registry::detail {

struct RegValue
{
    QString name;
    std::uint32_t type = 0;
    QByteArray data;
};

// One key: sub-keys kept in case-insensitive name order, values in creation order.
struct RegKey
{
    QString name;
    std::vector<std::unique_ptr<RegKey>> subKeys;
    std::vector<RegValue> values;

    RegKey *findSubKey(const QString &name) const;
    RegKey *addSubKey(const QString &name);
    bool removeSubKey(const QString &name);
    RegValue *findValue(const QString &name);
    void setValue(const QString &name, std::uint32_t type, const QByteArray &data);
    bool removeValue(const QString &name);
};

struct ParseReport
{
    bool damaged = false;
    int firstBadLine = 0; // 1-based
    QString problem;
};

// Parses .reg text into the given roots (keys under other roots are a damage). What parses is kept
// even when the text is damaged.
ParseReport parseHiveText(const QByteArray &bytes, const std::vector<RegKey *> &roots);
// The .reg text of the roots: the header line, then every key that has values or no sub-keys,
// with its values, each block followed by an empty line.
QByteArray formatHiveText(const std::vector<const RegKey *> &roots);

} // namespace platform::registry::detail
