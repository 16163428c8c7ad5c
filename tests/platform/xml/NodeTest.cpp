/*
 * Reads, searches and edits the nodes of small XML trees, and stores typed values in them. The
 * parse helper turns a literal into a document, the tests take nodes from it, and edits made
 * through a node are checked in that document's own text or attributes. Typed values also go out
 * as text and through a second parse, so that what is compared comes from the markup and not from
 * the node that was set.
 */
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <limits>

using platform::xml::Document;
using platform::xml::LoadResult;
using platform::xml::Node;
using platform::xml::TypedValue;

namespace {

// Uses EXPECT because gtest's fatal assertions need a function that returns void. After a failed
// load the caller still goes on, with the text printed in the failure.
Document parse(const char *text)
{
    Document doc;
    EXPECT_EQ(doc.loadXml(QString::fromUtf8(text)), LoadResult::Loaded) << text;
    return doc;
}

} // namespace

TEST(XmlNode, NamesAndKinds)
{
    Document doc = parse("<?pi data?><x:r xmlns:x=\"u\">t<![CDATA[c]]><!--m--><e/></x:r>");
    const Node r = doc.documentElement();
    EXPECT_EQ(r.nodeName(), u"x:r");
    EXPECT_EQ(r.baseName(), u"r");
    // In document order: the text t, the CDATA section c, the comment m and the element e. Of
    // these four just the element, at index 3, has a base name.
    const char16_t *names[] = {u"#text", u"#cdata-section", u"#comment", u"e"};
    const QList<Node> children = r.childNodes();
    ASSERT_EQ(children.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(children[i].nodeName(), QString::fromUtf16(names[i]));
        EXPECT_EQ(children[i].baseName().isEmpty(), i < 3);
    }
    // Text and CDATA are joined and the comment is left out: "t" and "c" give "tc".
    EXPECT_EQ(r.text(), u"tc");
    EXPECT_EQ(doc.documentNode().nodeName(), u"#document");
    EXPECT_EQ(doc.documentNode().firstChild().nodeName(), u"pi");
    EXPECT_EQ(doc.documentNode().firstChild().nodeValue(), u"data");
    EXPECT_EQ(children[0].nextSibling(), children[1]);
    // Stepping past the last child gives a null node, which equals a default-made one.
    EXPECT_EQ(children[3].nextSibling(), Node());
    EXPECT_EQ(children[3].parentNode(), r);
}

TEST(XmlNode, Selection)
{
    Document doc = parse("<p><R><H><S><View><LNG>eng</LNG></View></S></H></R><o type=\"a\"/><o type=\"b\"/></p>");
    EXPECT_EQ(doc.selectSingleNode(QStringLiteral("/p/R//LNG")).text(), u"eng");
    EXPECT_EQ(doc.selectSingleNode(QStringLiteral("/p/R//View/LNG")).text(), u"eng");
    EXPECT_EQ(doc.selectSingleNode(QStringLiteral("p/o[@type='b']")).attribute(QStringLiteral("type")), u"b");
    EXPECT_EQ(doc.selectNodes(QStringLiteral("//o")).size(), 2);
    // A name cannot start with a digit, so the path is malformed; the result is a null node, the
    // same as for no match.
    EXPECT_TRUE(doc.selectSingleNode(QStringLiteral("/p/1bad")).isNull());
    EXPECT_TRUE(doc.selectSingleNode(QStringLiteral("/p/o/@type")).isNull()); // attributes are not nodes here
    EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("o")).size(), 2);
    // The star counts the document element as well: p, R, H, S, View, LNG and two o make 8.
    EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("*")).size(), 8);
    EXPECT_TRUE(Node().selectSingleNode(QStringLiteral("a")).isNull());
}

