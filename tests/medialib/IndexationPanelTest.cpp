/*
 * Tests the progress display of media indexation from its arithmetic up to the finished pane. The
 * first tests check the size-weighted percentage, the remaining-time estimate and the panel's
 * texts, the last of these with a clock the test sets by hand. The final test builds a thumbnail
 * pane around a fake index engine, saves pictures of its states and compares pixels between them.
 * It also starts, cancels and stops an indexation, waiting for each change because the work runs
 * on its own thread.
 */
#include "MediaLibTestSupport.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/CMediaLibraryIndexationProgressPanel.h"
#include "medialib/MLCThumbnailsItem.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include "platform/ui/Resources.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace medialib;
using namespace medialib::test;

namespace {

constexpr std::int64_t kGB = 1024LL * 1024 * 1024;

// Milliseconds, as the panel reads them: 1000 at the start and 61000 later show as 01:00. It is
// global because the clock is handed over as a plain function, which cannot carry state.
std::uint32_t g_now = 0;
std::uint32_t testClock()
{
    return g_now;
}

using clipwright::test::reviewPath;

int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    // Each comparison adds 0 or 1. QColor::rgb() reports full opacity, so alpha plays no part in
    // the match.
    return n;
}

} // namespace

TEST(IndexationPanelTest, PercentageIsWeightedByFileSize)
{
    // (1 * 50 + 3 * 10) / 4 = 20, where a plain average would give 30.
    EXPECT_DOUBLE_EQ(WeightedIndexationPercent({{1 * kGB, 50}, {3 * kGB, 10}}), 20.0);
    EXPECT_DOUBLE_EQ(WeightedIndexationPercent({{1 * kGB, 50}}), 50.0) << "the larger job finished";
    // With no jobs, or a total size of 0, there is nothing to divide by; a negative result marks
    // that no percentage is known.
    EXPECT_LT(WeightedIndexationPercent({}), 0.0);
    EXPECT_LT(WeightedIndexationPercent({{0, 50}}), 0.0);
}

TEST(IndexationPanelTest, TimesEstimateHoldBackAndPlaceholders)
{
    IndexationEstimate estimate;
    // At 0 percent there is no rate to extrapolate from, so the remaining time is a placeholder
    // while the elapsed time already counts.
    IndexationEstimate::Texts texts = estimate.Update(0.0, 5000);
    EXPECT_EQ(texts.remaining, QStringLiteral("/ --:--"));
    EXPECT_EQ(texts.elapsed, QStringLiteral("00:05"));
    texts = estimate.Update(30.0, 60000);
    EXPECT_EQ(texts.percentText, QStringLiteral("30%"));
    EXPECT_EQ(texts.elapsed, QStringLiteral("01:00"));
    // 60 s for 30 percent leaves 60 * 70 / 30 = 140 s, shown as 02:20.
    EXPECT_EQ(texts.remaining, QStringLiteral("/ 02:20"));
    // The rate drops: the larger estimate is held back for eleven ticks, then shown.
    for (int tick = 0; tick < 11; ++tick)
        EXPECT_EQ(estimate.Update(30.0, 61000 + 1000 * tick).remaining, QStringLiteral("/ 02:20")) << tick;
    // Progress has stood still at 30 percent, so 75 s elapsed now gives 75 * 70 / 30 = 175 s, and
    // the larger value is no longer held back.
    EXPECT_NE(estimate.Update(30.0, 75000).remaining, QStringLiteral("/ 02:20"));
}

TEST(IndexationPanelTest, NarrowPanelShowsNoTimesAndLabelsFollowProgress)
{
    CMediaLibraryIndexationProgressPanel panel(nullptr, nullptr);
    panel.SetClock(testClock);
    // Set before Start, which takes the clock's value as the zero point for the elapsed time.
    g_now = 1000;
    panel.Start();
    panel.resize(349, 38);
    panel.LayoutChildren();
    EXPECT_FALSE(panel.AreTimesShown());
    panel.resize(500, 38);
    panel.LayoutChildren();
    EXPECT_TRUE(panel.AreTimesShown());
    g_now = 61000;
    panel.SetProgress(30.0);
    EXPECT_EQ(panel.GetPercentText(), QStringLiteral("30%"));
    EXPECT_EQ(panel.GetElapsedText(), QStringLiteral("01:00"));
    EXPECT_EQ(panel.GetRemainingText(), QStringLiteral("/ 02:20"));
}

