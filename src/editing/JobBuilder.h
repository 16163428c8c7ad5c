#pragma once

#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CMediaTypeChecker;
namespace platform::graph {
class IModuleConfig;
}

namespace editing {

// The options behind the track flag bits (Control menu items and view options).
struct TrackFlagOptions
{
    bool obeySampleTimes = false;      // item 32774
    bool ignoreTrimmingErrors = false; // item 32904
    bool disableVideoFrameAlignment = false;
    bool navigateToInterlacedFields = false;
    bool keepMpegClosedCaptions = false;
    bool singleThreadModeMpeg2Encoder = false;
    bool paddingOnMpegTs = false;
    std::int32_t hintRtpOption1 = -1;
    bool keepMpegTsInfo = false;
};

// The track flag bits of every task; DisableFrameAlignment only for an MP4 source whose video is H.264.
std::uint32_t GetTrackFlagsFromOptions(const TrackFlagOptions &options, std::int32_t sourceType, bool videoIsH264);

// One media file of a timeline with its place on it (100-ns units).
struct TimelineFile
{
    QString path;
    QString indexPath;
    std::int64_t duration = 0;
    std::int64_t timelineStart = 0;
    std::int64_t timelineEnd = 0;
    std::int64_t fileStart = 0; // of a piece: within the file
    std::int64_t fileEnd = 0;
};
// The view's media file of a path (matched without regard to case): path, index path and duration.
using FindMediaFile = std::function<bool(const QString &path, TimelineFile &file)>;

// The files under the clips of a group's first track with the running sum of their durations;
// clips whose source is not a known media file are left out.
std::vector<TimelineFile> GetGroupClips(const KVN_TimeLineGroup &group, const FindMediaFile &find);
// The parts of a clip from start to stop (timeline positions), one per file it touches.
std::vector<TimelineFile> GetClipPieces(const std::vector<TimelineFile> &files, std::int64_t start, std::int64_t stop);
// Replaces the clips of the group's first track by per-file clips.
void ExpandGroupClips(KVN_TimeLineGroup &group, const std::vector<TimelineFile> &files);
void ExpandTimelineClips(KVN_TimeLine &timeline, const std::vector<TimelineFile> &files);
void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<TimelineFile> &files);
// Splits the task at `index` of the root by the cameras of a two-camera project: a copy of its
// first group, named `secondOutput`, follows it as the second camera's task; the first group of
// each is expanded by the files of its camera's project group (the project's first two groups).
void AddSecondCameraTask(KVN_TimeLines &root, std::size_t index, const QString &secondOutput,
                         const KVN_TimeLine &project, const FindMediaFile &find);
// The same split for a task whose clips name the first camera's files at their own times (or the
// project `projectPath` at its timeline times): the clips are first placed on the project's timeline
// by where the first camera's files lie on it.
void SplitTwoCameraTask(KVN_TimeLines &root, std::size_t index, const QString &projectPath, const QString &secondOutput,
                        const KVN_TimeLine &project, const FindMediaFile &find);

// The streams ticked for editing; `exists` false while there is no stream selection.
struct EditingStreams
{
    bool exists = false;
    std::vector<std::int32_t> subtitles; // 0-based subtitle streams of the source
    std::vector<std::int32_t> sideFiles; // ticked side files, by the probe's side-file index
};

// The subtitle output of a source with subtitle streams: a ".srt" group beside the first output.
void AddSubtitleOutputGroup(KVN_TimeLine &timeline, const CMediaTypeChecker &probe, const EditingStreams &streams);
// The subtitle output and one group per side file of the source.
void AddCompanionOutputs(KVN_TimeLine &timeline, const CMediaTypeChecker &probe, const EditingStreams &streams);
// Sets every track's text stream to 1 when a GPS data stream is carried (a media type and a ticked
// subtitle), else 0, and hands the media type (an empty block when not carried) to the engine.
HRESULT SetDataStreamParams(KVN_TimeLines &root, const QByteArray &gpsMediaType, const EditingStreams &streams,
                            platform::graph::IModuleConfig *engine);
