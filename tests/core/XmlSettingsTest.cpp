/*
 * Checks that settings written to an XML file through xml_save_t come back through xml_load_t, and
 * that bad files and bad names do no damage. A registry-style key with backslashes becomes a chain
 * of nested elements below kRoot, and a value becomes an element holding text. The tests either
 * write with one object and read with the other, or put hand-made XML in the file and check what
 * the reader makes of it. The file on disk is the state the two objects share, so several checks
 * compare its bytes.
 */
#include "core/XmlSettings.h"

#include "SettingsTestSupport.h"

#include <QFileInfo>

#include <limits>

using settings_test::readFile;
using settings_test::writeFile;

namespace {

const QString kRoot = QStringLiteral("/preferences/RegistrySettings");
// The version attribute and the sibling element are not settings; they are here to show that a
// save keeps them. The first test repeats them in its expected bytes.
const QByteArray kPreferences = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences version=\"2\">\n"
                                "<RecentfileList/>\n</preferences>";

// Starts each test with a valid preferences file that has no settings branch yet. Tests that need
// other contents overwrite it.
class XmlSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = clipwright::test::TestEnv::makeTempDir(QStringLiteral("xmlset")) + QStringLiteral("/config.xml");
        writeFile(m_file, kPreferences);
    }

    QString m_file;
};

} // namespace

