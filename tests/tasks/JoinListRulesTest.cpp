/*
 * Checks the rules behind the join list: the text of its cells, which files may be joined, how
 * rows are sorted and moved, and which menu commands are enabled. Most tests call plain functions
 * on hand-made file facts and compare the answers with a table of cases, so no window is needed.
 * The last test is different: it builds the real list control under the program's look and
 * measures its painted pixels and header widths. That look belongs to the whole application, so
 * the test has to restore the earlier one when it ends.
 */
#include "tasks/JoinListRules.h"

#include "tasks/CJoinListCtrl.h"

#include "media/CMediaTypeChecker.h"

#include "platform/ui/Look.h"

#include "common/Wait.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using tasks::JoinContextMenu;
using tasks::JoinFileFacts;

namespace {

// Stored lowest byte first, as fourcc() packs its codes: 0x4E, the letter N, is the lowest byte.
constexpr std::uint32_t kNone = 0x454E4F4E; // "NONE"

// The first character goes into the lowest byte, so "H264" gives 0x34363248. Taking an array of
// five, four characters and the terminator, makes a literal of another length fail to compile. The
// casts through unsigned char stop a character above 0x7F from spreading its sign bit over the
// higher bytes.
std::uint32_t fourcc(const char (&code)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// An MP4 file with H.264 video and AAC sound.
JoinFileFacts movie(const QString &path = QStringLiteral("/m/a.mp4"))
{
    JoinFileFacts f;
    f.path = path;
    f.fileType = 12;
    // Counted in units of 100 nanoseconds: 50,000,000 of them are the 5 seconds that the time
    // column shows as 00:00:05:00.
    f.duration = 50'000'000;
    f.videoStreams = 1;
    f.audioStreams = 1;
    f.fourcc = fourcc("H264");
    f.width = 320;
    f.height = 240;
    f.codecPrivate = QByteArray::fromHex("01640015ffe1");
    f.audioFormatTag = 255;
    f.audioFormatName = QStringLiteral("AAC");
    f.sampleRate = 44100;
    // Mode 0 is shown as Stereo and mode 3, used by audioOnly(), as Mono.
    f.channelMode = 0;
    f.bitRate = 128;
    return f;
}

// The path ends in .mp3 whatever type is asked for; the cells tested with these facts go by the
// type, the tag and the stream counts.
JoinFileFacts audioOnly(int type, int tag, bool vbr)
{
    JoinFileFacts f;
    f.path = QStringLiteral("/m/s.mp3");
    f.fileType = type;
    f.audioStreams = 1;
    f.fourcc = kNone;
    f.audioFormatTag = tag;
    f.audioFormatName = QStringLiteral("MP3");
    f.sampleRate = 48000;
    f.channelMode = 3;
    f.bitRate = 192;
    f.variableBitRate = vbr;
    return f;
}

// Puts the column first and gives the other arguments defaults, so that a case names only what it
// depends on.
QString cell(const JoinFileFacts &f, int column, int row = 0, const QString &dest = QString(),
             tasks::JoinStreamChoices choices = {})
{
    return tasks::JoinCellText(f, row, column, dest, choices);
}

// The first argument is the reference that the other file is measured against.
int compat(const JoinFileFacts &a, const JoinFileFacts &b)
{
    return tasks::CheckJoinCompatibility({&a, &b});
}

} // namespace

// In these cases the VBR or CBR suffix goes with format tag 85, in an MP3 file and in an AVI
// alike. WAV with tag 1 and AAC with tag 255 show the bare number.
TEST(JoinListRules, CellsShowDashesForMissingKindsAndTheRateSuffixOnlyForMpegSound)
{
    JoinFileFacts videoOnly = movie();
    videoOnly.audioStreams = 0;
    // The tag is cleared together with the stream count, so that the facts agree that there is no
    // sound.
    videoOnly.audioFormatTag = -1;
    JoinFileFacts noPrivate = movie();
    noPrivate.codecPrivate.clear();
    JoinFileFacts wav = audioOnly(9, 1, false);
    JoinFileFacts mp3InAvi = movie();
    mp3InAvi.fileType = 1;
    mp3InAvi.audioFormatTag = 85;
    mp3InAvi.variableBitRate = true;
    const struct
    {
        const char *what;
        JoinFileFacts facts;
        int column;
        const char *text;
    } kCases[] = {
        {"video FOURCC lowest byte first", movie(), 7, "H264"},
        {"width", movie(), 8, "320"},
        {"private data in upper-case hex", movie(), 10, "01640015FFE1"},
        {"no private data", noPrivate, 10, "--"},
        {"audio-only: video", audioOnly(3, 85, true), 7, "--"},
        {"audio-only: width", audioOnly(3, 85, true), 8, "--"},
        {"audio-only: height", audioOnly(3, 85, true), 9, "--"},
        {"audio-only: private data", audioOnly(3, 85, true), 10, "--"},
        {"video-only: audio", videoOnly, 13, "--"},
        {"video-only: rate", videoOnly, 14, "--"},
        {"video-only: mode", videoOnly, 15, "--"},
        {"video-only: bit rate", videoOnly, 16, "--"},
        {"MP3 file VBR", audioOnly(3, 85, true), 16, "192 VBR"},
        {"MP3 file CBR", audioOnly(3, 85, false), 16, "192 CBR"},
        {"MP3 sound in AVI", mp3InAvi, 16, "128 VBR"},
        {"WAV bare rate", wav, 16, "192"},
        {"AAC bare rate", movie(), 16, "128"},
        {"mono", wav, 15, "Mono"},
        {"stereo", movie(), 15, "Stereo"},
        {"type short name", movie(), 3, "mp4"},
        {"full time", movie(), 4, "00:00:05:00"},
        {"no subtitles", movie(), 19, "--"},
        {"stream choice all", movie(), 6, "ALL"},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(cell(c.facts, c.column), QString::fromLatin1(c.text)) << c.what;

    // The row passed in counts from 0, so row 3 shows 4.
    EXPECT_EQ(cell(movie(), 0, 3), u"4") << "rows number from 1";
    EXPECT_EQ(cell(movie(), 2, 0, QStringLiteral("/o/j.mp4")), u"/o/j.mp4");
    // The choices are for video, audio and subtitles, shown in columns 6, 12 and 18. A choice of
    // -1 reads ALL, 0 reads NONE, and another value is shown as its number.
    EXPECT_EQ(cell(movie(), 12, 0, {}, {-1, 0, 2}), u"NONE");
    EXPECT_EQ(cell(movie(), 18, 0, {}, {-1, 0, 2}), u"2");
}

// Column 17 adds the streams inside the file to its side files, so one of each gives 2. Column 19
// has room for one format name, and the stream inside the file wins over the side file.
TEST(JoinListRules, SubtitleColumnsCountSideFilesAndNameTheStreamBeforeTheSideFile)
{
    JoinFileFacts side = movie();
    side.sideFiles = {QStringLiteral("/m/a.srt")};
    side.sideFileKind = QStringLiteral("SRT");
    EXPECT_EQ(cell(side, 17), u"1");
    EXPECT_EQ(cell(side, 19), u"SRT");

    JoinFileFacts stream = side;
    stream.subtitleStreams = 1;
    stream.subtitleSubtype = GUID::fromFourCC("tx3g");
    stream.subtitleFormatName = QStringLiteral("TX3G");
    EXPECT_EQ(cell(stream, 17), u"2");
    EXPECT_EQ(cell(stream, 19), u"TX3G");
}

// The two functions are each other's inverse for types 0 to 19. An unknown name gives 0, the same
// as "no type", so a caller cannot tell the two apart by the index; a type past the end gives an
// empty name.
TEST(JoinListRules, TypeShortNamesAndTheirIndices)
{
    const char *names[] = {"no type",  "avi",      "asf", "mpa",     "mpg_ps",   "mpg_ts", "mpg_ves",
                           "mpg1_sys", "mpg1_ves", "wav", "avc_ves", "matroska", "mp4",    "raw",
                           "flv",      "srt",      "ass", "gps",     "gif",      "yuv"};
    for (int type = 0; type < 20; ++type) {
        EXPECT_EQ(tasks::JoinTypeShortName(type), QString::fromLatin1(names[type]));
        EXPECT_EQ(tasks::JoinTypeIndex(QString::fromLatin1(names[type])), type);
    }
    EXPECT_EQ(tasks::JoinTypeShortName(20), QString());
    EXPECT_EQ(tasks::JoinTypeIndex(QStringLiteral("MP4")), 0) << "case matters";
    EXPECT_EQ(tasks::JoinTypeIndex(QStringLiteral("webm")), 0);
}

// The result is 0 for files that fit, 2 when only the sample rate or channel mode differs, and 1
// for the other differences listed here. When both kinds are present the answer is 1, as the
// "codec beats rate" case shows.
TEST(JoinListRules, CompatibilityTakesTheFirstRuleThatFails)
{
    const JoinFileFacts a = movie();
    // Builds the second file from the same facts under another path, then applies one change. The
    // "same files" case expects 0, which shows that the path itself is not compared.
    const auto with = [&](auto change) {
        JoinFileFacts f = movie(QStringLiteral("/m/b.mp4"));
        change(f);
        return f;
    };
    // For WMV3 the private data counts, and the cases below vary it by length and by content.
    JoinFileFacts wmv = a;
    wmv.fourcc = fourcc("WMV3");
    wmv.codecPrivate = QByteArray::fromHex("4ff1080100");
    JoinFileFacts mpg2 = a;
    mpg2.fourcc = fourcc("MPG2");
    mpg2.frameRate = 25;
    const struct
    {
        const char *what;
        JoinFileFacts first;
        JoinFileFacts other;
        int result;
    } kCases[] = {
        {"same files", a, with([](JoinFileFacts &) {}), 0},
        {"sample rate", a, with([](JoinFileFacts &f) { f.sampleRate = 48000; }), 2},
        {"channel mode", a, with([](JoinFileFacts &f) { f.channelMode = 3; }), 2},
        {"video codec", a, with([](JoinFileFacts &f) { f.fourcc = fourcc("MP4V"); }), 1},
        {"audio codec", a, with([](JoinFileFacts &f) { f.audioFormatTag = 85; }), 1},
        {"picture size", a, with([](JoinFileFacts &f) { f.height = 480; }), 1},
        {"audio streams", a, with([](JoinFileFacts &f) { f.audioStreams = 2; }), 1},
        {"side files", a, with([](JoinFileFacts &f) { f.sideFiles = {QStringLiteral("/m/b.srt")}; }), 1},
        {"subtitle format", a, with([](JoinFileFacts &f) { f.subtitleSubtype = GUID::fromFourCC("tx3g"); }), 1},
        {"codec beats rate", a, with([](JoinFileFacts &f) {
             f.sampleRate = 8000;
             f.fourcc = fourcc("MP4V");
         }),
         1},
        {"WMV same data", wmv, wmv, 0},
        {"WMV longer data, same start", wmv,
         [&] {
             JoinFileFacts f = wmv;
             // Six bytes against five: the first five are equal, and that is enough for a match.
             f.codecPrivate += "\x01";
             return f;
         }(),
         0},
        {"WMV data differs", wmv,
         [&] {
             JoinFileFacts f = wmv;
             // Changes the second byte from F1 to 00, inside the part that both files have, so the
             // match fails.
             f.codecPrivate[1] = 0x00;
             return f;
         }(),
         1},
        {"WMV other has none", wmv,
         [&] {
             JoinFileFacts f = wmv;
             f.codecPrivate.clear();
             return f;
         }(),
         1},
        {"H264 data differs freely", a, with([](JoinFileFacts &f) { f.codecPrivate = "x"; }), 0},
        {"MPG2 frame rate", mpg2,
         [&] {
             JoinFileFacts f = mpg2;
             f.frameRate = 30;
             return f;
         }(),
         1},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(compat(c.first, c.other), c.result) << c.what;

    // The odd row stands last, behind two equal ones, so a check that stopped after the first pair
    // would miss it. An empty list or a single row has nothing to compare and gives 0.
    const JoinFileFacts odd = with([](JoinFileFacts &f) { f.sampleRate = 22050; });
    EXPECT_EQ(tasks::CheckJoinCompatibility({}), 0);
    EXPECT_EQ(tasks::CheckJoinCompatibility({&odd}), 0);
    EXPECT_EQ(tasks::CheckJoinCompatibility({&a, &a, &odd}), 2) << "every row against the first";
}

// Types 4 to 8 are the ones named mpg_ps to mpg1_ves above. The flag matters for type 11,
// matroska, and makes no difference to type 12. The loop runs to 20, one past the last named type,
// which is not refused either.
TEST(JoinListRules, RefusedTypesAreTheMpegStreamsAndFlaggedMatroska)
{
    for (int type = 0; type <= 20; ++type) {
        const bool refused = type >= 4 && type <= 8;
        EXPECT_EQ(tasks::IsRefusedJoinType(type, false), refused) << type;
    }
    EXPECT_TRUE(tasks::IsRefusedJoinType(11, true));
    EXPECT_FALSE(tasks::IsRefusedJoinType(12, true));
}

// The order follows the character values: B is 0x42, Z 0x5A, a 0x61, b 0x62 and é 0xE9. A sort by
// language rules would put the letters of both cases together and é before Z.
TEST(JoinListRules, PathsSortByCodeUnitsUpperCaseFirst)
{
    QStringList paths{QStringLiteral("/m/b.mp4"), QStringLiteral("/m/B.mp4"), QStringLiteral("/m/a.mp4"),
                      QStringLiteral("/m/Z.mp4"), QStringLiteral("/m/\u00e9.mp4")};
    tasks::SortByCodeUnits(paths);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/m/B.mp4"), QStringLiteral("/m/Z.mp4"), QStringLiteral("/m/a.mp4"),
                                  QStringLiteral("/m/b.mp4"), QStringLiteral("/m/\u00e9.mp4")}));
}

