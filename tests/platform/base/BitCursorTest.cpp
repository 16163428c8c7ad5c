#include "platform/base/BitCursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::BitCursor;

TEST(BitCursor, ReadsAnyCountAndTellsAReadPastTheEnd)
{
    const std::vector<std::uint8_t> bytes{0xA5, 0x0F, 0xF0, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC3};
    BitCursor bits(bytes.data(), bytes.size());
    EXPECT_EQ(bits.read(4), 0xAu);
    EXPECT_EQ(bits.read(0), 0u);
    EXPECT_EQ(bits.read(8), 0x50u);
    EXPECT_EQ(bits.read(79), 0u); // the last 32 of them, all zero
    EXPECT_EQ(bits.read(8), 0x06u);
    EXPECT_TRUE(bits.ok());
    EXPECT_EQ(bits.read(8), 0x18u); // three bits past the end, read as zero
    EXPECT_FALSE(bits.ok());
}

TEST(BitCursor, ReadsExpGolombCodesAndRefusesThoseCutShortOrTooLong)
{
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> bytes;
        bool read;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"zero", {0x80}, true, 0},
        {"three", {0x20}, true, 3},                // 00100
        {"one on the last bit", {0x01}, false, 0}, // its seven bits after the one lie past the end
        {"empty", {}, false, 0},
        {"cut short", {0x02}, false, 0}, // 6 zeros, a one, then 6 bits the buffer lacks
        {"largest", {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}, true, 0xFFFFFFFEu},
        {"32 leading zeros", {0x00, 0x00, 0x00, 0x00, 0x80}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BitCursor bits(c.bytes.data(), c.bytes.size());
        std::uint32_t value = 12345;
        EXPECT_EQ(bits.readUe(value), c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
    }
}
