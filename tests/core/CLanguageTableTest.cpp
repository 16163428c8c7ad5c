/*
 * Writes small language XML files to temporary folders and checks what CLanguageTable makes of
 * them. Each file is read in two independent ways: through Load and the table's lookups, and
 * through ReadLanguageName, which needs only the path. The first test looks up texts in one good
 * file. The second runs a list of small files and compares load result, text count, error text and
 * language name, then checks that both ways agree on the name.
 */
#include "core/CLanguageTable.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using clipwright::test::TestEnv;

// Returns the path even if writing fails: ASSERT macros need a void function, so the failure is
// recorded with ADD_FAILURE instead.
QString writeLanguageFile(const QByteArray &content)
{
    const QString path = QDir(TestEnv::makeTempDir(QStringLiteral("lang"))).filePath(QStringLiteral("l.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

TEST(CLanguageTable, TextsByKey)
{
    // In a raw string the backslashes reach the file unchanged, so the table itself must turn the
    // two characters \n into a line feed. A backslash before the pair does not escape it:
    // second\\nthird in the file gives second, one backslash, a line feed and third.
    const QString path = writeLanguageFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<XMLLang id="0" language="Deutsch" version="2">
  <Text id="spl_Open" text="Öffnen"/>
  <TEXT ID="SPL_OPEN" TEXT="second spelling is ignored"/>
  <Text id="spl_two_lines" text="first\nsecond\\nthird"/>
  <Text id="spl_empty" text=""/>
  <Text id="spl_outer" text="outer" count="3"><Text id="spl_nested" text="nested"/></Text>
  <Group id="g"><Text id="spl_grouped" text="in a group"/></Group>
</XMLLang>)");
    CLanguageTable table;
    ASSERT_TRUE(table.Load(path)) << table.GetLastError().toStdString();

    // Keys match in any letter case, the first of two equal ids wins, and an unknown key gives an
    // empty text.
    const struct
    {
        const char *key, *text;
    } rows[] = {
        {"spl_open", "Öffnen"},   {"SPL_Open", "Öffnen"}, {"spl_two_lines", "first\nsecond\\\nthird"},
        {"spl_nested", "nested"}, {"spl_grouped", ""}, // inside an element the schema does not know
        {"spl_missing", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(table.Lookup(QString::fromUtf8(row.key)), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(table.LookupOrDefault(QStringLiteral("spl_missing"), QStringLiteral("Default")),
              QStringLiteral("Default"));
    // An empty stored text counts as no text, so the default replaces it.
    EXPECT_EQ(table.LookupOrDefault(QStringLiteral("spl_empty"), QStringLiteral("Default")), QStringLiteral("Default"));
    EXPECT_EQ(table.LookupOrDefault(QStringLiteral("spl_open"), QStringLiteral("Default")), QStringLiteral("Öffnen"));

    QString name;
    EXPECT_TRUE(ReadLanguageName(path, &name));
    EXPECT_EQ(name, QStringLiteral("Deutsch"));
}

TEST(CLanguageTable, FileCases)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        bool loads;
        std::size_t texts;
        // Null accepts any non-empty message; an empty string demands that no error is set.
        const char *error;
        // Not tied to loads: a Text without an id fails the load, yet the language name is still
        // read, here as empty.
        bool nameRead;
        // Null stands for the name of 5000 x characters.
        const char *language;
    } rows[] = {
        {"texts only from id 0", R"(<XMLLang id="1" version="1" language="One"><Text id="a" text="t"/></XMLLang>)",
         true, 0, "", true, "One"},
        {"no language", R"(<XMLLang id="0" version="1"><Text id="a" text="t"/></XMLLang>)", true, 1, "", true, ""},
        {"no version", R"(<XMLLang id="0" language="L"><Text id="a" text="t"/></XMLLang>)", false, 0,
         "Required attribute 'version' is not set in tag 'xmllang'", false, "?"},
        {"text without id", R"(<XMLLang id="0" version="1"><Text text="t"/></XMLLang>)", false, 0,
         "The tag 'Text' have not a required attribute 'id'", true, ""},
        {"text without text", R"(<XMLLang id="0" version="1"><Text id="a"/></XMLLang>)", false, 0,
         "Required attribute 'text' is not set in tag 'text'", true, ""},
        {"no XMLLang element", R"(<xmllang id="0" version="1"><Text id="a" text="t"/></xmllang>)", true, 0, "", false,
         "?"},
        {"not XML", "not xml at all", false, 0, nullptr, false, "?"},
        {"long language name", "<XMLLang id=\"0\" version=\"1\" language=\"" + QByteArray(5000, 'x') + "\"/>", true, 0,
         "", true, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = writeLanguageFile(row.xml);
        CLanguageTable table;
        EXPECT_EQ(table.Load(path), row.loads);
        EXPECT_EQ(table.TextCount(), row.texts);
        if (row.error)
            EXPECT_EQ(table.GetLastError(), QString::fromUtf8(row.error));
        else
            EXPECT_FALSE(table.GetLastError().isEmpty());
        // The question mark reveals whether a failed read leaves the caller's string alone.
        QString name = QStringLiteral("?");
        EXPECT_EQ(ReadLanguageName(path, &name), row.nameRead);
        EXPECT_EQ(name, row.language ? QString::fromUtf8(row.language) : QString(5000, u'x'));
        // A loaded table names its language as reading the file again would.
        if (row.loads) {
            QString fromTable = QStringLiteral("?");
            EXPECT_EQ(table.LanguageName(&fromTable), row.nameRead);
            EXPECT_EQ(fromTable, name);
        }
    }
    CLanguageTable table;
    EXPECT_FALSE(table.Load(QString()));
    EXPECT_FALSE(table.Load(QStringLiteral("/nonexistent/eng.xml")));
    EXPECT_FALSE(ReadLanguageName(QStringLiteral("/nonexistent/eng.xml"), nullptr));
}

} // namespace
