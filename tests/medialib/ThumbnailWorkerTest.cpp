/*
 * Tests how the thumbnail worker turns a pushed tile into library calls and cached pictures, and
 * how it pauses, drops requests and closes files. Most tests use a fake library that records its
 * calls in a shared log. The pushing thread makes the library, the worker's thread calls it, and
 * the test waits on the log before comparing. A delay or a closed gate holds a picture in progress
 * while the test removes its tile. The last tests run the real library and compare its pictures
 * with those of the ffmpeg program.
 */
#include "MediaLibTestSupport.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "medialib/ThumbnailWorker.h"

#include "common/Spawn.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include "platform/ui/Resources.h"

#include <QFile>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace medialib;
using namespace medialib::test;

namespace {

// Records every call; each picture is a plain colour after an optional delay, and once the gate
// (if any) opens.
struct CallLog
{
    // The worker's calls are logged while the test thread counts or takes them, so each access to
    // the vector holds this lock.
    std::mutex lock;
    std::vector<QString> calls;
    void add(const QString &call)
    {
        std::lock_guard guard(lock);
        calls.push_back(call);
    }
    std::vector<QString> take()
    {
        std::lock_guard guard(lock);
        // The log is left empty, so later counts in the same test start again from zero.
        return std::exchange(calls, {});
    }
    int count(const QString &prefix)
    {
        std::lock_guard guard(lock);
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const QString &c) { return c.startsWith(prefix); }));
    }
};

// Stands in for the decoder and logs each call as text, so a test can compare whole sequences. The
// log and gate are held by shared_ptr because the worker may still be inside a call when the code
// that made them has moved on.
class RecordingLibrary final : public ThumbnailLibrary
{
public:
    RecordingLibrary(std::shared_ptr<CallLog> log, int delayMs, std::shared_ptr<platform::Event> gate)
        : m_log(std::move(log)), m_delayMs(delayMs), m_gate(std::move(gate))
    {
    }
    bool HasInstance() const override { return true; }
    void SetSilentPathVars(const QString &, const std::uint32_t (&id)[4], int flag) override
    {
        // Of the four id words just the first is logged, as eight hex digits, followed by the
        // flag. The path is left out.
        m_log->add(QStringLiteral("SetSilentPathVars %1 %2").arg(id[0], 8, 16, QLatin1Char('0')).arg(flag));
    }
    void SetFileName(const QString &path, int type) override
    {
        m_log->add(QStringLiteral("SetFileName %1 %2").arg(path).arg(type));
    }
    void SetActiveVStream(int stream) override { m_log->add(QStringLiteral("SetActiveVStream %1").arg(stream)); }
    void SetOpenWithShareWriteMode(bool on) override { m_log->add(QStringLiteral("SetOpenWithShareWriteMode %1").arg(on)); }
    void SetIndexFileName(const QString &path) override { m_log->add(QStringLiteral("SetIndexFileName ") + path); }
    void UseInternalResize(bool on, int w, int h, bool keep) override
    {
        m_log->add(QStringLiteral("UseInternalResize %1 %2 %3 %4").arg(on).arg(w).arg(h).arg(keep));
    }
    void RestoreScreenShootGraph() override { m_log->add(QStringLiteral("RestoreScreenShootGraph")); }
    std::uint8_t *ScreenShot(std::int64_t time, BITMAPINFOHEADER *header) override
    {
        // The call is logged before the delay and the gate, so a test that sees this entry knows
        // the picture is still being taken.
        m_log->add(QStringLiteral("ScreenShot %1").arg(time));
        if (m_delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        if (m_gate)
            m_gate->wait(platform::kInfinite);
        header->biWidth = 110;
        header->biHeight = 80;
        header->biPlanes = 1;
        header->biBitCount = 32;
        // The buffer passes to the caller, who must give it back through FreeImageBuffer, where
        // delete[] matches this new[]. It holds 110 * 80 * 4 = 35200 bytes, four per pixel in the
        // order blue, green, red, alpha.
        auto *pixels = new std::uint8_t[110 * 80 * 4];
        for (int i = 0; i < 110 * 80; ++i) {
            pixels[4 * i] = 0x20;     // blue
            pixels[4 * i + 1] = 0x80; // green
            pixels[4 * i + 2] = 0xF0; // red
            pixels[4 * i + 3] = 0xFF;
        }
        return pixels;
    }
    void FreeImageBuffer(std::uint8_t *buffer) override
    {
        m_log->add(QStringLiteral("FreeImageBuffer"));
        delete[] buffer;
    }
    void DestroyScreenShootGraph() override { m_log->add(QStringLiteral("DestroyScreenShootGraph")); }

private:
    std::shared_ptr<CallLog> m_log;
    int m_delayMs;
    std::shared_ptr<platform::Event> m_gate;
};

struct WorkerFixture : ::testing::Test
{
    // Must run before addTile, since it creates the log and the control. The factory counts its
    // calls, which shows when the library is made and how often.
    void make(int delayMs = 0, std::shared_ptr<platform::Event> gate = {})
    {
        log = std::make_shared<CallLog>();
        MediaLibraryServices services;
        services.makeThumbnailLibrary = [this, delayMs, gate] {
            ++librariesMade;
            return std::make_unique<RecordingLibrary>(log, delayMs, gate);
        };
        // Index jobs fail at once, so no indexing runs beside the requests under test.
        services.startIndexJob = [](const QString &, IEditEngineControlCB *, const QString &, QString *,
                                    platform::ComPtr<IEditEngineControl> *, bool) { return E_FAIL; };
        control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
        // A width of 990 gives room for all nine pictures of a tile.
        control->resize(990, 400);
        control->SetListMode(false);
    }

