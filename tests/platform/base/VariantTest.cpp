/*
 * Checks how a value of varying type converts to booleans, numbers, text and byte references, and
 * what its copies share. Numeric conversions report through an optional flag whether they worked
 * and give 0 when they did not.
 */
#include "platform/base/Variant.h"

#include <gtest/gtest.h>

using platform::ByteRef;
using platform::Variant;

TEST(Variant, Truthiness)
{
    // Boolean words count as true for both -1 and 1, so truth means non-zero rather than one fixed
    // value. Text is judged by whether it is empty.
    const struct
    {
        const char *name;
        Variant value;
        bool expected;
    } rows[] = {
        {"empty", Variant(), false},
        {"false", Variant(false), false},
        {"true", Variant(true), true},
        {"VARIANT_TRUE -1", Variant::fromBoolWord(-1), true},
        {"word 1", Variant::fromBoolWord(1), true},
        {"word 0", Variant::fromBoolWord(0), false},
        {"int -1", Variant(std::int32_t(-1)), true},
        {"int 1", Variant(std::int32_t(1)), true},
        {"int 0", Variant(std::int32_t(0)), false},
        {"uint max", Variant(std::uint32_t(0xFFFFFFFF)), true},
        {"int64 big", Variant(std::int64_t(1) << 40), true},
        {"double 0", Variant(0.0), false},
        {"double 0.5", Variant(0.5), true},
        {"text", Variant(QStringLiteral("x")), true},
        {"empty text", Variant(QString()), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.toBool(), row.expected);
    }
}

TEST(Variant, NumericConversionsAndMismatches)
{
    bool ok = false;
    // The bits are kept, so -1 becomes 0xFFFFFFFF and still counts as converted.
    EXPECT_EQ(Variant(std::int32_t(-1)).toUInt32(&ok), 0xFFFFFFFFu);
    EXPECT_TRUE(ok);
    // The value needs more than 32 bits, so a narrowing on the way would show.
    EXPECT_EQ(Variant(std::int64_t(5'000'000'000)).toInt64(&ok), 5'000'000'000);
    EXPECT_DOUBLE_EQ(Variant(std::int32_t(3)).toDouble(), 3.0);
    // 1e20 does not fit in 32 bits; the flag was true before, so the conversion itself must clear
    // it.
    EXPECT_EQ(Variant(1e20).toInt32(&ok), 0);
    EXPECT_FALSE(ok);
    // Text is not parsed as a number, even when it holds only digits.
    EXPECT_EQ(Variant(QStringLiteral("12")).toInt32(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Variant().toInt32(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Variant(std::int32_t(7)).toText().isEmpty());
}

TEST(Variant, CopiesAreExplicitAboutWhatTheyShare)
{
    QString text = QStringLiteral("abc");
    Variant a(text);
    Variant b = a;
    // Changes the caller's string after both variants were made, and neither may follow.
    text.append(u'd');
    EXPECT_EQ(b.toText(), QStringLiteral("abc"));
    EXPECT_EQ(a, b);

    const char bytes[4] = {1, 2, 3, 4};
    // Holds only a pointer and a size, so the array must outlive both variants.
    Variant r(ByteRef{sizeof bytes, bytes});
    Variant r2 = r;
    EXPECT_EQ(r2.toBytes().data, bytes); // a reference copy names the caller's bytes
    EXPECT_EQ(r2.toBytes().size, 4u);
    EXPECT_EQ(r2.type(), Variant::Type::Bytes);

    EXPECT_NE(Variant(std::int32_t(1)), Variant(std::uint32_t(1))); // kinds differ
}
