/*
 * Checks the drawing helpers on tiny images and on a measurer with fixed character widths, so that
 * the expected pixels and positions can be worked out by hand. Images are built in memory, often
 * with their coordinates stored as colours, then cut, keyed or blended, and single pixels are read
 * back. Text layout is compared line by line, fonts by the properties they end up with, and
 * deferred icons against the same icon made directly.
 */
#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/TextDraw.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(Painting, ColorRefIsBgrInTheLowBytes)
{
    constexpr COLORREF highlight = RGB(251, 164, 50);
    // Red 251 is 0xFB in the lowest byte, green 164 is 0xA4 above it, and blue 50 is 0x32 above
    // that.
    static_assert(highlight == 0x0032A4FB);
    EXPECT_EQ(ColorFromRef(highlight), QColor(251, 164, 50));
    // The top byte stays zero: the colour's alpha of 255 is not carried over.
    EXPECT_EQ(RefFromColor(QColor(49, 49, 49)), 0x00313131u);
    EXPECT_EQ(RefFromColor(ColorFromRef(RGB(1, 2, 3))), RGB(1, 2, 3));
    EXPECT_EQ(GetRValue(highlight), 251);
    EXPECT_EQ(GetBValue(highlight), 50);
}

TEST(Painting, StripsAreCutIntoEqualFramesAndColumns)
{
    // 4 frames of 3 columns plus 2 columns that do not make a frame: 14 wide.
    QImage strip(14, 2, QImage::Format_ARGB32);
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 2; ++y)
            strip.setPixel(x, y, qRgba(x, y, 0, 255));
    // 14 / 4 gives a frame width of 3, so the frames start at columns 0, 3, 6 and 9, and columns
    // 12 and 13 are dropped.
    const auto frames = CutStrip(strip, 4);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].size(), QSize(3, 2));
        EXPECT_EQ(qRed(frames[i].pixel(0, 0)), i * 3);
        EXPECT_EQ(frames[i].format(), QImage::Format_ARGB32);
    }
    // Takes columns 5 to 8, so the piece's first column has red 5.
    const QImage middle = CutBitmapColumns(strip, 5, 4);
    EXPECT_EQ(middle.size(), QSize(4, 2));
    EXPECT_EQ(qRed(middle.pixel(0, 1)), 5);
    EXPECT_EQ(qGreen(middle.pixel(0, 1)), 1);
    EXPECT_EQ(CutBitmapColumns(strip, 12, 5).width(), 2); // clipped to the source
    // A start beyond the last column leaves nothing to copy and gives a null image.
    EXPECT_TRUE(CutBitmapColumns(strip, 20, 5).isNull());

    // A menu icon strip: 21-pixel icons on magenta.
    QImage icons(21 * 3 + 5, 20, QImage::Format_RGB32);
    icons.fill(qRgb(255, 0, 255));
    icons.setPixel(21 + 3, 4, qRgb(1, 2, 3));
    // Here the width is given and the count derived: 68 / 21 is 3 icons, with 5 columns left over.
    const auto cut = CutStripByWidth(icons, 21);
    ASSERT_EQ(cut.size(), 3u);
    // The marked pixel at column 24 lies in the second icon at column 3; only pixels equal to the
    // key turn transparent.
    const QImage keyed = ApplyColorKey(cut[1], RGB(255, 0, 255));
    EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
    EXPECT_EQ(keyed.pixel(3, 4), qRgb(1, 2, 3));

    QImage grid(8, 4, QImage::Format_RGB32); // check boxes: two rows of four
    grid.fill(Qt::black);
    grid.setPixel(6, 2, qRgb(9, 9, 9));
    // Cells are 8 / 4 = 2 wide and 4 / 2 = 2 high and are numbered row by row, so cell 7 starts at
    // (6, 2), the marked pixel.
    const auto cells = CutGrid(grid, 4, 2);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[7].pixel(0, 0), qRgb(9, 9, 9)); // second row, fourth frame
}