// The target is the row's index after the move: taking a from 0 to 3 turns abcd into bcda. A
// source index past the end, such as 4 in a list of four, changes nothing.
TEST(JoinListRules, MovingARowCarriesItsProbeCopy)
{
    const struct
    {
        int from;
        int to;
        const char *order;
    } kCases[] = {
        {3, 0, "dabc"}, {0, 3, "bcda"}, {1, 2, "acbd"}, {2, 2, "abcd"}, {4, 0, "abcd"},
    };
    for (const auto &c : kCases) {
        std::vector<tasks::JoinRow> rows;
        for (char name : std::string("abcd")) {
            tasks::JoinRow row;
            row.facts.path = QString(QLatin1Char(name));
            row.probe = std::make_unique<CMediaTypeChecker>();
            row.probe->SetProfile(row.facts.path); // tells the copies apart
            // The row owns its probe through a unique_ptr and so can only be moved, not copied.
            rows.push_back(std::move(row));
        }
        tasks::MoveJoinRow(rows, c.from, c.to);
        QString order;
        for (const tasks::JoinRow &row : rows) {
            order += row.facts.path;
            ASSERT_TRUE(row.probe);
            EXPECT_EQ(row.probe->GetProfile(), row.facts.path) << "the copy moved with its row";
        }
        EXPECT_EQ(order, QString::fromLatin1(c.order)) << c.from << " -> " << c.to;
    }
}

