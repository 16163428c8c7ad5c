/*
 * Tests the thumbnail calls by taking shots at chosen times and comparing them with independently
 * decoded pictures. Most tests open a file through Instance, copy the returned buffer into a Shot
 * and hand that to expectPicture together with the entry pictureAt finds in the cached reference
 * list. Other tests write their own media, projects or damaged files first, to check time mapping,
 * resizing and limits. The last ones check handles, buffer ownership and the loading of the calls
 * from a module at run time.
 */
#include "ReferenceFrames.h"

#include "components/editengine/IndexTask.h"
#include "mediaindex/MediaIndex.h"
#include "components/thumbnails/ThumbNailCalls.h"
#include "components/thumbnails/ThumbNailModule.h"
#include "components/thumbnails/VideoFrameReader.h"
#include "timeline/CTimelinesXml.h"

#include "../../common/TestEnv.h"
#include "common/UprightPicture.h"
#include "common/TimeUnits.h"
#include "platform/av/AvPointers.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using clipwright::test::TestEnv;

namespace {

using clipwright::test::kFrame;
using clipwright::test::kSecond;

// A copy of one answer that outlives the library's buffer. The header has no initial value, so it
// means something only when ok is true.
struct Shot
{
    bool ok = false;
    BITMAPINFOHEADER header;
    std::vector<std::uint8_t> bytes;
};

// One instance per test, released at the end.
class Instance
{
public:
    Instance() : m_handle(thumbnails::createNewInstance()) {}
    ~Instance() { EXPECT_EQ(thumbnails::releaseInstance(m_handle), S_OK); }
    TNHandle handle() const { return m_handle; }

    // The asserts leave only this function on failure, not the calling test. An empty index name
    // stands for working without an index.
    void open(const QString &path, int type, const QString &index = QString())
    {
        ASSERT_EQ(thumbnails::setFileName(m_handle, path.toUtf8().constData(), type), S_OK);
        ASSERT_EQ(thumbnails::setIndexFileName(m_handle, index.toUtf8().constData()), S_OK);
    }

    Shot shoot(std::int64_t time)
    {
        Shot shot;
        std::uint32_t size = 0;
        // The buffer belongs to the instance until it is given back, so its bytes are copied first
        // and the buffer is freed at once. A null return leaves ok false.
        std::uint8_t *buffer = thumbnails::screenShot(m_handle, time, &shot.header, &size);
        if (!buffer)
            return shot;
        shot.ok = true;
        shot.bytes.assign(buffer, buffer + size);
        EXPECT_EQ(thumbnails::freeImageBuffer(m_handle, buffer), S_OK);
        return shot;
    }

private:
    TNHandle m_handle;
};

// Scans the media file and stores the result in a fresh folder. Failures are recorded with EXPECT
// because ASSERT cannot be used in a function that returns a value.
QString makeIndex(const QString &media)
{
    mediaindex::MediaIndexFile index;
    QString errorText;
    EXPECT_EQ(editengine::scanMediaIndex(media, index, {}, {}, errorText), S_OK);
    const QString path = TestEnv::makeTempDir(QStringLiteral("index")) + QStringLiteral("/media.mlmix");
    EXPECT_EQ(mediaindex::write(path, index, errorText), S_OK);
    return path;
}

// An AVI of one raw grey picture of `width` x `height`: no coded stream restates the size, the
// stream header alone gives it. Empty when it cannot be written.
QString rawPictureAvi(const QString &path, int width, int height)
{
    AVFormatContext *made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, "avi", path.toUtf8().constData()) < 0)
        return {};
    // From here on owning pointers hold the context, the output and the packet, so each early
    // return releases what was made so far.
    const platform::av::AvFormatOutputPtr out(made);
    AVStream *stream = avformat_new_stream(out.get(), nullptr);
    if (!stream)
        return {};
    stream->time_base = AVRational{1, 25};
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    stream->codecpar->codec_tag = MKTAG('Y', '8', '0', '0');
    stream->codecpar->format = AV_PIX_FMT_GRAY8;
    stream->codecpar->bits_per_coded_sample = 8;
    stream->codecpar->width = width;
    stream->codecpar->height = height;
    AVIOContext *io = nullptr;
    if (avio_open(&io, path.toUtf8().constData(), AVIO_FLAG_WRITE) < 0)
        return {};
    const platform::av::AvIoPtr file(io);
    out->pb = io;
    if (avformat_write_header(out.get(), nullptr) < 0)
        return {};
    const platform::av::AvPacketPtr packet(av_packet_alloc());
    // Grey pixels take one byte each, so a 4 x 20000 picture needs 80000 bytes.
    if (!packet || av_new_packet(packet.get(), width * height) < 0)
        return {};
    // Each row gets one grey value, its row number modulo 251: row 250 is 250 and row 251 starts
    // again at 0.
    for (int i = 0; i < packet->size; ++i)
        packet->data[i] = static_cast<std::uint8_t>(i / width % 251);
    packet->stream_index = stream->index;
    packet->pts = packet->dts = 0;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY;
    // The trailer has to follow the picture, as it completes the file; the path is returned only
    // once both have been written.
    if (av_write_frame(out.get(), packet.get()) < 0 || av_write_trailer(out.get()) < 0)
        return {};
    return path;
}