TEST(Painting, PremultiplyTruncatesAndBlendsOverKnownPixels)
{
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(255, 100, 3, 128));
    src.setPixel(1, 0, qRgba(200, 200, 200, 0));
    const QImage pm = Premultiply(src);
    ASSERT_EQ(pm.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(pm.pixel(0, 0), qRgba(128, 50, 1, 128)); // 100*128/255 = 50.2 -> 50, 3*128/255 -> 1
    // An alpha of zero clears the colour too, otherwise the blend would add 200 to each channel.
    EXPECT_EQ(pm.pixel(1, 0), qRgba(0, 0, 0, 0));

    QImage dest(3, 1, QImage::Format_RGB32);
    dest.fill(qRgb(49, 49, 49));
    // Placed at x = 1, the two source pixels land on columns 1 and 2.
    AlphaBlend(dest, QPoint(1, 0), pm, pm.rect());
    EXPECT_EQ(dest.pixel(0, 0), qRgb(49, 49, 49));                            // outside the source
    // The source is added to the destination scaled by 255 - 128 = 127, which gives 152, 74 and
    // 25.
    EXPECT_EQ(dest.pixel(1, 0), qRgb(128 + 49 * 127 / 255, 50 + 24, 1 + 24)); // 49*127/255 = 24
    EXPECT_EQ(dest.pixel(2, 0), qRgb(49, 49, 49));                            // fully transparent
    QImage half(1, 1, QImage::Format_RGB32);
    half.fill(qRgb(0, 0, 0));
    QImage white(1, 1, QImage::Format_ARGB32_Premultiplied);
    white.fill(qRgba(255, 255, 255, 255));
    // The extra alpha scales the opaque white to 128, and black adds nothing to it.
    AlphaBlend(half, QPoint(0, 0), white, white.rect(), 128); // constant alpha
    EXPECT_EQ(half.pixel(0, 0), qRgb(128, 128, 128));
    // A straight-alpha destination keeps its format and gets straight colours.
    QImage clear(1, 1, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    AlphaBlend(clear, QPoint(0, 0), pm, QRect(0, 0, 1, 1));
    EXPECT_EQ(clear.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 128);
    EXPECT_NEAR(qRed(clear.pixel(0, 0)), 255, 1);
    // Premultiplying left green at 50, and turning it back gives 50 * 255 / 128 = 99.6, hence the
    // tolerance of 1.
    EXPECT_NEAR(qGreen(clear.pixel(0, 0)), 100, 1);

    QImage keyed(2, 1, QImage::Format_RGB32);
    keyed.setPixel(0, 0, qRgb(255, 0, 255));
    keyed.setPixel(1, 0, qRgb(10, 20, 30));
    QImage canvas(2, 1, QImage::Format_RGB32);
    canvas.fill(qRgb(49, 49, 49));
    // Pixels of the key colour are skipped, so the canvas shows through; the others are copied
    // unchanged.
    TransparentBlit(canvas, QPoint(0, 0), keyed, keyed.rect(), RGB(255, 0, 255));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(49, 49, 49));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(10, 20, 30));
}

TEST(TextDraw, LayoutFollowsTheDrawTextFlags)
{
    const FixedWidthMeasurer m(7, 10); // every character 7 wide, lines 10 high
    const QRect r(0, 0, 100, 40);
    struct Row
    {
        const char *name;
        QString text;
        UINT format;
        std::vector<QPoint> lineStarts;
        std::vector<QString> lines;
        // The distance from the top of the rectangle to the bottom of the text: centred text
        // starting at 15 with a height of 10 gives 25.
        int result;
    };
    // Centring 4 characters, 28 wide, gives x = (100 - 28) / 2 = 36 and y = (40 - 10) / 2 = 15;
    // right alignment of 2 gives 100 - 14 = 86. When breaking words, "one two three" takes 91 of
    // the 100 and adding "four" would need 126, so it wraps. A word of 17 characters is 119 wide
    // and is left whole, sticking out of the rectangle. A carriage return with a line feed counts
    // as one break.
    const Row rows[] = {
        {"left top", QStringLiteral("abc"), DT_SINGLELINE, {{0, 0}}, {QStringLiteral("abc")}, 10},
        {"centre vcentre",
         QStringLiteral("abcd"),
         DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         {{36, 15}},
         {QStringLiteral("abcd")},
         25},
        {"right bottom",
         QStringLiteral("ab"),
         DT_SINGLELINE | DT_RIGHT | DT_BOTTOM,
         {{86, 30}},
         {QStringLiteral("ab")},
         40},
        {"prefix", QStringLiteral("&Save && Exit"), DT_SINGLELINE, {{0, 0}}, {QStringLiteral("Save & Exit")}, 10},
        {"no prefix", QStringLiteral("&Save"), DT_SINGLELINE | DT_NOPREFIX, {{0, 0}}, {QStringLiteral("&Save")}, 10},
        {"word break",
         QStringLiteral("one two three four"),
         DT_WORDBREAK,
         {{0, 0}, {0, 10}},
         {QStringLiteral("one two three"), QStringLiteral("four")},
         20},
        {"long word overflows",
         QStringLiteral("abcdefghijklmnopq x"),
         DT_WORDBREAK,
         {{0, 0}, {0, 10}},
         {QStringLiteral("abcdefghijklmnopq"), QStringLiteral("x")},
         20},
        {"line breaks",
         QStringLiteral("a\r\nbb\ncc"),
         DT_LEFT,
         {{0, 0}, {0, 10}, {0, 20}},
         {QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("cc")},
         30},
        {"single line keeps breaks", QStringLiteral("a\nb"), DT_SINGLELINE, {{0, 0}}, {QStringLiteral("a\nb")}, 10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TextLayout l = LayoutText(row.text, r, row.format, m);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(l.lines.size(), row.lines.size());
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            EXPECT_EQ(l.lines[i].text, row.lines[i]);
            EXPECT_EQ(l.lines[i].topLeft, row.lineStarts[i]);
        }
        EXPECT_EQ(l.result, row.result);
    }
}

