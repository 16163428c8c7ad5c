/*
 * Turns .reg text into a tree of keys and values and back, and holds the lookup and edit
 * operations on that tree. Parsing goes line by line: a bracketed line picks the current key,
 * creating missing ones through addSubKey, and the value lines after it pass through readQuoted
 * and parseData into setValue. Writing walks the tree depth first in formatKey, while formatValue
 * picks a notation that parseData reads back. The first problem found is recorded and parsing goes
 * on, so the caller gets both the damage report and whatever could be read.
 */
#include "HiveText.h"

#include "ValueTypes.h"

#include "platform/base/Text.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace platform::registry::detail {

namespace {

// Written by formatHiveText and compared in full by parseHiveText, so changing it makes existing
// files count as damaged.
const QByteArray kHeader = "Windows Registry Editor Version 5.00";

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads a double-quoted string with \\ and \" escapes starting at pos; pos ends after the quote.
bool readQuoted(const QString &line, qsizetype &pos, QString *out)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    ++pos;
    QString text;
    // For "a\\b"= the loop yields a\b and leaves pos at 6, on the equals sign. Another escape, or
    // a line that ends before the closing quote, fails and leaves *out untouched.
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == u'"') {
            *out = text;
            return true;
        }
        if (c == u'\\') {
            if (pos >= line.size())
                return false;
            const QChar next = line[pos++];
            if (next != u'\\' && next != u'"')
                return false;
            text += next;
        } else {
            text += c;
        }
    }
    return false;
}

// Reads "41,00" as the bytes 0x41 0x00. Empty text is valid and gives no bytes, but a trailing
// comma leaves an empty part, which fails.
bool parseHexBytes(const QString &text, QByteArray *out)
{
    out->clear();
    const QString compact = QString(text).remove(u' ').remove(u'\t');
    if (compact.isEmpty())
        return true;
    for (const QString &part : compact.split(u',')) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2 || byte > 0xFF)
            return false;
        out->append(static_cast<char>(byte));
    }
    return true;
}

// The outputs may be partly filled when this returns false, so they count only after a true
// result.
bool parseData(const QString &text, std::uint32_t *type, QByteArray *data)
{
    if (text.startsWith(u'"')) {
        qsizetype pos = 0;
        QString value;
        if (!readQuoted(text, pos, &value) || !text.mid(pos).trimmed().isEmpty())
            return false;
        *type = REG_SZ;
        *data = toUtf16Le(value, false);
        return true;
    }
    if (text.startsWith(u"dword:")) {
        const QString digits = text.mid(6).trimmed();
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8)
            return false;
        *type = REG_DWORD;
        data->resize(4);
        // The low byte goes first whatever the host's byte order: dword:0000000a becomes 0a 00 00
        // 00.
        for (int i = 0; i < 4; ++i)
            (*data)[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return true;
    }
    if (text.startsWith(u"hex:")) {
        *type = REG_BINARY;
        return parseHexBytes(text.mid(4), data);
    }
    if (text.startsWith(u"hex(")) {
        const qsizetype close = text.indexOf(u"):");
        bool ok = false;
        // In hex(2):41,00 the closing pair is found at 5, so the type is the one digit at 4 and
        // the bytes start at 7. With hex(): the pair is at 4, ok stays false and the line is
        // rejected.
        const uint kind = close > 4 ? text.mid(4, close - 4).toUInt(&ok, 16) : 0;
        if (!ok)
            return false;
        *type = kind;
        return parseHexBytes(text.mid(close + 2), data);
    }
    return false;
}