// A project of the clips (file, start, stop in 100-ns units) end to end.
QString projectOf(const QString &path, const std::vector<std::tuple<QString, std::int64_t, std::int64_t>> &clips)
{
    // Each count is set before the elements it creates are used. The clips carry no position of
    // their own: start and stop are times inside the source file, and their order in the track
    // places them one after another.
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(static_cast<int>(clips.size()));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        track.clips[i].src = std::get<0>(clips[i]);
        track.clips[i].start = std::get<1>(clips[i]);
        track.clips[i].stop = std::get<2>(clips[i]);
    }
    CTimelinesXml writer;
    EXPECT_EQ(writer.Save(path, root, nullptr, true), S_OK);
    return path;
}

// Decoding a whole file is slow, so each path is decoded once per test run. References into a
// std::map stay valid when more entries are added, so callers may keep them. There is no lock, so
// call it from one thread at a time.
const std::vector<ReferencePicture> &referenceOf(const QString &path)
{
    static std::map<QString, std::vector<ReferencePicture>> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.emplace(path, decodeAllPictures(path)).first;
    return it->second;
}

// Checks a shot's header and pixels. The asserts on success and size come first, since the later
// reads and the comparison rely on them; a failed assert returns from here but lets the calling
// test go on.
void expectPicture(const Shot &shot, const ReferencePicture &expected)
{
    ASSERT_TRUE(shot.ok);
    // 40 is the byte size of the plain BITMAPINFOHEADER. The height is expected to be positive
    // although the rows are compared top-down.
    EXPECT_EQ(shot.header.biSize, 40u);
    EXPECT_EQ(shot.header.biWidth, expected.width);
    EXPECT_EQ(shot.header.biHeight, expected.height);
    EXPECT_EQ(shot.header.biPlanes, 1);
    EXPECT_EQ(shot.header.biBitCount, 32);
    ASSERT_EQ(shot.bytes.size(), expected.bgra.size());
    // psnr leaves the alpha bytes out, so they are checked here: each must be fully opaque.
    for (std::size_t i = 3; i < shot.bytes.size(); i += 4)
        ASSERT_EQ(shot.bytes[i], 255) << "alpha at byte " << i;
    EXPECT_GE(psnr(shot.bytes, expected.bgra), 40.0) << "picture at " << expected.time;
}

} // namespace