    MLCThumbnailsItem *addTile(const char *fixture)
    {
        // The tile receives a raw pointer to the info. Moving the unique_ptr into items keeps that
        // address, and items then owns the info until after the control is gone.
        std::unique_ptr<MediaLibraryItemInfo> item = probedItem(QString::fromLatin1(fixture));
        MLCThumbnailsItem *tile = control->AddItem(item->m_path, false);
        control->AttachItemInfo(tile, item.get());
        items.push_back(std::move(item));
        return tile;
    }

    void TearDown() override
    {
        // The control goes first, because its tiles still point to the infos that the next line
        // frees.
        control.reset();
        items.clear();
    }

    std::shared_ptr<CallLog> log;
    int librariesMade = 0; // by the pushing thread
    std::vector<std::unique_ptr<MediaLibraryItemInfo>> items; // outlive the control's tiles
    std::unique_ptr<CMediaLibraryCtrlThumbnails> control;
};

} // namespace

TEST_F(WorkerFixture, OneRequestMakesTheLibraryCallsInOrderAndASecondOpensNoFile)
{
    make();
    // The library is not loaded before a picture is asked for, and once for all pictures.
    EXPECT_EQ(librariesMade, 0);
    MLCThumbnailsItem *tile = addTile("mp4_h264_aac.mp4");
    ASSERT_TRUE(tile->HasVideo());
    // Set before the push, so that the request carries an index path and the SetIndexFileName call
    // appears in the log.
    tile->GetItemInfo()->SetIndexPath(QStringLiteral("/idx/clip.mlmix"));
    control->GetWorker().PushTask(tile);
    // Checked without waiting: the library is made inside PushTask, on this thread.
    EXPECT_EQ(librariesMade, 1);
    ASSERT_TRUE(waitFor([&] { return log->count(QStringLiteral("DestroyScreenShootGraph")) == 1; }, kWaitBound,
                        "the library to be closed"));
    std::vector<QString> expected = {
        QStringLiteral("SetSilentPathVars 1110034e 1"), QStringLiteral("SetFileName %1 12").arg(tile->GetPath()),
        QStringLiteral("SetActiveVStream 0"),           QStringLiteral("SetOpenWithShareWriteMode 0"),
        QStringLiteral("SetIndexFileName /idx/clip.mlmix"), QStringLiteral("UseInternalResize 1 110 80 1"),
        QStringLiteral("RestoreScreenShootGraph")};
    std::vector<std::int64_t> times;
    tile->GetThumbnailTimes(times);
    ASSERT_EQ(times.size(), 9u);
    // The fifth of nine times is half the duration, as it is when the times are the tenths of the
    // duration.
    EXPECT_EQ(times[4], tile->GetDuration() / 2);
    // Each picture's buffer is handed back before the next is taken. With seven calls to open the
    // file and one to close it, the log holds 7 + 9 * 2 + 1 = 26 entries.
    for (const std::int64_t time : times) {
        expected.push_back(QStringLiteral("ScreenShot %1").arg(time));
        expected.push_back(QStringLiteral("FreeImageBuffer"));
    }
    expected.push_back(QStringLiteral("DestroyScreenShootGraph"));
    EXPECT_EQ(log->take(), expected);
    for (const std::int64_t time : times)
        EXPECT_TRUE(tile->HasThumbnail(time));

    // Every time is cached now: the same tile again opens no file.
    control->GetWorker().PushTask(tile);
    // Both conditions are needed: an empty queue may leave a request in hand, and an idle worker
    // may still have one queued.
    ASSERT_TRUE(waitFor([&] { return control->GetWorker().GetQueuedCount() == 0 && control->GetWorker().IsIdle(); },
                        kWaitBound, "the worker to be idle"));
    EXPECT_TRUE(log->take().empty());
}

