/*
 * Tests the subtitle overlay by running real clips through it and comparing the captured pictures
 * with FFmpeg's decoding of the same file. The fixture's build connects a new graph, the test sets
 * options through config, runWithoutClock plays the graph to its end, and pictureAt picks the
 * captured picture for a time. differenceOf then tells how many pixels changed and in which rows,
 * which shows whether text was drawn and where. Options have to be set between build and the run.
 */
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"
#include "components/filters/SubtitleOverlay.h"

#include "MediaTestSupport.h"

#include "../../common/TestEnv.h"

#include "platform/graph/FilterRegistry.h"

#include "common/TimeUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

using namespace filters;
using namespace filters::testing;
using namespace platform::graph;
using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::Variant;

namespace {

using clipwright::test::kFrame;

// Where two pictures differ: the rows of the first and last differing pixel, and how many differ.
struct Difference
{
    // Both rows stay -1 when nothing differs; otherwise they are inclusive and counted from the
    // top.
    int top = -1;
    int bottom = -1;
    int pixels = 0;
};

// A pixel counts only when its three channel differences add up to more than 60, so small
// deviations between two decoders are ignored: 20 + 20 + 20 doesn't count, 61 does. A null picture
// has no rows and so gives no differences. Otherwise b must be at least as wide as a.
Difference differenceOf(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height() && y < b.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) {
                if (d.top < 0)
                    d.top = y;
                // Rows are visited from top to bottom, so the last assignment is the lowest
                // differing row.
                d.bottom = y;
                ++d.pixels;
            }
        }
    }
    return d;
}

// Keeps the picture beside the test program for looking at by eye. The result of saving isn't
// checked, so a failed write doesn't fail the test.
void savePng(const QImage &image, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("png"));
    QDir().mkpath(folder);
    image.save(QStringLiteral("%1/%2.png").arg(folder, name));
}

// The members hold the graph of the latest build call, so a test can build again for each row of
// its table.
class SubtitleOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override { registerFilters(); }

    // file -> demultiplexer -> decoder -> overlay -> capture; the demultiplexer's subtitle pin into
    // the overlay's third pin when asked.
    void build(const char *file, const CLSID &demuxClsid, bool subtitlePin)
    {
        graph = makeGraph();
        demux = openDemux(graph.get(), QString::fromLatin1(file), demuxClsid);
        ASSERT_TRUE(demux);
        ASSERT_EQ(createFilter(CLSID_ClipwrightVideoDecoder, IID_IBaseFilter, decoder.putVoid()), S_OK);
        ASSERT_EQ(createFilter(CLSID_KvnSubtitleOverlay, IID_IBaseFilter, overlay.putVoid()), S_OK);
        capture = platform::makeCom<CaptureRenderer>();
        graph->AddFilter(decoder.get(), u"Decoder");
        graph->AddFilter(overlay.get(), u"Subtitle overlay");
        graph->AddFilter(capture.get(), u"Capture");
        // Only input pins are listed here, so index 0 is the video input and index 1 the subtitle
        // input, although the latter is the filter's third pin.
        const auto overlayPins = pinsOf(overlay.get(), PINDIR_INPUT);
        ASSERT_EQ(overlayPins.size(), 2u);
        for (const auto &pin : pinsOf(demux.get(), PINDIR_OUTPUT)) {
            // The first type a pin offers decides where it goes, so a pin without types is passed
            // over before types[0] is read.
            const auto types = pinMediaTypes(pin.get());
            if (types.empty())
                continue;
            if (types[0].majortype == MEDIATYPE_Video) {
                ASSERT_EQ(graph->ConnectDirect(pin.get(), pinsOf(decoder.get(), PINDIR_INPUT).at(0).get(), nullptr), S_OK);
            } else if (types[0].majortype == MEDIATYPE_Subtitle && subtitlePin) {
                ASSERT_EQ(graph->ConnectDirect(pin.get(), overlayPins[1].get(), nullptr), S_OK);
            }
        }
        // Connected from the decoder downwards, because the format a filter can offer on its
        // output depends on what its input was given.
        ASSERT_EQ(graph->ConnectDirect(pinsOf(decoder.get(), PINDIR_OUTPUT).at(0).get(), overlayPins[0].get(), nullptr),
                  S_OK);
        ASSERT_EQ(graph->ConnectDirect(pinsOf(overlay.get(), PINDIR_OUTPUT).at(0).get(),
                                       pinsOf(capture.get(), PINDIR_INPUT).at(0).get(), nullptr),
                  S_OK);
        // Comes after the connections above, since it gives every pin that is still free to a null
        // renderer. That includes the subtitle pin when subtitlePin is false.
        renderFreePins(graph.get(), demux.get());
        config = query<IModuleConfig>(overlay.get(), IID_IModuleConfig);
        ASSERT_TRUE(config);
    }

    // A span includes its start but not its end, so a time on the border belongs to the later
    // picture. Callers ask for n * kFrame + kFrame / 2, the middle of frame n, where a slightly
    // rounded timestamp can't select a neighbour. The result is a null picture if no span covers
    // t.
    QImage pictureAt(REFERENCE_TIME t)
    {
        const auto spans = capture->spans();
        const auto pictures = capture->pictures();
        // Uses one index for both lists, which holds because build creates the capture filter with
        // its default of keeping pictures.
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].first <= t && t < spans[i].second)
                return pictures[i];
        }
        return {};
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> demux, decoder, overlay;
    ComPtr<CaptureRenderer> capture;
    ComPtr<IModuleConfig> config;
};

