/*
 * Pins down the exact bytes of text conversions and the scale of the time units. Text is taken
 * through UTF-16 little endian and Windows-1252 in both directions, and times through units of 100
 * nanoseconds.
 */
#include "platform/base/Text.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Utf16LeWithAndWithoutMark)
{
    // The last character lies above U+FFFF and takes the surrogate pair D83D DE00, so the text has
    // five code units and ten bytes.
    const QString text = QStringLiteral("A\u00E9\u20AC") + QString::fromUtf16(u"\U0001F600");
    const QByteArray plain = toUtf16Le(text, false);
    const QByteArray marked = toUtf16Le(text, true);
    // The length is given because the bytes contain zeros, which would end a plain C string.
    EXPECT_EQ(plain, QByteArray("\x41\x00\xE9\x00\xAC\x20\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(marked, QByteArray("\xFF\xFE", 2) + plain);
    EXPECT_FALSE(hasUtf16LeMark(plain));
    EXPECT_TRUE(hasUtf16LeMark(marked));
    EXPECT_EQ(fromUtf16Le(plain), text);
    EXPECT_EQ(fromUtf16Le(marked), text);
    EXPECT_EQ(fromUtf16Le(plain + '\x41'), text); // odd trailing byte ignored
    EXPECT_TRUE(fromUtf16Le(QByteArray("\xFF\xFE", 2)).isEmpty());
}

TEST(Text, Windows1252HighControlsRange)
{
    // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they decode to the
    // control code of the same number, so that they survive the way back.
    const struct
    {
        unsigned char byte;
        char16_t expected;
    } rows[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0x7F, 0x007F}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.byte);
        const QString decoded = fromWindows1252(QByteArray(1, static_cast<char>(row.byte)));
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded[0].unicode(), row.expected);
        EXPECT_EQ(toWindows1252(decoded), QByteArray(1, static_cast<char>(row.byte)));
    }
    EXPECT_EQ(toWindows1252(QStringLiteral("\u4E2D")), QByteArray("?"));
}

TEST(Time, HundredNanosecondUnits)
{
    EXPECT_EQ(kUnitsPerSecond, 10'000'000);
    EXPECT_EQ(msToUnits(1500), 15'000'000);
    EXPECT_EQ(unitsToMs(15'000'000), 1500);
    // 400,000 units are 40 ms, one frame at 25 frames per second.
    EXPECT_EQ(secondsToUnits(0.04), 400'000);
    EXPECT_DOUBLE_EQ(unitsToSeconds(25'000'000), 2.5);
}
