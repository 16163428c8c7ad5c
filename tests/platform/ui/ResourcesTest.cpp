#include "platform/ui/Resources.h"

#include "platform/ui/Look.h"
#include "platform/ui/Painting.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <vector>

using namespace platform::ui;

namespace {

using clipwright::test::writeFile;

QByteArray svg(int w, int h, const char *fill, const char *opacity = "1")
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                          "<rect width='%1' height='%2' fill='%3' fill-opacity='%4'/></svg>")
        .arg(w)
        .arg(h)
        .arg(QLatin1String(fill), QLatin1String(opacity))
        .toUtf8();
}

// Restores the default skin folder and mode after a test that changed them.
struct SkinRoot
{
    explicit SkinRoot(const QString &root) { Resources::SetRoot(root); }
    ~SkinRoot()
    {
        Resources::SetRoot(QString());
        Resources::SetMode(SkinMode::Normal);
    }
};

} // namespace

TEST(Resources, BitmapsByIdPerModeWithTabletFallback)
{
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("skin"));
    writeFile(root + QStringLiteral("/normal/392.svg"), svg(456, 34, "#464646"));
    writeFile(root + QStringLiteral("/tablet/392.svg"), svg(912, 68, "#464646"));
    writeFile(root + QStringLiteral("/normal/580.svg"), svg(8, 4, "#ffffff", "0.5"));
    SkinRoot skin(root);

    const QImage normal = LoadBitmap(392);
    EXPECT_EQ(normal.size(), QSize(456, 34));
    EXPECT_EQ(normal.format(), QImage::Format_RGB32); // opaque art
    EXPECT_EQ(normal.pixel(10, 10), qRgb(0x46, 0x46, 0x46));
    const QImage translucent = LoadBitmap(580);
    EXPECT_EQ(translucent.format(), QImage::Format_ARGB32);
    EXPECT_NEAR(qAlpha(translucent.pixel(1, 1)), 128, 1);

    Resources::SetMode(SkinMode::Tablet);
    EXPECT_EQ(LoadBitmap(392).size(), QSize(912, 68));
    EXPECT_EQ(LoadBitmap(580).size(), QSize(8, 4)); // no tablet art: the normal one
    EXPECT_TRUE(LoadBitmap(4711).isNull());
    EXPECT_FALSE(Resources::LoadIcon(392).isNull());
    EXPECT_TRUE(Resources::LoadIcon(4711).isNull());
}

TEST(Resources, AnimatedImageKeepsFramesAndDelaysAndStepsOnTheGuiThread)
{
    AnimatedImage gif;
    ASSERT_TRUE(gif.LoadFile(clipwright::test::TestEnv::fixture(QStringLiteral("anim.gif"))));
    EXPECT_EQ(gif.FrameCount(), 3);
    EXPECT_EQ(gif.Size(), QSize(32, 16));
    EXPECT_EQ(gif.DelayMs(0), 100);
    std::vector<int> shown;
    gif.Start([&](const QImage &frame, int index) {
        EXPECT_EQ(frame.size(), QSize(32, 16));
        shown.push_back(index);
    });
    gif.SetPaused(true);
    EXPECT_TRUE(gif.IsPaused());
    gif.SetPaused(false);
    ASSERT_TRUE(clipwright::test::waitFor([&] { return shown.size() >= 4; }, clipwright::test::kWaitBound,
                                          "four frames shown"));
    EXPECT_EQ((std::vector<int>(shown.begin(), shown.begin() + 4)), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(gif.LoadFile(QStringLiteral("/nonexistent.gif")));
}

// Every id the program's code asks for has art in the normal set; the tablet set holds only ids
// the normal set has; every art file is named by its id and readable.
TEST(Resources, EveryRequestedIdHasNormalArtAndBothSetsAreWellFormed)
{
    const QString source = clipwright::test::TestEnv::sourceDir();
    ASSERT_FALSE(source.isEmpty());
    const QString skin = source + QStringLiteral("/resources/skin");
    const QRegularExpression name(QStringLiteral("^(\\d+)\\.(svg|png|gif)$"));
    QSet<int> normalIds;
    for (const char *set : {"normal", "tablet"}) {
        QDirIterator it(skin + QLatin1Char('/') + QLatin1String(set), QDir::Files);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (file.fileName().startsWith(QLatin1Char('.')))
                continue;
            SCOPED_TRACE(file.filePath().toStdString());
            const auto match = name.match(file.fileName());
            ASSERT_TRUE(match.hasMatch());
            const int id = match.captured(1).toInt();
            if (file.suffix() == QLatin1String("svg"))
                EXPECT_TRUE(QSvgRenderer(file.filePath()).isValid());
            else
                EXPECT_FALSE(QImage(file.filePath()).isNull());
            if (QLatin1String(set) == QLatin1String("normal"))
                normalIds.insert(id);
            else
                EXPECT_TRUE(QFileInfo::exists(skin + QStringLiteral("/normal/") + file.fileName()) ||
                            normalIds.contains(id));
        }
    }
    // Literal ids handed to the loading calls anywhere in the program's sources.
    const QRegularExpression call(QStringLiteral("\\b(?:LoadBitmap|LoadIcon|LoadCursor|SetBitmap|SetBackgroundBitmap|"
                                                 "SetTrackBitmaps|LoadResource)\\s*\\(\\s*(\\d+)"));
    QDirIterator files(source + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/platform/ui/")))
            continue; // the loader itself
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        auto matches = call.globalMatch(text);
        while (matches.hasNext()) {
            const int id = matches.next().captured(1).toInt();
            EXPECT_TRUE(normalIds.contains(id))
                << "no normal art for id " << id << " asked for in " << path.toStdString();
        }
    }
}

