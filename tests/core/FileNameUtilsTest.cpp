/*
 * Runs the file name and text helpers through tables of inputs and exact expected texts, with a
 * trace naming the failing row. Most results depend on the arguments alone; the process id, the
 * clock and font widths are the exceptions, and for those the tests compute the expectation or
 * check its shape. Several helpers build on the same notion of a title, the name without its last
 * extension, and many answer bad input with an empty text, so the rows for such input matter as
 * much as the others.
 */
#include "core/FileNameUtils.h"

#include "common/Text.h"

#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using clipwright::test::q;

TEST(FileNameUtils, PathParts)
{
    const struct
    {
        // The extension starts at the last dot of the name, so the dot in the folder a.b does not
        // count and .hidden has an empty title. The folder keeps its closing slash: folder and
        // name joined give the path again.
        const char *path, *extension, *name, *title, *folder;
    } rows[] = {
        {"/a/b/movie.eng.srt", "srt", "movie.eng.srt", "movie.eng", "/a/b/"},
        {"/a.b/movie", "", "movie", "movie", "/a.b/"},
        {"clip.mp4", "mp4", "clip.mp4", "clip", ""},
        {"/a/.hidden", "hidden", ".hidden", "", "/a/"},
        {"/a/b/", "", "", "", "/a/b/"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(GetFileExtension(q(row.path)), q(row.extension));
        EXPECT_EQ(GetFileNamePart(q(row.path), false), q(row.name));
        EXPECT_EQ(GetFileNamePart(q(row.path), true), q(row.title));
        EXPECT_EQ(GetFolderPart(q(row.path)), q(row.folder));
    }
}

TEST(FileNameUtils, UnderscoreSuffixesAndProcessId)
{
    EXPECT_EQ(RemoveLastUnderscoreSuffix(q("/b/proj_1234.cwp")), q("/b/proj.cwp"));
    // Just the part from the last underscore goes; the one inside my_proj stays, and so does the
    // extension.
    EXPECT_EQ(RemoveLastUnderscoreSuffix(q("/b/my_proj_1234.cwp")), q("/b/my_proj.cwp"));
    EXPECT_EQ(RemoveLastUnderscoreSuffix(q("/b/proj.cwp")), q("/b/proj.cwp"));
    // Leading zeros are dropped and the number is read as decimal. A title without a number gives
    // 0, which cannot be told from a real suffix of 0.
    EXPECT_EQ(GetTitleNumberSuffix(q("/b/part_0012.mp4")), 12);
    EXPECT_EQ(GetTitleNumberSuffix(q("/b/part_x.mp4")), 0);
    EXPECT_EQ(GetTitleNumberSuffix(q("/b_7/part.mp4")), 0); // only the title counts
    const QString backup = AppendProcessIdToFileName(q("/b/proj.cwp"));
    EXPECT_EQ(backup, q("/b/proj_%1.cwp").arg(::getpid()));
    // The two helpers undo each other, so the project's name can be found again from its backup.
    EXPECT_EQ(RemoveLastUnderscoreSuffix(backup), q("/b/proj.cwp"));
}

TEST(FileNameUtils, CompanionNames)
{
    const struct
    {
        // The source title is replaced by the output title within the companion's name, and the
        // result goes to the output folder. For movie.eng.srt, movie becomes cut, giving
        // /out/cut.eng.srt. An empty output gives an empty result.
        const char *source, *companion, *output, *expected;
    } rows[] = {
        {"/in/movie.avi", "/in/movie.eng.srt", "/out/cut.avi", "/out/cut.eng.srt"},
        {"/in/a.avi", "/in/a_a.srt", "/out/b.avi", "/out/b_b.srt"},  // every occurrence
        {"/in/movie.avi", "/in/movie", "/out/cut.avi", "/out/cut."}, // no extension: trailing dot
        {"/in/movie.avi", "/in/other.srt", "/out/cut.avi", "/out/other.srt"},
        {"/in/movie.avi", "/in/movie.srt", "", ""},
        {"/in/.avi", "/in/x.srt", "/out/cut.avi", "/out/x.srt"}, // empty source title replaces nothing
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.companion);
        EXPECT_EQ(DeriveCompanionFileName(q(row.source), q(row.companion), q(row.output)), q(row.expected));
    }
}

TEST(FileNameUtils, DefaultExtensions)
{
    // The index is the type number. The loop runs to 20, so the table must keep its 21 entries,
    // including the empty ones for types without an extension.
    const char *const expected[] = {"",    "avi", "asf", "mpa", "mpg", "ts", "ves", "mpg", "ves", "wav", "h264",
                                    "mkv", "mp4", "",    "flv", "",    "",   "",    "",    "",    ""};
    for (int type = 0; type <= 20; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(GetDefaultExtensionForType(type), q(expected[type]));
    }
}

