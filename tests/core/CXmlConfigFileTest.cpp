/*
 * Drives CXmlConfigFile against real files in temporary folders and compares the saved bytes
 * exactly. The tests load a path, edit or query the tree through the Node handles it gives out,
 * save, and read the text back. One config object is loaded again and again, and every Load
 * replaces the document that later selects and saves work on. A load that fails must leave the
 * object unable to write, so a damaged file survives.
 */
#include "core/CXmlConfigFile.h"

#include "SettingsTestSupport.h"

using platform::xml::Node;
using settings_test::readFile;
using settings_test::writeFile;

namespace {

// Makes the folder and returns a path in it, but does not create the file; the first test needs
// the name to be absent on disk.
QString tempFile(const char *name)
{
    return clipwright::test::TestEnv::makeTempDir(QStringLiteral("cfg")) + u'/' + QLatin1String(name);
}

} // namespace

TEST(CXmlConfigFile, BuildsAMissingFileAndSavesStably)
{
    const QString file = tempFile("config.xml");
    CXmlConfigFile cfg;
    // The second argument decides about a missing file: false refuses it, true starts from an
    // empty document.
    EXPECT_FALSE(cfg.Load(file, false));
    ASSERT_TRUE(cfg.Load(file, true));
    EXPECT_FALSE(cfg.Save()); // nothing to save yet: no empty file is written
    EXPECT_FALSE(QFile::exists(file));

    // Rewriting a section many times keeps the layout: no blank lines pile up.
    for (int round = 0; round < 3; ++round) {
        // From the second round on, the input is the text the round before saved, line breaks
        // included.
        ASSERT_TRUE(cfg.Load(file, true));
        Node list = cfg.SelectNode(QStringLiteral("preferences/RecentfileList"), true);
        ASSERT_FALSE(list.isNull());
        // Without this the reloaded list would still hold the two entries of the round before and
        // grow by two each time.
        cfg.RemoveChildren(list);
        for (const char *name : {"/a.avi", "/b&c.mp4"})
            ASSERT_TRUE(cfg.SetAttribute(cfg.CreateChildElement(list, QStringLiteral("file")), QStringLiteral("name"),
                                         QString::fromUtf8(name)));
        ASSERT_TRUE(cfg.Save());
    }
    // The ampersand in the second name must come out escaped, and the text ends without a line
    // break.
    const QByteArray expected = "<preferences>\n<RecentfileList>\n<file name=\"/a.avi\"/>\n"
                                "<file name=\"/b&amp;c.mp4\"/>\n</RecentfileList>\n</preferences>";
    EXPECT_EQ(readFile(file), expected);

    ASSERT_TRUE(cfg.Load(file, false));
    // Two file elements match this path; without an index the first one is taken.
    EXPECT_EQ(cfg.GetAttribute(cfg.SelectNode(QStringLiteral("preferences/RecentfileList/file"), false),
                               QStringLiteral("name")),
              u"/a.avi");
    EXPECT_EQ(cfg.GetAttribute(cfg.SelectNode(QStringLiteral("preferences"), false), QStringLiteral("nope")),
              QString());
    // Saving an unedited document also keeps the bytes as they were.
    ASSERT_TRUE(cfg.Save());
    EXPECT_EQ(readFile(file), expected);
}

TEST(CXmlConfigFile, ElementsToldApartByAttribute)
{
    const QString file = tempFile("prefs.xml");
    writeFile(file,
              "<preferences><options type=\"ALL_HOTKEYS\"/><options type=\"OUTPUT_MASK\"/><other/></preferences>");
    CXmlConfigFile cfg;
    ASSERT_TRUE(cfg.Load(file, false));
    const Node mask = cfg.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"),
                                              QStringLiteral("OUTPUT_MASK"), false);
    // Positions in a path count from 1, so [2] is the OUTPUT_MASK element.
    EXPECT_EQ(mask, cfg.SelectNode(QStringLiteral("preferences/options[2]"), false));
    // Neither the value nor, below, the attribute name may differ in case.
    EXPECT_TRUE(cfg.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"),
                                        QStringLiteral("output_mask"), false)
                    .isNull());
    EXPECT_TRUE(cfg.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("TYPE"),
                                        QStringLiteral("OUTPUT_MASK"), false)
                    .isNull());

    // With true, a search that finds nothing adds the element and sets the attribute. ALL_HOTKEYS
    // is a mere prefix of the wanted value and does not count as a match.
    const Node added = cfg.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"),
                                               QStringLiteral("ALL_HOTKEYS_BATCHMANAGER"), true);
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(added.previousSibling().nodeName(), u"other"); // appended as the parent's last child
    // The match is on the whole value, so ALL_HOTKEYS_BATCHMANAGER has to survive.
    cfg.RemoveNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"),
                              QStringLiteral("ALL_HOTKEYS"));
    ASSERT_TRUE(cfg.Save());
    EXPECT_EQ(readFile(file), QByteArray("<preferences>\n<options type=\"OUTPUT_MASK\"/>\n<other/>\n"
                                         "<options type=\"ALL_HOTKEYS_BATCHMANAGER\"/>\n</preferences>"));

    // A document whose element is not preferences cannot gain a second one.
    writeFile(file, "<settings/>");
    ASSERT_TRUE(cfg.Load(file, true));
    EXPECT_TRUE(cfg.SelectNode(QStringLiteral("preferences/RecentfileList"), true).isNull());
}

TEST(CXmlConfigFile, FileThatDoesNotParseIsNeverSavedOver)
{
    const QString file = tempFile("broken.xml");
    // RecentfileList is never closed, so the document is not well formed.
    const QByteArray broken = "<preferences><RecentfileList><file name=\"/x\"/></preferences>";
    writeFile(file, broken);
    CXmlConfigFile cfg;
    // Accepting a missing file does not extend to accepting a malformed one.
    EXPECT_FALSE(cfg.Load(file, true));
    // The result does not matter here: the point is that trying to create nodes after a failed
    // load gives Save nothing to write.
    cfg.SelectNode(QStringLiteral("preferences/RecentfileList"), true);
    EXPECT_FALSE(cfg.Save());
    EXPECT_EQ(readFile(file), broken);
}
