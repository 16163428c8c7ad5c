/*
 * Text helpers for file names, output name masks, sizes, GUIDs and links; they work on the text
 * alone and do not touch the file system. The path functions cut with splitPath and join the
 * pieces again, so they agree on what the folder, title and extension are. The mask functions
 * share walkTokens and so agree on which masks are malformed. FormatSize finds its unit by asking
 * FormatSizeInUnit from the largest down. No state is kept between calls, but some results depend
 * on the process id, the clock or the locale.
 */
#include "core/FileNameUtils.h"

#include <QDateTime>
#include <QLocale>

#include <unistd.h>

#include <limits>
#include <optional>

namespace {

// The three parts joined in order give the original path again: "/v/a.b.mpg" is "/v/", "a.b" and
// ".mpg".
struct PathParts
{
    QString folder; // with its trailing "/"
    QString title;
    QString extension; // with its dot
};

PathParts splitPath(const QString &path)
{
    // Without a "/" this is -1, so the name below is the whole path and the folder is empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    // Searched in the name only, so a dot in a folder name does not count. For ".profile" the
    // title is empty and the whole name is the extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    PathParts parts;
    parts.folder = path.left(slash + 1);
    parts.title = dot < 0 ? name : name.left(dot);
    parts.extension = dot < 0 ? QString() : name.mid(dot);
    return parts;
}

// Numbers inside texts: leading blanks and a sign allowed, reading stops at the first other
// character, 0 without digits; held within the 32-bit range.
int readInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    // Capping at 2^32 in every step keeps long digit strings from overflowing, and the cap is
    // still outside the int range. "99999999999" is held at 4294967296 and then clamped to
    // 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i].unicode() - u'0'), std::int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Walks the bracketed tokens of a template from the left. Calls text(before) and token(inside) in
// order and text(rest) at the end; false at the first "[" without a later "]" or with another "["
// before its "]" (the walk stops there).
template <typename TextFn, typename TokenFn>
bool walkTokens(const QString &mask, TextFn text, TokenFn token)
{
    // The callbacks get views into mask and run before the rest has been checked: "a[time]b["
    // delivers "a" and "time" and only then returns false. A caller that collects text must drop
    // it in that case.
    QStringView rest(mask);
    qsizetype open = rest.indexOf(u'[');
    while (open >= 0) {
        const qsizetype close = rest.indexOf(u']', open + 1);
        if (close < 0)
            return false;
        if (rest.mid(open + 1, close - open - 1).contains(u'['))
            return false;
        text(rest.left(open));
        token(rest.mid(open + 1, close - open - 1));
        rest = rest.mid(close + 1);
        open = rest.indexOf(u'[');
    }
    text(rest);
    return true;
}

// Compares whole parts, not substrings. With the colon as a separator "n:3,n_start=5" has the part
// "n", but "name" does not. The loop runs one step past the end so that the last part is compared
// too.
bool hasPart(QStringView token, QStringView part, bool splitAtColon)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= token.size(); ++i) {
        if (i == token.size() || token[i] == u',' || (splitAtColon && token[i] == u':')) {
            if (token.mid(start, i - start) == part)
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Longer numbers cannot be part of a file name anyway.
constexpr int kMaxNumberWidth = 255;

// Formats a number token: "n:3,n_start=5" gives "005", and without a start the running number is
// used. An empty optional means that the width is too large, which callers must treat as a failed
// mask.
std::optional<QString> formatNumberToken(QStringView token, int runningNumber)
{
    int width = -1;
    std::optional<int> start;
    for (const QStringView part : token.split(u',', Qt::SkipEmptyParts)) {
        if (part.startsWith(u"n_start")) {
            // n_start without "=" means 0. It also ends the scan, so a width written after it is
            // not read.
            const qsizetype equals = part.indexOf(u'=');
            start = equals < 0 ? 0 : readInt(part.mid(equals + 1));
            break;
        }
        if (part.startsWith(u"n:"))
            width = readInt(part.mid(2));
    }
    // A start of -1 counts as no start, so the running number is used.
    const int number = start && *start != -1 ? *start : runningNumber;
    // A missing, zero or negative width gives the number without padding.
    if (width < 1)
        return QString::number(number);
    if (width > kMaxNumberWidth)
        return std::nullopt;
    // The precision counts digits only, so a minus sign comes on top: -5 with width 3 is "-005".
    return QString::asprintf("%.*d", width, number);
}

QString groupThousands(std::int64_t value)
{
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart and
    // negating it as signed would overflow.
    const QString digits =
        QString::number(value < 0 ? -static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A blank goes in wherever the number of digits left is a multiple of three: 1234567
        // becomes "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u' ';
        grouped += digits[i];
    }
    return value < 0 ? u'-' + grouped : grouped;
}

} // namespace

QString GetFileExtension(const QString &path)
{
    return splitPath(path).extension.mid(1);
}

QString GetFileNamePart(const QString &path, bool titleOnly)
{
    const PathParts parts = splitPath(path);
    return titleOnly ? parts.title : parts.title + parts.extension;
}

QString GetFolderPart(const QString &path)
{
    return splitPath(path).folder;
}

QString AppendProcessIdToFileName(const QString &path)
{
    const PathParts parts = splitPath(path);
    // The dot is written even without an extension: in process 123 "log.txt" becomes "log_123.txt"
    // and "log" becomes "log_123.".
    return parts.folder + parts.title + u'_' + QString::number(::getpid()) + u'.' + parts.extension.mid(1);
}

QString RemoveLastUnderscoreSuffix(const QString &path)
{
    const PathParts parts = splitPath(path);
    // Searched in the title only, so underscores in the folder or extension stay:
    // "my_dir/clip_001.mpg" becomes "my_dir/clip.mpg".
    const qsizetype underscore = parts.title.lastIndexOf(u'_');
    const QString title = underscore < 0 ? parts.title : parts.title.left(underscore);
    return parts.folder + title + u'.' + parts.extension.mid(1);
}

int GetTitleNumberSuffix(const QString &path)
{
    const QString title = splitPath(path).title;
    const qsizetype underscore = title.lastIndexOf(u'_');
    // "clip_012.mpg" gives 12. The answer 0 can mean no underscore, no digits after it or a real
    // zero.
    return underscore < 0 ? 0 : readInt(QStringView(title).mid(underscore + 1));
}

QString DeriveCompanionFileName(const QString &sourcePath, const QString &companionPath, const QString &outputPath)
{
    if (outputPath.isEmpty())
        return QString();
    const PathParts output = splitPath(outputPath);
    const PathParts companion = splitPath(companionPath);
    const QString sourceTitle = splitPath(sourcePath).title;
    QString title = companion.title;
    // Source "film.mpg", companion "film_en.srt" and output "/out/cut.mpg" give "/out/cut_en.srt".
    // Every occurrence of the source title is replaced. An empty title must be skipped, since Qt
    // would insert the output title around each character.
    if (!sourceTitle.isEmpty())
        title.replace(sourceTitle, output.title);
    return output.folder + title + u'.' + companion.extension.mid(1);
}

QString GetDefaultExtensionForType(int mediaType)
{
    switch (mediaType) {
    case 1:
        return QStringLiteral("avi");
    case 2:
        return QStringLiteral("asf");
    case 3:
        return QStringLiteral("mpa");
    case 4:
        return QStringLiteral("mpg");
    case 5:
        return QStringLiteral("ts");
    case 6:
        return QStringLiteral("ves");
    case 7:
        return QStringLiteral("mpg");
    case 8:
        return QStringLiteral("ves");
    case 9:
        return QStringLiteral("wav");
    case 10:
        return QStringLiteral("h264");
    case 11:
        return QStringLiteral("mkv");
    case 12:
        return QStringLiteral("mp4");
    case 14:
        return QStringLiteral("flv");
    default:
        return QString();
    }
}

QString FitFileNameToWidth(const TextWidth &advance, int width, const QString &fileName)
{
    const auto fits = [&](const QString &text) { return advance(text) <= width; };
    // When not even a minimal shortened name fits, the full name is returned rather than a useless
    // stub.
    if (fits(fileName) || !fits(QStringLiteral("a...mp4")))
        return fileName;
    // "..." replaces the last characters of the title and the dot, then eats the title backwards.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // For "holiday.mpg" the extension starts at 8 and cut is 4, which gives "holi...mpg". Without
    // a dot the last four characters are replaced.
    const qsizetype extensionStart = dot < 0 ? fileName.size() : dot + 1;
    qsizetype cut = std::max<qsizetype>(0, extensionStart - 4);
    QString text = fileName.left(cut) + QStringLiteral("...") + fileName.mid(extensionStart);
    // cut is the number of title characters left, so each round removes the one just before the
    // "...". At 0 the loop ends, even if the text is still too wide.
    while (!fits(text) && cut > 0) {
        text.remove(--cut, 1);
    }
    return text;
}

// Fills in the mask's tokens and returns an empty text when the mask or the finished name is
// unusable. Unknown tokens are kept with their brackets.
QString FormatOutputFileName(const QString &mask, const OutputNameInput &input)
{
    QString result;
    bool numberTooWide = false;
    const bool wellFormed = walkTokens(
        mask, [&](QStringView text) { result += text; },
        [&](QStringView token) {
            if (token == u"source") {
                result += input.source;
            } else if (token == u"time") {
                // Read anew for each token, in local time.
                result += QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
            } else if (token.startsWith(u'n')) {
                const std::optional<QString> number = formatNumberToken(token, input.number);
                // The walk cannot be stopped from inside a callback, so the failure is remembered
                // and checked after it.
                numberTooWide = numberTooWide || !number;
                result += number.value_or(QString());
            } else {
                result += u'[';
                result += token;
                result += u']';
            }
        });
    if (!wellFormed || numberTooWide)
        return QString();
    // A mask whose tokens all come out empty stands for itself: "[source]" with an empty source
    // returns "[source]".
    const QString candidate = result.isEmpty() ? mask : result;
    // Checked after the tokens are filled in, so a "/" that came from input.source also rejects
    // the name.
    for (const QChar c : candidate) {
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return QString();
    }
    return candidate;
}

bool MaskHasNumberToken(const QString &mask)
{
    bool found = false;
    // The result of the walk is ignored: a number token before a malformed bracket still counts.
    walkTokens(
        mask, [](QStringView) {}, [&](QStringView token) { found = found || hasPart(token, u"n", true); });
    return found;
}

// Adds the start to each number token that has none: "[n:3]" with "10" becomes "[n:3,n_start=10]".
// A malformed mask is returned unchanged, not half rewritten.
QString AddStartNumberToMask(const QString &mask, const QString &start)
{
    QString result;
    const bool wellFormed = walkTokens(
        mask, [&](QStringView text) { result += text; },
        [&](QStringView token) {
            result += u'[';
            result += token;
            bool hasStart = false;
            for (const QStringView part : token.split(u','))
                hasStart = hasStart || part.contains(u"n_start");
            if (hasPart(token, u"n", true) && !hasStart)
                result += QStringLiteral(",n_start=") + start;
            result += u']';
        });
    return wellFormed && !result.isEmpty() ? result : mask;
}

// Units 0 to 3 are bytes to gigabytes. Unit 4 lists bytes, whole KB and whole MB together, leaving
// out those that are zero: 1500000 gives "1 500 000 B / 1 464 KB / 1 MB".
QString FormatSizeInUnit(std::int64_t bytes, int unit)
{
    if (unit == 4) {
        QString text = groupThousands(bytes) + QStringLiteral(" B");
        if (bytes / 1024 != 0)
            text += QStringLiteral(" / ") + groupThousands(bytes / 1024) + QStringLiteral(" KB");
        if (bytes / 1'048'576 != 0)
            text += QStringLiteral(" / ") + groupThousands(bytes / 1'048'576) + QStringLiteral(" MB");
        return text;
    }
    static const char *const kUnits[] = {" B", " KB", " MB", " GB"};
    if (unit < 0 || unit > 3)
        return QString();
    const double quotient = static_cast<double>(bytes) / static_cast<double>(std::int64_t{1} << (10 * unit));
    // The empty answer tells FormatSize to try the next smaller unit. From 0.96 on the larger unit
    // is kept: 1000 bytes are 0.976563 KB and show as "0.97 KB".
    if (quotient < 0 || (unit != 0 && quotient < 0.96))
        return QString();
    // Six rounded decimals of which four are dropped: two decimals, truncated.
    QString text = QString::asprintf("%.6f", quotient);
    text.chop(4);
    return text + QLatin1String(kUnits[unit]);
}

QString FormatSize(std::int64_t bytes)
{
    // Bytes accept every size from 0 up, so only a negative size gets through all four units and
    // ends empty.
    for (int unit = 3; unit >= 0; --unit) {
        QString text = FormatSizeInUnit(bytes, unit);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString FormatByteSize(std::int64_t bytes)
{
    const double value = static_cast<double>(bytes);
    // The limits themselves belong to the smaller unit: 1024 gives "1024.00 Bytes", 1025 gives
    // "1.00 KB". Decimals are rounded here, not cut off as in FormatSizeInUnit.
    if (bytes > 1'073'741'824)
        return QString::asprintf("%.2f GB", value / 1'073'741'824.0);
    if (bytes > 1'048'576)
        return QString::asprintf("%.2f MB", value / 1'048'576.0);
    if (bytes > 1024)
        return QString::asprintf("%.2f KB", value / 1024.0);
    return QString::asprintf("%.2f Bytes", value);
}

QString FormatHexBytes(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

QString GuidToString(const platform::Guid &guid)
{
    return guid.toString();
}

platform::Guid StringToGuid(const QString &text)
{
    // Text without braces is refused before parsing. Bad text gives a default Guid, not an error.
    if (!text.startsWith(u'{') || !text.endsWith(u'}'))
        return platform::Guid();
    return platform::Guid::parse(text).value_or(platform::Guid());
}

QString ToUpperCase(const QString &text)
{
    // Follows the default locale, so the same text can give different results under different
    // language settings.
    return QLocale().toUpper(text);
}

QString BuildFileFilter(const QString &description, const QString &extension)
{
    const QString ext = extension.isEmpty() ? QStringLiteral("*") : extension;
    // "Video" and "avi" give "Video (*.avi)|*.avi|"; the closing "|" lets several filters be
    // joined directly.
    return description + QStringLiteral(" (*.") + ext + QStringLiteral(")|*.") + ext + u'|';
}

QString CommonFolderOfPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return QString();
    QStringView common(paths.front());
    // Shortens the common beginning character by character, so it can end inside a name: "/a/bc/x"
    // and "/a/bd/y" leave "/a/b". The cut at the last "/" then gives "/a".
    for (const QString &path : paths) {
        qsizetype same = 0;
        while (same < common.size() && same < path.size() && common[same] == path[same])
            ++same;
        common = common.left(same);
    }
    const qsizetype slash = common.lastIndexOf(u'/');
    return (slash > 0 ? common.left(slash) : common).toString();
}

QString AddCampaignParametersToUrl(const QString &link, const QString &medium, const QString &campaign)
{
    // The parameters must stand before the fragment, so it is cut off and put back at the end:
    // "page?x=1#top" keeps "#top" last and continues the query with "&".
    const qsizetype hash = link.lastIndexOf(u'#');
    const QString base = hash < 0 ? link : link.left(hash);
    const QString fragment = hash < 0 ? QString() : link.mid(hash);
    return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("utm_source=Program&utm_medium=") + medium +
           QStringLiteral("&utm_campaign=") + campaign + fragment;
}
