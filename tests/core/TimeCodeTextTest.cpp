/*
 * Checks the conversions between text and numbers: time codes in both directions and size texts
 * one way. Times are 64-bit counts of 100 ns, so one second is 10'000'000. Each test runs a table
 * of inputs through the function, with the row's text as a trace. The formatting test also feeds
 * its output back into the parser.
 */
#include "core/TimeCodeText.h"

#include "common/TimeUnits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using clipwright::test::kMs;
using clipwright::test::kSecond;

TEST(ParseTimeCode, Table)
{
    const struct
    {
        const char *text;
        // Three fields are the least that give a time. "01:02:03.456" is 3723.456 s, hence
        // 37'234'560'000. The largest whole hour count that fits 64 bits is 256204778; one more
        // gives 0, not a wrapped value.
        std::int64_t expected;
    } rows[] = {
        {"00:00:05", 5 * kSecond},
        {"00:00:05.5", 5 * kSecond + 5 * kMs},    // one digit: milliseconds
        {"00:00:05.50", 5 * kSecond + 500 * kMs}, // two digits: hundredths
        {"00:00:05.500", 5 * kSecond + 500 * kMs},
        {"00:00:01.50", 15'000'000},
        {"01:02:03.456", 37'234'560'000},
        {"12 34 56 78", ((12 * 3600 + 34 * 60 + 56) * 1000 + 780) * kMs},
        {"::00--00. .07::5", 7 * kSecond + 5 * kMs}, // separator runs and leading separators
        {"00:00:07:12:99", 7 * kSecond + 120 * kMs}, // fields after the fraction are ignored
        {"00:99:99", (99 * 60 + 99) * kSecond},      // fields are not limited
        {"00:0a:05x", 5 * kSecond},                  // leading digits only
        {"1:2:3", 0},                                // under 8 characters
        {"00000005", 0},                             // one field
        {"00:00   ", 0},                             // two fields
        {"", 0},
        {"99999999999999999999:00:00", 0}, // a field beyond 64 bits
        {"256204779:00:00", 0},            // the time beyond 64 bits
        {"256204778:00:00", 256'204'778LL * 3600 * kSecond},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseTimeCode(QString::fromLatin1(row.text)), row.expected);
    }
}

TEST(FormatTimeCode, TableAndRoundTrip)
{
    const struct
    {
        std::int64_t time;
        const char *expected;
    } rows[] = {
        {0, "00:00:00:00"},
        {37'234'560'000, "01:02:03:45"}, // 456 ms truncated to 45 hundredths
        {100LL * 3600 * kSecond, "100:00:00:00"},
        {9'999, "00:00:00:00"},
        {59 * kSecond + 999 * kMs, "00:00:59:99"},
        {1200LL * 3600 * kSecond + kSecond, "1200:00:01:00"}, // beyond 2^32 ms: no wrap
        {-(61 * kSecond + 500 * kMs), "-00:01:01:50"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(FormatTimeCode(row.time), QString::fromLatin1(row.expected));
        // Negative times get a leading minus sign and are left out of the round trip.
        if (row.time >= 0) {
            // The text holds hundredths, so what is below 10 ms is lost: 37'234'560'000 comes back
            // as 37'234'500'000.
            const std::int64_t truncated = row.time / (10 * kMs) * (10 * kMs);
            EXPECT_EQ(ParseTimeCode(FormatTimeCode(row.time)), truncated);
        }
    }
    // The smallest 64-bit value has no positive counterpart, so a plain negation would overflow.
    // The test asks just for some text.
    EXPECT_FALSE(FormatTimeCode(std::numeric_limits<std::int64_t>::min()).isEmpty());
}

TEST(ParseSizeText, Table)
{
    const struct
    {
        const char *text;
        // Units are powers of 1024: 700 MB is 700 * 1'048'576. Spaces between digits are skipped,
        // but the number ends at a dot, which is why "1.5 GB" gives 1 with no unit applied. Too
        // large a result stops at the 64-bit maximum, whether the digits or the multiplication
        // overflow.
        std::int64_t expected;
    } rows[] = {
        {"700 MB", 734'003'200},
        {"2048", 2048},
        {"1 K", 1024},
        {"3g", 3LL << 30},
        {"7 00", 700},
        {"1.5 GB", 1},
        {"12x", 12},
        {"mb", 0},
        {"", 0},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"9999999999999 g", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseSizeText(QString::fromLatin1(row.text)), row.expected);
    }
}

} // namespace
