/*
 * Converts between time values in 100-ns units and the texts of the time fields, and steps a value
 * by one field. The length of the hour field is measured first, and the other fields are read at
 * fixed offsets from it without checking the separators. Arithmetic on parsed numbers detects
 * overflow, so an oversized text is refused instead of wrapping. In frame mode the converter
 * relates frame numbers to times; without one, formatting shows frame 0 and parsing yields the
 * whole second.
 */
#include "controls/TimeFieldText.h"

#include "controls/IFrameInSecCB.h"

#include "platform/base/Time.h"

#include <algorithm>
#include <limits>

namespace controls {

namespace {

constexpr std::int64_t kUnitsPerMs = 10'000;
using platform::kUnitsPerSecond;

// Two is a minimum width: 7 gives "07", 100 stays "100", and a negative value gives "00".
QString two(std::int64_t v)
{
    return QStringLiteral("%1").arg(std::max<std::int64_t>(v, 0), 2, 10, QLatin1Char('0'));
}

// a * b + c with overflow detection.
bool mulAdd(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t *out)
{
    std::int64_t m = 0;
    return !__builtin_mul_overflow(a, b, &m) && !__builtin_add_overflow(m, c, out);
}

struct Clock
{
    std::int64_t h = 0, m = 0, s = 0;
};

// The hours, minutes and seconds fields of a text whose hour field is n digits long.
bool readClock(const QString &text, int n, Clock *clock)
{
    return ReadDecimalField(text, 0, n, &clock->h) && ReadDecimalField(text, n + 1, n + 3, &clock->m) &&
           ReadDecimalField(text, n + 4, n + 6, &clock->s);
}

// For 01:02:03 this makes 1 * 60 + 2 = 62 minutes, then 62 * 60 + 3 = 3723 seconds. Fields are not
// limited to 59, so 75 minutes simply count as 75.
bool clockSeconds(const Clock &c, std::int64_t *seconds)
{
    std::int64_t minutes = 0;
    return mulAdd(c.h, 60, c.m, &minutes) && mulAdd(minutes, 60, c.s, seconds);
}

} // namespace

int TimeFieldHourDigits(const QString &text)
{
    int digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    // "100:00:00,000" gives 3, but "1234" gives 2, because a long run of digits counts as hours
    // only when a colon follows.
    if (digits > 2 && digits < text.size() && text.at(digits) == QLatin1Char(':'))
        return digits;
    return 2;
}

QString TimeFieldMask(int mode, int hourDigits)
{
    const QString hours(std::max(hourDigits, 2), QLatin1Char('h'));
    switch (mode) {
    case kTimeMilliseconds:
        return hours + QStringLiteral(":mm:ss;ddd");
    case kTimeFrames:
        return hours + QStringLiteral(":mm:ss;dd");
    default:
        return QString();
    }
}

bool ReadDecimalField(const QString &text, int from, int to, std::int64_t *value)
{
    // Both bounds are clamped to the text, so a field beyond its end reads as 0 rather than
    // failing.
    to = std::min(to, static_cast<int>(text.size()));
    int i = std::max(from, 0);
    while (i < to && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < to && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    std::int64_t v = 0;
    for (; i < to && text.at(i).isDigit(); ++i) {
        if (!mulAdd(v, 10, text.at(i).digitValue(), &v))
            return false;
    }
    *value = negative ? -v : v;
    return true;
}

QString FormatFieldTime(std::int64_t time, int mode, IFrameInSecCB *converter, bool frameNumbers)
{
    if (mode != kTimeMilliseconds && mode != kTimeFrames)
        return QString();
    // In milliseconds mode 37,230,450,000 units become 3,723,045 ms, hence 3723 seconds and 45 ms:
    // "01:02:03,045". A negative time is shown as zero.
    const std::int64_t ms = std::max<std::int64_t>(time / kUnitsPerMs, 0);
    const bool counted = mode == kTimeFrames && converter && frameNumbers;
    // Frames count in the converter's seconds, and the clock names those.
    const std::int64_t fieldSecond = counted ? converter->GetFieldSecond(std::max<std::int64_t>(time, 0)) : 0;
    const std::int64_t seconds = counted ? std::max<std::int64_t>(fieldSecond, 0) / kUnitsPerSecond : ms / 1000;
    const QString clock = two(seconds / 3600) + QLatin1Char(':') + two(seconds % 3600 / 60) + QLatin1Char(':') +
                          two(seconds % 60);
    if (mode == kTimeMilliseconds)
        return clock + QLatin1Char(',') + QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
    int frame = 0;
    // Time 0 is frame 0 without asking the converter, and a failed answer also leaves 0.
    if (counted && time != 0) {
        int answer = 0;
        if (SUCCEEDED(converter->GetFrameInSecond(time, &answer)))
            frame = answer;
    }
    return clock + QLatin1Char(';') + two(frame);
}

std::int64_t ParseFieldTime(const QString &text, int mode, IFrameInSecCB *converter)
{
    const int n = TimeFieldHourDigits(text);
    const int length = static_cast<int>(text.size());
    Clock clock;
    std::int64_t seconds = 0, fraction = 0, value = 0;
    switch (mode) {
    case kTimeMilliseconds:
        // With two hour digits the text needs 12 characters, and the fraction is read from
        // positions 9 to 11. Longer texts are accepted and the rest ignored.
        if (length < n + 10 || !readClock(text, n, &clock) || !ReadDecimalField(text, n + 7, n + 10, &fraction) ||
            !clockSeconds(clock, &seconds) || !mulAdd(seconds, 1000, fraction, &value) ||
            !mulAdd(value, kUnitsPerMs, 0, &value))
            return -1;
        return value;
    case kTimeFrames: {
        if (length < n + 9 || !readClock(text, n, &clock) || !ReadDecimalField(text, n + 7, n + 9, &fraction) ||
            !clockSeconds(clock, &seconds) || !mulAdd(seconds, kUnitsPerSecond, 0, &value))
            return -1;
        std::int64_t frameTime = 0;
        // The range test comes before the cast, which would otherwise cut a large frame number
        // down to a different one. When the frame cannot be resolved, the start of the second is
        // returned, not -1.
        if (converter && fraction >= std::numeric_limits<int>::min() && fraction <= std::numeric_limits<int>::max() &&
            SUCCEEDED(converter->GetFrameTime(value, static_cast<int>(fraction), &frameTime)))
            return frameTime;
        return value;
    }
    case kTimeHundredths:
        // The length must match exactly here. "01:02:03.45" has 11 characters and gives 3723 * 100
        // + 45 = 372,345 hundredths, times 100,000 = 37,234,500,000 units.
        if (length != n + 9 || !readClock(text, n, &clock) || !ReadDecimalField(text, n + 7, n + 9, &fraction) ||
            !clockSeconds(clock, &seconds) || !mulAdd(seconds, 100, fraction, &value) ||
            !mulAdd(value, 100'000, 0, &value))
            return -1;
        return value;
    default:
        return -1;
    }
}

int PastedTimeMode(const QString &text, IFrameInSecCB *converter)
{
    // The comma is tested first, so a text with both a comma and a semicolon is read as
    // milliseconds.
    const int mode = text.contains(QLatin1Char(','))   ? kTimeMilliseconds
                     : text.contains(QLatin1Char(';')) ? kTimeFrames
                                                       : kTimeHundredths;
    return ParseFieldTime(text, mode, converter) != -1 ? mode : kTimeNone;
}

std::int64_t StepFieldTime(std::int64_t time, QChar letter, int direction, int mode, IFrameInSecCB *converter)
{
    if (letter == QLatin1Char('d') && mode == kTimeFrames) {
        int frame = 0;
        if (!converter || FAILED(converter->GetFrameInSecond(time, &frame)))
            return time;
        // The number may become -1 or run past the second's last frame; the converter decides
        // which time that is, or fails and the value stays.
        frame += direction;
        std::int64_t answer = 0;
        if (FAILED(converter->GetFrameTime(converter->GetFieldSecond(time), frame, &answer)))
            return time;
        return answer;
    }
    // Stays 0 for a letter that has no step in this mode, so a non-negative time comes back
    // unchanged.
    std::int64_t unit = 0;
    if (letter == QLatin1Char('h'))
        unit = 3600 * kUnitsPerSecond;
    else if (letter == QLatin1Char('m'))
        unit = 60 * kUnitsPerSecond;
    else if (letter == QLatin1Char('s'))
        unit = kUnitsPerSecond;
    else if (letter == QLatin1Char('d') && mode == kTimeMilliseconds)
        unit = kUnitsPerMs;
    std::int64_t result = 0;
    if (__builtin_add_overflow(time, unit * direction, &result))
        return time;
    // Stepping seconds down from 5,000,000 units, half a second, would give -5,000,000 and
    // therefore stops at 0.
    return std::max<std::int64_t>(result, 0);
}

} // namespace controls