TEST_F(WorkerFixture, AudioTileMakesNoCallAndPauseHoldsRequestsUntilResume)
{
    make();
    MLCThumbnailsItem *audio = addTile("audio_noid3.mp3");
    ASSERT_FALSE(audio->HasVideo());
    control->GetWorker().PushTask(audio);
    ASSERT_TRUE(waitFor([&] { return control->GetWorker().GetQueuedCount() == 0 && control->GetWorker().IsIdle(); },
                        kWaitBound, "the worker to be idle"));
    // The file has no video, so its request is used up without even a SetFileName.
    EXPECT_TRUE(log->take().empty());

    control->SetListMode(true); // pauses the worker
    std::vector<MLCThumbnailsItem *> tiles;
    for (const char *name : {"mp4_h264_aac.mp4", "mkv_h264_aac.mkv", "rec_CAM1_0001.mp4"})
        tiles.push_back(addTile(name));
    for (MLCThumbnailsItem *tile : tiles)
        control->GetWorker().PushTask(tile);
    // A request carries what the item's probe said when it was pushed: the worker never reads the
    // probe, which the GUI thread may replace meanwhile (as after an indexing).
    tiles[1]->GetItemInfo()->m_probe = CMediaTypeChecker();
    // Paused: every request still queued, none in hand.
    EXPECT_EQ(control->GetWorker().GetQueuedCount(), 3);
    EXPECT_TRUE(control->GetWorker().IsIdle());
    EXPECT_EQ(log->count(QStringLiteral("SetFileName")), 0);
    control->SetListMode(false);
    ASSERT_TRUE(waitFor([&] { return log->count(QStringLiteral("DestroyScreenShootGraph")) == 3; }, kWaitBound,
                        "three tiles handled"));
    std::vector<QString> files;
    for (const QString &call : log->take())
        if (call.startsWith(QStringLiteral("SetFileName")))
            files.push_back(call);
    // The files are handled in the order pushed. The second still gets type 11 although its probe
    // was emptied before the worker resumed, so the type was fixed at the push.
    EXPECT_EQ(files, (std::vector<QString>{QStringLiteral("SetFileName %1 12").arg(tiles[0]->GetPath()),
                                           QStringLiteral("SetFileName %1 11").arg(tiles[1]->GetPath()),
                                           QStringLiteral("SetFileName %1 12").arg(tiles[2]->GetPath())}));
}

TEST_F(WorkerFixture, RemovingTheCurrentTileStopsAfterThePictureInHand)
{
    // At 30 ms a picture, nine take at least 270 ms, which leaves time to remove the tile after
    // the second.
    make(30);
    MLCThumbnailsItem *tile = addTile("mp4_h264_aac.mp4");
    control->GetWorker().PushTask(tile);
    control->GetWorker().PushTask(tile);
    ASSERT_TRUE(
        waitFor([&] { return log->count(QStringLiteral("ScreenShot")) >= 2; }, kWaitBound, "two pictures taken"));
    // The checks that follow do not wait: when RemoveTask returns, the tile is no longer current,
    // its queued request is gone and the graph has been closed.
    control->GetWorker().RemoveTask(tile);
    EXPECT_FALSE(control->GetWorker().IsCurrent(tile));
    EXPECT_EQ(control->GetWorker().GetQueuedCount(), 0) << "its second request is gone too";
    const int shots = log->count(QStringLiteral("ScreenShot"));
    EXPECT_LT(shots, 9);
    EXPECT_EQ(log->count(QStringLiteral("DestroyScreenShootGraph")), 1);
    ASSERT_TRUE(waitFor([&] { return control->GetWorker().GetQueuedCount() == 0 && control->GetWorker().IsIdle(); },
                        kWaitBound, "the worker to be idle"));
    // Still the same count once the worker is idle, so no picture was started after the removal.
    EXPECT_EQ(log->count(QStringLiteral("ScreenShot")), shots);
}

