// Task and join lists of thousands of clips must read in linear time. Writes a task list (one
// timeline per clip) and a join list (one track of all the clips) of 1,000 and of 10,000 clips and
// times reading each back, best of three; prints the ratio of 10,000 to 1,000 (target: at most 12,
// ten times the clips plus room for the larger file's cache misses).
//   timeline_lists_bench FOLDER
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr std::int64_t kSecond = 10'000'000;

KVN_TimeLineClip clipOf(int i)
{
    KVN_TimeLineClip clip;
    clip.src = QStringLiteral("/home/user/Videos/batch/clip_%1.mp4").arg(i);
    clip.start = (i % 60) * kSecond;
    clip.stop = clip.start + 5 * kSecond;
    return clip;
}

KVN_TimeLines taskList(int clips)
{
    KVN_TimeLines root;
    root.SetCount(clips);
    for (int i = 0; i < clips; ++i) {
        KVN_TimeLine &task = root.timelines[static_cast<std::size_t>(i)];
        task.SetGroupCount(1);
        KVN_TimeLineGroup &group = task.groups[0];
        group.output = QStringLiteral("/home/user/Videos/out/clip_%1_Trimmed.mp4").arg(i);
        group.SetTrackCount(1);
        group.tracks[0].video = 1;
        group.tracks[0].audio = 1;
        group.tracks[0].SetClipCount(1);
        group.tracks[0].clips[0] = clipOf(i);
    }
    return root;
}

KVN_TimeLines joinList(int clips)
{
    KVN_TimeLines root;
    root.SetCount(1);
    KVN_TimeLine &join = root.timelines[0];
    join.SetGroupCount(1);
    KVN_TimeLineGroup &group = join.groups[0];
    group.output = QStringLiteral("/home/user/Videos/out/joined.mp4");
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.SetClipCount(clips);
    for (int i = 0; i < clips; ++i)
        track.clips[static_cast<std::size_t>(i)] = clipOf(i);
    return root;
}

bool save(const QString &path, const KVN_TimeLines &root)
{
    CTimelinesXml writer;
    return writer.Save(path, root, nullptr, true) == S_OK;
}

double bestOf(const std::function<bool()> &read)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!read())
            return -1;
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Seconds to read the task list of that many clips; -1 when it does not read back whole.
double readTaskList(const QString &path, int clips)
{
    return bestOf([&] {
        std::vector<KVN_TimeLine> list;
        return LoadTimelineList(path, list) == S_OK && list.size() == static_cast<std::size_t>(clips);
    });
}

double readJoinList(const QString &path, int clips)
{
    return bestOf([&] {
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        return reader.LoadFile(path) == S_OK && reader.ReadTimeline(timeline) == S_OK &&
               timeline.groups.size() == 1 && timeline.groups[0].tracks.size() == 1 &&
               timeline.groups[0].tracks[0].clips.size() == static_cast<std::size_t>(clips);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: timeline_lists_bench FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const std::pair<int, int> sizes{1'000, 10'000};
    double task[2] = {};
    double join[2] = {};
    int n = 0;
    for (int clips : {sizes.first, sizes.second}) {
        const QString tasks = folder.filePath(QStringLiteral("tasks_%1.xtl").arg(clips));
        const QString joins = folder.filePath(QStringLiteral("join_%1.xjl").arg(clips));
        if (!save(tasks, taskList(clips)) || !save(joins, joinList(clips))) {
            std::fprintf(stderr, "cannot write the lists into %s\n", argv[1]);
            return 1;
        }
        task[n] = readTaskList(tasks, clips);
        join[n] = readJoinList(joins, clips);
        if (task[n] < 0 || join[n] < 0) {
            std::fprintf(stderr, "a list of %d clips did not read back whole\n", clips);
            return 1;
        }
        std::printf("%6d clips: task list %.3f s, join list %.3f s\n", clips, task[n], join[n]);
        ++n;
    }
    std::printf("task list ratio 10,000 / 1,000: %.2f (target at most 12)\n", task[1] / task[0]);
    std::printf("join list ratio 10,000 / 1,000: %.2f (target at most 12)\n", join[1] / join[0]);
    return 0;
}