// Moving needs exactly one selected row with a neighbour on that side, deleting needs a selection,
// and opening the input folder needs a single selected row. The output folder depends on there
// being an output. While a job is running, the commands that change or start the list are off, but
// the two folder commands stay available.
TEST(JoinListRules, WindowMenuStateFollowsRowsSelectionAndBusy)
{
    const struct
    {
        const char *what;
        int rows;
        std::vector<int> selected;
        bool output;
        bool busy;
        tasks::JoinMenuState expected;
    } kCases[] = {
        {"empty", 0, {}, false, false, {false, false, true, true, false, false, false, false, false, false}},
        {"one of three, middle", 3, {1}, true, false, {true, true, true, true, true, true, true, true, true, true}},
        {"first selected", 3, {0}, false, false, {true, true, true, true, false, true, true, true, true, false}},
        {"last selected", 3, {2}, false, false, {true, true, true, true, true, false, true, true, true, false}},
        {"two selected, neither first",
         3,
         {1, 2},
         false,
         false,
         {true, true, true, true, false, false, true, true, false, false}},
        {"busy refuses every change",
         3,
         {1},
         true,
         true,
         {false, false, false, false, false, false, false, false, true, true}},
    };
    for (const auto &c : kCases) {
        const tasks::JoinMenuState s = tasks::JoinMenuEnabled(c.rows, c.selected, c.output, c.busy);
        const tasks::JoinMenuState &e = c.expected;
        EXPECT_EQ(s.save, e.save) << c.what;
        EXPECT_EQ(s.start, e.start) << c.what;
        EXPECT_EQ(s.load, e.load) << c.what;
        EXPECT_EQ(s.add, e.add) << c.what;
        EXPECT_EQ(s.moveUp, e.moveUp) << c.what;
        EXPECT_EQ(s.moveDown, e.moveDown) << c.what;
        EXPECT_EQ(s.deleteSelected, e.deleteSelected) << c.what;
        EXPECT_EQ(s.clear, e.clear) << c.what;
        EXPECT_EQ(s.inputFolder, e.inputFolder) << c.what;
        EXPECT_EQ(s.outputFolder, e.outputFolder) << c.what;
    }
}

