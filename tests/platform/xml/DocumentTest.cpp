/*
 * Takes XML text into a document and back out. Input goes in through load, loadXml or loadBytes,
 * the LoadResult is checked, and the tree is then read through its nodes or written with xml,
 * toBytes or save. The two file helpers put raw bytes on disk and fetch them again, so encodings
 * and line layout are compared byte for byte. Each test builds its own Document, but several reuse
 * it for later loads, and those loads must replace what the earlier one left.
 */
#include "platform/xml/Document.h"

#include "common/TestEnv.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

using platform::xml::Document;
using platform::xml::LoadResult;
using platform::xml::Node;
using platform::xml::SaveLayout;

namespace {

// The bytes are on disk by the time a caller uses the path: f is closed and flushed by its
// destructor on return. WriteOnly also truncates, so a longer file of the same name leaves no
// tail.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = clipwright::test::TestEnv::makeTempDir(QStringLiteral("xml")) + u'/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A file that cannot be opened yields an empty array, which shows up as a mismatch against the
// non-empty bytes the callers expect.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// One document goes through the good load and then the bad ones. The first bad row therefore meets
// a tree that still holds the element a, and the null check proves that the failure cleared it.
TEST(XmlDocument, LoadOutcomes)
{
    Document doc;
    EXPECT_EQ(doc.load(writeFile(QStringLiteral("ok.xml"), "<a><b/></a>")), LoadResult::Loaded);
    EXPECT_EQ(doc.documentElement().nodeName(), u"a");

    const struct
    {
        const char *text;
        LoadResult expected;
    } rows[] = {
        {"<a><b></a>", LoadResult::NotWellFormed},
        {"", LoadResult::NotWellFormed},
        {"<!-- only a comment -->", LoadResult::NotWellFormed},
        {"<a/><b/>", LoadResult::NotWellFormed},
        {"<?xml version=\"1.0\" encoding=\"no-such-charset\"?><a/>", LoadResult::NotWellFormed},
        {"<a>\xff\xfe\xfd</a>", LoadResult::NotWellFormed}, // not UTF-8
    };
    // row.text becomes a QByteArray up to its terminating zero, so the byte values above 0x7F
    // reach the file unchanged, and the empty row makes a file of no bytes.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(doc.load(writeFile(QStringLiteral("bad.xml"), row.text)), row.expected);
        EXPECT_FALSE(doc.parseError().reason.isEmpty());
        EXPECT_TRUE(doc.documentElement().isNull()); // a failed load leaves an empty document
    }

    // CannotRead is kept apart from NotWellFormed: an empty file that opens is malformed, as in
    // the table above, while a path that does not exist cannot be read.
    EXPECT_EQ(doc.load(QStringLiteral("/no/such/file.xml")), LoadResult::CannotRead);
    EXPECT_EQ(doc.load(clipwright::test::TestEnv::home()), LoadResult::CannotRead);
}

// Pins the depth limit from both sides: 1000 levels load, 1001 do not. The run of a million levels
// is about eight million characters and must end in an ordinary error result, not a crash.
TEST(XmlDocument, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // nested(2) gives "<a> <a> </a></a>". The blank after each start tag puts a whitespace text at
    // every level too.
    auto nested = [](int depth) {
        return QStringLiteral("<a> ").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    };
    Document doc;
    EXPECT_EQ(doc.loadXml(nested(1000)), LoadResult::Loaded);
    // Counting the elements shows that no level was lost at the limit, and that the search itself
    // copes with a tree this deep.
    EXPECT_EQ(doc.selectNodes(QStringLiteral("//a")).size(), 1000);
    EXPECT_EQ(doc.loadXml(nested(1001)), LoadResult::NotWellFormed);
    EXPECT_FALSE(doc.parseError().reason.isEmpty());
    EXPECT_EQ(doc.loadXml(nested(1000000)), LoadResult::NotWellFormed);
    EXPECT_TRUE(doc.documentElement().isNull());
}

TEST(XmlDocument, ParseErrorGivesLine)
{
    Document doc;
    ASSERT_EQ(doc.loadXml(QStringLiteral("<a>\n<b>\n</c></a>")), LoadResult::NotWellFormed);
    EXPECT_EQ(doc.parseError().line, 3);
    EXPECT_GT(doc.parseError().filePos, 0);
}

TEST(XmlDocument, DecodesDeclaredEightBitAndUtf16)
{
    const QString russian = QStringLiteral(u"Файл");
    QStringEncoder cp1251("windows-1251");
    // Without this codec in the Qt build, the bytes made below would not be windows-1251, so the
    // test stops here.
    ASSERT_TRUE(cp1251.isValid());
    // Joined as bytes, not as a QString, so the four letters stay four single bytes and the
    // declaration is what tells the parser how to read them.
    const QByteArray eightBit =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Text text=\"" + QByteArray(cp1251.encode(russian)) + "\"/>";
    Document doc;
    ASSERT_EQ(doc.loadBytes(eightBit), LoadResult::Loaded);
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("text")), russian);

    // WriteBom puts the byte order mark in front of the encoded text, so comparing toBytes with
    // the same array also checks that the mark is written.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray wide = utf16.encode(QStringLiteral(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Файл</a>"));
    ASSERT_EQ(doc.loadBytes(wide), LoadResult::Loaded);
    EXPECT_EQ(doc.documentElement().text(), russian);
    // Saved back in the encoding it declares, with the mark.
    EXPECT_EQ(doc.toBytes(), wide);

    // A text that the declared 8-bit encoding cannot hold is written as UTF-8 and declared so.
    ASSERT_EQ(doc.loadBytes(eightBit), LoadResult::Loaded);
    // The 8-bit source was loaded again first because the document held the UTF-16 text, whose
    // encoding can hold these characters and would need no change to UTF-8.
    doc.documentElement().setAttribute(QStringLiteral("text"), QStringLiteral(u"日本"));
    const QByteArray saved = doc.toBytes();
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << saved.constData();
    EXPECT_TRUE(saved.contains(QStringLiteral(u"日本").toUtf8()));
}

