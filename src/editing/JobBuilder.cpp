/*
 * Turns the edited timeline, held as nested records of tasks, groups, tracks and clips, into the
 * job text or job file written for the edit engine. BuildJobText is the main path: the host fills
 * in the streams, the settings go onto the first group, companion groups are appended, clips that
 * name a project are replaced by clips of its media files, and the result is serialized. The order
 * matters, because companion groups copy the first track's clips while these still have the times
 * and source of the edit. The host answers what only the view knows, and ProjectFile keeps a
 * project after its first read, so the split and the plain expansion can share it.
 */
#include "editing/JobBuilder.h"

#include "contracts/EditEngineApi.h"
#include "core/FileNameUtils.h"
#include "editing/OutputNaming.h"
#include "core/FileSystemUtils.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace editing {

// Each option adds its own bit, so the result does not depend on the order of the tests.
std::uint32_t GetTrackFlagsFromOptions(const TrackFlagOptions &options, std::int32_t sourceType, bool videoIsH264)
{
    std::uint32_t flags = 0;
    if (options.obeySampleTimes)
        flags |= timeline::TrackFlag::ObeySampleTimes;
    if (options.ignoreTrimmingErrors)
        flags |= timeline::TrackFlag::IgnoreTrimmingErrors;
    // A set option is not enough here: the bit stays off for other containers and for MP4 files
    // with other video.
    if (options.disableVideoFrameAlignment && sourceType == media::FileType::Mp4 && videoIsH264)
        flags |= timeline::TrackFlag::DisableFrameAlignment;
    if (options.navigateToInterlacedFields)
        flags |= timeline::TrackFlag::InterlacedFieldsAlignment;
    if (options.keepMpegClosedCaptions)
        flags |= timeline::TrackFlag::KeepMpegClosedCaptions;
    if (options.singleThreadModeMpeg2Encoder)
        flags |= timeline::TrackFlag::SingleThreadMpeg2Encoder;
    if (options.paddingOnMpegTs)
        flags |= timeline::TrackFlag::Mpeg2Padding;
    // One option drives two exclusive bits: 1 writes hint tracks, 0 keeps existing ones, and
    // another value such as the default -1 sets neither.
    if (options.hintRtpOption1 == 1)
        flags |= timeline::TrackFlag::WriteRtpHintTracks;
    if (options.hintRtpOption1 == 0)
        flags |= timeline::TrackFlag::KeepRtpHintTracks;
    if (options.keepMpegTsInfo)
        flags |= timeline::TrackFlag::KeepMpeg2TsPids;
    return flags;
}

// Lays the files end to end: durations of 100 and 50 give the ranges 0 to 100 and 100 to 150. The
// result is in timeline order, which GetClipPieces and placeClipsOnTimeline depend on.
std::vector<TimelineFile> GetGroupClips(const KVN_TimeLineGroup &group, const FindMediaFile &find)
{
    std::vector<TimelineFile> files;
    if (group.tracks.empty())
        return files;
    std::int64_t position = 0;
    for (const KVN_TimeLineClip &clip : group.tracks[0].clips) {
        TimelineFile file;
        // A clip without a known file takes up no room, so the files after it move forward by its
        // length. An empty `find` gives an empty list.
        if (!find || !find(clip.src, file))
            continue;
        file.timelineStart = position;
        file.timelineEnd = position + file.duration;
        position = file.timelineEnd;
        files.push_back(std::move(file));
    }
    return files;
}