QString quote(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// The cast to uchar matters where char is signed: byte 0xFF must print as ff, not as a negative
// number.
QString hexList(const QByteArray &data)
{
    QStringList parts;
    parts.reserve(data.size());
    for (char b : data)
        parts.append(QStringLiteral("%1").arg(static_cast<uchar>(b), 2, 16, QLatin1Char('0')));
    return parts.join(u',');
}

// The text of a REG_SZ that the quoted form can carry unchanged, else nullopt.
std::optional<QString> plainText(const QByteArray &data)
{
    // Odd sizes, broken surrogates and control characters are refused here. A line feed inside
    // quotes, for instance, would be split into two lines when the file is parsed again.
    if (data.size() % 2 != 0)
        return std::nullopt;
    const QString text = fromUtf16Le(data);
    if (!text.isValidUtf16())
        return std::nullopt;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    return text;
}

QString formatValue(const RegValue &v)
{
    const QString name = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
    // A string that plainText refuses drops through to the last return and is written as hex(1),
    // which keeps its exact bytes.
    if (v.type == REG_SZ) {
        if (auto text = plainText(v.data))
            return name + u'=' + quote(*text);
    }
    // The dword form holds exactly four bytes; a REG_DWORD of another size also ends up in the
    // typed hex form. The loop starts at the highest byte, so 0a 00 00 00 prints as 0000000a.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<uchar>(v.data[i]);
        return name + QStringLiteral("=dword:%1").arg(value, 8, 16, QLatin1Char('0'));
    }
    if (v.type == REG_BINARY)
        return name + QStringLiteral("=hex:") + hexList(v.data);
    return name + QStringLiteral("=hex(%1):").arg(v.type, 0, 16) + hexList(v.data);
}

void formatKey(const RegKey &key, const QString &path, QString &out)
{
    // A key with sub-keys but no values gets no block, because its children's paths recreate it
    // when parsed. A key with neither needs its own block or it would be lost.
    if (!key.values.empty() || key.subKeys.empty()) {
        out += u'[' + path + QStringLiteral("]\n");
        for (const RegValue &v : key.values)
            out += formatValue(v) + u'\n';
        out += u'\n';
    }
    for (const auto &sub : key.subKeys)
        formatKey(*sub, path + u'\\' + sub->name, out);
}

} // namespace

RegKey *RegKey::findSubKey(const QString &wanted) const
{
    for (const auto &k : subKeys) {
        if (sameName(k->name, wanted))
            return k.get();
    }
    return nullptr;
}

RegKey *RegKey::addSubKey(const QString &newName)
{
    // An existing key is returned with its stored spelling, so adding "FOO" beside "Foo" makes no
    // second entry.
    if (RegKey *existing = findSubKey(newName))
        return existing;
    auto key = std::make_unique<RegKey>();
    key->name = newName;
    // The search relies on subKeys being sorted by this same case-insensitive comparison. Keys are
    // held by pointer, so inserting one does not move the RegKey objects others point to.
    auto at = std::lower_bound(subKeys.begin(), subKeys.end(), newName, [](const auto &k, const QString &n) {
        return k->name.compare(n, Qt::CaseInsensitive) < 0;
    });
    return subKeys.insert(at, std::move(key))->get();
}

bool RegKey::removeSubKey(const QString &wanted)
{
    auto it = std::find_if(subKeys.begin(), subKeys.end(), [&](const auto &k) { return sameName(k->name, wanted); });
    if (it == subKeys.end())
        return false;
    // Erasing the owning pointer destroys the whole subtree, so pointers into it must not be used
    // afterwards.
    subKeys.erase(it);
    return true;
}

// The result points into the values vector and is no longer valid once a value is added or
// removed.
RegValue *RegKey::findValue(const QString &wanted)
{
    for (RegValue &v : values) {
        if (sameName(v.name, wanted))
            return &v;
    }
    return nullptr;
}

void RegKey::setValue(const QString &valueName, std::uint32_t type, const QByteArray &data)
{
    // Overwriting keeps the value's position and the spelling of its name; a new value goes to the
    // end.
    if (RegValue *v = findValue(valueName)) {
        v->type = type;
        v->data = data;
    } else {
        values.push_back({valueName, type, data});
    }
}

