/*
 * Converts time codes and size texts to 64-bit integers, and times back to text. Parsing checks
 * each arithmetic step for overflow: the time parser then gives up with 0, while the size parser
 * holds the largest value. The formatter puts a colon before the hundredths, which the time parser
 * also accepts as a separator.
 */
#include "core/TimeCodeText.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace {

constexpr std::int64_t kUnitsPerMs = 10'000;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The leading decimal digits of a field (white space and a "+" may come first); 0 without digits. Empty when the
// number does not fit in 64 bits.
std::optional<std::int64_t> fieldValue(QStringView field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i].isSpace())
        ++i;
    if (i < field.size() && field[i] == u'+')
        ++i;
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i) {
        const int digit = field[i].unicode() - u'0';
        // Tests before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives the maximum, but an 8 is refused.
        if (value > (kInt64Max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// a * b + c, or empty when the result leaves the 64-bit range (all operands are non-negative).
std::optional<std::int64_t> mulAdd(std::int64_t a, std::int64_t b, std::int64_t c)
{
    std::int64_t product = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return std::nullopt;
    return sum;
}

} // namespace

std::int64_t ParseTimeCode(QString text)
{
    if (text.size() < 8)
        return 0;

    QList<QStringView> tokens;
    qsizetype start = -1;
    // The loop runs one step past the last character so that the end of the text closes the last
    // field; the size test comes first and keeps text[i] in range.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator =
            i == text.size() || text[i] == u':' || text[i] == u'.' || text[i] == u' ' || text[i] == u'-';
        if (!separator && start < 0) {
            start = i;
        } else if (separator && start >= 0) {
            tokens.append(QStringView(text).mid(start, i - start));
            start = -1;
        }
    }
    if (tokens.size() < 3)
        return 0;

    // A missing fourth field counts as 0, and fields after the fourth are ignored.
    std::optional<std::int64_t> values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = i < tokens.size() ? fieldValue(tokens[i]) : std::optional<std::int64_t>(0);
    for (const auto &value : values) {
        if (!value)
            return 0;
    }

    // In "01:02:03.50" the two-character fraction 50 becomes 500 ms, while "050" would stay 50 ms.
    std::optional<std::int64_t> ms = *values[3];
    if (tokens.size() > 3 && tokens[3].size() == 2)
        ms = mulAdd(*values[3], 10, 0);

    // For "01:02:03.50" this gives 62 minutes, then 3723 seconds, then 3,723,500 ms and at last
    // 37,235,000,000 units.
    std::optional<std::int64_t> seconds = mulAdd(*values[0], 60, *values[1]);
    if (seconds)
        seconds = mulAdd(*seconds, 60, *values[2]);
    std::optional<std::int64_t> total = seconds && ms ? mulAdd(*seconds, 1000, *ms) : std::nullopt;
    if (total)
        total = mulAdd(*total, kUnitsPerMs, 0);
    return total.value_or(0);
}

QString FormatTimeCode(std::int64_t time)
{
    const bool negative = time < 0;
    // The magnitude in milliseconds; dividing first keeps INT64_MIN in range.
    const std::uint64_t ms =
        negative ? static_cast<std::uint64_t>(-(time / kUnitsPerMs)) : static_cast<std::uint64_t>(time / kUnitsPerMs);
    const std::uint64_t seconds = ms / 1000;
    // 37,235,009,999 units are 3,723,500 whole milliseconds and give "01:02:03:50".
    const QString text = QStringLiteral("%1:%2:%3:%4")
                             .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
                             .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                             .arg((ms % 1000) / 10, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

std::int64_t ParseSizeText(QString text)
{
    text = text.toLower();
    std::int64_t value = 0;
    bool saturated = false;
    int shift = 0;
    for (const QChar c : std::as_const(text)) {
        if (c == u' ')
            continue;
        if (c >= u'0' && c <= u'9') {
            const int digit = c.unicode() - u'0';
            // Once saturated, later digits are only skipped, so the value cannot start growing
            // again.
            if (saturated || value > (kInt64Max - digit) / 10)
                saturated = true;
            else
                value = value * 10 + digit;
            continue;
        }
        // The first character that is neither blank nor digit ends the scan, so "2MB" is 2 shifted
        // by 20, or 2,097,152. A letter that is not a unit leaves the number unscaled.
        shift = c == u'k' ? 10 : c == u'm' ? 20 : c == u'g' ? 30 : 0;
        break;
    }
    // Comparing with the shifted-down maximum finds an overflow before the shift can cause it.
    if (saturated || value > (kInt64Max >> shift))
        return kInt64Max;
    return value << shift;
}
