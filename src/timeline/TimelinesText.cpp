/*
 * Turns a timelines document into text a parser can take, and gives back the values it held.
 * ReadTimelinesText picks the wide or narrow preparation by the leading mark; both run the same
 * three-state scan, which copies markup, blanks comments and sends quoted values through
 * EscapeValue. DecodeAttributeValue is the other end of that path, applied after parsing. Nothing
 * is kept between calls, but EscapeValue and the decoder share the "#X" form and must change
 * together.
 */
#include "timeline/TimelinesText.h"

#include "platform/base/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype kSignatureBytes = 60;

bool startsAt(QStringView text, qsizetype i, QLatin1StringView what)
{
    // The index must not exceed the text's length, which the scan's loop condition ensures; a
    // remainder shorter than the pattern just fails to match.
    return text.sliced(i).startsWith(what);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The scan shared by both preparations. `narrow`: the units are bytes (0-255) of 8-bit text,
// whose values are Windows-1252.
QString prepare(QStringView text, bool narrow)
{
    const QLatin1StringView commentOpen("<!--");
    const QLatin1StringView commentClose("-->");
    enum class State { Text, Comment, Value } state = State::Text;

    QString out;
    out.reserve(text.size() + text.size() / 2);
    qsizetype valueStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        switch (state) {
        case State::Value:
            if (c == QLatin1Char('"')) {
                const QStringView value = text.sliced(valueStart, i - valueStart);
                // Each narrow unit is one byte, so toLatin1 gives back the file's own bytes and
                // Windows-1252 then maps them: byte 80 hex becomes U+20AC instead of U+0080. The
                // converted string is a temporary that lives until the end of this statement, so a
                // view of it must not be kept.
                out += EscapeValue(narrow ? QStringView(platform::fromWindows1252(value.toLatin1())) : value);
                out += c;
                state = State::Text;
            }
            ++i;
            break;
        case State::Comment:
            if (startsAt(text, i, commentClose)) {
                out += QLatin1String("   ");
                i += commentClose.size();
                state = State::Text;
            } else {
                out += QLatin1Char(' ');
                ++i;
            }
            break;
        case State::Text:
            if (startsAt(text, i, commentOpen)) {
                out += QLatin1String("    ");
                i += commentOpen.size();
                state = State::Comment;
            } else if (startsAt(text, i, commentClose)) {
                out += QLatin1String("   ");
                i += commentClose.size();
            } else {
                out += c;
                if (c == QLatin1Char('"')) {
                    state = State::Value;
                    // The value is held back until its closing quote is met. For an empty value
                    // the slice has length 0 and the output is just "#X".
                    valueStart = i + 1;
                }
                ++i;
            }
            break;
        }
    }
    return out;
}

} // namespace

bool IsTimelinesFile(const QString &path)
{
    if (path.isEmpty()) // no source loaded
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(kSignatureBytes);
    // Padding a short file with zeros keeps first(22) within the array. Those 22 bytes are the two
    // of the mark and the ten UTF-16 units of "<timelines".
    head.resize(kSignatureBytes, '\0');
    if (platform::hasUtf16LeMark(head))
        return platform::fromUtf16Le(head.first(22)) == QLatin1String("<timelines");
    return head.startsWith("<timel");
}

QString ReadTimelinesText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    if (size <= 0)
        return QString();
    const QByteArray bytes = file.readAll();
    // A short read counts as a failure, so a partly read document is not taken for a whole one.
    if (bytes.size() != size)
        return QString();
    if (platform::hasUtf16LeMark(bytes))
        return PrepareWideText(platform::fromUtf16Le(bytes));
    return PrepareNarrowText(bytes);
}

QString ResolveDocumentPath(const QString &documentPath, const QString &text)
{
    if (text.isEmpty() || documentPath.isEmpty() || text.startsWith(QLatin1Char('/')) ||
        text.contains(QLatin1Char(':')))
        return text;
    // With the document "/v/p.xml", the text "../a.mp4" gives "/v/../a.mp4", cleaned to "/a.mp4".
    return QDir::cleanPath(QFileInfo(documentPath).absolutePath() + QLatin1Char('/') + text);
}

QString PrepareWideText(QStringView text)
{
    return prepare(text, false);
}

QString PrepareNarrowText(const QByteArray &bytes)
{
    return prepare(QString::fromLatin1(bytes), true);
}

QString EscapeValue(QStringView value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(2 + 4 * value.size());
    out += QLatin1String("#X");
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // The highest digit goes first: "A" is 0041 hex, so the shifts 12, 8, 4 and 0 give 0, 0,
        // 4, 1.
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(kDigits[(u >> shift) & 0xF]);
    }
    return out;
}

HRESULT DecodeAttributeValue(const QString &value, QString &text)
{
    // The output is cleared before the value is read, so the two must be different strings. Digits
    // gather in a local string, which leaves the output empty on a failure halfway.
    text.clear();
    if (!value.startsWith(QLatin1String("#X"))) {
        text = value;
        return S_OK;
    }
    const QStringView digits = QStringView(value).sliced(2);
    if (digits.size() % 4 != 0)
        return E_INVALIDARG;
    QString decoded;
    decoded.reserve(digits.size() / 4);
    for (qsizetype i = 0; i < digits.size(); i += 4) {
        char16_t unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int digit = hexDigit(digits[k]);
            if (digit < 0)
                return E_INVALIDARG;
            unit = static_cast<char16_t>(unit << 4 | digit);
        }
        if (unit != 0)
            decoded += QChar(unit);
    }
    text = decoded;
    return S_OK;
}