bool RegKey::removeValue(const QString &wanted)
{
    auto it = std::find_if(values.begin(), values.end(), [&](const RegValue &v) { return sameName(v.name, wanted); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

ParseReport parseHiveText(const QByteArray &bytes, const std::vector<RegKey *> &roots)
{
    ParseReport report;
    // Later problems often follow from the first one, so just the first line and text are kept.
    auto damage = [&report](int line, const QString &problem) {
        if (!report.damaged) {
            report.damaged = true;
            report.firstBadLine = line;
            report.problem = problem;
        }
    };

    QString text;
    if (hasUtf16LeMark(bytes)) {
        text = fromUtf16Le(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            damage(1, QStringLiteral("the file is not UTF-8 text"));
    }
    const QStringList rawLines = text.split(u'\n');

    bool headerSeen = false;
    RegKey *current = nullptr;
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        // Taken before continuation lines are joined, so a problem in a long hex list is reported
        // at the line where it starts.
        const int lineNumber = static_cast<int>(i) + 1;
        QString line = rawLines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Long hex lists continue on the next line after a trailing backslash.
        while (line.endsWith(u'\\') && !line.trimmed().startsWith(u'[') && i + 1 < rawLines.size() &&
               line.contains(QStringLiteral("=hex"))) {
            line.chop(1);
            QString next = rawLines[++i];
            if (next.endsWith(u'\r'))
                next.chop(1);
            line += next.trimmed();
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (!headerSeen) {
            // Blank lines and comments may come before the header. If another line stands in its
            // place, that is damage, but the line is still parsed as content below.
            if (trimmed.toUtf8() != kHeader)
                damage(lineNumber, QStringLiteral("missing header line"));
            headerSeen = true;
            if (trimmed.toUtf8() == kHeader)
                continue;
        }
        if (trimmed.startsWith(u'[')) {
            // Cleared first, so that values under a rejected key line are not stored in the key
            // before it.
            current = nullptr;
            if (!trimmed.endsWith(u']')) {
                damage(lineNumber, QStringLiteral("bad key line"));
                continue;
            }
            const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(u'\\');
            RegKey *root = nullptr;
            for (RegKey *r : roots) {
                if (sameName(r->name, parts.first()))
                    root = r;
            }
            // An empty part comes from a doubled, leading or trailing backslash, as in ROOT\\A.
            if (!root || parts.contains(QString())) {
                damage(lineNumber, QStringLiteral("bad key path"));
                continue;
            }
            current = root;
            // Missing levels are created on the way, and a key whose block appears twice is merged
            // into one.
            for (qsizetype p = 1; p < parts.size(); ++p)
                current = current->addSubKey(parts[p]);
            continue;
        }
        if (!current) {
            damage(lineNumber, QStringLiteral("value outside a key"));
            continue;
        }
        QString name;
        qsizetype pos = 0;
        // The @ form leaves name empty, which is how the tree stores a key's default value.
        if (trimmed.startsWith(u'@')) {
            pos = 1;
        } else if (!readQuoted(trimmed, pos, &name)) {
            damage(lineNumber, QStringLiteral("bad value name"));
            continue;
        }
        // Searching from pos skips any equals sign inside the quoted name; between name and sign
        // only blanks are accepted.
        const qsizetype eq = trimmed.indexOf(u'=', pos);
        std::uint32_t type = 0;
        QByteArray data;
        if (eq < 0 || !trimmed.mid(pos, eq - pos).trimmed().isEmpty() ||
            !parseData(trimmed.mid(eq + 1).trimmed(), &type, &data)) {
            damage(lineNumber, QStringLiteral("bad value data"));
            continue;
        }
        current->setValue(name, type, data);
    }
    return report;
}

QByteArray formatHiveText(const std::vector<const RegKey *> &roots)
{
    QString out = QString::fromLatin1(kHeader) + QStringLiteral("\n\n");
    for (const RegKey *root : roots) {
        // A root without values needs no block, because the parser is handed its roots and does
        // not create them.
        if (!root->values.empty()) {
            out += u'[' + root->name + QStringLiteral("]\n");
            for (const RegValue &v : root->values)
                out += formatValue(v) + u'\n';
            out += u'\n';
        }
        for (const auto &sub : root->subKeys)
            formatKey(*sub, root->name + u'\\' + sub->name, out);
    }
    return out.toUtf8();
}

} // namespace platform::registry::detail
