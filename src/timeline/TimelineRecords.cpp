/*
 * Resizes, deep-copies, compares and completes the tree of timeline records. The records that hold
 * move-only parts are copied by Assign, which works downwards from timeline to groups and view,
 * then to tracks and file lists; plain records such as clips, tasks and markers use ordinary
 * assignment. The count setters and the copying of lists and optional parts share three helpers.
 * Changing a count or assigning replaces elements, so references to the old ones must not be kept.
 */
#include "timeline/TimelineRecords.h"

namespace {

// Replaces the elements of `v` by n freshly constructed ones (none for n <= 0).
template <typename T>
void resetCount(std::vector<T> &v, std::int32_t n)
{
    // Clearing first means that no old element survives, even when the count stays the same: going
    // from 3 to 3 still gives three records with initial values.
    v.clear();
    v.shrink_to_fit();
    if (n > 0)
        v.resize(static_cast<std::size_t>(n));
}

// Copies element by element through Assign, because the records using this cannot be copied by the
// vector itself. The copy is finished before dst is replaced, so an exception on the way leaves
// dst as it was.
template <typename T>
void assignRecords(std::vector<T> &dst, const std::vector<T> &src)
{
    std::vector<T> copy(src.size());
    for (std::size_t i = 0; i < src.size(); ++i)
        copy[i].Assign(src[i]);
    dst = std::move(copy);
}

// The two pointers must be different objects: dst is emptied first, and if it were also src, the
// record would be lost. The callers ensure this by returning early on self-assignment.
template <typename T>
void assignOptional(std::unique_ptr<T> &dst, const std::unique_ptr<T> &src)
{
    dst.reset();
    if (src) {
        dst = std::make_unique<T>();
        dst->Assign(*src);
    }
}

} // namespace

void KVN_TimeLineClip::CopyFrom(const KVN_TimeLineClip &other)
{
    *this = other;
}

bool KVN_TimeLineTask::IsEqual(const KVN_TimeLineTask &other) const
{
    return type == other.type && time == other.time && timeFormat == other.timeFormat;
}

bool KVN_TimeLineClip::IsEqual(const KVN_TimeLineClip &other) const
{
    return start == other.start && stop == other.stop && timeFormat == other.timeFormat && flags == other.flags &&
           video == other.video && audio == other.audio && text == other.text && accuracy == other.accuracy &&
           compatibility == other.compatibility && src == other.src && index == other.index;
}

// The clips do compare their text stream, so a difference in the track's text can still show
// through them. With track texts 1 and 2 and clips left at -2, the tracks are equal before
// CompleteAsRead and unequal after it.
bool KVN_TimeLineTrack::IsEqual(const KVN_TimeLineTrack &other) const
{
    if (video != other.video || audio != other.audio || accuracy != other.accuracy || flags != other.flags ||
        clips.size() != other.clips.size() || compatibility != other.compatibility)
        return false;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (!clips[i].IsEqual(other.clips[i]))
            return false;
    return true;
}

bool KVN_TimeLine::IsEqual(const KVN_TimeLine &other) const
{
    // Equal sizes are established before each loop, here and for tasks and tracks below, because
    // the loops index both sides with the bounds of the first.
    if (groups.size() != other.groups.size())
        return false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const KVN_TimeLineGroup &a = groups[g];
        const KVN_TimeLineGroup &b = other.groups[g];
        if (a.output != b.output || a.outmask != b.outmask || a.outdir != b.outdir || a.out_type != b.out_type ||
            a.tasks.size() != b.tasks.size() || a.tracks.size() != b.tracks.size() ||
            a.compatibility != b.compatibility)
            return false;
        for (std::size_t i = 0; i < a.tasks.size(); ++i)
            if (!a.tasks[i].IsEqual(b.tasks[i]))
                return false;
        for (std::size_t i = 0; i < a.tracks.size(); ++i)
            if (!a.tracks[i].IsEqual(b.tracks[i]))
                return false;
    }
    return true;
}

void KVN_TimeLineTrack::SetClipCount(std::int32_t n)
{
    resetCount(clips, n);
}

void KVN_TimeLineTrack::Assign(const KVN_TimeLineTrack &other)
{
    if (this == &other)
        return;
    video = other.video;
    audio = other.audio;
    text = other.text;
    accuracy = other.accuracy;
    flags = other.flags;
    compatibility = other.compatibility;
    extraVideo = other.extraVideo;
    extraAudio = other.extraAudio;
    extraText = other.extraText;
    clips = other.clips;
}