TEST(FileNameUtils, FormatOutputFileName)
{
    const struct
    {
        // Each row formats the number 7. A width pads it, so n:4 gives 0007, and n_start replaces
        // it, so n_start=1 gives 0001. A negative start or width is ignored. An empty result means
        // the mask was refused, for a bracket that is unclosed or nested or for a character not
        // allowed in a name.
        const char *mask, *source, *expected;
    } rows[] = {
        {"[source]_[n:4]", "clip", "clip_0007"},
        {"[source]_[n:4,n_start=1]", "clip", "clip_0001"},
        {"[source]_[n]", "clip", "clip_7"},
        {"[n:4,n_start=-1]", "clip", "0007"},
        {"[n_start=3,n:4]", "clip", "3"},  // the scan ends at the start value
        {"[n:2,n_start=x]", "clip", "00"}, // a start that is not a number reads 0
        {"[n:-3]", "clip", "7"},
        {"[name]", "clip", "7"}, // any token beginning with n is a number
        {"a[b]c", "clip", "a[b]c"},
        {"plain", "clip", "plain"},
        {"[source]", "", "[source]"}, // an empty result falls back to the template
        {"x[source", "clip", ""},
        {"[a[source]]", "clip", ""},
        {"[source]:[n]", "clip", ""},
        {"[source]", "a:b", ""}, // the forbidden character may come from the source
        {"[source]", "a/b", ""},
        {"[n:100000000]", "clip", ""}, // no name can be that long
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(FormatOutputFileName(q(row.mask), {q(row.source), 7}), q(row.expected));
    }
    const QString timed = FormatOutputFileName(q("[time]"), {});
    // The clock decides the digits, so only the form is checked: a group of four and five groups
    // of two.
    EXPECT_TRUE(QRegularExpression(q("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d$")).match(timed).hasMatch())
        << timed.toStdString();
}