// Shots of every container at the times that matter, against the picture a plain front-to-back
// decode shows then. One instance per file answers the times in an order that seeks back and forth.
TEST(ThumbNailScreenShot, ShowsThePictureOfTheTimeInEveryContainer)
{
    struct Case
    {
        const char *file;
        int type;
        bool index;
    };
    const Case cases[] = {
        {"mp4_h264_aac.mp4", 12, false},  {"mkv_h264_aac.mkv", 11, false},    {"ts_h264_aac.ts", 5, false},
        {"mpeg2_ps.vob", 4, false},       {"mpeg2_ps.vob", 4, true},          {"avi_mpeg4_mp3.avi", 1, false},
        {"wmv_wmv2_wmav2.wmv", 2, false}, {"flv_h264_aac.flv", 14, false},    {"webm_vp8_vorbis.webm", 11, false},
        {"mp4_h264_aac.mp4", 0, false},   {"avi_mpeg4_bframes.avi", 1, false},
        // Another muxer's WMV, its video stamped 3,600,000 s after its sound.
        {"wmv_gst_wmv2_wmav2.wmv", 2, false},
    };
    // Start, the middle of a group, a key frame (every 12th picture), past the end, before the
    // start, and a later picture of the same group, decoded on.
    const std::int64_t times[] = {0, 17 * kFrame + kFrame / 2, 24 * kFrame, 60 * kSecond, -kSecond,
                                  14 * kFrame + kFrame / 3, 16 * kFrame};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.index ? "with index" : "without index");
        const QString path = TestEnv::fixture(QString::fromLatin1(c.file));
        const std::vector<ReferencePicture> &reference = referenceOf(path);
        // Picture 24 must exist, or the key frame time would only repeat the check for times past
        // the end.
        ASSERT_GT(reference.size(), 24u);
        Instance instance;
        instance.open(path, c.type, c.index ? makeIndex(path) : QString());
        // This call is not needed before a shot, as other tests here go without it; this test
        // covers the path where it comes first.
        ASSERT_EQ(thumbnails::restoreScreenShootGraph(instance.handle()), S_OK);
        for (const std::int64_t time : times) {
            SCOPED_TRACE(time);
            expectPicture(instance.shoot(time), pictureAt(reference, time));
        }
    }
}

// Shots of a video with a display rotation are upright, at their display size and fitted into a
// box, as the ffmpeg program shows the picture.
TEST(ThumbNailScreenShot, RotatedVideoIsShotUpright)
{
    const QString folder = TestEnv::makeTempDir();
    const QString plain = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    // A 120 x 160 picture fits a 100 x 100 box as 75 x 100. The 25 spare columns split into 12 on
    // the left and 13 on the right, hence x = 12; the lying picture has the same split in its
    // rows.
    const struct
    {
        const char *name;
        QString path;
        QSize size;     // the upright picture's
        QRect inSquare; // where it lies in a 100 x 100 box that keeps its shape
    } rows[] = {
        {"90 degrees", TestEnv::fixture(QStringLiteral("mp4_rotated90.mp4")), {120, 160}, {12, 0, 75, 100}},
        {"180 degrees", clipwright::test::rotatedCopy(plain, 180, folder), {160, 120}, {0, 12, 100, 75}},
        {"270 degrees", clipwright::test::rotatedCopy(plain, 270, folder), {120, 160}, {12, 0, 75, 100}},
    };
    // QImage only wraps the bytes it is given, so copy() is needed to make the image independent
    // of the shot.
    const auto imageOf = [](const Shot &shot) {
        return QImage(shot.bytes.data(), shot.header.biWidth, shot.header.biHeight, shot.header.biWidth * 4,
                      QImage::Format_RGB32)
            .copy();
    };
    // Both images are brought to the same 32-bit format and gathered row by row, so psnr sees
    // packed pixels. Images of different sizes rate 0 and fail the limits below.
    const auto psnrOf = [](const QImage &a, const QImage &b) {
        const auto bytes = [](const QImage &image) {
            const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            std::vector<std::uint8_t> out;
            for (int y = 0; y < rgb.height(); ++y)
                out.insert(out.end(), rgb.constScanLine(y), rgb.constScanLine(y) + rgb.width() * 4);
            return out;
        };
        return a.size() == b.size() ? psnr(bytes(a), bytes(b)) : 0.0;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.path.isEmpty());
        const QImage reference = clipwright::test::uprightFirstPicture(row.path);
        ASSERT_EQ(reference.size(), row.size);
        Instance instance;
        instance.open(row.path, 12);
        const Shot shown = instance.shoot(0);
        ASSERT_TRUE(shown.ok);
        ASSERT_EQ(QSize(shown.header.biWidth, shown.header.biHeight), row.size);
        EXPECT_GT(psnrOf(imageOf(shown), reference), 30.0);

        // The setting is changed on an instance that has already answered, so the next shot must
        // pick up the new box.
        ASSERT_EQ(thumbnails::useInternalResize(instance.handle(), 1, 100, 100, 1), S_OK);
        const Shot boxed = instance.shoot(0);
        ASSERT_TRUE(boxed.ok);
        const QImage box = imageOf(boxed);
        ASSERT_EQ(box.size(), QSize(100, 100));
        EXPECT_GT(psnrOf(box.copy(row.inSquare),
                         reference.scaled(row.inSquare.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  25.0);
        // The bars beside (or above and below) the picture stay black.
        const QRect bar =
            row.inSquare.x() > 0 ? QRect(0, 0, row.inSquare.x(), 100) : QRect(0, 0, 100, row.inSquare.y());
        // QRect::bottom() and right() are the last row and column inside, hence the <=. For the
        // upright rows this covers columns 0 to 11 over the full height. Only the left or the top
        // bar is looked at.
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x)
                ASSERT_LT(qGray(box.pixel(x, y)), 20) << x << "," << y;
    }
}

