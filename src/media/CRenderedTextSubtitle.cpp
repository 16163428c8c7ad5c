/*
 * Sniffs the format of a subtitle text without parsing its cues. Open picks the encoding from the
 * byte-order mark, decodes the whole buffer and tries the SSA test, then the SubRip test; both
 * walk the text with a SubtitleLineReader of their own. The small scanners share a cursor passed
 * by reference that moves past what they accept, so a chain of them joined by && reads one pattern
 * from left to right and stops at the first mismatch.
 */
#include "CRenderedTextSubtitle.h"

#include "platform/base/Text.h"

#include <QByteArray>
#include <QStringDecoder>

#include <limits>

namespace {

// Lines of a text, without their CR LF or LF ends.
class SubtitleLineReader
{
public:
    explicit SubtitleLineReader(QStringView text) : m_text(text) {}

    bool next(QStringView &line)
    {
        // A text ending in LF yields no extra empty line: after "a\n" the position is 2, the
        // text's size, and reading ends.
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf(u'\n', m_pos);
        if (end < 0)
            end = m_text.size();
        line = m_text.mid(m_pos, end - m_pos);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // For a last line without LF this lands one past the size, which the >= test above still
        // takes as the end.
        m_pos = end + 1;
        return true;
    }

    // The next line that is not blank.
    bool nextNonBlank(QStringView &line)
    {
        while (next(line)) {
            if (!line.trimmed().isEmpty())
                return true;
        }
        return false;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Digits from pos; false when there are none.
bool digits(QStringView s, qsizetype &pos)
{
    // The start is kept because success means that the cursor moved, not that it reached some end.
    const qsizetype start = pos;
    while (pos < s.size() && s[pos].isDigit())
        ++pos;
    return pos > start;
}

// Steps over one character if it is among oneOf; otherwise the cursor stays where it was.
bool expectChar(QStringView s, qsizetype &pos, QStringView oneOf)
{
    if (pos >= s.size() || !oneOf.contains(s[pos]))
        return false;
    ++pos;
    return true;
}

void skipSpaces(QStringView s, qsizetype &pos)
{
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
}

// h:m:s,ms (or with a dot before the milliseconds).
bool timeStamp(QStringView s, qsizetype &pos)
{
    // Field widths are not checked, so "0:0:1.5" passes as well as "00:00:01,500". After a
    // mismatch pos may stand in the middle of the stamp; isTimingLine gives up then and never
    // reuses it.
    return digits(s, pos) && expectChar(s, pos, u":") && digits(s, pos) && expectChar(s, pos, u":") && digits(s, pos) &&
           expectChar(s, pos, u",.") && digits(s, pos);
}

bool isTimingLine(QStringView line)
{
    qsizetype pos = 0;
    skipSpaces(line, pos);
    if (!timeStamp(line, pos))
        return false;
    skipSpaces(line, pos);
    if (!line.mid(pos).startsWith(u"-->"))
        return false;
    pos += 3;
    skipSpaces(line, pos);
    // Text after the second time stamp is not looked at, so a line with trailing settings still
    // counts.
    return timeStamp(line, pos);
}

bool isNumberLine(QStringView line)
{
    line = line.trimmed();
    qsizetype pos = 0;
    // Digits must fill the whole trimmed line: "12" passes, "12a" and an empty line do not.
    return digits(line, pos) && pos == line.size();
}

// A first cue: an optional number line, then its timing line.
bool isSubRip(QStringView text)
{
    SubtitleLineReader lines(text);
    QStringView line;
    if (!lines.nextNonBlank(line))
        return false;
    // The timing line must directly follow the number, hence next and not nextNonBlank. A first
    // line that is no number is itself tested as the timing line.
    if (isNumberLine(line) && !lines.next(line))
        return false;
    return isTimingLine(line);
}

int versionOfScriptType(QStringView value)
{
    value = value.trimmed();
    if (value.compare(u"v4.00++", Qt::CaseInsensitive) == 0)
        return 6;
    if (value.compare(u"v4.00+", Qt::CaseInsensitive) == 0)
        return 5;
    if (value.compare(u"v4.00", Qt::CaseInsensitive) == 0)
        return 4;
    // Other values give their leading number: "v3.00" reads 3. More than two digits count as
    // unknown, which also keeps toInt far from overflow.
    if (value.startsWith(u'v', Qt::CaseInsensitive)) {
        qsizetype pos = 1;
        const qsizetype start = pos;
        if (digits(value, pos) && pos - start <= 2)
            return value.mid(start, pos - start).toInt();
    }
    return 0;
}

int versionOfStylesSection(QStringView line)
{
    if (line.compare(u"[V4++ Styles]", Qt::CaseInsensitive) == 0)
        return 6;
    if (line.compare(u"[V4+ Styles]", Qt::CaseInsensitive) == 0)
        return 5;
    if (line.compare(u"[V4 Styles]", Qt::CaseInsensitive) == 0)
        return 4;
    return 0;
}

// A script starts with its [Script Info] section. The version comes from its ScriptType line, else
// from the name of the styles section; 0 when neither tells.
bool isSsa(QStringView text, int &version)
{
    SubtitleLineReader lines(text);
    QStringView line;
    if (!lines.nextNonBlank(line) || line.trimmed().compare(u"[Script Info]", Qt::CaseInsensitive) != 0)
        return false;
    // The first line that tells wins, be it ScriptType or a styles section.
    version = 0;
    while (lines.next(line)) {
        line = line.trimmed();
        if (line.startsWith(u"ScriptType:", Qt::CaseInsensitive)) {
            // 11 is the length of "ScriptType:". An unknown value ends the search with version 0,
            // without a look at the styles section.
            version = versionOfScriptType(line.mid(11));
            return true;
        }
        if (const int styles = versionOfStylesSection(line)) {
            version = styles;
            return true;
        }
        // Stops before the events, so a long script is not scanned to its end; the text still
        // counts as SSA, with version 0.
        if (line.startsWith(u"[Events]", Qt::CaseInsensitive))
            break;
    }
    return true;
}

} // namespace

bool CRenderedTextSubtitle::Open(const std::uint8_t *data, std::size_t size)
{
    // Reset first, so that a failed call does not leave the answers of an earlier one.
    m_kind = Kind::None;
    m_encoding = Encoding::EightBit;
    m_scriptVersion = 0;
    // qsizetype is signed; without this bound a huge size could turn negative in the cast below.
    if (!data || size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2))
        return false;

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder(bytes.sliced(2));
    } else {
        // Text without a mark is read as Windows-1252. The markers looked for are plain ASCII, so
        // unmarked UTF-8 is recognised too but reported as EightBit.
        text = platform::fromWindows1252(bytes.toByteArray());
    }

    int version = 0;
    if (isSsa(text, version)) {
        m_kind = Kind::Ssa;
        m_scriptVersion = version;
        return true;
    }
    if (isSubRip(text)) {
        m_kind = Kind::SubRip;
        return true;
    }
    // Only the encoding may have changed since the reset above; kind and version still hold their
    // defaults.
    m_encoding = Encoding::EightBit;
    return false;
}