TEST_F(XmlSettingsTest, FirstWriteBuildsTheTreeAndSavesOneTagPerLine)
{
    {
        // The inner block destroys this writer before the file is compared and a second writer
        // opens it.
        xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
        ASSERT_TRUE(writer.open_xml(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View"), m_file));
        ASSERT_TRUE(writer.write_dword(QStringLiteral("ShowMenu"), 1));
        ASSERT_TRUE(writer.write_string(QStringLiteral("Last Folder"), QStringLiteral("/a b")));
    }
    // A space is not allowed in an XML name, so the value "Last Folder" is stored as the element
    // Last_Folder.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences version=\"2\">\n<RecentfileList/>\n"
        "<RegistrySettings>\n<HKEY_CURRENT_USER>\n<Software>\n<Clipwright>\n<View>\n"
        "<ShowMenu xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"i4\">1</ShowMenu>\n"
        "<Last_Folder xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" dt:dt=\"string\">/a b</Last_Folder>\n"
        "</View>\n</Clipwright>\n</Software>\n</HKEY_CURRENT_USER>\n</RegistrySettings>\n</preferences>";
    EXPECT_EQ(readFile(m_file), expected);

    // The same value again writes nothing; a forced save gives the same bytes.
    const QDateTime stamp = QFileInfo(m_file).lastModified();
    xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
    ASSERT_TRUE(writer.open_xml(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View"), m_file));
    ASSERT_TRUE(writer.write_dword(QStringLiteral("ShowMenu"), 1));
    EXPECT_EQ(QFileInfo(m_file).lastModified(), stamp);
    // An explicit save goes through even though nothing changed, and must not add blank lines or
    // repeat attributes.
    ASSERT_TRUE(writer.save_document());
    EXPECT_EQ(readFile(m_file), expected);

    xml_load_t reader(m_file, QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View"), nullptr, kRoot);
    EXPECT_EQ(reader.read_string(QStringLiteral("Last Folder"), QString()), u"/a b");
    // Either spelling finds the value, since the space is mapped to an underscore on reading as
    // well.
    EXPECT_EQ(reader.read_string(QStringLiteral("Last_Folder"), QString()), u"/a b");
    // The size counts two bytes per character plus a terminator: "/a b" is (4 + 1) * 2 = 10.
    EXPECT_EQ(reader.get_value_size(QStringLiteral("Last Folder")), 10);
}

TEST_F(XmlSettingsTest, NumbersReadBackAsWritten)
{
    xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
    ASSERT_TRUE(writer.open_xml(QStringLiteral("HKCU\\N"), m_file));
    // The values sit on both sides of the signed 32-bit limit, so those with the top bit set must
    // not be clipped or turned into the default.
    const std::uint32_t dwords[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFDu};
    const std::int64_t int64s[] = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    // Compared for exact equality below, so the text needs enough digits: 1/3 has no finite
    // decimal form, and -4.9e-324 is the smallest magnitude a double can hold.
    const double doubles[] = {0.0, -2.5, 1e20, 1.0 / 3.0, -4.9e-324, 123456789.125};
    for (std::uint32_t v : dwords)
        ASSERT_TRUE(writer.write_dword(QStringLiteral("d") + QString::number(v), v));
    // The value's own digits name its element, with the minus turned into "m": -1 is stored as
    // "im1". The reading loop must build the same name.
    for (std::int64_t v : int64s)
        ASSERT_TRUE(writer.write_int64(QStringLiteral("i") + QString::number(v).replace(u'-', u'm'), v));
    for (size_t i = 0; i < std::size(doubles); ++i)
        ASSERT_TRUE(writer.write_double(QStringLiteral("r") + QString::number(i), doubles[i]));

    // The writer is still alive here, so the values have to be on disk already, without waiting
    // for its close.
    xml_load_t reader(m_file, QStringLiteral("HKCU\\N"), nullptr, kRoot);
    // The defaults 12345 and 7 are not among the written values, so a value that is not found
    // fails the comparison.
    for (std::uint32_t v : dwords)
        EXPECT_EQ(reader.read_dword(QStringLiteral("d") + QString::number(v), 12345u), v) << v;
    for (std::int64_t v : int64s)
        EXPECT_EQ(reader.read_int64(QStringLiteral("i") + QString::number(v).replace(u'-', u'm'), 7), v) << v;
    for (size_t i = 0; i < std::size(doubles); ++i)
        EXPECT_EQ(reader.read_double(QStringLiteral("r") + QString::number(i), 7.0), doubles[i]) << i;
}

TEST_F(XmlSettingsTest, TextsThatAreNotNumbersGiveTheDefault)
{
    // These elements carry no type attribute, so the results come from the text alone.
    writeFile(m_file, "<preferences><RegistrySettings><K>"
                      "<a>12abc</a><b>12.9</b><c></c><d>-3</d><e>1 2</e><f>1e5</f><g>-</g><h>99999999999999999999</h>"
                      "</K></RegistrySettings></preferences>");
    xml_load_t reader(m_file, QStringLiteral("K"), nullptr, kRoot);
    // The whole text must be a number, or the default 77 is returned. An empty element counts as
    // 0, not as missing. As a dword, 12.9 loses its fraction and -3 wraps to 0xFFFFFFFD, while 1e5
    // and the 20-digit number are accepted as doubles but not as dwords.
    const struct
    {
        const char *name;
        std::uint32_t dword;
        double real;
    } rows[] = {
        {"a", 77, 77.0}, {"b", 12, 12.9}, {"c", 0, 0.0},   {"d", 0xFFFFFFFDu, -3.0},
        {"e", 77, 77.0}, {"f", 77, 1e5},  {"g", 77, 77.0}, {"h", 77, 99999999999999999999.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reader.read_dword(QLatin1String(row.name), 77u), row.dword);
        EXPECT_EQ(reader.read_double(QLatin1String(row.name), 77.0), row.real);
    }
}

TEST_F(XmlSettingsTest, BinarySizesAndValuePaths)
{
    writeFile(m_file, "<preferences><RegistrySettings><HKCU><Soft><v1>x</v1><Deep><v2>AQIDBA==</v2></Deep>"
                      "<Empty/></Soft><s>abc</s></HKCU></RegistrySettings></preferences>");
    xml_load_t reader(m_file, QString(), nullptr, kRoot);
    EXPECT_EQ(reader.currentPath(), kRoot + u'/');
    // After an empty key path names are found anywhere below the root.
    EXPECT_EQ(reader.read_string(QStringLiteral("Deep/v2"), QString()), u"AQIDBA==");
    unsigned char buffer[2] = {};
    // Goes in as the room in the buffer and comes back as the full size of the value. Four bytes
    // are stored and two fit, so the call succeeds with the first two copied and a count of 4.
    std::uint32_t count = 2;
    EXPECT_TRUE(reader.read_binary(QStringLiteral("v2"), buffer, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);

    QStringList paths;
    // Paths are listed in document order, going down into a key before moving on to its next
    // sibling. The element Empty, with neither text nor children, is not listed.
    reader.collect_value_paths(paths, kRoot + QStringLiteral("/HKCU"));
    EXPECT_EQ(paths, QStringList({kRoot + QStringLiteral("/HKCU/Soft/v1"), kRoot + QStringLiteral("/HKCU/Soft/Deep/v2"),
                                  kRoot + QStringLiteral("/HKCU/s")}));

    xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
    ASSERT_TRUE(writer.open_xml(QStringLiteral("HKCU\\Soft"), m_file));
    EXPECT_TRUE(writer.write_string(QStringLiteral("s2"), QStringLiteral("abc")));
    xml_load_t sized(m_file, QStringLiteral("HKCU\\Soft"), nullptr, kRoot);
    // Same rule as above: (3 + 1) * 2 = 8.
    EXPECT_EQ(sized.get_value_size(QStringLiteral("s2")), 8);
    // Values count as well as keys: v1, Deep, Empty and the newly written s2.
    EXPECT_EQ(sized.get_subkey_count(), 4);
    EXPECT_EQ(sized.get_subkey_name(0), u"v1");

    // A value is not written over a key of the same name: the key keeps its values.
    EXPECT_FALSE(writer.write_dword(QStringLiteral("Deep"), 1));
    EXPECT_TRUE(readFile(m_file).contains("AQIDBA=="));
    EXPECT_FALSE(writer.write_dword(QStringLiteral("9lives"), 1)); // not an XML name
    // The writer already holds m_file, and a request for a different path is refused.
    EXPECT_FALSE(writer.open_xml(QStringLiteral("HKCU"), m_file + QStringLiteral(".other")));
}

TEST_F(XmlSettingsTest, UnreadableFileIsNeverReplaced)
{
    // The closing tag of the root is left out, so the text is not well-formed XML.
    const QByteArray broken = "<preferences><RegistrySettings><HKCU><v>1</v></HKCU></RegistrySettings>";
    writeFile(m_file, broken);
    {
        xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
        // A failed open leaves the writer without a key, so the write after it must fail too.
        EXPECT_FALSE(writer.open_xml(QStringLiteral("HKCU"), m_file));
        EXPECT_FALSE(writer.write_dword(QStringLiteral("v"), 2));
        EXPECT_TRUE(writer.open_xml(QString(), m_file)); // holds the template for this file
        // Closing must not put the template on disk in place of the unreadable contents; the byte
        // comparison below proves it.
        writer.close();
    }
    EXPECT_EQ(readFile(m_file), broken);

    xml_load_t reader(m_file, QStringLiteral("HKCU"), nullptr, kRoot);
    // The text does contain v, but nothing is salvaged from a malformed file, so the default 5
    // comes back.
    EXPECT_EQ(reader.read_dword(QStringLiteral("v"), 5u), 5u);

    // A file that does not exist is created from the template.
    const QString missing = m_file + QStringLiteral(".new");
    {
        xml_save_t writer(std::nullopt, QString(), QString(), nullptr, kRoot);
        EXPECT_TRUE(writer.open_xml(QString(), missing));
    }
    // The new file gets the template's own root element, not the preferences root the other tests
    // use, and no settings branch.
    EXPECT_EQ(readFile(missing),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLSettings version=\"1.0\"/>"));
}
