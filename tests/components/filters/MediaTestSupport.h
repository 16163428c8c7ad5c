#pragma once

#include "platform/graph/BaseRenderer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr))

// Graph helpers shared by the decoding, rendering and timeline tests.
namespace filters::testing {

template <class T>
platform::ComPtr<T> query(platform::IUnknown *object, const IID &iid)
{
    platform::ComPtr<T> out;
    if (object)
        object->QueryInterface(iid, out.putVoid());
    return out;
}

platform::ComPtr<platform::graph::IGraphBuilder> makeGraph();
// The fixture's (or an absolute path's) demultiplexer in the graph, fed by a file source (the ASF
// reader reads itself).
platform::ComPtr<platform::graph::IBaseFilter> openDemux(platform::graph::IGraphBuilder *graph, const QString &fixture,
                                                         const CLSID &demuxClsid);
// Every free output pin of the filter into a null renderer.
void renderFreePins(platform::graph::IGraphBuilder *graph, platform::graph::IBaseFilter *filter);
// Runs to EC_COMPLETE without a clock, then stops.
void runWithoutClock(platform::graph::IGraphBuilder *graph);
// Runs on the graph's clock to EC_COMPLETE, then stops.
void runToCompletion(platform::graph::IGraphBuilder *graph, int timeoutMs);

// Bytes written over a fixture, at `offset` from the last of `markers`, each searched for after
// the one before it.
struct Patch
{
    QByteArrayList markers;
    int offset = 0;
    QByteArray bytes;
};
// A copy of the fixture with the patches applied, in a new temporary folder.
QString patchedCopy(const char *fixture, const std::vector<Patch> &patches);
// Patches of mkv_h264_aac.mkv: its length (a double of milliseconds), and the time of its first
// or second cluster (milliseconds as 7 or 8 bytes of big-endian hex), written over the cluster's
// checksum element and its time (3 bytes in the first cluster, 4 in the second).
Patch matroskaLength(double ms);
Patch matroskaClusterTime(int cluster, const char *msHex);

// Every picture of the file's first video stream, decoded by FFmpeg alone, in display order.
std::vector<QImage> decodeVideo(const QString &path);
// Peak signal-to-noise ratio of two pictures of one size, in dB; 100 when equal, 0 on a size mismatch.
double psnr(const QImage &a, const QImage &b);

// A renderer that keeps every RGB32 picture (unless told to keep only their times) or every PCM
// sample with their times. Streaming thread.
class CaptureRenderer final : public platform::graph::BaseRenderer
{
public:
    explicit CaptureRenderer(bool keepPictures = true);

    std::vector<QImage> pictures();
    std::vector<platform::graph::REFERENCE_TIME> starts();
    std::vector<std::int16_t> sound();
    std::vector<std::pair<platform::graph::REFERENCE_TIME, platform::graph::REFERENCE_TIME>> spans();

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT renderSample(platform::graph::IMediaSample *sample) override;

private:
    const bool m_keepPictures;
    std::mutex m_mutex; // guards the lists
    std::vector<QImage> m_pictures;
    std::vector<std::int16_t> m_sound;
    std::vector<std::pair<platform::graph::REFERENCE_TIME, platform::graph::REFERENCE_TIME>> m_spans;
};

} // namespace filters::testing