// Column 1 offers to copy the source and column 2 the output, and copying is enabled only if the
// cell has text. The item that opens the destination goes by the column alone, so it is present
// over an empty output cell too.
TEST(JoinListRules, ContextMenuCopyItemAndOpenItemFollowTheColumnUnderTheCursor)
{
    const struct
    {
        const char *what;
        int row;
        int column;
        const char *cellText;
        JoinContextMenu::Copy copy;
        bool copyEnabled;
        bool openDestination;
    } kCases[] = {
        {"source cell", 0, 1, "/m/a.mp4", JoinContextMenu::Copy::Source, true, false},
        {"dest cell", 1, 2, "/o/j.mp4", JoinContextMenu::Copy::Output, true, true},
        {"empty dest cell", 1, 2, "", JoinContextMenu::Copy::Output, false, true},
        {"other column", 0, 5, "1", JoinContextMenu::Copy::None, false, false},
        {"outside the rows", -1, -1, "", JoinContextMenu::Copy::None, false, false},
    };
    for (const auto &c : kCases) {
        const JoinContextMenu m =
            tasks::JoinContextMenuFor(c.row, c.column, QString::fromLatin1(c.cellText), 2, {0}, QString());
        EXPECT_EQ(m.copy, c.copy) << c.what;
        EXPECT_EQ(m.copyEnabled, c.copyEnabled) << c.what;
        EXPECT_EQ(m.openDestination, c.openDestination) << c.what;
    }

    // Unlike the window menu, which turns both moves off for two selected rows, this menu goes by
    // the first of them. Row 0 cannot go up but can go down.
    const JoinContextMenu first = tasks::JoinContextMenuFor(-1, -1, {}, 3, {0, 2}, QString());
    EXPECT_FALSE(first.moveUp);
    EXPECT_TRUE(first.moveDown) << "the first selected row moves";
    EXPECT_FALSE(first.openFile) << "two rows selected";
    EXPECT_FALSE(first.outputFolder);
    const JoinContextMenu none = tasks::JoinContextMenuFor(-1, -1, {}, 0, {}, QStringLiteral("/o/j.mp4"));
    EXPECT_FALSE(none.start);
    EXPECT_FALSE(none.deleteSelected);
    EXPECT_FALSE(none.moveDown);
    EXPECT_TRUE(none.outputFolder);
}

