/*
 * Pins how the split settings are read from and written to the split_into_fragments element of an
 * XML preferences file. Loading is checked with a table of file texts and the values each must
 * give, saving by comparing the written bytes and loading them again. The return value of
 * LoadSplitSettings tells whether the element was found, not whether its values were in range.
 * Each test works on a config file in a temp directory it asks for.
 */
#include "tasks/SplitSettings.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using tasks::SplitSettings;

namespace {

QString writeConfig(const QByteArray &text)
{
    const QString path = TestEnv::makeTempDir(QStringLiteral("split")) + QStringLiteral("/config.xml");
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
    // file is closed when `file` goes out of scope, so the text is on disk before the caller uses
    // the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// A file that can't be opened reads as empty, which then fails the comparison with the expected
// text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SplitSettings, ReadRulesMendOutOfRangeValuesAndKeepDefaultsWithoutAnElement)
{
    // Supplies the expected duration and size where nothing is loaded. The other defaults are
    // pinned as numbers in the rows: size unit 1, 2 parts, type 0, list visible.
    const SplitSettings defaults;
    struct Row
    {
        const char *name;
        const char *file; // nullptr: no file
        // True as soon as the element exists, even without attributes; false for a missing file, a
        // missing element or malformed XML.
        bool loaded;
        std::int64_t duration, size;
        int sizeUnit, parts, type, whole, visible;
        const char *folder;
    };
    // A missing number and a negative one can differ: the size unit becomes 0 when absent but 1
    // when it is -3. Parts have a floor of 2, so 1, 0 and the unreadable "x" all give 2. Digits
    // are read up to the first other character, so " 12abc" gives 12. The malformed row holds
    // cur_parts 5 yet expects 2, so nothing is taken from a file that fails to parse.
    const Row rows[] = {
        {"no file", nullptr, false, defaults.duration, defaults.size, 1, 2, 0, 0, 1, ""},
        {"no element", "<preferences><options a=\"1\"/></preferences>", false, defaults.duration, defaults.size, 1, 2,
         0, 0, 1, ""},
        {"malformed", "<preferences><split_into_fragments cur_parts=\"5\"></preferences", false, defaults.duration,
         defaults.size, 1, 2, 0, 0, 1, ""},
        // Missing attributes read as 0, the file list as visible.
        {"empty element", "<preferences><split_into_fragments/></preferences>", true, 0, 0, 0, 2, 0, 0, 1, ""},
        {"all given",
         "<preferences><split_into_fragments cur_time=\"30000000\" cur_size=\"1048576\" cur_size_unit=\"2\" "
         "cur_parts=\"5\" cur_type=\"2\" split_whole_file=\"1\" fileListVisible=\"0\" "
         "LastAddFolderPath=\"/media/a &amp; b\"/></preferences>",
         true, 30000000, 1048576, 2, 5, 2, 1, 0, "/media/a & b"},
        {"one part is two, negatives mended",
         "<preferences><split_into_fragments cur_time=\"-5\" cur_size=\"-1\" cur_size_unit=\"-3\" cur_parts=\"1\" "
         "fileListVisible=\"-2\"/></preferences>",
         true, 0, 0, 1, 2, 0, 0, 1, ""},
        {"type 7 is by duration", "<preferences><split_into_fragments cur_type=\"7\" cur_parts=\"0\"/></preferences>",
         true, 0, 0, 0, 2, 0, 0, 1, ""},
        {"negative type is by duration", "<preferences><split_into_fragments cur_type=\"-1\"/></preferences>", true, 0,
         0, 0, 2, 0, 0, 1, ""},
        {"leading digits only",
         "<preferences><split_into_fragments cur_time=\" 12abc\" cur_parts=\"x\"/></preferences>", true, 12, 0, 0, 2, 0,
         0, 1, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Without a text, the path names a file that was never created.
        const QString path = row.file ? writeConfig(QByteArray(row.file))
                                      : TestEnv::makeTempDir(QStringLiteral("split")) + QStringLiteral("/config.xml");
        // Fresh for each row, because loading can leave fields untouched and values of the row
        // before would show through.
        SplitSettings settings;
        EXPECT_EQ(tasks::LoadSplitSettings(path, settings), row.loaded);
        EXPECT_EQ(settings.duration, row.duration);
        EXPECT_EQ(settings.size, row.size);
        EXPECT_EQ(settings.sizeUnit, row.sizeUnit);
        EXPECT_EQ(settings.parts, row.parts);
        EXPECT_EQ(settings.type, row.type);
        EXPECT_EQ(settings.splitWholeFile, row.whole);
        EXPECT_EQ(settings.fileListVisible, row.visible);
        EXPECT_EQ(settings.lastFolder, QString::fromUtf8(row.folder));
    }
}

// What loading gives depends on what the object held before: a stored type of 0 doesn't replace
// another type. Code that reuses a settings object has to reckon with that.
TEST(SplitSettings, TypeZeroAndAnEmptyWholeFileAttributeKeepTheCurrentValues)
{
    const QString path = writeConfig("<preferences><split_into_fragments cur_type=\"0\" split_whole_file=\"\"/>"
                                     "</preferences>");
    SplitSettings settings;
    // Both values differ from the defaults, so keeping them can be told from resetting them.
    settings.type = SplitSettings::BySize;
    settings.splitWholeFile = 1;
    ASSERT_TRUE(tasks::LoadSplitSettings(path, settings));
    EXPECT_EQ(settings.type, SplitSettings::BySize);
    EXPECT_EQ(settings.splitWholeFile, 1);
}

TEST(SplitSettings, WritesTheAttributesInTheirOrderAndReadsThemBack)
{
    const QString path = TestEnv::makeTempDir(QStringLiteral("split")) + QStringLiteral("/config.xml");
    SplitSettings settings;
    settings.type = SplitSettings::IntoParts;
    // This duration and the size below don't fit in 32 bits, so a narrowing anywhere on the way
    // out or back would show.
    settings.duration = 123456789012LL;
    settings.size = 5'000'000'000LL;
    settings.sizeUnit = 0;
    settings.parts = 7;
    settings.splitWholeFile = 1;
    settings.fileListVisible = 0;
    // The quotes must be escaped inside the attribute, and come back as plain quotes when read.
    settings.lastFolder = QStringLiteral("/home/u/my \"clips\"");
    ASSERT_TRUE(tasks::SaveSplitSettings(path, settings, QStringLiteral("10.0.0.1")));
    // A comparison of bytes, so the order of the attributes, the line breaks and the missing
    // newline at the end are all fixed.
    EXPECT_EQ(readAll(path),
              QByteArray("<preferences version=\"10.0.0.1\">\n<split_into_fragments cur_time=\"123456789012\" "
                         "cur_size=\"5000000000\" cur_size_unit=\"0\" cur_parts=\"7\" cur_type=\"2\" "
                         "split_whole_file=\"1\" fileListVisible=\"0\" LastAddFolderPath=\"/home/u/my "
                         "&quot;clips&quot;\"/>\n</preferences>"));

    // Starts from the defaults, which differ from the saved values, so a field that isn't read
    // back is noticed.
    SplitSettings read;
    ASSERT_TRUE(tasks::LoadSplitSettings(path, read));
    EXPECT_EQ(read.type, settings.type);
    EXPECT_EQ(read.duration, settings.duration);
    EXPECT_EQ(read.size, settings.size);
    EXPECT_EQ(read.sizeUnit, settings.sizeUnit);
    EXPECT_EQ(read.parts, settings.parts);
    EXPECT_EQ(read.splitWholeFile, settings.splitWholeFile);
    EXPECT_EQ(read.fileListVisible, settings.fileListVisible);
    EXPECT_EQ(read.lastFolder, settings.lastFolder);
}

// Saving has to cope with a file that already exists: if its XML can't be parsed, the save reports
// failure and leaves every byte in place.
TEST(SplitSettings, ADamagedFileIsNeitherReadNorReplaced)
{
    const QByteArray damaged("<preferences><split_into_fragments cur_parts=\"9\"");
    const QString path = writeConfig(damaged);
    EXPECT_FALSE(tasks::SaveSplitSettings(path, SplitSettings{}, QStringLiteral("1.0.0.0")));
    EXPECT_EQ(readAll(path), damaged);
}
