/*
 * Looks up texts by number in a table that is parsed from an embedded resource on the first
 * request and kept from then on.
 */
#include "core/ResourceStrings.h"

#include <QFile>
#include <QHash>

namespace {

constexpr qsizetype kMaxLength = 1023;

// A backslash at the very end stays; before a character other than n or t it is dropped, so a
// doubled backslash gives one.
QString unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            result.append(text[i]);
            continue;
        }
        const QChar next = text[++i];
        result.append(next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next);
    }
    return result;
}

// Read once from the resource compiled into the program; immutable afterwards.
const QHash<std::uint32_t, QString> &table()
{
    static const QHash<std::uint32_t, QString> entries = [] {
        QHash<std::uint32_t, QString> result;
        QFile file(QStringLiteral(":/clipwright/strings/strings.txt"));
        // An unreadable resource leaves the table empty for good, since the initialiser runs once.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        const QString content = QString::fromUtf8(file.readAll());
        for (const QStringView line : QStringView(content).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const qsizetype tab = line.indexOf(u'\t');
            bool ok = false;
            // The number 12, a tab and "Open" give entry 12; a line with no tab, or with nothing
            // before it, leaves ok false and is skipped.
            const std::uint32_t id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
            if (ok)
                result.insert(id, unescape(line.mid(tab + 1)));
        }
        return result;
    }();
    return entries;
}

} // namespace

QString LoadResourceString(std::uint32_t id)
{
    return table().value(id).left(kMaxLength);
}