TEST_F(WorkerFixture, RemovingATileWhosePictureHangsReturnsAndDropsThePictureWhenItComes)
{
    // The gate starts closed and is a manual event, so once set it stays open. A wrongly started
    // second picture would then pass through it and show up in the count below.
    auto gate = std::make_shared<platform::Event>(platform::Event::Reset::Manual, false);
    make(0, gate);
    MLCThumbnailsItem *tile = addTile("mp4_h264_aac.mp4");
    // The key and the times are copied now, because the tile is gone when the cache is checked at
    // the end.
    const ThumbnailKey key = tile->GetCacheKey();
    std::vector<std::int64_t> times;
    tile->GetThumbnailTimes(times);
    ASSERT_FALSE(times.empty());
    control->GetWorker().PushTask(tile);
    ASSERT_TRUE(
        waitFor([&] { return log->count(QStringLiteral("ScreenShot")) == 1; }, kWaitBound, "a picture being taken"));
    // The tile goes while its first picture is still being taken.
    ASSERT_TRUE(control->DeleteItem(0, false));
    EXPECT_EQ(control->GetItemCount(), 0);
    // This line is reached only if DeleteItem returned with the picture still held, so the removal
    // cannot wait for it without limit.
    gate->set();
    ASSERT_TRUE(waitFor([&] { return log->count(QStringLiteral("DestroyScreenShootGraph")) == 1; }, kWaitBound,
                        "the library to be closed"));
    EXPECT_EQ(log->count(QStringLiteral("ScreenShot")), 1) << "no picture after the one in hand";
    EXPECT_FALSE(control->GetThumbnailCache().HasThumbnailBitmap(key, times.front()));
}

TEST(ThumbnailConversionTest, SixteenBitScreensKeepFiveSixFivePixels)
{
    // Three pixels in the order blue, green, red, alpha: pure blue, pure green and a mixed one
    // with red 0xF8, green 0x84 and blue 0x18.
    const std::uint8_t bgra[] = {0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x18, 0x84, 0xF8, 0xFF};
    const QImage image = ConvertBgraToRgb565(bgra, 3, 1);
    ASSERT_EQ(image.format(), QImage::Format_RGB16);
    const auto *row = reinterpret_cast<const std::uint16_t *>(image.constScanLine(0));
    EXPECT_EQ(row[0], 0x001F);
    EXPECT_EQ(row[1], 0x07E0);
    // Red and blue lose their low three bits and green its low two: 31 << 11, 33 << 5 and 3 add up
    // to 0xFC23.
    EXPECT_EQ(row[2], (0xF8 >> 3) << 11 | (0x84 >> 2) << 5 | (0x18 >> 3));
    // QImage pads rows to four bytes: three pixels need 6 and may take more, while 110 * 2 = 220
    // is already a multiple of four.
    EXPECT_EQ(ConvertBgraToRgb565(bgra, 3, 1).bytesPerLine() >= 6, true);
    EXPECT_EQ(QImage(110, 80, QImage::Format_RGB16).bytesPerLine(), 220);
}

namespace {

// PSNR in dB of two pictures of the same size over their RGB channels.
double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (const int shift : {0, 8, 16}) {
                // The channels are cast to int before subtracting, since QRgb is unsigned and a
                // negative difference would wrap to a huge value.
                const double d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                sum += d * d;
            }
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Equal pictures have no error to divide by, so they get 99 dB. A difference of 10 in every
    // channel gives an mse of 100 and about 28 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// What the program writes to its output; empty, with a failure, when it cannot be started or fails.
QByteArray programOutput(const char *program, const QStringList &arguments)
{
    clipwright::test::Spawn run(program, arguments, clipwright::test::Spawn::Output::Capture);
    const ::testing::AssertionResult ran = run.finish(std::chrono::seconds(30), "the reference picture");
    EXPECT_TRUE(ran);
    // On failure the empty array becomes a null image, and the caller's size assertion then stops
    // the test.
    return ran ? run.output() : QByteArray();
}

// The ffmpeg program's picture at a time, scaled into 110 x 80 keeping the aspect.
QImage ffmpegPicture(const QString &path, std::int64_t time)
{
    // The time goes from 100 ns units to seconds, so 12345678 becomes 1.2346. A 16:9 picture is
    // scaled to about 110 x 62 and padded with 9 rows above and below. The PNG comes back through
    // standard output.
    const QByteArray png = programOutput(
        "ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                   QString::number(static_cast<double>(time) / 1e7, 'f', 4), QStringLiteral("-i"), path,
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                   QStringLiteral("scale=110:80:force_original_aspect_ratio=decrease,pad=110:80:(ow-iw)/2:(oh-ih)/2"),
                   QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                   QStringLiteral("-")});
    return QImage::fromData(png, "PNG");
}

