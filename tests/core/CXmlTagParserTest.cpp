/*
 * Feeds small XML texts to CXmlTagParser and inspects the XmlTagNode tree it binds. The fixture
 * holds a schema, and its parse helper writes the text to a file, binds the Group tags found in it
 * under the shared root, and keeps the error text for the test to read. Root is not emptied
 * between parses, so a test that parses repeatedly clears it first. The last test needs no parser:
 * it builds a tree by hand and checks which nodes XmlTagNodeList selects in which order.
 */
#include "core/CXmlTagParser.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using clipwright::test::TestEnv;

// Writes `content` to the file `name` in a new folder of its own; returns the file's path.
QString writeInNewFolder(const QString &name, const QByteArray &content)
{
    // QFile may buffer the data; leaving this function destroys it, which closes and flushes the
    // file before the caller parses the path.
    const QString path = QDir(TestEnv::makeTempDir(QStringLiteral("tags"))).filePath(name);
    QFile file(path);
    // A short write counts as a failure too. ADD_FAILURE marks the test as failed but lets it go
    // on, so the path is still returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// "item": id and optional "size" (default "0"), required "kind"; "group" only needs its id.
class TagParser : public ::testing::Test
{
protected:
    // The names are given in mixed case on purpose, since the tests look them up in other cases.
    // The id has no entry here, yet the parser demands it.
    TagParser()
    {
        // The last argument marks the attribute as required, which leaves its default without a
        // use.
        schema.AddAttribute(QStringLiteral("Item"), QStringLiteral("Kind"), QString(), true);
        schema.AddAttribute(QStringLiteral("Item"), QStringLiteral("size"), QStringLiteral("0"), false);
        schema.AddAttribute(QStringLiteral("Group"), QStringLiteral("name"), QString(), false);
    }

    // Appends to whatever root already holds. A null schema means that no tag or attribute is
    // filtered out.
    HRESULT parse(const QByteArray &xml, const XmlTagSchema *withSchema)
    {
        CXmlTagParser parser(withSchema);
        const HRESULT hr =
            parser.ParseFile(writeInNewFolder(QStringLiteral("t.xml"), xml), &root, QStringLiteral("Group"));
        // Copied out because the parser ends with this call.
        error = parser.GetErrorText();
        return hr;
    }

    // A missing attribute and an empty one both read as empty text. The node must not be null, so
    // callers check it first.
    static QString attr(const XmlTagNode *node, const char *name)
    {
        QString value;
        node->GetAttribute(QString::fromLatin1(name), value);
        return value;
    }

    XmlTagSchema schema;
    XmlTagNode root;
    QString error;
};

TEST_F(TagParser, BindsKnownTagsWithDefaultsAndSkipsUnknownSubtrees)
{
    const HRESULT hr = parse(R"(<doc><Group ID="G1" name="first">
        <Item id="A" KIND="video" extra="dropped"/>
        <Other id="o"><Item id="hidden" kind="x"/></Other>
        <!-- comment -->
        <Item id="B" kind="audio" size="12"/>
      </Group></doc>)",
                             &schema);
    EXPECT_EQ(hr, S_OK);
    // Root is only the holder; the bound group is its child, although in the text it lies below
    // doc.
    ASSERT_EQ(root.Children().size(), 1u);
    // Tag names match without regard to case, and an empty id accepts a node with whatever id.
    const XmlTagNode *group = root.FindChild(QStringLiteral("GROUP"), QString());
    ASSERT_NE(group, nullptr);
    // The id was written as G1 and reads back in lower case.
    EXPECT_EQ(group->GetId(), QStringLiteral("g1"));
    EXPECT_EQ(attr(group, "name"), QStringLiteral("first"));
    // The comment and the Other element leave no node behind.
    ASSERT_EQ(group->Children().size(), 2u);
    const XmlTagNode *a = group->FindChild(QStringLiteral("item"), QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(attr(a, "kind"), QStringLiteral("video"));
    // Item A gives no size, so the schema's default is filled in; item B below keeps its own 12.
    EXPECT_EQ(attr(a, "size"), QStringLiteral("0"));
    EXPECT_EQ(a->FindAttribute(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(attr(group->FindChild(QStringLiteral("item"), QStringLiteral("B")), "size"), QStringLiteral("12"));
    EXPECT_EQ(group->FindChild(QStringLiteral("item"), QStringLiteral("hidden")), nullptr);
    // Starts with text in it, to show that a failed lookup empties the variable.
    QString missing = QStringLiteral("x");
    EXPECT_FALSE(a->GetAttribute(QStringLiteral("nothing"), missing));
    EXPECT_TRUE(missing.isEmpty());
}

TEST_F(TagParser, FailuresCarryTheirMessagesAndKeepEarlierNodes)
{
    const struct
    {
        // The first row shows that even a tag the schema does not know must have an id, although
        // its content would be skipped. Its message repeats the tag as written, while the one
        // about a required attribute gives both names in lower case.
        const char *name;
        QByteArray xml;
        const char *message; // null: only "not empty"
    } rows[] = {
        {"missing id below the root", R"(<Group id="g"><Item id="a" kind="k"/><Unknown_Tag/></Group>)",
         "The tag 'Unknown_Tag' have not a required attribute 'id'"},
        {"missing id on the root", R"(<Group/>)", "The tag 'Group' have not a required attribute 'id'"},
        {"missing required attribute", R"(<Group id="g"><Item id="a" Size="1"/></Group>)",
         "Required attribute 'kind' is not set in tag 'item'"},
        {"not well formed", R"(<Group id="g"><Item></Group>)", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Parsing adds to root, so the nodes of the row before have to go.
        root.ClearChildren();
        EXPECT_EQ(parse(row.xml, &schema), E_FAIL);
        if (row.message)
            EXPECT_EQ(error, QString::fromUtf8(row.message));
        else
            EXPECT_FALSE(error.isEmpty());
    }
    // The first row failed after binding its group and first item.
    root.ClearChildren();
    // Parsed once more because the loop has since cleared the nodes of that row.
    EXPECT_EQ(parse(rows[0].xml, &schema), E_FAIL);
    ASSERT_EQ(root.Children().size(), 1u);
    // The item before the faulty tag is kept, so after E_FAIL a caller may hold a partly filled
    // tree.
    EXPECT_EQ(root.Children()[0]->Children().size(), 1u);

    CXmlTagParser parser(&schema);
    EXPECT_EQ(parser.ParseFile(QStringLiteral("/nonexistent/file.xml"), &root, QStringLiteral("Group")), E_FAIL);
    EXPECT_FALSE(parser.GetErrorText().isEmpty());
}

TEST_F(TagParser, RootTagsAnywhereAreEachBoundUnderTheParent)
{
    // The search for Group goes down through x, which the schema does not know. Skipping unknown
    // subtrees applies to the content of a bound group, not to this search.
    EXPECT_EQ(
        parse(R"(<doc><x id="1"><Group id="outer"><Group id="inner"/></Group></x><group id="lower"/></doc>)", &schema),
        S_OK);
    // The nested group appears inside the outer one and again on its own; the name is exact-case.
    ASSERT_EQ(root.Children().size(), 2u);
    EXPECT_EQ(root.Children()[0]->GetId(), QStringLiteral("outer"));
    EXPECT_EQ(root.Children()[0]->Children().size(), 1u);
    EXPECT_EQ(root.Children()[1]->GetId(), QStringLiteral("inner"));
}

TEST_F(TagParser, WithoutSchemaEveryAttributeIsKeptInNameOrder)
{
    // ALPHA repeats alpha in another case, and two names carry a prefix, so this one tag covers
    // duplicates, prefixes and order.
    EXPECT_EQ(parse(R"(<Group id="g" Zed="z" alpha="1" ALPHA="2" x:beta="b" xmlns:x="urn:x"/>)", nullptr), S_OK);
    ASSERT_EQ(root.Children().size(), 1u);
    QStringList names;
    for (const XmlTagAttr &a : root.Children()[0]->Attributes())
        names << a.name + u'=' + a.value;
    // Names lose their prefix and their upper case, then are sorted: x:beta becomes beta and
    // xmlns:x becomes x. Of alpha and ALPHA the first value, 1, stays.
    EXPECT_EQ(names.join(u','), QStringLiteral("alpha=1,beta=b,id=g,x=urn:x,zed=z"));
}

TEST_F(TagParser, LoadRootNodeBindsOnlyTheFirstRoot)
{
    const QString path = writeInNewFolder(
        QStringLiteral("r.xml"), R"(<doc><Group id="one"><Item id="i" kind="k"/></Group><Group id="two"/></doc>)");
    CXmlTagParser parser(&schema);
    std::unique_ptr<XmlTagNode> node;
    EXPECT_EQ(parser.LoadRootNode(path, node, QStringLiteral("Group")), S_OK);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetId(), QStringLiteral("one"));
    // The item is valid by the schema but is not bound: LoadRootNode gives the node without its
    // content.
    EXPECT_TRUE(node->Children().empty());

    std::unique_ptr<XmlTagNode> none;
    // A tag that does not occur is no error. The caller gets S_OK with a null pointer and must
    // test the pointer.
    EXPECT_EQ(parser.LoadRootNode(path, none, QStringLiteral("Absent")), S_OK);
    EXPECT_EQ(none, nullptr);
}

TEST(XmlTagNodeList, SelectModes)
{
    // a(b(c), c(b)), b
    XmlTagNode root;
    // Names mix upper and lower case so that the rows also show matching without case; the ids
    // number the nodes.
    auto a = std::make_unique<XmlTagNode>(QStringLiteral("A"), QStringLiteral("1"));
    auto b = std::make_unique<XmlTagNode>(QStringLiteral("b"), QStringLiteral("2"));
    b->AppendChild(std::make_unique<XmlTagNode>(QStringLiteral("c"), QStringLiteral("3")));
    auto c = std::make_unique<XmlTagNode>(QStringLiteral("c"), QStringLiteral("4"));
    c->AppendChild(std::make_unique<XmlTagNode>(QStringLiteral("b"), QStringLiteral("5")));
    // Moving b and c empties these pointers, so their own children had to be attached before.
    a->AppendChild(std::move(b));
    a->AppendChild(std::move(c));
    root.AppendChild(std::move(a));
    root.AppendChild(std::make_unique<XmlTagNode>(QStringLiteral("B"), QStringLiteral("6")));

    const struct
    {
        const char *name;
        // Mode 0 searches the whole tree by name, parents before their children: b gives 2,5,6.
        // Mode 1 looks at the direct children with that name, so b gives just 6. Mode 2 takes the
        // direct children whatever the name: 1,6. In modes 0 and 1 an empty name selects nothing.
        int mode;
        const char *ids;
    } rows[] = {
        {"b", 0, "2,5,6"}, {"C", 0, "3,4"}, {"", 0, ""}, {"", 2, "1,6"},
        {"zzz", 2, "1,6"}, {"b", 1, "6"},   {"", 1, ""}, {"a", 7, "1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " mode " + std::to_string(row.mode));
        XmlTagNodeList list;
        const int count = list.Select(&root, QString::fromUtf8(row.name), row.mode);
        QStringList ids;
        while (XmlTagNode *node = list.Next())
            ids << node->GetId();
        EXPECT_EQ(ids.join(u','), QString::fromUtf8(row.ids));
        EXPECT_EQ(count, ids.size());
        // After the end, Next keeps returning null and does not start over.
        EXPECT_EQ(list.Next(), nullptr);
    }
    XmlTagNodeList list;
    // A null root is accepted and selects nothing.
    EXPECT_EQ(list.Select(nullptr, QStringLiteral("b"), 0), 0);
}

} // namespace
