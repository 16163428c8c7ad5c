#include "core/ModuleFileVersion.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <cstdint>
#include <cstring>

namespace {

// The section every module of the build carries (cmake/ModuleVersion.cpp.in): an eight-byte
// mark, then the four version numbers as little-endian 16-bit values.
constexpr char kVersionSection[] = ".clipwright.version";
constexpr char kVersionMark[8] = {'C', 'W', 'V', 'E', 'R', 'S', 'N', '1'};
constexpr qint64 kVersionBytes = 16;

// A little-endian unsigned number of `bytes` bytes at `at` of a block already read.
std::uint64_t number(const QByteArray &block, qsizetype at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(block[at + i]);
    return value;
}

// Exactly `size` bytes at `offset`, or an empty block when the file does not hold them.
QByteArray readAt(QIODevice &file, std::uint64_t offset, std::uint64_t size)
{
    const std::uint64_t fileSize = static_cast<std::uint64_t>(file.size());
    if (size == 0 || offset > fileSize || size > fileSize - offset || !file.seek(static_cast<qint64>(offset)))
        return QByteArray();
    QByteArray block = file.read(static_cast<qint64>(size));
    return block.size() == static_cast<qsizetype>(size) ? block : QByteArray();
}

} // namespace

QString ReadModuleVersion(QIODevice &file)
{
    // The ELF header: class (32 or 64 bits), little-endian data, then where the section headers
    // lie and which of them holds the section names.
    const QByteArray header = readAt(file, 0, 64);
    if (header.size() < 52 || !header.startsWith("\x7f" "ELF") || header[5] != 1)
        return QString();
    const bool wide = header[4] == 2;
    if (!wide && header[4] != 1)
        return QString();
    const std::uint64_t tableOffset = wide ? number(header, 0x28, 8) : number(header, 0x20, 4);
    const std::uint64_t entrySize = number(header, wide ? 0x3A : 0x2E, 2);
    const std::uint64_t count = number(header, wide ? 0x3C : 0x30, 2);
    const std::uint64_t namesIndex = number(header, wide ? 0x3E : 0x32, 2);
    const std::uint64_t minimumEntry = wide ? 64 : 40;
    if (entrySize < minimumEntry || count == 0 || namesIndex >= count)
        return QString();
    const QByteArray table = readAt(file, tableOffset, entrySize * count);
    if (table.isEmpty())
        return QString();

    struct Section
    {
        std::uint64_t name, offset, size;
    };
    auto section = [&](std::uint64_t index) {
        const qsizetype at = static_cast<qsizetype>(index * entrySize);
        if (wide)
            return Section{number(table, at, 4), number(table, at + 0x18, 8), number(table, at + 0x20, 8)};
        return Section{number(table, at, 4), number(table, at + 0x10, 4), number(table, at + 0x14, 4)};
    };
    const Section namesSection = section(namesIndex);
    const QByteArray names = readAt(file, namesSection.offset, namesSection.size);
    const qsizetype wanted = static_cast<qsizetype>(sizeof kVersionSection); // with its terminating zero
    for (std::uint64_t i = 0; i < count && !names.isEmpty(); ++i) {
        const Section candidate = section(i);
        if (candidate.name >= static_cast<std::uint64_t>(names.size()) ||
            static_cast<std::uint64_t>(names.size()) - candidate.name < static_cast<std::uint64_t>(wanted) ||
            std::memcmp(names.constData() + candidate.name, kVersionSection, sizeof kVersionSection) != 0)
            continue;
        if (candidate.size < kVersionBytes)
            return QString();
        const QByteArray version = readAt(file, candidate.offset, kVersionBytes);
        if (version.isEmpty() || std::memcmp(version.constData(), kVersionMark, sizeof kVersionMark) != 0)
            return QString();
        return QStringLiteral("%1.%2.%3.%4")
            .arg(number(version, 8, 2))
            .arg(number(version, 10, 2))
            .arg(number(version, 12, 2))
            .arg(number(version, 14, 2));
    }
    return QString();
}

QString GetModuleFileVersion(const QString &modulePath)
{
    if (modulePath.isEmpty())
        return QString();
    QFile file(modulePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return ReadModuleVersion(file);
}