// A thumbnails-mode control with the item's tile, once every picture of the tile is made; the
// tile's picture times in times.
::testing::AssertionResult tileWithPictures(CMediaLibraryCtrlThumbnails &control, MediaLibraryItemInfo &item,
                                            MLCThumbnailsItem *&tile, std::vector<std::int64_t> &times)
{
    control.resize(990, 300);
    control.SetListMode(false);
    tile = control.AddItem(item.m_path, false);
    // The control does not own the item, so the caller must keep it until the control is gone.
    control.AttachItemInfo(tile, &item);
    times.clear();
    tile->GetThumbnailTimes(times);
    control.RequestThumbnails(tile);
    MLCThumbnailsItem *const made = tile;
    return waitFor(
        [&] { return std::all_of(times.begin(), times.end(), [&](std::int64_t t) { return made->HasThumbnail(t); }); },
        std::chrono::seconds(30), "every picture of the tile");
}

} // namespace

// The tile's pictures are those the ffmpeg program shows, a phone video's upright.
TEST(ThumbnailPicturesTest, NinePicturesMatchTheFfmpegProgramsScaledDecode)
{
    MediaLibraryServices services;
    services.makeThumbnailLibrary = [] {
        return MakeThumbnailLibrary(clipwright::test::TestEnv::binDir() + QStringLiteral("/"));
    };
    // The ffmpeg program turns a rotated picture before it scales it, the library after: the two
    // scalings differ in detail, a wrong turn by far more (about 2 dB).
    const struct
    {
        const char *file;
        // 25 dB allows a root mean square error of about 14 levels out of 255, and 20 dB about 25.
        double leastPsnr;
    } rows[] = {{"mp4_h264_aac.mp4", 25.0}, {"mp4_rotated90.mp4", 20.0}};
    for (const auto &[file, leastPsnr] : rows) {
        SCOPED_TRACE(file);
        std::unique_ptr<MediaLibraryItemInfo> item = probedItem(QString::fromLatin1(file));
        ASSERT_FALSE(item->m_probe.GetVideoSubtype().isNull());
        auto control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
        MLCThumbnailsItem *tile = nullptr;
        std::vector<std::int64_t> times;
        ASSERT_TRUE(tileWithPictures(*control, *item, tile, times));
        std::map<std::int64_t, QImage> pictures;
        ASSERT_TRUE(control->GetThumbnailCache().FindThumbnailCache(tile->GetCacheKey(), &pictures));
        for (const std::int64_t time : times) {
            // Indexing the map with a missing time yields a null image, which fails the size
            // assertion below.
            const QImage ours = pictures[time];
            const QImage reference = ffmpegPicture(item->m_path, time);
            ASSERT_EQ(ours.size(), QSize(110, 80));
            ASSERT_EQ(reference.size(), QSize(110, 80)) << time;
            EXPECT_GT(psnr(ours, reference), leastPsnr) << time;
        }
        control.reset();
    }
}

// The library's decoder holds full-size pictures and the file: once a tile's pictures are made it
// lets both go.
TEST(ThumbnailPicturesTest, TheDecoderClosesOnceATilesPicturesAreMade)
{
    MediaLibraryServices services;
    services.makeThumbnailLibrary = [] {
        return MakeThumbnailLibrary(clipwright::test::TestEnv::binDir() + QStringLiteral("/"));
    };
    std::unique_ptr<MediaLibraryItemInfo> item = probedItem(QStringLiteral("mp4_h264_aac.mp4"));
    auto control = std::make_unique<CMediaLibraryCtrlThumbnails>(nullptr, services);
    MLCThumbnailsItem *tile = nullptr;
    std::vector<std::int64_t> times;
    ASSERT_TRUE(tileWithPictures(*control, *item, tile, times));
    // The wait is needed because the file is closed after the last picture has been stored. The
    // control is still alive here, so the closing cannot come from its destruction.
    EXPECT_TRUE(waitFor([&] { return clipwright::test::openDescriptorsOf(item->m_path) == 0; },
                        std::chrono::seconds(30), "the decoder's file closed"));
    control.reset();
}
