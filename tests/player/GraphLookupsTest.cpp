/*
 * Exercises three lookup helpers on hand-made fake filters, with no player, codec or media file:
 * finding a filter by class, spotting a DV output, and reading a language from a pin name. The
 * tests are independent of each other.
 */
#include "player/GraphLookups.h"

#include "platform/graph/FakeFilters.h"
#include "platform/graph/FilterGraph.h"

#include <gtest/gtest.h>

using namespace platform::graph;
using platform::ComPtr;

namespace {

// A source whose second output pin offers DV first.
class DvSource : public graphtest::FakeSource
{
public:
    // The DV pin is added after the base class's own, so a lookup that stopped at the first pin
    // would miss it.
    DvSource() { addOutputPin(QStringLiteral("DV"), {makeDvInfo(MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd, DVINFO{})}); }
};

} // namespace

// Both sources share one class id, so comparing pointers shows that the one added first wins. A
// null graph and a class that is not in the graph both give null.
TEST(GraphLookupsTest, FindsTheFirstFilterOfAClass)
{
    EXPECT_EQ(FindFilterByCLSID(nullptr, graphtest::kSourceClsid), nullptr);

    auto graph = platform::makeCom<FilterGraph>();
    auto first = platform::makeCom<graphtest::FakeSource>();
    auto second = platform::makeCom<graphtest::FakeSource>();
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(first.get(), u"first")));
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(second.get(), u"second")));

    const ComPtr<IBaseFilter> found = FindFilterByCLSID(graph.get(), graphtest::kSourceClsid);
    EXPECT_EQ(found.get(), static_cast<IBaseFilter *>(first.get()));
    EXPECT_EQ(FindFilterByCLSID(graph.get(), graphtest::kSinkClsid), nullptr);
}

// S_OK comes back in each case here, even for a null filter, so only the flag carries the answer.
TEST(GraphLookupsTest, DvOutputIsSeenOnAnyOutputPin)
{
    bool flag = false;
    EXPECT_EQ(HasDvOutput(nullptr, &flag), S_OK);
    EXPECT_FALSE(flag);

    auto plain = platform::makeCom<graphtest::FakeSource>(2);
    EXPECT_EQ(HasDvOutput(plain.get(), &flag), S_OK);
    EXPECT_FALSE(flag);

    auto dv = platform::makeCom<DvSource>();
    EXPECT_EQ(HasDvOutput(dv.get(), &flag), S_OK);
    EXPECT_TRUE(flag);

    flag = true; // the caller clears the flag; a filter without DV leaves it
    EXPECT_EQ(HasDvOutput(plain.get(), &flag), S_OK);
    EXPECT_TRUE(flag);
}

TEST(GraphLookupsTest, LanguageFromPinName)
{
    const struct
    {
        const char *pinName;
        // Three outcomes: nullopt when the name has no "lang:" marker, an empty string when the
        // marker is there but its code is too short, absent or unknown, and otherwise the language
        // name. The first marker wins, so "(lang:ger) lang:eng" gives German, and "Lang:" doesn't
        // count because case matters.
        std::optional<QString> language;
    } rows[] = {
        {"Audio lang:eng", QStringLiteral("English")},
        {"Audio (lang:ger) lang:eng", QStringLiteral("German")},
        {"Subtitle lang:e", QString()},
        {"Subtitle lang:", QString()},
        {"Audio lang:xyz", QString()},
        {"Audio Lang:eng", std::nullopt},
        {"Audio", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pinName);
        const std::optional<QString> language = LanguageFromPinName(QString::fromLatin1(row.pinName));
        // Compared first, and fatal on a mismatch, so the expected value is dereferenced below
        // only when it exists.
        ASSERT_EQ(language.has_value(), row.language.has_value());
        if (language) {
            EXPECT_EQ(*language, *row.language);
        }
    }
}