// A time groups of pictures after the last answer is decoded from its own key frame, never on from
// the last picture.
TEST(ThumbNailScreenShot, LaterTimeDecodesFromItsOwnKeyFrame)
{
    // gop is the distance between key frames in pictures, and it sets the limit on how many
    // pictures may be decoded for the later time.
    const struct
    {
        const char *file;
        int type;
        std::int64_t gop; // pictures
        std::int64_t later;
    } cases[] = {
        {"mkv_h264_aac_long.mkv", 11, 25, 40 * kSecond + 12 * kFrame},
        {"mkv_h264_aac_long_gops.mkv", 11, 125, 40 * kSecond + 60 * kFrame},
        {"split_h264_aac.mp4", 12, 5, 9 * kSecond + 3 * kFrame},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The reader is used directly here because the check needs its picturesDecoded counter.
        thumbnails::VideoFrameReader reader;
        ASSERT_EQ(reader.open(TestEnv::fixture(QString::fromLatin1(c.file)), c.type, QString(), 0), S_OK);
        const AVFrame *frame = nullptr;
        ASSERT_EQ(reader.frameAt(2 * kSecond, frame), S_OK);
        // The counter keeps running over the reader's life, so the work for the first answer is
        // taken off. With groups of 25 the second answer may cost 27 pictures at most; decoding on
        // from 2 s to 40 s would cost far more.
        const std::int64_t before = reader.picturesDecoded();
        ASSERT_EQ(reader.frameAt(c.later, frame), S_OK);
        // The pictures from the key frame to the time, and the one after it.
        EXPECT_LE(reader.picturesDecoded() - before, c.gop + 2);
    }
}

TEST(ThumbNailScreenShot, ProjectMapsTimesOntoItsClipsEndToEnd)
{
    const QString front = TestEnv::fixture(QStringLiteral("rec_CAM1_0001.mp4"));
    const QString rear = TestEnv::fixture(QStringLiteral("rec_CAM2_0001.mp4"));
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.SetClipCount(2);
    // The project lasts 2 s: the first second shows the front file from its start, the next one
    // shows the rear file from 0.5 s to 1.5 s.
    track.clips[0].src = front;
    track.clips[0].start = 0;
    track.clips[0].stop = kSecond;
    track.clips[1].src = rear;
    track.clips[1].start = kSecond / 2;
    track.clips[1].stop = 3 * kSecond / 2;
    const QString project = TestEnv::makeTempDir(QStringLiteral("project")) + QStringLiteral("/two.cwp");
    CTimelinesXml writer;
    ASSERT_EQ(writer.Save(project, root, nullptr, true), S_OK);
    struct Row
    {
        std::int64_t time;
        const QString *file;
        std::int64_t source;
    };
    // The source time is the project time minus the clip's place in the project, plus the clip's
    // start: 1 s + 5 pictures lies 5 pictures into the rear clip and so reads its file at 0.5 s +
    // 5 pictures. A clip's stop is exclusive, so 1 s already belongs to the rear file while one
    // unit earlier is still the front one. Past the end the last unit before the final stop is
    // shown.
    const Row rows[] = {
        {0, &front, 0},
        {10 * kFrame + 1, &front, 10 * kFrame + 1},
        {kSecond + 5 * kFrame, &rear, kSecond / 2 + 5 * kFrame},
        {kSecond - 1, &front, kSecond - 1},
        {kSecond, &rear, kSecond / 2},
        {10 * kSecond, &rear, 3 * kSecond / 2 - 1},
    };
    Instance instance;
    instance.open(project, 20);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.time);
        expectPicture(instance.shoot(row.time), pictureAt(referenceOf(*row.file), row.source));
    }

    // A clip whose file is gone finds no picture; the other clip still does.
    track.clips[0].src = TestEnv::makeTempDir(QStringLiteral("gone")) + QStringLiteral("/missing.mp4");
    // The same project file is written over, and a new instance opens it so that nothing read
    // earlier can answer.
    ASSERT_EQ(writer.Save(project, root, nullptr, true), S_OK);
    Instance broken;
    broken.open(project, 20);
    EXPECT_FALSE(broken.shoot(kFrame).ok);
    // The missing clip still takes up its second, so the rear clip keeps its place from 1 s on.
    expectPicture(broken.shoot(kSecond + kFrame), pictureAt(referenceOf(rear), kSecond / 2 + kFrame));
}