TEST(TextDraw, CalcRectAndTabs)
{
    const FixedWidthMeasurer m(5, 12);
    // Single line: the rectangle takes the text's width; word break keeps the width and grows down.
    EXPECT_EQ(LayoutText(QStringLiteral("hello"), QRect(10, 20, 200, 5), DT_SINGLELINE | DT_CALCRECT, m).bounds,
              QRect(10, 20, 25, 12));
    EXPECT_EQ(LayoutText(QStringLiteral("aa bb cc"), QRect(0, 0, 26, 5), DT_WORDBREAK | DT_CALCRECT, m).bounds,
              QRect(0, 0, 26, 24)); // "aa bb" fits in 26, "cc" wraps
    // Tabs every 8 average characters (40 px), or every n with DT_TABSTOP.
    EXPECT_EQ(
        LayoutText(QStringLiteral("ab\tc"), QRect(0, 0, 200, 20), DT_SINGLELINE | DT_EXPANDTABS, m).lines[0].width, 45);
    // The tab interval sits in the second byte of the flags: 4 characters put the stop at 20, and
    // "c" adds 5. With the default interval above, the stop is at 40, giving 45.
    EXPECT_EQ(LayoutText(QStringLiteral("ab\tc"), QRect(0, 0, 200, 20),
                         DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4u << 8), m)
                  .lines[0]
                  .width,
              25);
    // Without DT_EXPANDTABS the tab is measured as an ordinary character, so 4 characters give 20.
    EXPECT_EQ(LayoutText(QStringLiteral("ab\tc"), QRect(0, 0, 200, 20), DT_SINGLELINE, m).lines[0].width, 20);
}