namespace {

QString programSkin()
{
    return clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin");
}

QStringList artFiles(const QString &set)
{
    QStringList files;
    QDirIterator it(programSkin() + QLatin1Char('/') + set, {QStringLiteral("*.svg")}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// The program's art: plain shapes in the palette's colours only, every file renders, no pixel in
// a key colour (opaque black, magenta), the sizes the controls cut by, tablet twins at twice the size.
TEST(SkinArt, EveryFileRendersInThePaletteWithoutKeyColours)
{
    SkinRoot skin(programSkin());
    QSet<QString> palette;
    for (const SkinColor &c : kSkinPalette)
        palette.insert(ColorFromRef(c.color).name());
    const QRegularExpression colour(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    const QStringList normal = artFiles(QStringLiteral("normal"));
    ASSERT_FALSE(normal.isEmpty());
    for (const QString &set : {QStringLiteral("normal"), QStringLiteral("tablet")}) {
        Resources::SetMode(set == QLatin1String("normal") ? SkinMode::Normal : SkinMode::Tablet);
        for (const QString &path : artFiles(set)) {
            SCOPED_TRACE(path.toStdString());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(text.contains(QLatin1String("Generated by scripts/make-skin-art")));
            for (const char *banned : {"<text", "style", "<filter", "<mask", "class=", "<image", "<use"})
                EXPECT_FALSE(text.contains(QLatin1String(banned))) << banned;
            auto matches = colour.globalMatch(text);
            while (matches.hasNext()) {
                const QString c = matches.next().captured(0).toLower();
                EXPECT_TRUE(palette.contains(c)) << c.toStdString();
            }
            const QImage image = LoadBitmap(QFileInfo(path).baseName().toInt());
            ASSERT_FALSE(image.isNull());
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            int keyed = 0;
            for (int y = 0; y < argb.height(); ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
                for (int x = 0; x < argb.width(); ++x) {
                    const QRgb p = row[x];
                    if ((qAlpha(p) == 255 && (p & 0xFFFFFF) == 0) || (qAlpha(p) > 0 && (p & 0xFFFFFF) == 0xFF00FF))
                        ++keyed;
                }
            }
            EXPECT_EQ(keyed, 0);
        }
    }

    struct Size
    {
        int id;
        QSize size;
    };
    const Size sizes[] = {{580, {480, 34}},
                          {579, {480, 34}},
                          {392, {456, 34}},
                          {498, {600, 34}},
                          {499, {600, 34}},
                          {393, {64, 32}},
                          {401, {64, 32}},
                          {179, {10, 5}},
                          {555, {144, 48}},
                          {471, {109, 30}},
                          {472, {109, 30}},
                          {219, {109, 30}},
                          {440, {69, 34}},
                          {627, {3, 34}},
                          {252, {61 * 21, 20}},
                          // time fields cut 35|1|35, 68|1|32 and 32|1|68; slider tracks cut 6|1|1|6
                          {375, {71, 34}},
                          {575, {101, 34}},
                          {578, {101, 34}},
                          {354, {14, 16}},
                          {604, {14, 14}},
                          {559, {14, 16}},
                          // the preferences windows: page button, Import/Export, clear button, check and
                          // radio boxes, profile selector
                          {581, {912, 34}},
                          {407, {896, 32}},
                          {412, {80, 20}},
                          {414, {64, 32}},
                          {489, {64, 32}},
                          {582, {992, 30}},
                          // the Output Files page: folder button, mask token buttons, mask selector
                          {411, {400, 26}},
                          {417, {1320, 30}},
                          {587, {1288, 30}},
                          // the About box's logo and buttons, the updates window's reminder selector, the
                          // tutorial's background
                          {374, {128, 128}},
                          {585, {480, 34}},
                          {586, {600, 34}},
                          {588, {600, 30}},
                          {603, {700, 500}}};
    Resources::SetMode(SkinMode::Normal);
    for (const Size &s : sizes) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(QSvgRenderer(programSkin() + QStringLiteral("/normal/%1.svg").arg(s.id)).defaultSize(), s.size);
    }
    for (const int id : {473, 476, 584})
        EXPECT_EQ(QSvgRenderer(programSkin() + QStringLiteral("/normal/%1.svg").arg(id)).defaultSize().width(),
                  (id == 473 ? 30 : 79) * 4);
    EXPECT_LE(QSvgRenderer(programSkin() + QStringLiteral("/normal/507.svg")).defaultSize().height(), 30);

    // Tablet twins: exactly the camera tabs, the time fields and their step buttons, the
    // sliders, the search box, the panel logos, the media library's camera badges and the main
    // view's buttons, thin buttons, GPS level field, video margin and blank panel strip, each
    // twice its normal size, and the splash, the gauges, the media library's no-video picture,
    // Cancel button and empty-pane pictures, the preferences windows' and the split window's
    // art, which keep their size.
    QStringList twins;
    for (const QString &path : artFiles(QStringLiteral("tablet"))) {
        twins << QFileInfo(path).baseName();
        const QString id = QFileInfo(path).baseName();
        const bool sameSize =
            QStringList{QStringLiteral("176"), QStringLiteral("391"), QStringLiteral("430"), QStringLiteral("431"),
                        QStringLiteral("432"), QStringLiteral("433"), QStringLiteral("442"), QStringLiteral("443"),
                        QStringLiteral("563"), QStringLiteral("572"), QStringLiteral("616"), QStringLiteral("617"),
                        QStringLiteral("407"), QStringLiteral("412"), QStringLiteral("414"), QStringLiteral("489"),
                        QStringLiteral("490"), QStringLiteral("491"), QStringLiteral("492"), QStringLiteral("493"),
                        QStringLiteral("494"), QStringLiteral("495"), QStringLiteral("581"), QStringLiteral("582"),
                        QStringLiteral("411"), QStringLiteral("417"), QStringLiteral("587"), QStringLiteral("583"),
                        QStringLiteral("374"), QStringLiteral("585"), QStringLiteral("586"), QStringLiteral("588"),
                        QStringLiteral("595"), QStringLiteral("596"), QStringLiteral("598"), QStringLiteral("599"),
                        QStringLiteral("600"), QStringLiteral("603")}
                .contains(id);
        const int scale = sameSize ? 1 : 2;
        EXPECT_EQ(QSvgRenderer(path).defaultSize(),
                  QSvgRenderer(programSkin() + QStringLiteral("/normal/") + QFileInfo(path).fileName()).defaultSize() *
                      scale);
    }
    twins.sort();
    EXPECT_EQ(twins,
              QStringLiteral(
                  "134 139 140 141 147 148 149 150 151 154 159 164 176 223 224 260 272 281 282 354 355 359 360 374 375 "
                  "381 382 385 386 391 394 405 407 411 412 414 417 430 431 432 433 439 442 443 446 447 457 458 477 "
                  "478 479 480 481 482 489 490 491 492 493 494 495 511 512 513 530 531 532 547 549 557 558 559 560 "
                  "563 564 565 567 568 569 572 575 578 581 582 583 585 586 587 588 595 596 598 599 600 603 604 605 "
                  "606 608 609 610 611 612 613 614 615 616 617 621 623 624 625 626 628 629 630 631")
                  .split(QLatin1Char(' ')));
}

// Run again under QT_SCALE_FACTOR=2: the art is rendered with twice the pixels and keeps its
// logical size, and the cuts keep the ratio.
TEST(HighDensity, ArtIsRenderedAtTheScreenRatioAndCutInLogicalPixels)
{
    if (Resources::PixelRatio() != 2)
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    SkinRoot skin(programSkin());
    const QImage strip = LoadBitmap(392);
    EXPECT_EQ(strip.size(), QSize(912, 68));
    EXPECT_EQ(strip.devicePixelRatio(), 2.0);
    EXPECT_EQ(LogicalSize(strip), QSize(456, 34));
    const auto frames = CutStrip(strip, 4);
    ASSERT_EQ(frames.size(), 4u);
    for (const QImage &frame : frames) {
        EXPECT_EQ(frame.size(), QSize(228, 68));
        EXPECT_EQ(frame.devicePixelRatio(), 2.0);
    }
    // The cache keeps one rendering per ratio: the same image comes back.
    EXPECT_EQ(LoadBitmap(392).cacheKey(), strip.cacheKey());
}

// A button draws one column of its art at a time, rendered alone: each column of every file of both
// sets, rendered ahead or on first use, is pixel for pixel the column cut from the whole art, at
// the screen's ratio (run again at twice it), with the format its own pixels call for.
TEST(SkinArt, EachColumnRenderedAloneIsTheColumnCutFromTheWholeArt)
{
    SkinRoot skin(programSkin());
    constexpr int kColumns = 4;
    for (const SkinMode mode : {SkinMode::Normal, SkinMode::Tablet}) {
        QList<int> ids;
        for (const QString &file : artFiles(QStringLiteral("normal")))
            ids.append(QFileInfo(file).baseName().toInt());
        QHash<int, std::vector<QImage>> cut;
        QHash<int, QSize> sizes;
        for (const int id : ids) {
            cut.insert(id, CutStrip(Resources::LoadBitmap(id, mode), kColumns));
            sizes.insert(id, LogicalSize(Resources::LoadBitmap(id, mode)));
        }
        Resources::ClearCache();
        for (const int id : ids)
            if (id % 2 == 0)
                Resources::PrefetchStripFrame(id, mode, kColumns - 1 - id % kColumns, kColumns);
        // A size asked for while a column or the size itself is on its way is the size of the whole
        // art.
        Resources::SetMode(mode);
        for (const int id : ids)
            if (id % 4 == 2)
                Resources::PrefetchSize(id);
        for (const int id : ids) {
            if (id % 2 == 0) {
                EXPECT_EQ(Resources::LogicalSizeOf(id), sizes.value(id)) << id;
            }
        }
        for (const int id : ids) {
            for (int column = 0; column < kColumns; ++column) {
                SCOPED_TRACE(QStringLiteral("%1 column %2 %3")
                                 .arg(id)
                                 .arg(column)
                                 .arg(mode == SkinMode::Tablet ? QStringLiteral("tablet") : QStringLiteral("normal"))
                                 .toStdString());
                const QImage alone = Resources::LoadStripFrame(id, mode, column, kColumns);
                const std::vector<QImage> columns = cut.value(id);
                const QImage whole = columns.empty() ? QImage() : columns.at(static_cast<std::size_t>(column));
                ASSERT_EQ(alone.isNull(), whole.isNull());
                if (alone.isNull())
                    continue; // art narrower than its columns
                EXPECT_EQ(alone.devicePixelRatio(), whole.devicePixelRatio());
                EXPECT_EQ(alone.convertToFormat(QImage::Format_ARGB32), whole.convertToFormat(QImage::Format_ARGB32));
                const QImage argb = alone.convertToFormat(QImage::Format_ARGB32);
                bool opaque = true;
                for (int y = 0; y < argb.height(); ++y)
                    for (int x = 0; x < argb.width(); ++x)
                        opaque = opaque && qAlpha(argb.pixel(x, y)) == 255;
                EXPECT_EQ(alone.format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
            }
        }
        Resources::ClearCache();
    }

    // Art cached whole gives its columns cut from it; a column past the last is empty.
    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("skincolumns"));
    writeFile(root + QStringLiteral("/normal/392.svg"), svg(8, 4, "#ff0000"));
    Resources::SetRoot(root);
    Resources::SetMode(SkinMode::Normal);
    const QImage whole = LoadBitmap(392);
    writeFile(root + QStringLiteral("/normal/392.svg"), svg(8, 4, "#0000ff"));
    EXPECT_EQ(Resources::LoadStripFrame(392, SkinMode::Normal, 1, 4), CutStrip(whole, 4)[1]);
    EXPECT_TRUE(Resources::LoadStripFrame(392, SkinMode::Normal, 4, 4).isNull());
    EXPECT_TRUE(Resources::LoadStripFrame(392, SkinMode::Normal, 0, 16).isNull()); // columns narrower than a pixel
    EXPECT_TRUE(Resources::LoadStripFrame(4711, SkinMode::Normal, 0, 4).isNull());
}

// Art rendered ahead on worker threads is the art a first use renders itself, whichever of the two
// gets to it first; art asked for ahead and then dropped with the cache is not handed out later.
TEST(Resources, ArtRenderedAheadIsTheArtRenderedOnFirstUse)
{
    SkinRoot skin(programSkin());
    for (const SkinMode mode : {SkinMode::Normal, SkinMode::Tablet}) {
        QList<int> ids;
        for (QDirIterator files(programSkin() + QStringLiteral("/normal"), {QStringLiteral("*.svg")}); files.hasNext();)
            ids.append(QFileInfo(files.next()).baseName().toInt());
        QHash<int, QImage> firstUse;
        for (const int id : ids)
            firstUse.insert(id, Resources::LoadBitmap(id, mode));
        Resources::ClearCache();
        for (const int id : ids)
            Resources::Prefetch(id, mode);
        Resources::SetMode(mode);
        for (const int id : ids) {
            SCOPED_TRACE(id);
            // A size asked for while the art is on its way is the size of that art.
            if (id % 2 == 0) {
                EXPECT_EQ(Resources::LogicalSizeOf(id), LogicalSize(firstUse.value(id)));
            }
            const QImage ahead = Resources::LoadBitmap(id, mode);
            EXPECT_EQ(ahead, firstUse.value(id));
            EXPECT_EQ(ahead.format(), firstUse.value(id).format());
            EXPECT_EQ(ahead.devicePixelRatio(), firstUse.value(id).devicePixelRatio());
        }
        Resources::ClearCache();
    }

    const QString root = clipwright::test::TestEnv::makeTempDir(QStringLiteral("skinahead"));
    writeFile(root + QStringLiteral("/first/normal/392.svg"), svg(8, 4, "#ff0000"));
    writeFile(root + QStringLiteral("/second/normal/392.svg"), svg(8, 4, "#0000ff"));
    Resources::SetRoot(root + QStringLiteral("/first"));
    Resources::Prefetch(392, SkinMode::Normal);
    Resources::Prefetch(4711, SkinMode::Normal); // no art: nothing to render
    Resources::SetRoot(root + QStringLiteral("/second"));
    EXPECT_EQ(LoadBitmap(392).pixel(1, 1), qRgb(0, 0, 0xff));
    EXPECT_TRUE(LoadBitmap(4711).isNull());
}