TEST(ThumbNailScreenShot, InternalResizeGivesExactSizeLetterboxedWhenAsked)
{
    const QString path = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")); // 160 x 120
    Instance instance;
    instance.open(path, 12);

    // Values below 20 pass as black, which leaves room for colour conversion. Alpha must still be
    // 255, so a bar left at zero bytes does not count as black.
    auto isBlack = [](const Shot &shot, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * shot.header.biWidth + x) * 4;
        return shot.bytes[at] < 20 && shot.bytes[at + 1] < 20 && shot.bytes[at + 2] < 20 && shot.bytes[at + 3] == 255;
    };
    // A square box keeps 4:3 as 100 x 75 with 12 black rows above and 13 below.
    ASSERT_EQ(thumbnails::useInternalResize(instance.handle(), 1, 100, 100, 1), S_OK);
    // The 25 spare rows put the picture in rows 12 to 86. Rows 0 and 11 are the outer and inner
    // edge of the upper bar, and 88 and 99 lie in the lower one, which starts at 87.
    Shot kept = instance.shoot(0);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.header.biWidth, 100);
    EXPECT_EQ(kept.header.biHeight, 100);
    ASSERT_EQ(kept.bytes.size(), 100u * 100 * 4);
    for (int x = 0; x < 100; x += 9) {
        EXPECT_TRUE(isBlack(kept, x, 0));
        EXPECT_TRUE(isBlack(kept, x, 11));
        EXPECT_TRUE(isBlack(kept, x, 99));
        EXPECT_TRUE(isBlack(kept, x, 88));
    }
    // Row 14 is just inside the picture, so this fails if the bar above is too tall or the box is
    // left empty.
    EXPECT_FALSE(isBlack(kept, 5, 14)); // the picture's top left corner is coloured

    // Without keeping the shape the picture fills the box.
    ASSERT_EQ(thumbnails::useInternalResize(instance.handle(), 1, 110, 80, 0), S_OK);
    // 110 x 80 is a little wider than 4:3, which would be about 107 x 80, so the picture has to be
    // stretched to fill it.
    Shot filled = instance.shoot(0);
    ASSERT_TRUE(filled.ok);
    EXPECT_EQ(filled.header.biWidth, 110);
    EXPECT_EQ(filled.header.biHeight, 80);
    EXPECT_FALSE(isBlack(filled, 5, 1));

    // Off again: the display size.
    ASSERT_EQ(thumbnails::useInternalResize(instance.handle(), 0, 0, 0, 0), S_OK);
    // Zero sizes are accepted when resizing is switched off, but a zero width is refused when it
    // is switched on.
    EXPECT_EQ(instance.shoot(0).header.biWidth, 160);
    EXPECT_EQ(thumbnails::useInternalResize(instance.handle(), 1, 0, 80, 1), E_INVALIDARG);
}

