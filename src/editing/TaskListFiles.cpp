/*
 * Turns a file path into batch tasks. A name and size test tells task lists from other files; a
 * list is read as a timelines document first and in the older format only if that load fails,
 * while a media file gets one task covering its whole length. Tasks read from a list are appended,
 * so what the caller's vector held before stays.
 */
#include "editing/TaskListFiles.h"

#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"

#include "platform/xml/Node.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

namespace editing {

namespace {

constexpr qint64 kTaskListSizeLimit = 0x100000;

} // namespace

bool IsTaskListFile(const QString &path)
{
    if (!path.toLower().endsWith(QStringLiteral(".xtl")))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return file.size() < kTaskListSizeLimit;
}

QString TrimmedOutputName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // With no dot after the last slash the name has no extension: /a.b/film gives
    // /a.b/film_Trimmed, while /a/film.mp4 gives /a/film_Trimmed.mp4.
    if (dot <= slash)
        return path + QStringLiteral("_Trimmed");
    return path.left(dot) + QStringLiteral("_Trimmed") + path.mid(dot);
}

bool ReadDroppedTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks)
{
    CTimelinesXml reader;
    if (reader.LoadFile(path) == S_OK) {
        QList<platform::xml::Node> elements;
        reader.CollectTimelineNodes(QStringLiteral("timeline"), elements);
        for (const platform::xml::Node &element : std::as_const(elements)) {
            KVN_TimeLine task;
            if (reader.ParseTimeline(element, task) != S_OK)
                break;
            tasks.push_back(std::move(task));
        }
        // A document that loaded counts as read even when no task came out of it, and the older
        // format is then not tried.
        return true;
    }
    return SUCCEEDED(LoadLegacyTaskList(path, tasks));
}

void MakeMediaFileTask(const QString &path, double lengthSeconds, KVN_TimeLine &task)
{
    task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    group.output = TrimmedOutputName(path);
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.video = 1;
    track.audio = 1;
    track.SetClipCount(1);
    KVN_TimeLineClip &clip = track.clips[0];
    clip.start = 0;
    // Seconds become 100 ns units with the fraction cut off: 2.5 gives 25,000,000.
    clip.stop = static_cast<std::int64_t>(lengthSeconds * 10'000'000.0);
    clip.timeFormat = timeline::TimeUnit::Units100ns;
    clip.src = path;
    // Must come before the loop below, which dereferences task.view.
    task.ResetView();
    for (auto *list : {&task.view->timelineFiles, &task.view->mediaLibrary}) {
        *list = std::make_unique<KVN_TimeLineFileList>();
        (*list)->entries.push_back({path, QString()});
    }
}

} // namespace editing