TEST(Fonts, LogFontTermsBecomeQtFonts)
{
    // A negative height is the character height, so -11 becomes a pixel size of 11 directly.
    const QFont verdana = FontFromLogFont(MakeLogFont(QStringLiteral("Verdana"), -11, FW_NORMAL));
    EXPECT_EQ(verdana.pixelSize(), 11);
    EXPECT_EQ(verdana.families().front(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(verdana.weight(), QFont::Normal);
    const QFont calibri = FontFromLogFont(MakeLogFont(QStringLiteral("Calibri"), -18, FW_BOLD));
    EXPECT_EQ(calibri.families().front(), QStringLiteral("Carlito"));
    EXPECT_EQ(calibri.weight(), QFont::Bold);
    // The lookup ignores case.
    EXPECT_EQ(SubstituteFace(QStringLiteral("arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(SubstituteFace(QStringLiteral("MS Sans Serif")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(SubstituteFace(QStringLiteral("Tahoma")), QStringLiteral("DejaVu Sans"));
    // A face without a substitute is passed through unchanged.
    EXPECT_EQ(SubstituteFace(QStringLiteral("Courier New")), QStringLiteral("Courier New"));
    // A positive height is the cell: the line fits in it.
    const QFont cell = FontFromLogFont(MakeLogFont(QStringLiteral("Arial"), 20));
    EXPECT_LE(QFontMetrics(cell).height(), 20);
    // The lower bound rules out a font that fits the cell only because it is far too small.
    EXPECT_GT(cell.pixelSize(), 10);
}

// Images rendered for a denser screen carry their ratio: cuts and blits take logical pixels.
TEST(Painting, CutsAndBlitsOfHighDensityImagesUseLogicalPixels)
{
    QImage strip(16, 4, QImage::Format_ARGB32); // 8 x 2 logical at ratio 2
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            strip.setPixel(x, y, qRgba(x, y, 0, 255));
    strip.setDevicePixelRatio(2);
    EXPECT_EQ(PixelRatio(strip), 2);
    EXPECT_EQ(LogicalSize(strip), QSize(8, 2));
    // 8 logical columns make frames of 2, which is 4 device columns, so frame 1 starts at device
    // column 4.
    const auto frames = CutStrip(strip, 4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].size(), QSize(4, 4));
    EXPECT_EQ(frames[1].devicePixelRatio(), 2.0);
    EXPECT_EQ(qRed(frames[1].pixel(0, 0)), 4);
    // Start 3 and width 2 are logical as well, so the cut covers device columns 6 to 9.
    const QImage columns = CutBitmapColumns(strip, 3, 2);
    EXPECT_EQ(columns.size(), QSize(4, 4));
    EXPECT_EQ(qRed(columns.pixel(0, 0)), 6);

    QImage dest(8, 8, QImage::Format_ARGB32_Premultiplied);
    dest.fill(Qt::transparent);
    dest.setDevicePixelRatio(2);
    // Premultiply has to keep the ratio: without it the source would start at device column 2
    // instead of 4.
    AlphaBlend(dest, QPoint(1, 1), Premultiply(strip), QRect(2, 0, 2, 2));
    EXPECT_EQ(qAlpha(dest.pixel(1, 1)), 0);
    EXPECT_EQ(qRed(dest.pixel(2, 2)), 4); // logical (1,1) is device (2,2); source x 2 is device 4
    // Three device columns right of the start at 2, so it shows source column 4 + 3 = 7.
    EXPECT_EQ(qRed(dest.pixel(5, 3)), 7);
    EXPECT_EQ(dest.devicePixelRatio(), 2.0);
}

// A deferred icon makes its icon when first asked, once for all its copies, and then answers as
// that icon does: whether it is null, its sizes and pixmaps in every mode, what it paints.
TEST(Painting, DeferredIconsAnswerAsTheIconsTheyMake)
{
    QImage normal(21, 20, QImage::Format_ARGB32);
    normal.fill(qRgba(200, 40, 40, 255));
    QImage hot(21, 20, QImage::Format_ARGB32);
    hot.fill(qRgba(40, 40, 200, 128));
    // Only Normal and Active get a pixmap, so Disabled and Selected test what QIcon derives by
    // itself.
    const auto twoModes = [&] {
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(hot), QIcon::Active);
        return icon;
    };
    const struct
    {
        const char *name;
        std::function<QIcon()> make;
    } rows[] = {{"two modes", twoModes}, {"none", [] { return QIcon(); }}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int made = 0;
        const QIcon deferred = DeferredIcon([&] {
            ++made;
            return row.make();
        });
        // Copied before anything is asked, to show that the copies share a single making of the
        // icon.
        const QIcon copy = deferred;
        EXPECT_EQ(made, 0);
        // Calls the maker directly, past the counting wrapper, so it does not add to made.
        const QIcon direct = row.make();
        EXPECT_EQ(copy.isNull(), direct.isNull());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(static_cast<int>(mode));
            EXPECT_EQ(deferred.availableSizes(mode), direct.availableSizes(mode));
            // The pixmap's own size, a smaller one and a larger one, since an icon treats
            // shrinking and growing differently.
            for (const QSize size : {QSize(21, 20), QSize(16, 16), QSize(40, 40)}) {
                EXPECT_EQ(deferred.actualSize(size, mode), direct.actualSize(size, mode)) << size.width();
                EXPECT_EQ(deferred.pixmap(size, mode).toImage(), direct.pixmap(size, mode).toImage()) << size.width();
            }
            QImage painted(30, 30, QImage::Format_ARGB32_Premultiplied);
            QImage expected = painted;
            for (auto [image, icon] : {std::pair{&painted, &deferred}, std::pair{&expected, &direct}}) {
                // A new QImage has undefined contents, so both are cleared first; filling also
                // separates the copy from the image it shares pixels with.
                image->fill(Qt::transparent);
                // The painter ends with each pass of the loop, so both images are finished before
                // they are compared.
                QPainter painter(image);
                icon->paint(&painter, QRect(2, 3, 24, 22), Qt::AlignCenter, mode);
            }
            EXPECT_EQ(painted, expected);
        }
        // This holds for the null icon too: an empty result has to be remembered, not asked for
        // again.
        EXPECT_EQ(made, 1);
    }
}
