// Plays a media file, or a one-clip project of it, through our demultiplexer, decoders, video
// renderer and null audio sink without a clock (as fast as it decodes), as the preview does with a
// clock. Prints the seconds from Run to the completion. Used by playback_vs_ffmpeg.sh.
//   playback_bench FILE.mp4 [project]
#include "components/filters/AudioRenderer.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"

#include "platform/graph/FilterRegistry.h"
#include "timeline/CTimelinesXml.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace platform::graph;
using platform::ComPtr;

namespace {

// Reports a failed creation by class ID here, so callers need only test the pointer.
ComPtr<IBaseFilter> make(const CLSID &clsid)
{
    ComPtr<IBaseFilter> filter;
    if (FAILED(filters::createFilter(clsid, IID_IBaseFilter, filter.putVoid())))
        std::fprintf(stderr, "cannot create %s\n", qPrintable(clsid.toString()));
    return filter;
}

// The demultiplexer's streams through decoders into the renderers.
bool buildFile(IGraphBuilder *graph, const QString &path)
{
    auto source = make(CLSID_AsyncReader);
    auto demux = make(filters::CLSID_KvnMp4Demuxer);
    const std::u16string file = path.toStdU16String();
    // The pointers are tested first, because the load is called through `source`.
    if (!source || !demux || FAILED(source.as<IFileSourceFilter>(IID_IFileSourceFilter)->Load(file.c_str(), nullptr)))
        return false;
    graph->AddFilter(source.get(), u"AsyncReader");
    graph->AddFilter(demux.get(), u"Korvane MP4 Demultiplexer");
    // The demultiplexer's input is joined before its outputs are listed below, since it can learn
    // the file's streams only from its source.
    if (FAILED(graph->ConnectDirect(filters::pinsOf(source.get(), PINDIR_OUTPUT).at(0).get(),
                                    filters::pinsOf(demux.get(), PINDIR_INPUT).at(0).get(), nullptr)))
        return false;
    // The decoder is put into the graph before Render, which in the DirectShow model tries filters
    // already present before it looks for registered ones.
    auto decoder = make(filters::CLSID_ElecardAvcDecoderSd);
    graph->AddFilter(decoder.get(), u"Elecard AVC Decoder");
    // Render completes the chain from each stream to a renderer; one stream that cannot be
    // rendered fails the whole build.
    for (const auto &pin : filters::pinsOf(demux.get(), PINDIR_OUTPUT)) {
        if (FAILED(graph->Render(pin.get())))
            return false;
    }
    return true;
}

bool buildProject(IGraphBuilder *graph, const QString &path, const QString &project)
{
    // One clip of the whole file (an open end).
    KVN_TimeLines root;
    root.timelines.emplace_back();
    root.timelines.back().groups.emplace_back();
    root.timelines.back().groups.back().tracks.emplace_back();
    KVN_TimeLineTrack &track = root.timelines.back().groups.back().tracks.back();
    track.video = 1;
    track.audio = 1;
    track.clips.emplace_back();
    track.clips.back().src = path;
    CTimelinesXml xml;
    // With a path and no buffer the project goes to disk, where the source loads it by name a few
    // lines down, so the save has to come first.
    if (FAILED(xml.Save(project, root, nullptr, true)))
        return false;
    auto source = make(filters::CLSID_TimelinePreviewSource);
    const std::u16string name = project.toStdU16String();
    if (!source || FAILED(source.as<IFileSourceFilter>(IID_IFileSourceFilter)->Load(name.c_str(), nullptr)))
        return false;
    graph->AddFilter(source.get(), u"TimeLineSource");
    // The preview source's own outputs are rendered directly; no demultiplexer or decoder is added
    // by hand as in buildFile.
    for (const auto &pin : filters::pinsOf(source.get(), PINDIR_OUTPUT)) {
        if (FAILED(graph->Render(pin.get())))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: playback_bench FILE.mp4 [project]\n");
        return 2;
    }
    // Registration comes before the graph and the filters are created, as both are made from class
    // IDs.
    filters::registerFilters();
    // Set before the graph is built, so that the audio renderer it brings in does not play to a
    // real device, whose pace would hold back the run.
    filters::AudioRenderer::useNullSinkAlways(true);
    ComPtr<IGraphBuilder> graph;
    if (FAILED(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid())))
        return 1;
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Holds the project file and removes it with the folder when main returns, so it stays in
    // place for the whole playback.
    QTemporaryDir folder;
    const bool project = argc > 2 && QByteArray(argv[2]) == "project";
    if (!(project ? buildProject(graph.get(), path, folder.filePath(QStringLiteral("bench.xml")))
                  : buildFile(graph.get(), path))) {
        std::fprintf(stderr, "cannot build the graph\n");
        return 1;
    }
    // Without a reference clock the renderers do not wait for a sample's time but take it as it
    // arrives, so the run measures throughput. This is set while the graph is still stopped.
    graph.as<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
    auto control = graph.as<IMediaControl>(IID_IMediaControl);
    auto events = graph.as<IMediaEventEx>(IID_IMediaEventEx);
    // The clock starts after the graph is built, so opening the file and connecting the filters
    // are not counted.
    const auto t0 = std::chrono::steady_clock::now();
    control->Run();
    std::int32_t code = 0;
    // Waits at most 600,000 ms, ten minutes.
    const HRESULT hr = events->WaitForCompletion(600'000, &code);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Stops only after the time is taken, which keeps the shutdown out of the result.
    control->Stop();
    // Both tests are needed: the wait can fail, as on a timeout, or it can succeed with an event
    // code that reports an abort instead of the end of the streams.
    if (FAILED(hr) || code != EC_COMPLETE) {
        std::fprintf(stderr, "playback did not complete\n");
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