// Pictures of the pane for review: empty, both modes, a tile being indexed with the panel, tablet.
TEST(IndexationPanelTest, PanePictures)
{
    // The skin root and the mode set further down are shared by the whole process, so both are put
    // back at the end of the test.
    platform::ui::Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    struct Host : IMediaLibraryHost
    {
        bool IsTabletMode() const override { return tablet; }
        int GetPlayingPlayer() override { return 2; }
        std::int32_t GetPreviewItemId() const override { return -1; }
        void OnMediaLibraryAddFiles() override {}
        bool tablet = false;
    } host;
    auto engine = platform::makeCom<FakeIndexEngine>();
    engine->progress = 40;
    MediaLibraryServices services;
    services.makeThumbnailLibrary = [] { return std::unique_ptr<ThumbnailLibrary>(); };
    // Every job gets the same fake engine, which stays at the 40 percent set above. The callback
    // is connected before the engine is handed out, and the index path names a file that does not
    // exist.
    services.startIndexJob = [engine](const QString &, IEditEngineControlCB *callback, const QString &, QString *path,
                                      platform::ComPtr<IEditEngineControl> *out, bool) {
        *path = QStringLiteral("/nonexistent/index.mpaidx");
        (void)engine->SetCallback(callback);
        *out = engine;
        return S_OK;
    };
    auto control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
    control->SetHostView(&host);
    control->resize(420, 460);
    control->SetListMode(false);
    const QImage empty = control->RenderPane();
    ASSERT_TRUE(empty.save(reviewPath(QStringLiteral("medialib_empty"))));

    // Owns the item infos; the control only receives raw pointers to them, so they have to stay
    // alive as long as it uses them.
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> items;
    const char *names[] = {"mp4_h264_aac.mp4", "audio_noid3.mp3", "rec_CAM1_0001.mp4", "mkv_h264_aac.mkv"};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<MediaLibraryItemInfo> item = probedItem(QString::fromLatin1(names[i]), i);
        MLCThumbnailsItem *tile = control->AddItem(item->m_path, false);
        control->AttachItemInfo(tile, item.get());
        // Pictures of a gradient so that slots read apart.
        std::vector<std::int64_t> times;
        tile->GetThumbnailTimes(times);
        // Item 1, the audio file, is left without pictures.
        for (std::size_t t = 0; t < times.size() && i != 1; ++t) {
            QImage picture(110, 80, QImage::Format_RGB32);
            // The hue moves by 30 for each picture and by 90 for each item: the second picture of
            // item 2 gets 30 + 180 = 210. The first picture of item 0 has hue 0, the colour
            // counted below.
            picture.fill(QColor::fromHsv(static_cast<int>(30 * t + 90 * i) % 360, 120, 200));
            QPainter painter(&picture);
            painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(t + 1));
            painter.end();
            tile->StoreThumbnail(times[t], picture);
        }
        items.push_back(std::move(item));
    }
    control->SelectIndex(2);
    control->update();
    const QImage thumbnails = control->RenderPane();
    ASSERT_TRUE(thumbnails.save(reviewPath(QStringLiteral("medialib_thumbnails"))));
    // The first tile shows the first picture stored for it.
    const QColor firstPicture = QColor::fromHsv(0, 120, 200);
    EXPECT_GT(countColour(thumbnails, firstPicture), 500);
    // The empty pane must not contain the colour, or the count above would prove nothing.
    EXPECT_EQ(countColour(empty, firstPicture), 0);
    control->SetListMode(true);
    ASSERT_TRUE(control->RenderPane().save(reviewPath(QStringLiteral("medialib_list"))));
    control->SetListMode(false);

    ASSERT_TRUE(control->IndexItems({1}));
    // The percentage arrives from the indexation thread, so the text is awaited rather than read
    // at once.
    ASSERT_TRUE(waitFor([&] { return control->GetIndexationPanel()->GetPercentText() == QStringLiteral("40%"); },
                        kWaitBound, "the panel to show 40%"));
    const QImage indexing = control->RenderPane();
    ASSERT_TRUE(indexing.save(reviewPath(QStringLiteral("medialib_indexing"))));
    // The panel shows over the pane where the tiles were.
    const QWidget *panel = control->GetIndexationPanel();
    ASSERT_TRUE(panel->isVisibleTo(control.get()));
    const int ratio = static_cast<int>(indexing.devicePixelRatio());
    // Widget geometry is in logical units but the picture is in device pixels: at a ratio of 2, a
    // panel 38 high covers 76 rows.
    const QRect panelArea(panel->geometry().topLeft() * ratio, panel->geometry().size() * ratio);
    // QImage::copy() returns the whole image for a null rectangle, so the comparison below needs a
    // real area.
    EXPECT_FALSE(panelArea.isEmpty());
    EXPECT_NE(indexing.copy(panelArea), thumbnails.copy(panelArea));
    EXPECT_FALSE(control->IsIndexationDone());
    control->CancelIndexing();
    // Cancelling only asks for the end, so the test waits for it before stopping the thread.
    ASSERT_TRUE(waitFor([&] { return control->IsIndexationDone(); }, kWaitBound, "the indexation to end"));
    control->StopIndexation();
    EXPECT_FALSE(control->IsIndexationThreadRunning());

    host.tablet = true;
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Tablet);
    control->resize(840, 700);
    control->UpdateItemRects();
    ASSERT_TRUE(control->RenderPane().save(reviewPath(QStringLiteral("medialib_tablet"))));
    platform::ui::Resources::SetMode(platform::ui::SkinMode::Normal);
    // The item infos are declared after the control and would be destroyed before it at the end of
    // the scope. Resetting it here ends it while they still exist.
    control.reset();
    platform::ui::Resources::SetRoot(QString());
}
