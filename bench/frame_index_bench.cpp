// Times the timeline control's frame index of one file.
//   frame_index_bench full FILE TYPE        seconds until the complete index is known
//   frame_index_bench queries FILE TYPE N   seconds of N next-key-frame queries right after the
//                                           source is set (ahead of the scan), spread over the file
//   frame_index_bench groups FILE TYPE N    seconds of N seeks that each read one group of pictures
//                                           with the demultiplexer alone (the reference)
#include "components/slider/FrameIndexSet.h"
#include "components/slider/SliderModel.h"
#include "components/thumbnails/MediaOpening.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kSecond = 10'000'000;

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: frame_index_bench full|queries|groups FILE TYPE [N]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int type = std::atoi(argv[3]);
    const int count = argc > 4 ? std::atoi(argv[4]) : 100;
    const auto start = std::chrono::steady_clock::now();
    if (std::strcmp(argv[1], "full") == 0) {
        auto set = slider::FrameIndexSet::open({{path, QString(), 0, -1, 0}}, type, 0);
        if (!set || !set->waitUntilComplete(600000))
            return 1;
        std::printf("%.3f\n", since(start));
        return 0;
    }
    if (std::strcmp(argv[1], "queries") == 0) {
        slider::SliderModel model;
        SliderSourceDescription source;
        source.sourcePath = path;
        source.fileType = type;
        (void)model.SetSourceDescription(&source);
        const auto config = model.GetConfig();
        if (!config)
            return 1;
        std::int64_t duration = 0;
        platform::Variant value;
        if (FAILED(config->GetValue(&slider::Config::Duration, &value)))
            return 1;
        duration = value.toInt64();
        const platform::Variant on(std::int32_t{1});
        (void)config->SetValue(&slider::Config::KeyFrameSnapping, &on);
        for (int i = 0; i < count; ++i) {
            platform::Variant time(duration * i / count);
            (void)config->GetValue(&slider::Config::NextKeyFrame, &time);
        }
        std::printf("%.3f\n", since(start));
        return 0;
    }
    // The reference: open, then per query a seek and the packets up to the next key frame.
    filters::MediaDemuxer demuxer;
    if (FAILED(thumbnails::openMedia(path, type, QString(), demuxer)))
        return 1;
    const int video = thumbnails::videoStreamOf(demuxer, 0);
    const std::int64_t duration = demuxer.duration();
    for (int i = 0; i < count; ++i) {
        if (FAILED(demuxer.seek(duration * i / count)))
            return 1;
        filters::DemuxPacket packet;
        bool first = true;
        while (demuxer.readPacket(packet) == S_OK) {
            if (packet.stream != video)
                continue;
            if (packet.keyFrame && !first)
                break;
            first = false;
        }
    }
    std::printf("%.3f\n", since(start));
    return 0;
}
