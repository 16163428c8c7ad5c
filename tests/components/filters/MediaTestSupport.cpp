/*
 * Builds small filter graphs for tests, runs them to the end and supplies reference data to
 * compare the results with. A test takes a graph from makeGraph, has openDemux load a file into
 * it, connects its own filters, closes the remaining outputs with renderFreePins and then runs it.
 * CaptureRenderer stores what arrives on the streaming thread under a mutex, and its getters
 * return copies taken under the same mutex. Independently of the graph, decodeVideo decodes a file
 * with FFmpeg, psnr compares two pictures and patchedCopy writes altered fixtures.
 */
#include "MediaTestSupport.h"

#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"

#include "../../common/TestEnv.h"

#include "platform/graph/FilterRegistry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace filters::testing {

using namespace platform::graph;
using platform::ComPtr;

namespace {

const CLSID kCaptureClsid = GUID::fromString("{0D7E1A55-2C3B-4D6E-8F90-A1B2C3D4E5F6}");

} // namespace

ComPtr<IGraphBuilder> makeGraph()
{
    ComPtr<IGraphBuilder> graph;
    // EXPECT rather than ASSERT, because ASSERT only compiles in a function that returns void.
    EXPECT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
    return graph;
}

// Returns null when a filter can't be created, the file can't be loaded or the source and the
// demultiplexer don't connect, so callers must check the result. The output pins are left for the
// caller to connect.
ComPtr<IBaseFilter> openDemux(IGraphBuilder *graph, const QString &fixture, const CLSID &demuxClsid)
{
    const QString file = fixture.startsWith(QLatin1Char('/')) ? fixture : clipwright::test::TestEnv::fixture(fixture);
    const std::u16string path = file.toStdU16String();
    ComPtr<IBaseFilter> demux;
    if (FAILED(createFilter(demuxClsid, IID_IBaseFilter, demux.putVoid())))
        return nullptr;
    if (demuxClsid == CLSID_WMAsfReader) {
        auto load = query<IFileSourceFilter>(demux.get(), IID_IFileSourceFilter);
        if (!load || FAILED(load->Load(path.c_str(), nullptr)))
            return nullptr;
        graph->AddFilter(demux.get(), u"Reader");
        return demux;
    }
    ComPtr<IBaseFilter> source;
    if (FAILED(createFilter(CLSID_AsyncReader, IID_IBaseFilter, source.putVoid())))
        return nullptr;
    auto load = query<IFileSourceFilter>(source.get(), IID_IFileSourceFilter);
    if (!load || FAILED(load->Load(path.c_str(), nullptr)))
        return nullptr;
    // Both filters must be in the graph before ConnectDirect can join their pins.
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(demux.get(), u"Demux");
    if (FAILED(graph->ConnectDirect(pinsOf(source.get(), PINDIR_OUTPUT).at(0).get(),
                                    pinsOf(demux.get(), PINDIR_INPUT).at(0).get(), nullptr)))
        return nullptr;
    return demux;
}

void renderFreePins(IGraphBuilder *graph, IBaseFilter *filter)
{
    int n = 0;
    for (const auto &pin : pinsOf(filter, PINDIR_OUTPUT)) {
        ComPtr<IPin> peer;
        // S_OK means the pin already has a peer, so call this after making the connections the
        // test needs. n counts only the free pins, which names the renderers Dump0, Dump1 and so
        // on.
        if (pin->ConnectedTo(peer.put()) == S_OK)
            continue;
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(createFilter(CLSID_NullRenderer, IID_IBaseFilter, renderer.putVoid()), S_OK);
        const std::u16string name = QStringLiteral("Dump%1").arg(n++).toStdU16String();
        graph->AddFilter(renderer.get(), name.c_str());
        graph->ConnectDirect(pin.get(), pinsOf(renderer.get(), PINDIR_INPUT).at(0).get(), nullptr);
    }
}

void runWithoutClock(IGraphBuilder *graph)
{
    auto mediaFilter = query<IMediaFilter>(graph, IID_IMediaFilter);
    // Without a sync source, renderers don't wait for a sample's start time. The 20000 ms below
    // are a limit for a stuck graph, not an expected duration.
    ASSERT_EQ(mediaFilter->SetSyncSource(nullptr), S_OK);
    runToCompletion(graph, 20000);
}

