#pragma once

#include <QString>

#include <cstdint>
#include <limits>

// Decimal integers in documents, read as the C library reads them: leading blanks, a sign, digits
// up to the first other character; 0 without digits; values beyond the type are held at its
// bounds. Stateless; any thread.
namespace timeline {

template <typename T>
T decimalValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // Accumulate towards the sign so that the lowest value fits.
    T value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        if (negative) {
            if (value < (std::numeric_limits<T>::min() + digit) / 10)
                return std::numeric_limits<T>::min();
            value = static_cast<T>(value * 10 - digit);
        } else {
            if (value > (std::numeric_limits<T>::max() - digit) / 10)
                return std::numeric_limits<T>::max();
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return value;
}

inline std::int32_t toInt32(const QString &text)
{
    return decimalValue<std::int32_t>(text);
}

inline std::int64_t toInt64(const QString &text)
{
    return decimalValue<std::int64_t>(text);
}

} // namespace timeline
