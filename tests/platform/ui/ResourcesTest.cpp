#include "platform/ui/Resources.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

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
    for (int i = 0; i < 100 && shown.size() < 4; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_GE(shown.size(), 4u);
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
