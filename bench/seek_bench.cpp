// Seeks the paused preview player to 40 fixed pseudo-random targets of a media file, or of a
// one-clip project of it, and prints for each target the seconds from SetPosition until the graph
// is paused again, which is when the video renderer holds the target's frame. Used by
// seek_latency.sh.
//   seek_bench FILE.mp4 [project]
#include "components/filters/AudioRenderer.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/PinList.h"

#include "player/CMpegPlayerAdv.h"
#include "timeline/CTimelinesXml.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace platform::graph;
using platform::ComPtr;

namespace {

// The same 40 targets on every run: a linear congruential sequence over the first 58 s.
std::vector<REFERENCE_TIME> targets()
{
    std::vector<REFERENCE_TIME> out;
    std::uint32_t state = 12345;
    for (int i = 0; i < 40; ++i) {
        state = state * 1103515245u + 12345u;
        out.push_back(static_cast<REFERENCE_TIME>((state >> 8) % 580'000) * 1'000);
    }
    return out;
}

// The player with a graph built as the preview builds it: the file's demultiplexer, or the
// timeline source of a one-clip project, rendered through our decoders and renderers.
class BenchPlayer final : public CMpegPlayerAdv
{
public:
    explicit BenchPlayer(const QString &project) : m_project(project) {}

    HRESULT CreateFilters() override { return S_OK; }
    HRESULT BuildGraph() override
    {
        ComPtr<IBaseFilter> source;
        const bool project = !m_project.isEmpty();
        const QString path = project ? m_project : GetSourceFileName();
        if (FAILED(filters::createFilter(project ? filters::CLSID_TimelinePreviewSource : CLSID_AsyncReader,
                                         IID_IBaseFilter, source.putVoid())))
            return E_FAIL;
        const std::u16string file = path.toStdU16String();
        if (FAILED(source.as<IFileSourceFilter>(IID_IFileSourceFilter)->Load(file.c_str(), nullptr)))
            return E_FAIL;
        get()->AddFilter(source.get(), u"Source");
        ComPtr<IBaseFilter> streams = source;
        if (!project) {
            if (FAILED(filters::createFilter(filters::CLSID_KvnMp4Demuxer, IID_IBaseFilter, streams.putVoid())))
                return E_FAIL;
            get()->AddFilter(streams.get(), u"Demux");
            if (FAILED(get()->ConnectDirect(filters::pinsOf(source.get(), PINDIR_OUTPUT).at(0).get(),
                                            filters::pinsOf(streams.get(), PINDIR_INPUT).at(0).get(), nullptr)))
                return E_FAIL;
        }
        for (const auto &pin : filters::pinsOf(streams.get(), PINDIR_OUTPUT)) {
            if (FAILED(get()->Render(pin.get())))
                return E_FAIL;
        }
        return S_OK;
    }

private:
    QString m_project;
};

bool writeProject(const QString &media, const QString &project)
{
    KVN_TimeLines root;
    root.timelines.emplace_back();
    root.timelines.back().groups.emplace_back();
    root.timelines.back().groups.back().tracks.emplace_back();
    KVN_TimeLineTrack &track = root.timelines.back().groups.back().tracks.back();
    track.video = 1;
    track.audio = 1;
    track.clips.emplace_back();
    track.clips.back().src = media;
    CTimelinesXml xml;
    return SUCCEEDED(xml.Save(project, root, nullptr, true));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: seek_bench FILE.mp4 [project]\n");
        return 2;
    }
    filters::registerFilters();
    filters::AudioRenderer::useNullSinkAlways(true);
    const QString media = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir folder;
    QString project;
    if (argc > 2 && QByteArray(argv[2]) == "project") {
        project = folder.filePath(QStringLiteral("bench.xml"));
        if (!writeProject(media, project))
            return 1;
    }
    BenchPlayer player(project);
    player.SetPath(media, QString(), nullptr);
    if (FAILED(player.Init()) || FAILED(player.Pause(false))) {
        std::fprintf(stderr, "cannot build the graph\n");
        return 1;
    }
    for (const REFERENCE_TIME target : targets()) {
        const auto t0 = std::chrono::steady_clock::now();
        if (FAILED(player.SetPosition(target, 0)))
            return 1;
        while (player.GetState(0) != DSUtils::CDSPlayer::kStatePaused)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%.3f %.6f\n", static_cast<double>(target) / 1e7, seconds);
    }
    return 0;
}