TEST(XmlDocument, WhitespaceBetweenElementsIsDropped)
{
    Document doc;
    ASSERT_EQ(doc.loadXml(QStringLiteral("<a>\n  <b/>\n  <!-- c -->\n  <d> x </d>\n</a>")), LoadResult::Loaded);
    const Node a = doc.documentElement();
    // Four runs of blanks surround the three nodes, so keeping them would give seven children.
    ASSERT_EQ(a.childCount(), 3);
    EXPECT_EQ(a.child(0).nodeName(), u"b");
    EXPECT_EQ(a.child(1).nodeName(), u"#comment");
    EXPECT_EQ(a.child(2).text(), u" x "); // text with content keeps its blanks
    EXPECT_EQ(a.child(2).firstChild().nodeName(), u"#text");

    // The sole text of a typed value survives even when it is all blanks.
    ASSERT_EQ(
        doc.loadXml(QStringLiteral("<v xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"string\">  </v>")),
        LoadResult::Loaded);
    // Here the blanks are the element's whole content and its dt:dt attribute marks it as a typed
    // string, so dropping them would change the value.
    EXPECT_EQ(doc.documentElement().text(), u"  ");
}

TEST(XmlDocument, TagPerLineSaveIsStable)
{
    Document doc;
    ASSERT_EQ(doc.loadXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p><a x=\"1\"><b>t</b><c/></a>"
                                         "<!--n--></p>")),
              LoadResult::Loaded);
    // An element that holds text stays on one line, as "<b>t</b>" does, since a break inside it
    // would become part of the text. No line break follows the last tag.
    const QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>\n<a x=\"1\">\n<b>t</b>\n"
                                            "<c/>\n</a>\n<!--n-->\n</p>");
    EXPECT_EQ(doc.xml(SaveLayout::TagPerLine), expected);

    const QString path = writeFile(QStringLiteral("layout.xml"), "");
    ASSERT_TRUE(doc.save(path, SaveLayout::TagPerLine));
    const QByteArray first = readFile(path);
    EXPECT_EQ(first, expected.toUtf8());
    // Loading drops the line breaks that the first save added. If they were kept as text, a second
    // save would no longer give the same bytes.
    Document again;
    ASSERT_EQ(again.load(path), LoadResult::Loaded);
    ASSERT_TRUE(again.save(path, SaveLayout::TagPerLine));
    EXPECT_EQ(readFile(path), first);
}

TEST(XmlDocument, CopiesShareOneDocument)
{
    Document a;
    ASSERT_EQ(a.loadXml(QStringLiteral("<r/>")), LoadResult::Loaded);
    Document b = a;
    EXPECT_TRUE(b.sharesWith(a));
    // The child is added through b and counted through a, so the copy refers to the same tree.
    b.documentElement().appendElement(QStringLiteral("x"));
    EXPECT_EQ(a.documentElement().childCount(), 1);

    // A node handle outlives a reload of its document.
    const Node old = a.documentElement();
    ASSERT_EQ(b.loadXml(QStringLiteral("<s/>")), LoadResult::Loaded);
    EXPECT_EQ(a.documentElement().nodeName(), u"s");
    EXPECT_EQ(old.nodeName(), u"r");
}

TEST(XmlDocument, DeclarationAsProcessingInstruction)
{
    Document doc;
    ASSERT_EQ(doc.loadXml(QStringLiteral("<XMLSettings version=\"1.0\"></XMLSettings>")), LoadResult::Loaded);
    // The third argument is the node to insert before, so the declaration lands ahead of the
    // document element.
    const Node pi = doc.insertProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral(" version=\"1.0\" encoding=\"UTF-8\""), doc.documentElement());
    ASSERT_FALSE(pi.isNull());
    EXPECT_EQ(pi.nodeName(), u"xml");
    // The element was read with a separate end tag but has no content, so it is written in the
    // short form.
    EXPECT_EQ(doc.xml(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><XMLSettings version=\"1.0\"/>");
    // The declaration counts as a child of the document node, next to the document element.
    EXPECT_EQ(doc.documentNode().childCount(), 2);
}

TEST(XmlDocument, SaveReplacesAtomically)
{
    const QString path = writeFile(QStringLiteral("s.xml"), "<old/>");
    Document doc;
    ASSERT_EQ(doc.loadXml(QStringLiteral("<new/>")), LoadResult::Loaded);
    ASSERT_TRUE(doc.save(path));
    // A document loaded without a declaration is saved without one, so the file holds exactly the
    // element.
    EXPECT_EQ(readFile(path), QByteArray("<new/>"));
    EXPECT_FALSE(doc.save(QStringLiteral("/no/such/dir/s.xml")));
}