TEST(ThumbNailScreenShot, JpegModeGivesADecodableFileOfThePicture)
{
    const QString path = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    Instance instance;
    instance.open(path, 12);
    ASSERT_EQ(thumbnails::setMode(instance.handle(), kTNModeJpeg), S_OK);
    // An unknown mode is refused and must leave the mode set before in force: the shot that
    // follows still has to be a JPEG.
    EXPECT_EQ(thumbnails::setMode(instance.handle(), 7), E_INVALIDARG);
    const Shot shot = instance.shoot(24 * kFrame);
    ASSERT_TRUE(shot.ok);
    ASSERT_GT(shot.bytes.size(), 4u);
    // FF D8 is the marker that starts each JPEG file.
    EXPECT_EQ(shot.bytes[0], 0xFF);
    EXPECT_EQ(shot.bytes[1], 0xD8);

    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext *ctx = avcodec_alloc_context3(decoder);
    ASSERT_EQ(avcodec_open2(ctx, decoder, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    // FFmpeg decoders may read a little past the data. av_new_packet adds the padding they need,
    // which the shot's own vector does not have, so the bytes are copied over.
    ASSERT_EQ(av_new_packet(packet, static_cast<int>(shot.bytes.size())), 0);
    std::memcpy(packet->data, shot.bytes.data(), shot.bytes.size());
    AVFrame *frame = av_frame_alloc();
    // A JPEG is one complete picture, so a single packet is enough to get the frame back without
    // draining the decoder.
    EXPECT_EQ(avcodec_send_packet(ctx, packet), 0);
    EXPECT_EQ(avcodec_receive_frame(ctx, frame), 0);
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(frame->height, 120);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

TEST(ThumbNailScreenShot, BadInputFindsNoPictureAndNothingBreaks)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("bad"));
    const QString good = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // Returns the full path so that the call can stand directly in a list of files. The QFile is
    // closed when the lambda returns, so the data is on disk before the path is opened.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    QByteArray noise(40000, '\0');
    std::uint32_t seed = 12345;
    for (char &c : noise) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on each
        // run, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    // A file cut off after 3000 bytes, noise, a missing file, an empty one and one with sound but
    // no video.
    const QString files[] = {write(QStringLiteral("truncated.mp4"), bytes.left(3000)),
                             write(QStringLiteral("random.mp4"), noise), dir + QStringLiteral("/missing.mp4"),
                             write(QStringLiteral("empty.mp4"), QByteArray()),
                             TestEnv::fixture(QStringLiteral("audio_pcm.wav"))};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        Instance instance;
        // open() expects success even for the missing file, so setting a name must not fail for
        // it; the failure shows only when a shot is taken.
        instance.open(file, 12);
        (void)thumbnails::restoreScreenShootGraph(instance.handle());
        // Two shots are asked for, so that a failed first attempt must leave the instance able to
        // fail in the same way again.
        EXPECT_FALSE(instance.shoot(0).ok);
        EXPECT_FALSE(instance.shoot(kSecond).ok);
    }
    // Not a project, and a malformed one.
    for (const QString &file : {good, write(QStringLiteral("bad.cwp"), QByteArray("<timelines><timeline>"))}) {
        // The first of these is a good video opened as type 20, the type used for projects here:
        // the given type must decide how a file is read, not its contents.
        Instance instance;
        instance.open(file, 20);
        EXPECT_FALSE(instance.shoot(0).ok);
    }
    // A damaged index is ignored; the media still gives its pictures.
    Instance indexed;
    indexed.open(good, 12, write(QStringLiteral("damaged.mlmix"), noise.left(500)));
    expectPicture(indexed.shoot(24 * kFrame), pictureAt(referenceOf(good), 24 * kFrame));
    // Video stream numbers that do not exist take the first.
    for (const int stream : {-1, 5}) {
        // The call itself succeeds for these numbers, and the next shot falls back to the first
        // video stream.
        ASSERT_EQ(thumbnails::setActiveVStream(indexed.handle(), stream), S_OK);
        expectPicture(indexed.shoot(kFrame), pictureAt(referenceOf(good), kFrame));
    }
}