// The track's own flags are settled before the loop, since each clip takes them over. For video 0
// and audio 1, the track gains AudioOnly (0x10), and a clip with both streams at -2 ends with
// video 0, audio 1 and that flag.
void KVN_TimeLineTrack::CompleteAsRead()
{
    // Only 0 counts as no stream; a stream still at -2 sets no flag. Bits are added and not
    // removed, so choosing a stream later does not clear the mark.
    if (video == timeline::kNoStream)
        flags |= timeline::TrackFlag::AudioOnly;
    if (audio == timeline::kNoStream)
        flags |= timeline::TrackFlag::VideoOnly;
    for (KVN_TimeLineClip &clip : clips) {
        // A clip's own choice stays, including an explicit 0; only -2 is filled in.
        if (clip.video == timeline::kStreamNotSet)
            clip.video = video;
        if (clip.audio == timeline::kStreamNotSet)
            clip.audio = audio;
        if (clip.text == timeline::kStreamNotSet)
            clip.text = text;
        if (clip.compatibility == timeline::Compatibility::Undefined)
            clip.compatibility = compatibility;
        clip.flags |= flags;
        // Unlike the streams, accuracy is overwritten even when the clip had a value of its own.
        clip.accuracy = accuracy;
    }
}

void KVN_TimeLineGroup::SetTaskCount(std::int32_t n)
{
    resetCount(tasks, n);
}

void KVN_TimeLineGroup::SetTrackCount(std::int32_t n)
{
    resetCount(tracks, n);
}

// The tasks and the output fields stay.
void KVN_TimeLineGroup::FreeTracks()
{
    resetCount(tracks, 0);
}

void KVN_TimeLineGroup::Assign(const KVN_TimeLineGroup &other)
{
    if (this == &other)
        return;
    output = other.output;
    outmask = other.outmask;
    outdir = other.outdir;
    out_type = other.out_type;
    compatibility = other.compatibility;
    tasks = other.tasks;
    // Tracks are move-only, so they need the helper, while the tasks above are plain values.
    assignRecords(tracks, other.tracks);
}

void KVN_TimeLineFileList::SetCount(std::int32_t n)
{
    resetCount(entries, n);
}

void KVN_TimeLineFileList::Assign(const KVN_TimeLineFileList &other)
{
    if (this == &other)
        return;
    name = other.name;
    entries = other.entries;
}

// The view object itself stays in place, so pointers to it remain valid, unlike after
// KVN_TimeLine::ResetView.
void KVN_TimeLineView::Clear()
{
    markers.clear();
    markers.shrink_to_fit();
    previewStreams.reset();
    mediaLibrary.reset();
    timelineFiles.reset();
    sliderTime = 0;
    presentation = KVN_TimeLinePresentation();
}

void KVN_TimeLineView::SetMarkerCount(std::int32_t n)
{
    resetCount(markers, n);
}

void KVN_TimeLineView::CopyMarkers(const KVN_TimeLineView &other)
{
    if (this != &other)
        markers = other.markers;
}

void KVN_TimeLineView::Assign(const KVN_TimeLineView &other)
{
    // Without this check, self-assignment would destroy the preview record and both lists before
    // they could be copied.
    if (this == &other)
        return;
    CopyMarkers(other);
    previewStreams.reset();
    if (other.previewStreams)
        previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>(*other.previewStreams);
    assignOptional(mediaLibrary, other.mediaLibrary);
    assignOptional(timelineFiles, other.timelineFiles);
    sliderTime = other.sliderTime;
    presentation = other.presentation;
}

void KVN_TimeLine::AddGroup(const KVN_TimeLineGroup &group)
{
    // Copy first: the argument may be one of this timeline's own groups.
    KVN_TimeLineGroup copy;
    copy.Assign(group);
    // Appending may move the existing groups, so references to them must be fetched again
    // afterwards.
    groups.push_back(std::move(copy));
}

// The view is left untouched.
void KVN_TimeLine::SetGroupCount(std::int32_t n)
{
    resetCount(groups, n);
}

void KVN_TimeLine::ResetView()
{
    view = std::make_unique<KVN_TimeLineView>();
}

void KVN_TimeLine::Assign(const KVN_TimeLine &other)
{
    if (this == &other)
        return;
    assignRecords(groups, other.groups);
    assignOptional(view, other.view);
}

void KVN_TimeLines::SetCount(std::int32_t n)
{
    resetCount(timelines, n);
}

// The version keeps its value.
void KVN_TimeLines::Clear()
{
    resetCount(timelines, 0);
}

// The index path becomes the group's output and the source path the single clip's src; the clip's
// own index field stays empty. Streams remain not set, and the timeline has no view.
KVN_TimeLine MakeIndexationTask(const QString &source, const QString &index)
{
    KVN_TimeLine task;
    task.SetGroupCount(1);
    // This reference holds because the group count is set before it is taken and does not change
    // afterwards.
    KVN_TimeLineGroup &group = task.groups[0];
    group.output = index;
    group.SetTaskCount(1);
    group.tasks[0].type = timeline::TaskType::Indexation;
    group.SetTrackCount(1);
    group.tracks[0].SetClipCount(1);
    group.tracks[0].clips[0].src = source;
    return task;
}