// The overlay's pins in the order the player takes them.
TEST_F(SubtitleOverlayTest, PinsComeVideoInVideoOutSubtitleIn)
{
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(createFilter(CLSID_KvnSubtitleOverlay, IID_IBaseFilter, filter.putVoid()), S_OK);
    const auto all = pinsOf(filter.get(), PINDIR_INPUT);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.put()), S_OK);
    IPin *list[3] = {};
    std::uint32_t fetched = 0;
    // Next returns S_OK only if it delivered all three pins. Each comes with a reference, which
    // the loop below releases.
    ASSERT_EQ(pins->Next(3, list, &fetched), S_OK);
    const PIN_DIRECTION expected[] = {PINDIR_INPUT, PINDIR_OUTPUT, PINDIR_INPUT};
    for (int i = 0; i < 3; ++i) {
        PIN_DIRECTION d;
        list[i]->QueryDirection(&d);
        EXPECT_EQ(d, expected[i]) << i;
        list[i]->Release();
    }
    // The third pin takes subtitle streams only.
    MediaType video(MEDIATYPE_Video, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(all[1]->QueryAccept(&video), S_FALSE);
}

// Text from a side file and from the MKV's UTF-8 track: the picture at a subtitle's time differs
// from the plain picture only in the text band near the bottom; between subtitles it is unchanged.
TEST_F(SubtitleOverlayTest, DrawsTheTextOfTheMoment)
{
    const struct
    {
        const char *name;
        const char *file;
        const CLSID *demux;
        bool sideFile;
    } rows[] = {{"side file", "clip.mp4", &CLSID_KvnMp4Demuxer, true},
                {"UTF-8 track", "mkv_vp8_vorbis_srt.mkv", &CLSID_KvnMkvSplitter, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has one source of text: the subtitle pin stays unconnected to the overlay when
        // a side file is used.
        build(row.file, *row.demux, !row.sideFile);
        if (row.sideFile) {
            const Variant path(TestEnv::fixture(QStringLiteral("clip.srt")));
            // The side file is set without CommitChanges and is still expected to be in effect for
            // the run.
            ASSERT_EQ(config->SetValue(&kSubtitleSideFile, &path), S_OK);
        }
        runWithoutClock(graph.get());
        const auto plain = decodeVideo(TestEnv::fixture(QString::fromLatin1(row.file)));
        // Guards the indexing below, which goes up to plain[35].
        ASSERT_GE(plain.size(), 40u);
        const QImage shown = pictureAt(12 * kFrame + kFrame / 2);
        savePng(shown, QStringLiteral("overlay_%1").arg(row.sideFile ? QStringLiteral("side") : QStringLiteral("track")));
        // Frames 12 and 35 lie inside subtitles and frame 23 between them. The time passed to
        // pictureAt and the index into plain must name the same frame.
        const Difference d = differenceOf(shown, plain[12]);
        EXPECT_GT(d.pixels, 50);
        EXPECT_GE(d.top, shown.height() / 2);
        const Difference second = differenceOf(pictureAt(35 * kFrame + kFrame / 2), plain[35]);
        EXPECT_GT(second.pixels, 50);
        EXPECT_EQ(differenceOf(pictureAt(23 * kFrame + kFrame / 2), plain[23]).pixels, 0);
    }
}

// After a seek the line of the new position shows: subtitle times are the segment start plus the
// stream time.
TEST_F(SubtitleOverlayTest, ShowsTheRightLineAfterASeek)
{
    build("mkv_vp8_vorbis_srt.mkv", CLSID_KvnMkvSplitter, true);
    auto seeking = query<IMediaSeeking>(graph.get(), IID_IMediaSeeking);
    REFERENCE_TIME at = 30 * kFrame;
    // NoPositioning leaves the stop position alone, so no stop time is passed.
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    runWithoutClock(graph.get());
    const auto plain = decodeVideo(TestEnv::fixture(QStringLiteral("mkv_vp8_vorbis_srt.mkv")));
    // Sample times count from the seek target, so the first captured picture is frame 30 of the
    // file, and frame 16 after the seek is 30 + 16 = 46.
    EXPECT_GT(differenceOf(pictureAt(kFrame / 2), plain[30]).pixels, 50);
    // Past the line's end (1.8 s) the picture is plain again.
    EXPECT_EQ(differenceOf(pictureAt(16 * kFrame + kFrame / 2), plain[46]).pixels, 0);
}

// The player's options, applied on CommitChanges: placement moves the text's bottom centre, the
// colour and the font change its look; short blocks and a missing side file are refused and the
// video passes unchanged.
TEST_F(SubtitleOverlayTest, OptionsChangeTheLook)
{
    // Horizontal and vertical position in percent of the picture.
    const std::int32_t placement[2] = {50, 30};
    // Red is in the lowest byte here, unlike in QRgb, where the lowest byte is blue.
    const std::uint32_t red = 0x000000FF;
    // Laid out like LOGFONTW: height at byte 0, weight at 16 and the face name at 28, with room
    // for 32 UTF-16 units, 28 + 64 = 92. The name with its terminator takes 24 bytes and the rest
    // stays zero. A negative height gives the character height rather than the cell height.
    std::array<std::uint8_t, 92> font{};
    const std::int32_t height = -40, weight = 700;
    std::memcpy(font.data(), &height, 4);
    std::memcpy(font.data() + 16, &weight, 4);
    const char16_t face[] = u"DejaVu Sans";
    std::memcpy(font.data() + 28, face, sizeof face);

    const auto plain = decodeVideo(TestEnv::fixture(QStringLiteral("clip.mp4")));
    // Filled by the "default" row, which must stay first because the placement and font rows are
    // measured against it.
    Difference normal;
    const struct
    {
        const char *name;
        bool place, color, bigFont;
    } rows[] = {{"default", false, false, false}, {"placement", true, false, false}, {"colour", false, true, false},
                {"font", false, false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        build("clip.mp4", CLSID_KvnMp4Demuxer, false);
        const Variant path(TestEnv::fixture(QStringLiteral("clip.srt")));
        ASSERT_EQ(config->SetValue(&kSubtitleSideFile, &path), S_OK);
        // An empty block, or 0xFFFFFFFF for the colour, stands for an option that isn't set, so
        // each row changes at most one thing.
        const Variant place(row.place ? platform::ByteRef{sizeof placement, placement} : platform::ByteRef{});
        const Variant color(row.color ? red : 0xFFFFFFFFu);
        const Variant look(row.bigFont ? platform::ByteRef{font.size(), font.data()} : platform::ByteRef{});
        ASSERT_EQ(config->SetValue(&kSubtitlePlacement, &place), S_OK);
        ASSERT_EQ(config->SetValue(&kSubtitleColor, &color), S_OK);
        ASSERT_EQ(config->SetValue(&kSubtitleFont, &look), S_OK);
        ASSERT_EQ(config->CommitChanges(nullptr), S_OK);
        runWithoutClock(graph.get());
        const QImage shown = pictureAt(12 * kFrame + kFrame / 2);
        savePng(shown, QStringLiteral("overlay_option_%1").arg(QString::fromLatin1(row.name)));
        const Difference d = differenceOf(shown, plain[12]);
        ASSERT_GT(d.pixels, 50);
        if (!row.place && !row.color && !row.bigFont) {
            normal = d;
        } else if (row.place) {
            // The placement's 30 percent is where the text ends: in a picture 240 rows high the
            // limit is 72 + 2 = 74, two rows being tolerance. The text must also lie wholly above
            // its default place.
            EXPECT_LE(d.bottom, shown.height() * 30 / 100 + 2);
            EXPECT_LT(d.bottom, normal.top);
        } else if (row.color) {
            int reds = 0;
            for (int y = d.top; y <= d.bottom; ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb p = shown.pixel(x, y);
                    // The comparison adds 1 for each clearly red pixel. The wide limits allow for
                    // blending at the edges of the letters.
                    reds += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
                }
            EXPECT_GT(reds, 20);
        } else {
            // The text must be more than one and a half times as tall as the default: a default
            // extent of 12 rows requires more than 18.
            EXPECT_GT(d.bottom - d.top, (normal.bottom - normal.top) * 3 / 2);
        }
    }

    // Refusals.
    build("clip.mp4", CLSID_KvnMp4Demuxer, false);
    // One 4-byte value where the placement needs two.
    const std::int32_t shortPlacement = 50;
    const Variant shortPlace(platform::ByteRef{4, &shortPlacement});
    EXPECT_EQ(config->SetValue(&kSubtitlePlacement, &shortPlace), E_INVALIDARG);
    // Only 60 of the 92 bytes, so the block ends inside the face name.
    const Variant shortFont(platform::ByteRef{60, font.data()});
    EXPECT_EQ(config->SetValue(&kSubtitleFont, &shortFont), E_INVALIDARG);
    // The folder is newly made, so no file of this name can be in it.
    const Variant gone(TestEnv::makeTempDir() + QStringLiteral("/gone.srt"));
    EXPECT_EQ(config->SetValue(&kSubtitleSideFile, &gone), E_INVALIDARG);
    runWithoutClock(graph.get());
    // The subtitle pin isn't connected and the side file was refused, so the overlay has no text
    // to draw.
    EXPECT_EQ(differenceOf(pictureAt(12 * kFrame + kFrame / 2), plain[12]).pixels, 0);
}

// Side-file text that is not UTF-8 is read as Windows-1252.
TEST_F(SubtitleOverlayTest, ReadsWindows1252SideFiles)
{
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/latin.srt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // E9 and E8 are accented letters in Windows-1252. In UTF-8 they would have to be followed by
    // continuation bytes, but a space and an "m" follow, so the text can't be valid UTF-8.
    file.write("1\r\n00:00:00,200 --> 00:00:00,900\r\nCaf\xe9 cr\xe8me\r\n\r\n");
    // Closing writes the buffered text to disk before the overlay opens the file.
    file.close();
    build("clip.mp4", CLSID_KvnMp4Demuxer, false);
    const Variant value(path);
    EXPECT_EQ(config->SetValue(&kSubtitleSideFile, &value), S_OK);
    runWithoutClock(graph.get());
    const auto plain = decodeVideo(TestEnv::fixture(QStringLiteral("clip.mp4")));
    // Shows that the text was accepted and drawn; the shapes of the letters aren't compared.
    EXPECT_GT(differenceOf(pictureAt(12 * kFrame + kFrame / 2), plain[12]).pixels, 50);
}

} // namespace