// Sizes and times a damaged file states at the ends of their types: the picture stays within the
// largest side, and a project's clip times neither overflow nor lose the clips that fit.
TEST(ThumbNailScreenShot, ExtremeSizesAndTimesOfAFileStayInBounds)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("extreme"));
    const QString media = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // One such length fits into 64 bits, but two add up to 12 * 10^18, past the maximum of about
    // 9.22 * 10^18.
    constexpr std::int64_t kHuge = 6'000'000'000'000'000'000;
    // The media and project files are written while this table is being filled, before the first
    // shot. For the oversized pictures only the long side is limited: 4 x 20000 becomes 4 x 16384,
    // with the short side unchanged. A stop at the earliest time lies before the clip's start, so
    // that clip shows nothing. In the long project the asked time is 7 * 10^18, which lies 10^18
    // units into the second clip and far beyond the media's end, so its last picture is expected.
    const struct
    {
        const char *name;
        QString file;
        int type;
        std::int64_t time;
        bool picture;      // a picture is expected
        QSize size;        // its size when no source picture is compared
        bool lastOfMedia;  // the last picture of `media`
    } rows[] = {
        {"a picture taller than the largest side", rawPictureAvi(dir + QStringLiteral("/tall.avi"), 4, 20000), 1, 0,
         true, {4, 16384}, false},
        {"a picture wider than the largest side", rawPictureAvi(dir + QStringLiteral("/wide.avi"), 20000, 4), 1, 0,
         true, {16384, 4}, false},
        {"a clip stopping at the earliest time",
         projectOf(dir + QStringLiteral("/stops-first.cwp"), {{media, 1, kMin}}), 20, 0, false, {}, false},
        {"clip lengths adding up past the latest time",
         projectOf(dir + QStringLiteral("/long.cwp"), {{media, 0, kHuge}, {media, 0, kHuge}}), 20, kHuge + kHuge / 6,
         true, {}, true},
        {"a clip starting near the latest time, asked past its end",
         projectOf(dir + QStringLiteral("/late.cwp"), {{media, kMax - kSecond, kMax}}), 20, 2 * kSecond, true, {}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // rawPictureAvi returns an empty path when it could not write its file, which would
        // otherwise look like a failure of the library.
        ASSERT_FALSE(row.file.isEmpty());
        Instance instance;
        instance.open(row.file, row.type);
        const Shot shot = instance.shoot(row.time);
        // Also checks the row that expects no picture; the branches below then apply only to shots
        // that were made.
        ASSERT_EQ(shot.ok, row.picture);
        if (row.lastOfMedia) {
            expectPicture(shot, referenceOf(media).back());
        } else if (row.picture) {
            EXPECT_EQ(QSize(shot.header.biWidth, shot.header.biHeight), row.size);
        }
    }
}

