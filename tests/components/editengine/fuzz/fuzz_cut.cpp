// A whole cut over a damaged file: the bytes before a small trailer are the source, written to a
// file of the container the trailer names and cut by the engine's task runner at key-frame or frame
// accuracy into the same container. Any result is fine; a crash, an abort or a sanitizer report is
// the failure. The trailer comes last so that the media fixtures' first bytes serve as seeds.
//   trailer byte 0: the container (index into kExtensions); byte 1: bit 0 frame accuracy;
//   bytes 2-3: the start, bytes 4-5: the length (tens of milliseconds, little-endian, 0 to the end).
#include "components/editengine/IndexTask.h"
#include "components/editengine/TaskRunner.h"

#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

namespace {

const char *const kExtensions[] = {"mkv", "webm", "mp4", "ts", "vob", "avi", "wmv", "flv", "mp3", "wav"};

class Context : public editengine::RunContext
{
public:
    bool stopRequested() const override { return false; }
    void setInput(int, const QString &) override {}
    void setOutput(int, const QString &) override {}
    void setPercents(int, int, int) override {}
    void setOutputSize(std::int64_t) override {}
    void addSplitResult(const QString &) override {}
    bool measureOnly() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t kTrailer = 6;
    if (size <= kTrailer)
        return 0;
    const std::uint8_t *trailer = data + size - kTrailer;
    av_log_set_level(AV_LOG_QUIET);
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    const QString extension = QString::fromLatin1(kExtensions[trailer[0] % std::size(kExtensions)]);
    const QString source = folder.filePath(QStringLiteral("source.") + extension);
    const QString output = folder.filePath(QStringLiteral("cut.") + extension);
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size - kTrailer));
    }
    const std::int64_t tens = 100'000; // 10 ms in 100-ns units
    const std::int64_t start = (trailer[2] | trailer[3] << 8) * tens;
    const std::int64_t length = (trailer[4] | trailer[5] << 8) * tens;

    KVN_TimeLine task;
    task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    group.output = output;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = -1;
    track.audio = -1;
    track.accuracy = (trailer[1] & 1) ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    track.SetClipCount(1);
    track.clips[0].src = source;
    track.clips[0].start = start;
    track.clips[0].stop = length ? start + length : 0;

    editengine::JobState job;
    Context context;
    QString errorText;
    (void)editengine::runEngineTask(task, 0, 0, job, context, errorText);
    // Whatever was written goes; the next input starts with an empty folder.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    return 0;
}
