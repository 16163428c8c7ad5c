/*
 * Turns the join list's rows into the timeline a join runs from, and makes the name and filter
 * offered for the joined file. The first row decides most of it: whether it has streams limits the
 * stream choices, its side files set how many extra groups follow, and its type decides whether a
 * joining task is attached. Each row becomes one whole-file clip, in row order. The rows are not
 * compared with one another here; CheckJoinCompatibility does that.
 */
#include "tasks/JoinJob.h"

#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "media/MediaSubtypes.h"
#include "timeline/TimelineCodes.h"

namespace tasks {

namespace {

constexpr int kJoinMp4Type = 12;

bool joinIsMpeg4Part2(const GUID &subtype)
{
    return subtype == GUID::fromFourCC("MP4V") || subtype == GUID::fromFourCC("mp4v");
}

// Only a first file without such streams changes a choice: with 0 streams -1 becomes 0, while with
// 2 streams both -1 and 2 pass through as they are.
int joinClampChoice(int choice, int streams)
{
    return streams > 0 ? choice : 0;
}

// Start and stop are position markers instead of times, so a clip covers its whole file without
// the duration being known.
void joinWholeFileClip(KVN_TimeLineClip &clip, const QString &source)
{
    clip.src = source;
    clip.timeFormat = timeline::TimeUnit::Position;
    clip.start = timeline::Position::Begin;
    clip.stop = timeline::Position::End;
}

struct JoinTypeFilter
{
    int type;
    const char *extension;
    const char *key;
    const char *name;
};

// A null key marks the type whose name depends on whether the file has video. A type without an
// entry here gets only the all-media filter.
constexpr JoinTypeFilter kJoinTypeFilters[] = {
    {1, "avi", "spl_avi_files", "AVI Files"},
    {2, "asf", nullptr, nullptr}, // by video, below
    {3, "mp3", "spl_mpeg_audio_files", "MPEG Audio Files"},
    {9, "wav", "spl_wave_audio_files", "Wave Audio Files"},
    {10, "h264", "spl_h264_video_es_files", "H264 Video Elementary Files"},
    {11, "mkv", "spl_matroska_files", "Matroska Files"},
    {12, "mp4", "spl_mp4_files", "MP4 Files"},
    {14, "flv", "spl_flv_files", "FLV Files"},
};

} // namespace

std::uint32_t JoinTrackFlags(const JoinRunOptions &options)
{
    std::uint32_t flags = 0;
    if (options.paddingOnMpegTs)
        flags |= timeline::TrackFlag::Mpeg2Padding;
    // The two hint tests exclude each other, and a value of -1 sets neither bit.
    if (options.hintRtp == 0)
        flags |= timeline::TrackFlag::KeepRtpHintTracks;
    if (options.hintRtp == 1)
        flags |= timeline::TrackFlag::WriteRtpHintTracks;
    if (options.keepMpegTsInfo)
        flags |= timeline::TrackFlag::KeepMpeg2TsPids;
    return flags;
}

void BuildJoinTimeline(const std::vector<const JoinFileFacts *> &rows, const QString &output,
                       const JoinStreamChoices &choices, const JoinRunOptions &options, KVN_TimeLine &timeline)
{
    // Clearing comes before the empty check, so a reused timeline loses its old groups even when
    // there are no rows. JoinRun::Start refuses a timeline without groups.
    timeline.SetGroupCount(0);
    if (rows.empty())
        return;
    const JoinFileFacts &first = *rows.front();
    const auto n = static_cast<std::int32_t>(rows.size());

    KVN_TimeLineGroup joined;
    joined.output = output;
    joined.SetTrackCount(1);
    KVN_TimeLineTrack &track = joined.tracks[0];
    track.video = joinClampChoice(choices.video, first.videoStreams);
    track.audio = joinClampChoice(choices.audio, first.audioStreams);
    track.text = joinClampChoice(choices.subtitle, first.subtitleStreams);
    track.flags = JoinTrackFlags(options);
    track.SetClipCount(n);
    for (std::int32_t i = 0; i < n; ++i)
        joinWholeFileClip(track.clips[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(i)]->path);
    timeline.AddGroup(joined);

    // The first file's side files set the number of groups. With three rows and two side files in
    // the first, the timeline gets three groups of three clips each.
    for (qsizetype m = 0; m < first.sideFiles.size(); ++m) {
        KVN_TimeLineGroup side;
        side.output = DeriveCompanionFileName(first.path, first.sideFiles[m], output);
        side.SetTrackCount(1);
        KVN_TimeLineTrack &t = side.tracks[0];
        t.video = 0;
        t.audio = 0;
        // A side file is read as a single text stream, so a choice of -1 or of stream 3 both
        // become 1, and only 0 switches it off.
        t.text = choices.subtitle != 0 ? 1 : 0;
        t.SetClipCount(n);
        for (std::int32_t i = 0; i < n; ++i) {
            const JoinFileFacts &row = *rows[static_cast<std::size_t>(i)];
            // A row with fewer side files still gets a clip, with an empty source, so clip i
            // belongs to row i in every group.
            joinWholeFileClip(t.clips[static_cast<std::size_t>(i)],
                              m < row.sideFiles.size() ? row.sideFiles[m] : QString());
        }
        timeline.AddGroup(side);
    }

    // A task is attached only when no side group was added. MP4 then needs MPEG-4 Part 2 or MPEG
    // video, whereas other types need a first file without GPS chunks.
    if (timeline.groupCount() == 1) {
        const bool joinTask = first.fileType == kJoinMp4Type
                                  ? joinIsMpeg4Part2(first.videoSubtype) || IsMpegSubtype(first.videoSubtype)
                                  : !first.hasGpsChunks;
        if (joinTask) {
            KVN_TimeLineTask task;
            task.type = timeline::TaskType::Joining;
            timeline.groups[0].tasks.push_back(task);
        }
    }
}

// "Trip.AVI" gives "Trip_Joined.avi" with the default word. An empty title drops the underscore
// and an empty extension drops the dot.
QString DefaultJoinTitle(const QString &firstSource)
{
    const QString title = GetFileNamePart(firstSource, true);
    const QString extension = GetFileExtension(firstSource).toLower();
    QString name = title;
    if (!title.isEmpty())
        name += u'_';
    name += GetLocalizedString("spl_joined", "Joined");
    if (!extension.isEmpty())
        name += u'.' + extension;
    return name;
}

QString JoinOutputFilter(int fileType, bool hasVideo, QString &extension)
{
    QString filter;
    for (const JoinTypeFilter &f : kJoinTypeFilters) {
        if (f.type != fileType)
            continue;
        // An extension passed in wins and shows up in the filter: type 1 with an empty one returns
        // "avi", but type 3 with "mp2" keeps "mp2". A type missing from the table leaves it
        // unchanged.
        if (extension.isEmpty())
            extension = QString::fromLatin1(f.extension);
        const QString name = f.key      ? GetLocalizedString(f.key, f.name)
                             : hasVideo ? GetLocalizedString("spl_wm_asf_files", "WM/ASF Files")
                                        : GetLocalizedString("spl_wma_files", "Windows Media Audio Files");
        filter = BuildFileFilter(name, extension);
    }
    // The all-media entry is added for every type, so the filter is never without an entry.
    // Localizing works on the whole string and therefore comes last.
    filter += BuildFileFilter(GetLocalizedString("spl_all_media_files", "All Media Files"), QString()) + u'|';
    LocalizeFilterString(filter);
    return filter;
}

} // namespace tasks