// With files at 0 to 100 and 100 to 150, a clip from 80 to 120 gives two pieces: 80 to 100 of the
// first file and 0 to 20 of the second.
std::vector<TimelineFile> GetClipPieces(const std::vector<TimelineFile> &files, std::int64_t start, std::int64_t stop)
{
    std::vector<TimelineFile> pieces;
    for (const TimelineFile &file : files) {
        // Ranges are half-open: a file that ends exactly at `start` or begins exactly at `stop`
        // gives no piece.
        if (file.timelineEnd <= start)
            continue;
        // Stopping here is right only because the files are sorted by their timeline start.
        if (file.timelineStart >= stop)
            break;
        TimelineFile piece = file;
        // A clip that began in an earlier file enters this one at 0; otherwise the file's own
        // start is subtracted to get a time within the file.
        piece.fileStart = start < file.timelineStart ? 0 : start - file.timelineStart;
        piece.fileEnd = stop < file.timelineEnd ? stop - file.timelineStart : file.duration;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The clips must hold timeline positions on entry and hold times within their files afterwards, so
// a second expansion of the same group would cut at wrong places.
void ExpandGroupClips(KVN_TimeLineGroup &group, const std::vector<TimelineFile> &files)
{
    if (group.tracks.empty())
        return;
    std::vector<KVN_TimeLineClip> expanded;
    // Clips are collected in a new list because one clip can become several. A clip that touches
    // no file yields none, so an empty `files` empties the track.
    for (const KVN_TimeLineClip &clip : group.tracks[0].clips) {
        for (const TimelineFile &piece : GetClipPieces(files, clip.start, clip.stop)) {
            KVN_TimeLineClip part;
            // The copy carries over the clip's other fields; just the times, source and index are
            // then set for the file.
            part.CopyFrom(clip);
            part.start = piece.fileStart;
            part.stop = piece.fileEnd;
            part.src = piece.path;
            part.index = piece.indexPath;
            expanded.push_back(std::move(part));
        }
    }
    group.tracks[0].clips = std::move(expanded);
}

void ExpandTimelineClips(KVN_TimeLine &timeline, const std::vector<TimelineFile> &files)
{
    if (!timeline.groups.empty() && !timeline.groups[0].tracks.empty())
        ExpandGroupClips(timeline.groups[0], files);
}

void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<TimelineFile> &files)
{
    for (KVN_TimeLine &timeline : root.timelines)
        ExpandTimelineClips(timeline, files);
}

void AddSecondCameraTask(KVN_TimeLines &root, std::size_t index, const QString &secondOutput,
                         const KVN_TimeLine &project, const FindMediaFile &find)
{
    if (index >= root.timelines.size() || root.timelines[index].groups.empty())
        return;
    KVN_TimeLine second;
    // The copy is taken before either group is expanded, since both cameras need the clips at
    // their timeline times.
    second.AddGroup(root.timelines[index].groups[0]);
    second.groups[0].output = secondOutput;
    // Inserting can move the tasks in memory, so the loop below reaches them by index and keeps no
    // reference from before.
    root.timelines.insert(root.timelines.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(second));
    // Task `index` takes the files of project group 0 and the task after it those of group 1; a
    // project with a single group leaves the second task unexpanded.
    for (std::size_t camera = 0; camera < 2 && camera < project.groups.size(); ++camera)
        ExpandGroupClips(root.timelines[index + camera].groups[0], GetGroupClips(project.groups[camera], find));
}

namespace {

// Clips that each name their own file, at that file's times, moved to the project's timeline
// times by where their files lie on it (`files`, in timeline order); clips that already name the
// project stay. A file on the timeline more than once is matched from the last match on.
void placeClipsOnTimeline(KVN_TimeLineGroup &group, const QString &projectPath, const std::vector<TimelineFile> &files)
{
    if (group.tracks.empty())
        return;
    // Where the last match was found. It stays on that file, not after it, so several clips in a
    // row cut from one file all match the same place.
    std::size_t from = 0;
    for (KVN_TimeLineClip &clip : group.tracks[0].clips) {
        if (clip.src == projectPath)
            continue;
        const auto named = [&clip](const TimelineFile &file) { return file.path == clip.src; };
        auto file = std::find_if(files.begin() + static_cast<std::ptrdiff_t>(from), files.end(), named);
        // Nothing from the last match on: the clip may come from an earlier file, so the whole
        // list is searched once more.
        if (file == files.end())
            file = std::find_if(files.begin(), files.end(), named);
        // A clip whose file is not on the project's timeline keeps its own name and times.
        if (file == files.end())
            continue;
        from = static_cast<std::size_t>(file - files.begin());
        // A clip from 10 to 30 of a file that starts at 100 on the timeline becomes 110 to 130.
        clip.start += file->timelineStart;
        clip.stop += file->timelineStart;
        clip.src = projectPath;
        // The index belonged to the media file, and the clip now names the project.
        clip.index.clear();
    }
}

bool contains(const std::vector<std::int32_t> &list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A group with one track whose clips repeat the times of `model` from `source`.
KVN_TimeLineGroup companionGroup(const KVN_TimeLineTrack &model, const QString &source, std::int32_t text)
{
    KVN_TimeLineGroup group;
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    // A companion carries no picture or sound, just the text stream when `text` is 1.
    track.video = 0;
    track.audio = 0;
    track.text = text;
    for (const KVN_TimeLineClip &clip : model.clips) {
        // A fresh clip and not a copy: the model's index and flags are left behind, as they belong
        // to the model's source.
        KVN_TimeLineClip copy;
        copy.start = clip.start;
        copy.stop = clip.stop;
        copy.timeFormat = clip.timeFormat;
        copy.src = source;
        track.clips.push_back(std::move(copy));
    }
    return group;
}

} // namespace

void AddSubtitleOutputGroup(KVN_TimeLine &timeline, const CMediaTypeChecker &probe, const EditingStreams &streams)
{
    if (!streams.exists || timeline.groups.empty() || timeline.groups[0].tracks.empty() ||
        timeline.groups[0].tracks[0].clips.empty() || probe.GetSubtitleStreamCount() <= 0 || streams.subtitles.empty())
        return;
    KVN_TimeLineGroup &first = timeline.groups[0];
    const QString source = first.tracks[0].clips[0].src;
    // The group is made as soon as some subtitle stream is ticked, but its text is on only when
    // stream 0 is among them.
    KVN_TimeLineGroup group = companionGroup(first.tracks[0], source, contains(streams.subtitles, 0) ? 1 : 0);
    const QString companion = GetFolderPart(source) + GetFileNamePart(source, true) + QStringLiteral(".srt");
    const QString name = DeriveCompanionFileName(source, companion, first.output);
    // Without a derived name the group keeps the output it was created with.
    if (!name.isEmpty())
        group.output = name;
    group.out_type = 15;
    // The first output gives up its text to the companion group. This has to precede the append,
    // which can move the groups and leave `first` dangling.
    first.tracks[0].text = 0;
    timeline.groups.push_back(std::move(group));
}

void AddCompanionOutputs(KVN_TimeLine &timeline, const CMediaTypeChecker &probe, const EditingStreams &streams)
{
    if (!streams.exists || timeline.groups.empty())
        return;
    // The subtitle group goes in first, so the side files' groups follow it.
    AddSubtitleOutputGroup(timeline, probe, streams);
    if (probe.GetSideFileCount() <= 0 || timeline.groups[0].tracks.empty() ||
        timeline.groups[0].tracks[0].clips.empty())
        return;
    const QString output = timeline.groups[0].output;
    // For a project the clips name the project file or its parts, so the name the side files are
    // matched against comes from the probe.
    const QString source = probe.GetFileType() == media::FileType::TimelineProject
                               ? probe.GetTimelineSourcePath()
                               : timeline.groups[0].tracks[0].clips[0].src;
    for (int i = 0; i < probe.GetSideFileCount(); ++i) {
        // Unticked side files get a group too, with its text set to 0.
        const QString sideFile = probe.GetSideFilePath(i);
        // The model track is read afresh: appending may move the groups.
        KVN_TimeLineGroup group =
            companionGroup(timeline.groups[0].tracks[0], sideFile, contains(streams.sideFiles, i) ? 1 : 0);
        const QString name = DeriveCompanionFileName(source, sideFile, output);
        if (!name.isEmpty())
            group.output = name;
        timeline.groups.push_back(std::move(group));
    }
}

HRESULT SetDataStreamParams(KVN_TimeLines &root, const QByteArray &gpsMediaType, const EditingStreams &streams,
                            platform::graph::IModuleConfig *engine)
{
    const bool counts = !gpsMediaType.isEmpty() && !streams.subtitles.empty();
    // The tracks are set before the engine is looked at, so they are changed even when E_POINTER
    // is returned. Companion groups are included, which replaces the text values given to them
    // earlier.
    for (KVN_TimeLine &timeline : root.timelines)
        for (KVN_TimeLineGroup &group : timeline.groups)
            for (KVN_TimeLineTrack &track : group.tracks)
                track.text = counts ? 1 : 0;
    if (!engine)
        return E_POINTER;
    const platform::Variant value(platform::ByteRef{counts ? static_cast<std::size_t>(gpsMediaType.size()) : 0,
                                                    counts ? gpsMediaType.constData() : nullptr});
    return engine->SetValue(&editengine::Param::DataStreamType, &value);
}

HRESULT SetSmartModeCodecParams(bool frameAccuracyOn, const QString &codecMode1, const QString &codecMode0,
                                platform::graph::IModuleConfig *engine)
{
    HRESULT hr = S_OK;
    if (!frameAccuracyOn || !engine)
        return hr;
    // An empty text is skipped, so this call leaves that engine setting as it was.
    if (!codecMode1.isEmpty()) {
        const platform::Variant text(codecMode1);
        hr = engine->SetValue(&editengine::Param::SmartCodecMode1, &text);
    }
    if (!codecMode0.isEmpty()) {
        const platform::Variant text(codecMode0);
        hr = engine->SetValue(&editengine::Param::SmartCodecMode0, &text);
    }
    return hr;
}

KVN_TimeLine MakeFragmentTask(const FragmentSpec &fragment)
{
    KVN_TimeLine timeline;
    timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups[0];
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    track.SetClipCount(1);
    KVN_TimeLineClip &clip = track.clips[0];
    clip.start = fragment.start;
    clip.stop = fragment.stop;
    clip.timeFormat = 0;
    clip.flags = fragment.audioSilence ? timeline::TrackFlag::AudioSilence : 0;
    clip.src = fragment.sourcePath;
    clip.index = fragment.indexPath;
    track.flags = fragment.trackFlags;
    track.accuracy = fragment.accuracy;
    group.output = fragment.outputName;
    // Format 0 means none was chosen, and the group keeps its default type.
    if (fragment.outputFormat != 0)
        group.out_type = fragment.outputFormat;
    return timeline;
}

QString WriteJobText(const KVN_TimeLines &root, QString *errorText)
{
    QString text;
    // Text from a refused write is dropped, so the caller gets either the whole job or an empty
    // string.
    return WriteTimelinesText(root, text, nullptr, errorText) ? text : QString();
}

QString GetTempJobFileName()
{
    const QString path = MakeTempFileName(QStringLiteral(".tmp"));
    if (path.isEmpty())
        return QString();
    // O_EXCL makes the open fail if the name is already taken, even by a symbolic link, so no
    // existing file is reused; mode 0600 limits access to the user. The file stays after the close
    // to hold the name, and the caller has to remove it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    ::close(fd);
    return path;
}

QString WriteJobFile(const KVN_TimeLines &root, QString *errorText)
{
    const QString path = GetTempJobFileName();
    // This failure comes before there is a writer, so `errorText` is left untouched.
    if (path.isEmpty())
        return QString();
    CTimelinesXml writer;
    if (FAILED(writer.Save(path, root, nullptr, true))) {
        if (errorText)
            *errorText = writer.GetErrorText();
        QFile::remove(path);
        return QString();
    }
    return path;
}

} // namespace editing

namespace editing {

void SplitTwoCameraTask(KVN_TimeLines &root, std::size_t index, const QString &projectPath, const QString &secondOutput,
                        const KVN_TimeLine &project, const FindMediaFile &find)
{
    if (index >= root.timelines.size() || root.timelines[index].groups.empty() || project.groups.empty())
        return;
    // Each camera's task is cut at the same timeline times from its own group's files.
    placeClipsOnTimeline(root.timelines[index].groups[0], projectPath, GetGroupClips(project.groups[0], find));
    // Has to follow the placing: the second task is a copy of this group, and both are expanded by
    // timeline position.
    AddSecondCameraTask(root, index, secondOutput, project, find);
}

const KVN_TimeLine *ProjectFile::timeline()
{
    if (!m_read) {
        // Set before the attempt, so a file that could not be read is not tried again.
        m_read = true;
        CTimelinesXml reader;
        // Read into a local first, so a failed read leaves no half-filled project behind.
        KVN_TimeLine project;
        if (!m_path.isEmpty() && reader.LoadFile(m_path) == S_OK && reader.ReadTimeline(project) == S_OK)
            m_timeline = std::move(project);
    }
    // The pointer leads into this object and is valid as long as the object lives.
    return m_timeline ? &*m_timeline : nullptr;
}

bool SplitByCameras(KVN_TimeLines &root, std::size_t index, ProjectFile &project, const QString &secondOutput,
                    IJobHost &host)
{
    if (index >= root.timelines.size() || root.timelines[index].groups.empty() || !host.HasTwoCameraItem())
        return false;
    const KVN_TimeLine *cameras = project.timeline();
    // Two cameras need two project groups; the root has not been touched up to here, so the caller
    // can still expand the task as a plain one.
    if (!cameras || cameras->groupCount() < 2)
        return false;
    const FindMediaFile find = [&host](const QString &path, TimelineFile &file) {
        return host.FindMediaFile(path, file);
    };
    SplitTwoCameraTask(root, index, project.path(), secondOutput, *cameras, find);
    (void)host.CopyCameraStreamSelection(root, index);
    return true;
}

QString BuildJobText(KVN_TimeLines &root, const JobSettings &settings, IJobHost &host, QString *errorText)
{
    if (root.timelines.empty() || root.timelines[0].groups.empty() || root.timelines[0].groups[0].tracks.empty())
        return QString();
    {
        KVN_TimeLineGroup &group = root.timelines[0].groups[0];
        KVN_TimeLineTrack &track = group.tracks[0];
        // The selection is copied before the check for ticked streams; either one can end the
        // build with an empty text and no message.
        if (!host.CopyStreamSelection(track) || host.CheckStreamsSelected())
            return QString();
        if (settings.outputFormat != 0)
            group.out_type = settings.outputFormat;
        // Has to be set before the companion outputs are added, as their names are derived from
        // it.
        group.output = settings.outputFileName;
        track.flags = settings.trackFlags;
        track.accuracy = settings.accuracy;
        host.ApplyTrimMode(group);
    }
    const EditingStreams streams = host.GetEditingStreams();
    // Done before the split and the expansion, while the clips still have the edit's times. The
    // second camera's task copies just the first group, so companions stay with the first task.
    if (settings.probe)
        AddCompanionOutputs(root.timelines[0], *settings.probe, streams);

    const FindMediaFile find = [&host](const QString &path, TimelineFile &file) {
        return host.FindMediaFile(path, file);
    };
    const auto &clips = root.timelines[0].groups[0].tracks[0].clips;
    // Copied by value, since the split or the expansion below replaces these clips.
    const QString clipProject = clips.empty() ? QString() : clips[0].src;
    const QString projectPath = settings.projectPath.isEmpty() ? clipProject : settings.projectPath;
    if (settings.probe && settings.probe->GetFileType() == media::FileType::TimelineProject) {
        ProjectFile project(projectPath);
        // Has an empty path when the clips name the edited project, so that one file is not read a
        // second time.
        ProjectFile clipsProject(clipProject == projectPath ? QString() : clipProject);
        if (!SplitByCameras(root, 0, project, SwapCameraTag(settings.outputFileName), host)) {
            // The clips' own project, read once: the edited project when they name it.
            const KVN_TimeLine *expanding = clipProject == projectPath ? project.timeline() : clipsProject.timeline();
            KVN_TimeLine &first = root.timelines[0];
            // Group i is expanded by the files of project group i; groups beyond the project's
            // count, or all of them when the project could not be read, keep their clips.
            for (std::size_t i = 0; expanding && i < expanding->groups.size() && i < first.groups.size(); ++i)
                ExpandGroupClips(first.groups[i], GetGroupClips(expanding->groups[i], find));
        }
    }
    // Runs last so that it also reaches the second camera's task. Without a media type the text
    // values set above stand.
    if (!settings.gpsMediaType.isEmpty())
        SetDataStreamParams(root, settings.gpsMediaType, streams, settings.engine);
    return WriteJobText(root, errorText);
}

} // namespace editing