TEST(FileNameUtils, MaskHelpers)
{
    const struct
    {
        const char *mask;
        bool hasNumber;
        const char *withStart;
    } rows[] = {
        {"[source]_[n:4]", true, "[source]_[n:4,n_start=1]"},
        {"[n:4,n_start=5]", true, "[n:4,n_start=5]"},
        {"[n]-[n:2]", true, "[n,n_start=1]-[n:2,n_start=1]"},
        {"[source]", false, "[source]"},
        {"[name]", false, "[name]"},
        {"[n", false, "[n"},      // malformed: unchanged
        {"[n][x", true, "[n][x"}, // the walk stops at the malformed bracket
        {"", false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(MaskHasNumberToken(q(row.mask)), row.hasNumber);
        EXPECT_EQ(AddStartNumberToMask(q(row.mask), q("1")), q(row.withStart));
    }
}

TEST(FileNameUtils, SizeTexts)
{
    const struct
    {
        std::int64_t bytes;
        // Units 0 to 3 run from bytes to GB, and 4 lists all that reach 1, cut to whole numbers: 1
        // 234 567 / 1024 is 1205.6, shown as 1 205 KB. In a single unit a value below 0.96 gives
        // an empty text, though 0 bytes is still shown. Units outside the range give an empty text
        // too.
        int unit;
        const char *expected;
    } units[] = {
        {1'234'567, 4, "1 234 567 B / 1 205 KB / 1 MB"},
        {1023, 4, "1 023 B"},
        {1024, 4, "1 024 B / 1 KB"},
        {-2048, 4, "-2 048 B / -2 KB"},
        {1536, 1, "1.50 KB"},
        {1000, 1, "0.97 KB"}, // truncated, not rounded
        {983, 1, ""},         // 0.9599 of the unit
        {984, 1, "0.96 KB"},  // 0.9609
        {900, 1, ""},
        {500, 0, "500.00 B"},
        {0, 0, "0.00 B"},
        {-1, 0, ""},
        {-5000, 1, ""},
        {1'073'741'824, 3, "1.00 GB"},
        {1, 5, ""},
        {1, -1, ""},
    };
    for (const auto &row : units) {
        SCOPED_TRACE(row.bytes);
        SCOPED_TRACE(row.unit);
        EXPECT_EQ(FormatSizeInUnit(row.bytes, row.unit), q(row.expected));
    }

    const struct
    {
        std::int64_t bytes;
        // The two differ in when they step up. FormatSize takes the largest unit that reaches
        // 0.96, so 1'048'000 is 0.99 MB. FormatByteSize moves on only above 1024, so 1024 stays in
        // bytes and 1025 becomes 1.00 KB. It also rounds: 1023.4375 KB reads 1023.44.
        const char *size, *byteSize;
    } sizes[] = {
        {500, "500.00 B", "500.00 Bytes"},     {1024, "1.00 KB", "1024.00 Bytes"},
        {1025, "1.00 KB", "1.00 KB"},          {1'000'000, "976.56 KB", "976.56 KB"},
        {1'048'000, "0.99 MB", "1023.44 KB"},  {1'048'576, "1.00 MB", "1024.00 KB"},
        {1'073'741'825, "1.00 GB", "1.00 GB"}, {-1, "", "-1.00 Bytes"},
    };
    for (const auto &row : sizes) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(FormatSize(row.bytes), q(row.size));
        EXPECT_EQ(FormatByteSize(row.bytes), q(row.byteSize));
    }
}

TEST(FileNameUtils, IdentifierAndFilterTexts)
{
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    EXPECT_EQ(FormatHexBytes(QByteArrayView("\x00\x0f\xab", 3)), q("000FAB"));
    const QString guidText = q("{1110034E-9D23-4EB6-B637-022140478491}");
    EXPECT_EQ(GuidToString(StringToGuid(guidText)), guidText);
    // The braces are required, and text that cannot be read gives the null id instead of an error.
    EXPECT_TRUE(StringToGuid(q("1110034E-9D23-4EB6-B637-022140478491")).isNull());
    EXPECT_TRUE(StringToGuid(q("{nonsense}")).isNull());
    EXPECT_EQ(BuildFileFilter(q("MP4 files"), q("mp4")), q("MP4 files (*.mp4)|*.mp4|"));
    // An empty extension stands for all files. Both forms end with a bar, so filters can be joined
    // one after another.
    EXPECT_EQ(BuildFileFilter(q("All"), QString()), q("All (*.*)|*.*|"));
    EXPECT_EQ(ToUpperCase(q("Save as")), q("SAVE AS"));
}

TEST(FileNameUtils, CommonFolderOfPaths)
{
    const struct
    {
        QStringList paths;
        // The common start is cut back to its last slash: /a/bc.mp4 and /a/bd.mp4 share /a/b,
        // which leaves /a. The root keeps its slash. With no slash in the common start nothing is
        // cut, so abc and abd give ab, which is not a folder.
        const char *expected;
    } rows[] = {
        {{q("/a/b.mp4"), q("/a/c.mp4")}, "/a"},
        {{q("/a/bc.mp4"), q("/a/bd.mp4")}, "/a"},
        {{q("/a/b/c.mp4")}, "/a/b"},
        {{q("/x/1"), q("/y/2")}, "/"},
        {{q("x/1"), q("y/2")}, ""},
        {{q("abc"), q("abd")}, "ab"},
        {{}, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.paths.join(u' ').toStdString());
        EXPECT_EQ(CommonFolderOfPaths(row.paths), q(row.expected));
    }
}

TEST(FileNameUtils, CampaignParameters)
{
    const struct
    {
        // The parameters go before the fragment, since text after # is not part of the query. They
        // are joined with ? or, if the link has a query already, with &.
        const char *link, *expected;
    } rows[] = {
        {"https://e.com/buy", "https://e.com/buy?utm_source=Program&utm_medium=m&utm_campaign=c"},
        {"https://e.com/help#cut", "https://e.com/help?utm_source=Program&utm_medium=m&utm_campaign=c#cut"},
        {"https://e.com/p?lang=en#a", "https://e.com/p?lang=en&utm_source=Program&utm_medium=m&utm_campaign=c#a"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(AddCampaignParametersToUrl(q(row.link), q("m"), q("c")), q(row.expected));
    }
}

TEST(FileNameUtils, FitFileNameToWidth)
{
    const QFontMetrics metrics(QFont(q("DejaVu Sans"), 10));
    // The helper measures through this function, so it needs no widget or font of its own.
    const auto advance = [&](const QString &text) { return metrics.horizontalAdvance(text); };
    const QString name = q("averyveryverylongfilename.mp4");
    EXPECT_EQ(FitFileNameToWidth(advance, 10'000, name), name);
    EXPECT_EQ(FitFileNameToWidth(advance, 1, name), name); // not even the sample fits
    // Measured from a sample instead of being fixed in pixels, so the test holds whatever widths
    // the installed font has.
    const int width = metrics.horizontalAdvance(q("averyve...mp4"));
    const QString fitted = FitFileNameToWidth(advance, width, name);
    EXPECT_TRUE(fitted.endsWith(q("...mp4"))) << fitted.toStdString();
    // The ending ...mp4 is 6 characters long; what stands before it must be an unchanged start of
    // the name.
    EXPECT_TRUE(name.startsWith(fitted.left(fitted.size() - 6)));
    EXPECT_LE(metrics.horizontalAdvance(fitted), width);
    // Puts back the next character of the name: that text has to be too wide, or the helper has
    // cut more than needed.
    EXPECT_GT(metrics.horizontalAdvance(fitted.left(fitted.size() - 6) + name[fitted.size() - 6] + q("...mp4")),
              width); // the longest start that fits
}

} // namespace