// With frame accuracy on, the smart-mode codec texts that are not empty go to the engine; the last
// setting's result, S_OK when nothing was set.
HRESULT SetSmartModeCodecParams(bool frameAccuracyOn, const QString &codecMode1, const QString &codecMode0,
                                platform::graph::IModuleConfig *engine);

// One fragment to save as its own output.
struct FragmentSpec
{
    std::int64_t start = 0;
    std::int64_t stop = 0;
    bool audioSilence = false;
    QString sourcePath;
    QString indexPath;
    QString outputName;
    std::int32_t outputFormat = 0;
    std::uint32_t trackFlags = 0;
    std::int32_t accuracy = 0;
};
// A timeline of one group, one track and one clip for the fragment; the caller fills the streams
// and applies the trimming mode.
KVN_TimeLine MakeFragmentTask(const FragmentSpec &fragment);

// The job as timelines text without a byte-order mark; empty with the writer's message on a refusal.
QString WriteJobText(const KVN_TimeLines &root, QString *errorText);
// A new empty file for a job in the user's temporary folder, created exclusively; empty on failure.
QString GetTempJobFileName();
// Writes the job into a new temporary file (with the byte-order mark) and returns its path; on a
// refusal nothing is left behind, the path is empty and `errorText` holds the writer's message.
QString WriteJobFile(const KVN_TimeLines &root, QString *errorText);

} // namespace editing

namespace editing {

// What building a job needs of the main view; the view implements it.
class IJobHost
{
public:
    virtual ~IJobHost() = default;
    // Copies the stream selection into the track; false when that fails.
    virtual bool CopyStreamSelection(KVN_TimeLineTrack &track) = 0;
    // Copies the stream selection into the two tasks of a two-camera job that start at timeline
    // `first` of the root, the chosen entries naming cameras; false when that fails.
    virtual bool CopyCameraStreamSelection(KVN_TimeLines &root, std::size_t first) = 0;
    // True when no stream is ticked (the user was told) and the job must not be built.
    virtual bool CheckStreamsSelected() = 0;
    // The trimming-mode step on an output group.
    virtual void ApplyTrimMode(KVN_TimeLineGroup &group) = 0;
    virtual EditingStreams GetEditingStreams() = 0;
    virtual bool FindMediaFile(const QString &path, TimelineFile &file) = 0;
    // The edited timeline holds a two-camera item.
    virtual bool HasTwoCameraItem() = 0;
};

// A timeline project's file, read at the first need and then kept: one operation holds one, so the
// file is read at most once however often the operation builds. GUI thread.
class ProjectFile
{
public:
    explicit ProjectFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    // The project as read; null without a path or when the file cannot be read.
    const KVN_TimeLine *timeline();

private:
    QString m_path;
    bool m_read = false;
    std::optional<KVN_TimeLine> m_timeline;
};

// A two-camera edit's task split by its cameras: when the edit holds a two-camera item (asked
// first, so that only then is the file read) and the project has two groups or more, the task at
// `index` is split (SplitTwoCameraTask, the second camera's task named `secondOutput`) and each
// camera's task takes its streams from the host. False, the root unchanged, otherwise.
bool SplitByCameras(KVN_TimeLines &root, std::size_t index, ProjectFile &project, const QString &secondOutput,
                    IJobHost &host);

// The view's values a single-output job takes.
struct JobSettings
{
    QString outputFileName;
    std::int32_t outputFormat = 0;
    std::uint32_t trackFlags = 0;
    std::int32_t accuracy = 0;
    const CMediaTypeChecker *probe = nullptr; // the source's
    QByteArray gpsMediaType;                  // of a source with a GPS data stream; empty otherwise
    platform::graph::IModuleConfig *engine = nullptr;
    // The edited project of a timeline-project source, whose clips may each name their own file;
    // empty to take the project from the first clip.
    QString projectPath;
};

// The single-output job of the edited timeline (timeline 0 of `root`) as timelines text; empty
// when none can be built (with the writer's message in `errorText` when it refused a path).
QString BuildJobText(KVN_TimeLines &root, const JobSettings &settings, IJobHost &host, QString *errorText);

} // namespace editing