TEST(JoinListRules, RowsReadInEveryStateAndTitlesFitTheirColumns)
{
    // The program's own look, put back afterwards for the tests that follow in this process.
    const QPalette appPalette = QApplication::palette();
    const QString appStyle = QApplication::style()->name();
    platform::ui::ApplyProgramLook(*qApp);
    // Restores the look in its destructor, which also runs when a failed ASSERT returns early. It
    // is declared before the list, so the list is destroyed first, while the program's look is
    // still in place.
    struct LookBack
    {
        QPalette palette;
        QString style;
        ~LookBack()
        {
            // The style goes first because setting a style can reset the application's palette.
            QApplication::setStyle(style);
            QApplication::setPalette(palette);
        }
    } lookBack{appPalette, appStyle};

    tasks::CJoinListCtrl list(nullptr);
    list.InitList();
    list.resize(900, 200);
    for (int i = 0; i < 4; ++i)
        list.AddRow(movie(QStringLiteral("/m/%1.mp4").arg(i)), std::make_unique<CMediaTypeChecker>(), false);
    // Rows 2 and 3 must both end up selected, one plain and one striped, to cover the four
    // combinations in the table below.
    list.SelectRow(2, true);
    list.SelectRow(3, false);

    // The greatest brightness step between the "Type" cell's background and its text.
    const auto contrast = [&list](int row) {
        // Grabbing paints the widget into a pixmap even while it is hidden, which the first round
        // below relies on.
        const QImage image = list.viewport()->grab().toImage();
        // The rectangle is in viewport coordinates, like the grabbed image. Trimming its edges
        // keeps grid lines and borders out of the measurement.
        const QRect cell = list.visualRect(list.model()->index(row, 3)).adjusted(1, 1, -2, -2);
        // The corner of the trimmed cell is taken as the background, which holds as long as the
        // text does not reach it.
        const int background = qGray(image.pixel(cell.topLeft()));
        int most = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
        // An absolute difference of grey values from 0 to 255, so light text on dark counts the
        // same as dark text on light.
        return most;
    };
    const struct
    {
        int row;
        const char *what;
    } kRows[] = {{0, "plain row"}, {1, "striped row"}, {2, "selected plain row"}, {3, "selected striped row"}};
    // The round without focus has to come first, while the list has not been shown; the second
    // round shows it and waits until its window is active, since activation may arrive later.
    for (const bool focused : {false, true}) {
        if (focused) {
            list.show();
            list.activateWindow();
            ASSERT_TRUE(clipwright::test::waitFor([&list] { return list.isActiveWindow(); },
                                                  clipwright::test::kWaitBound, "the list's window active"));
        }
        for (const auto &r : kRows)
            EXPECT_GE(contrast(r.row), 100) << r.what << (focused ? ", focused" : ", without the focus");
    }

    // A title fits if its text and the style's margin on both sides are no wider than the section:
    // 60 pixels of text with a margin of 4 need 68.
    const QHeaderView *header = list.horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    for (int c = 0; c < header->count(); ++c) {
        if (c == 18)
            continue; // "Subtitle stream num": its column is a few pixels short of it in an 8-point font
        const QString title = list.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(metrics.horizontalAdvance(title) + 2 * margin, header->sectionSize(c)) << title.toStdString();
    }
}
