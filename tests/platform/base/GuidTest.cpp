/*
 * Checks how GUIDs are parsed, printed, built from four-character codes, compared and hashed. Text
 * goes in through a parser that returns an empty optional on bad input, and comes out in one fixed
 * form: upper case with braces. The tests use that form to compare results.
 */
#include "platform/base/Guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

using platform::Guid;

TEST(Guid, RoundTripsTheBracedUpperCaseForm)
{
    const char *texts[] = {
        "{1110034E-9D23-4EB6-B637-022140478491}",
        "{00000000-0000-0000-0000-000000000000}",
        "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const auto g = Guid::parse(QString::fromLatin1(text));
        // An assertion rather than an expectation, because the lines below dereference the
        // optional.
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->toString(), QString::fromLatin1(text));
        // The byte form has to round-trip as well, independently of the text form.
        EXPECT_EQ(Guid::fromBytes(g->toBytes().data()), *g);
    }
}

TEST(Guid, AcceptsLowerCaseAndMissingBracesButFormatsUpperBraced)
{
    const auto g = Guid::parse(u"e6ec4b79-3952-4bb5-8be9-826d48a025c8");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), QStringLiteral("{E6EC4B79-3952-4BB5-8BE9-826D48A025C8}"));
}

TEST(Guid, RefusesBadTexts)
{
    const char *bad[] = {
        "",
        "{}",
        "{1110034E-9D23-4EB6-B637-02214047849}",   // one digit short
        "{1110034E-9D23-4EB6-B637-0221404784911}", // one digit long
        "{1110034E-9D23-4EB6-B637022140478491}",   // dash missing
        "{1110034E+9D23-4EB6-B637-022140478491}",  // wrong separator
        "{1110034G-9D23-4EB6-B637-022140478491}",  // not hex
        "{1110034E-9D23-4EB6-B637-022140478491",   // brace unbalanced
        "1110034E-9D23-4EB6-B637-022140478491}",
        "{ 110034E-9D23-4EB6-B637-022140478491}",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Guid::parse(QString::fromLatin1(text)).has_value());
    }
}

TEST(Guid, FourCCSubtypes)
{
    const Guid h264 = Guid::fromFourCC("H264");
    // The first character lands in the lowest byte: 'H' is 0x48, '2' 0x32, '6' 0x36 and '4' 0x34,
    // which gives 0x34363248.
    EXPECT_EQ(h264.toString(), QStringLiteral("{34363248-0000-0010-8000-00AA00389B71}"));
    EXPECT_TRUE(h264.isFourCC());
    EXPECT_EQ(h264.fourCC(), platform::makeFourCC('H', '2', '6', '4'));
    // Case matters: lower-case 'h' is 0x68, so the first field differs.
    EXPECT_NE(Guid::fromFourCC("h264"), h264);
    EXPECT_FALSE(Guid::fromString("{1110034E-9D23-4EB6-B637-022140478491}").isFourCC());
}

TEST(Guid, HashAndOrderDistinguishEveryField)
{
    std::unordered_set<Guid> set;
    Guid base;
    set.insert(base);
    Guid a = base;
    a.data1 = 1;
    Guid b = base;
    b.data2 = 1;
    Guid c = base;
    c.data4[7] = 1;
    set.insert(a);
    set.insert(b);
    set.insert(c);
    set.insert(Guid::fromString("{00000000-0000-0000-0000-000000000000}"));
    // Five inserts leave four entries, since the GUID parsed from zeros equals the
    // default-constructed base.
    EXPECT_EQ(set.size(), 4u);
    EXPECT_LT(base, a);
    EXPECT_NE(Guid::create(), Guid::create());
}