// Instances are independent: each on its own thread gives the same pictures as alone.
TEST(ThumbNailScreenShot, InstancesShootInParallel)
{
    const QString files[] = {TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")),
                             TestEnv::fixture(QStringLiteral("mpeg2_ps.vob")),
                             TestEnv::fixture(QStringLiteral("mkv_h264_aac.mkv"))};
    const std::int64_t times[] = {5 * kFrame, 30 * kFrame, kFrame, 45 * kFrame};
    // Each thread has its own slot, made before the threads start, so they write without a lock
    // and the outer vector never moves.
    std::vector<std::vector<Shot>> shots(std::size(files));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        // i is captured by value because the loop goes on changing it while the thread runs; the
        // rest is shared by reference and outlives the threads.
        threads.emplace_back([&, i] {
            Instance instance;
            instance.open(files[i], 0);
            for (const std::int64_t t : times)
                shots[i].push_back(instance.shoot(t));
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The comparison waits until the threads are joined, since referenceOf fills a cache that has
    // no lock.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        ASSERT_EQ(shots[i].size(), std::size(times));
        for (std::size_t k = 0; k < std::size(times); ++k)
            expectPicture(shots[i][k], pictureAt(referenceOf(files[i]), times[k]));
    }
}

TEST(ThumbNailCalls, HandlesAndBuffersAreChecked)
{
    EXPECT_EQ(thumbnails::setFileName(nullptr, "x", 0), E_INVALIDARG);
    EXPECT_EQ(thumbnails::screenShot(nullptr, 0, nullptr, nullptr), nullptr);
    TNHandle h = thumbnails::createNewInstance();
    ASSERT_NE(h, nullptr);
    // This memory was not handed out by the instance and lies on the stack, so the call must
    // refuse it instead of freeing it.
    std::uint8_t foreign[4] = {};
    EXPECT_EQ(thumbnails::freeImageBuffer(h, foreign), E_INVALIDARG);
    // Kept without effect.
    EXPECT_EQ(thumbnails::setSilentPathVars(h, u"profile", 1, 2, 3, 4, 1), S_OK);
    EXPECT_EQ(thumbnails::setOpenWithShareWriteMode(h, 0), S_OK);
    // A buffer still held out is freed with its instance.
    ASSERT_EQ(thumbnails::setFileName(h, TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")).toUtf8().constData(), 12),
              S_OK);
    BITMAPINFOHEADER header;
    // The size pointer may be null. The buffer is deliberately not given back, which leaves it to
    // the release below.
    EXPECT_NE(thumbnails::screenShot(h, 0, &header, nullptr), nullptr);
    EXPECT_EQ(thumbnails::releaseInstance(h), S_OK);
    // The handle is stale from here on; a second release and other calls must report it as invalid
    // rather than use it.
    EXPECT_EQ(thumbnails::releaseInstance(h), E_INVALIDARG);
    EXPECT_EQ(thumbnails::setMode(h, 0), E_INVALIDARG);
}

TEST(ThumbNailModule, CallersTakeTheCallsByNameOrFailWithoutTheModule)
{
    // The folder is empty, so there is nothing to load. Calls that return a pointer then give null
    // and calls that return a result give E_FAIL, so callers need no check of their own before
    // calling.
    const ThumbNailModule missing(TestEnv::makeTempDir(QStringLiteral("nomodule")) + QLatin1Char('/'));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.TNCreateNewInstance(), nullptr);
    EXPECT_EQ(missing.TNSetFileName(nullptr, "x", 0), E_FAIL);
    EXPECT_EQ(missing.TNRestoreScreenShootGraph(nullptr), E_FAIL);
    EXPECT_EQ(missing.TNScreenShot(nullptr, 0, nullptr, nullptr), nullptr);

    const ThumbNailModule module(TestEnv::binDir() + QLatin1Char('/'));
    ASSERT_TRUE(module.IsLoaded());
    TNHandle h = module.TNCreateNewInstance();
    ASSERT_NE(h, nullptr);
    const QByteArray path = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")).toUtf8();
    EXPECT_EQ(module.TNSetFileName(h, path.constData(), 12), S_OK);
    EXPECT_EQ(module.TNUseInternalResize(h, 1, 59, 43, 1), S_OK);
    EXPECT_EQ(module.TNRestoreScreenShootGraph(h), S_OK);
    BITMAPINFOHEADER header;
    std::uint32_t size = 0;
    std::uint8_t *buffer = module.TNScreenShot(h, kSecond, &header, &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(header.biWidth, 59);
    EXPECT_EQ(header.biHeight, 43);
    // Rows carry no padding even at an odd width: 59 * 4 = 236 bytes a row, times 43 rows makes
    // 10148.
    EXPECT_EQ(size, 59u * 43 * 4);
    EXPECT_EQ(module.TNFreeImageBuffer(h, buffer), S_OK);
    // Giving up the graph must leave the handle valid, as the release after it still has to
    // succeed.
    EXPECT_EQ(module.TNDestroyScreenShootGraph(h), S_OK);
    EXPECT_EQ(module.TNReleaseInstance(h), S_OK);
}

TEST(ThumbNailModule, OwnerMadeBeforeTheModuleIsThereLoadsItAtTheFirstCallOfAnyThread)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("latemodule")) + QLatin1Char('/');
    // At this point the folder holds no module, so loading cannot have succeeded yet.
    const ThumbNailModule module(folder);
    // The file appears only after the owner was made: the owner has not looked for it yet.
    ASSERT_TRUE(QFile::link(TestEnv::binDir() + QStringLiteral("/KVN_ThumbNail.so"),
                            folder + QStringLiteral("KVN_ThumbNail.so")));
    // Starting from E_FAIL, a thread that gets no instance leaves a visible failure. The vector is
    // never resized, so the references the threads hold stay valid.
    std::vector<HRESULT> released(2, E_FAIL);
    std::vector<std::thread> callers;
    for (HRESULT &result : released)
        callers.emplace_back([&module, &result] {
            // Both threads may make the first call at the same moment, and each must still get an
            // instance of its own and release it.
            if (TNHandle h = module.TNCreateNewInstance())
                result = module.TNReleaseInstance(h);
        });
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(released, std::vector<HRESULT>(2, S_OK));
    EXPECT_TRUE(module.IsLoaded());
}