TEST(XmlNode, EditingRules)
{
    Document doc = parse("<p a=\"1\"/>");
    Node p = doc.documentElement();

    EXPECT_TRUE(doc.documentNode().appendElement(QStringLiteral("second")).isNull()); // one document element
    EXPECT_TRUE(p.appendElement(QStringLiteral("1abc")).isNull());
    EXPECT_TRUE(p.appendElement(QStringLiteral("a b")).isNull());
    // Letters outside ASCII, digits after the first character, dots and hyphens are accepted. This
    // element stays as the first child of p until it is removed below.
    EXPECT_FALSE(p.appendElement(QStringLiteral(u"Вид_1.x-y")).isNull());

    EXPECT_TRUE(p.setAttribute(QStringLiteral("a"), QStringLiteral("2")));
    EXPECT_EQ(p.attributes().size(), 1);
    EXPECT_EQ(p.attribute(QStringLiteral("a")), u"2");
    // Attribute names are matched by case, and a missing attribute has no value rather than an
    // empty one.
    EXPECT_FALSE(p.attribute(QStringLiteral("A")).has_value());
    EXPECT_FALSE(p.setAttribute(QStringLiteral("9"), QStringLiteral("x")));

    Node c = p.appendElement(QStringLiteral("c"));
    c.setText(QStringLiteral("a&b<c>"));
    // Removes the element with the Cyrillic name, leaving c as the sole child in the text compared
    // next.
    EXPECT_TRUE(p.removeChild(p.firstChild()));
    EXPECT_EQ(doc.xml(), u"<p a=\"2\"><c>a&amp;b&lt;c&gt;</c></p>");
    EXPECT_FALSE(p.removeChild(p)); // not a child

    Document empty;
    // The same call was refused above on a document that already had its element; here it makes
    // the first one.
    EXPECT_FALSE(empty.documentNode().appendElement(QStringLiteral("root")).isNull());
}

TEST(XmlNode, TypedValuesRoundTrip)
{
    // The last value is given its length because it starts with a zero byte, which would otherwise
    // end it at once. The three doubles must come back equal, so their text has to carry enough
    // digits.
    const TypedValue values[] = {
        TypedValue(QStringLiteral("a b")),
        TypedValue(std::int32_t(-5)),
        TypedValue(std::numeric_limits<std::int64_t>::min()),
        TypedValue(1.5),
        TypedValue(-2.5e-300),
        TypedValue(1e20),
        TypedValue(QByteArray("\x00\x01\xff", 3)),
    };
    // Matched to values by position, and the loop runs over the size of values: a value added
    // there needs its type at the same place here.
    const char16_t *types[] = {u"string", u"i4", u"i8", u"r8", u"r8", u"r8", u"bin.base64"};
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        Document doc = parse("<p/>");
        Node v = doc.documentElement().appendElement(QStringLiteral("v"));
        ASSERT_TRUE(v.setTypedValue(values[i]));
        EXPECT_EQ(v.dataType(), QString::fromUtf16(types[i]));
        // Writes the document as text and parses that anew, so the type and value below are read
        // from markup alone.
        Document again = parse(doc.xml().toUtf8().constData());
        const Node back = again.documentElement().firstChild();
        EXPECT_EQ(back.dataType(), QString::fromUtf16(types[i]));
        EXPECT_EQ(back.typedValue(), values[i]);
    }
    Document doc = parse("<p xmlns:t=\"urn:schemas-microsoft-com:datatypes\"><v t:dt=\"i4\">12abc</v>"
                         "<w xmlns:dt=\"other\" dt:dt=\"i4\">1</w></p>");
    const Node v = doc.documentElement().firstChild();
    EXPECT_EQ(v.dataType(), u"i4"); // the prefix is whatever the document binds
    // The declared type is still reported, but "12abc" is not a whole number from end to end, so
    // there is no value, not 12.
    EXPECT_FALSE(v.typedValue().has_value());
    EXPECT_EQ(v.nextSibling().dataType(), QString()); // dt bound to another namespace
    EXPECT_FALSE(Node(v).setDataType(QStringLiteral("bogus")));
    // Infinity is refused when it is set, whereas the finite doubles above are accepted.
    EXPECT_FALSE(Node(v).setTypedValue(std::numeric_limits<double>::infinity()));
}