void runToCompletion(IGraphBuilder *graph, int timeoutMs)
{
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    auto events = query<IMediaEventEx>(graph, IID_IMediaEventEx);
    ASSERT_EQ(control->Run(), S_OK);
    // Starts at a value other than EC_COMPLETE, so a timeout that leaves it alone fails the second
    // check too. The checks are EXPECTs so that Stop is still reached and streaming ends.
    std::int32_t code = 0;
    EXPECT_EQ(events->WaitForCompletion(timeoutMs, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);
}

QString patchedCopy(const char *fixture, const std::vector<Patch> &patches)
{
    QFile in(clipwright::test::TestEnv::fixture(QString::fromLatin1(fixture)));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    for (const Patch &patch : patches) {
        // Starting at -1 makes the first search begin at byte 0. Each patch searches from the
        // start again, in data that already holds the earlier patches.
        qsizetype at = -1;
        for (const QByteArray &marker : patch.markers) {
            at = data.indexOf(marker, at + 1);
            EXPECT_GE(at, 0) << marker.toHex().toStdString();
        }
        // Replaces exactly as many bytes as it inserts, so inside the file nothing after the patch
        // moves and the sizes and positions stored in the container still fit.
        data.replace(at + patch.offset, patch.bytes.size(), patch.bytes);
    }
    QFile out(clipwright::test::TestEnv::makeTempDir() + QStringLiteral("/damaged_") + QString::fromLatin1(fixture));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return out.fileName();
}

Patch matroskaLength(double ms)
{
    QByteArray bytes(8, '\0');
    std::uint64_t bits = 0;
    std::memcpy(&bits, &ms, sizeof bits);
    // Stores the most significant byte first, whatever the machine's byte order. 1000.0 has the
    // bits 408F400000000000, so bytes[0] becomes 0x40 and bytes[1] 0x8F.
    for (int i = 0; i < 8; ++i)
        bytes[7 - i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    // The marker is the two-byte element id 4489 and the size byte 88, meaning 8 bytes; offset 3
    // skips both and lands on the value.
    return {{QByteArray::fromHex("448988")}, 3, bytes};
}

Patch matroskaClusterTime(int cluster, const char *msHex)
{
    const QByteArray id = QByteArray::fromHex("1f43b675"), checksum = QByteArray::fromHex("bf84");
    const QByteArray time = QByteArray::fromHex(msHex);
    // One cluster id per cluster to pass: 1 stops at the first cluster, 2 at the second. The
    // checksum marker then finds the first checksum after that id.
    QByteArrayList markers(static_cast<qsizetype>(cluster), id);
    markers.push_back(checksum);
    // The size byte is 0x80 plus the length, so 7 time bytes give 0x87. Id, size and time then
    // fill 9 bytes, exactly the 6 of the checksum element and the 3 of the old time; the second
    // cluster needs 8 time bytes for its 10.
    return {markers, 0, QByteArray::fromHex("e7") + char(0x80 | time.size()) + time};
}

std::vector<QImage> decodeVideo(const QString &path)
{
    std::vector<QImage> out;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext *context = index >= 0 && codec ? avcodec_alloc_context3(codec) : nullptr;
    if (context) {
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        avcodec_open2(context, codec, nullptr);
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto take = [&] {
        // One packet may yield no picture or several, so this reads until the decoder has none
        // ready.
        while (avcodec_receive_frame(context, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            // BGRA in memory is the byte order of Format_RGB32 on a little-endian machine.
            SwsContext *sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                             frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                             nullptr, nullptr);
            std::uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(sws);
            out.push_back(image);
            av_frame_unref(frame);
        }
    };
    while (context && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    if (context) {
        // A null packet starts draining; without it, pictures the decoder holds back for
        // reordering would be lost.
        avcodec_send_packet(context, nullptr);
        take();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
}

double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const double dr = qRed(pa[x]) - qRed(pb[x]), dg = qGreen(pa[x]) - qGreen(pb[x]),
                         db = qBlue(pa[x]) - qBlue(pb[x]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    // Equal pictures would divide by zero, hence the fixed 100. If every channel differs by 1, mse
    // is 1 and the result about 48.1 dB.
    return mse == 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

CaptureRenderer::CaptureRenderer(bool keepPictures) : BaseRenderer(kCaptureClsid), m_keepPictures(keepPictures) {}

// Looks at the subtype alone; S_FALSE refuses the type.
HRESULT CaptureRenderer::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return type.subtype == MEDIASUBTYPE_RGB32 || type.subtype == MEDIASUBTYPE_PCM ? S_OK : S_FALSE;
}

HRESULT CaptureRenderer::renderSample(IMediaSample *sample)
{
    std::uint8_t *data = nullptr;
    sample->GetPointer(&data);
    const std::int32_t length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    const MediaType &type = inputPin().connectionType();
    std::lock_guard lock(m_mutex);
    // Recorded before the early return, so times are kept even when pictures aren't. With pictures
    // kept, entry i of both lists belongs to the same sample.
    m_spans.emplace_back(start, stop);
    if (type.subtype == MEDIASUBTYPE_RGB32) {
        if (!m_keepPictures)
            return S_OK;
        BITMAPINFOHEADER bih;
        readBitmapInfoHeader(type, bih);
        // The height is negative for a top-down bitmap, so its absolute value is the number of
        // rows.
        const int height = std::abs(bih.biHeight);
        QImage image(bih.biWidth, height, QImage::Format_RGB32);
        if (length >= bih.biWidth * height * 4) {
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), data + std::size_t(y) * bih.biWidth * 4, std::size_t(bih.biWidth) * 4);
        }
        m_pictures.push_back(image);
    } else {
        const auto *samples = reinterpret_cast<const std::int16_t *>(data);
        // Length is in bytes and a sample takes two, so 4096 bytes add 2048 values. Channels stay
        // interleaved, and the buffer has one span.
        m_sound.insert(m_sound.end(), samples, samples + length / 2);
    }
    return S_OK;
}

// Each getter locks separately, so lists from two getters match only once the graph has stopped.
std::vector<QImage> CaptureRenderer::pictures()
{
    std::lock_guard lock(m_mutex);
    return m_pictures;
}

std::vector<REFERENCE_TIME> CaptureRenderer::starts()
{
    std::lock_guard lock(m_mutex);
    std::vector<REFERENCE_TIME> out;
    for (const auto &span : m_spans)
        out.push_back(span.first);
    return out;
}

std::vector<std::int16_t> CaptureRenderer::sound()
{
    std::lock_guard lock(m_mutex);
    return m_sound;
}

std::vector<std::pair<REFERENCE_TIME, REFERENCE_TIME>> CaptureRenderer::spans()
{
    std::lock_guard lock(m_mutex);
    return m_spans;
}

} // namespace filters::testing
