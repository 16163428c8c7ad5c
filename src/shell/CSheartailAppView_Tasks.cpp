/*
 * Turns the state of the editor into timeline records. ReadTimelineFromSlider takes the clips from
 * the timeline control, BuildTimelinesFromEditor adds library files, streams, output and accuracy,
 * and BuildBatchTask makes a single checked task of the result. Stream choices come as indexes
 * from 0 but are stored in tracks from 1, where 0 means no stream. The other helpers collect
 * output fragments, check indexes, sum the kept time and give the project as text.
 */
#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "timeline/CTimelinesXml.h"

#include <algorithm>

// The current edit as timeline records: the timelines of projects and previews, batch tasks, the
// streams chosen for an output, the control's fragments and the index check of a task.

namespace {

constexpr std::int32_t kTimelineSourceType = 20;

} // namespace

// Prepares one timeline with one group and one track before the control fills it. Without a
// control this frame stays, so callers must still check for clips.
void CSheartailAppView::ReadTimelineFromSlider(KVN_TimeLines &root)
{
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    timeline.ResetView();
    if (const ISliderControl *slider = TimelineControl()) {
        // The control sizes the arrays on the first call and fills them on the second.
        (void)slider->FillTimeline(timeline);
        (void)slider->FillTimeline(timeline);
    }
}

bool CSheartailAppView::BuildTimelinesFromEditor(KVN_TimeLines &root)
{
    if (!m_sourcePath.isEmpty()) {
        ReadTimelineFromSlider(root);
    } else {
        // With no source there is nothing to read from the control, so no group is made here and
        // the group part below is skipped for a fresh root.
        root.SetCount(1);
        root.timelines[0].ResetView();
    }
    KVN_TimeLine &timeline = root.timelines[0];
    // The view is dereferenced next, so it is made here if the control's fill left none.
    if (!timeline.view)
        timeline.ResetView();
    KVN_TimeLineView &view = *timeline.view;

    view.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    for (const MediaLibraryItemInfo &item : m_mediaLibraryItems)
        view.mediaLibrary->entries.push_back({item.m_path, item.GetIndexPath()});

    if (HasEditingStreamSelection()) {
        view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
        view.previewStreams->video = GetPreviewStreamIndex(0);
        view.previewStreams->audio = GetPreviewStreamIndex(1);
        view.previewStreams->text = GetPreviewStreamIndex(2);
    }

    if (!timeline.groups.empty()) {
        KVN_TimeLineGroup &group = timeline.groups[0];
        // Format 0 leaves the group's output type as it was read; it is also the one format for
        // which ApplyTrimModeToTask sets a compatibility.
        if (m_outputFormat != 0)
            group.out_type = m_outputFormat;
        group.output = m_outputFileName;
        if (group.tracks.empty())
            group.SetTrackCount(1);
        KVN_TimeLineTrack &track = group.tracks[0];
        FillTaskStreamSelection(track);
        track.flags = GetTrackFlagsFromOptions();
        track.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
        ApplyTrimModeToTask(group);
        if (m_sourceProbe.GetFileType() != kTimelineSourceType)
            AddCompanionOutputs(timeline);
    }

    view.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    if (ISliderControl *slider = TimelineControl()) {
        // The file list comes from the control's own XML, one entry for each clip, so a file used
        // by two clips is listed twice. If the text cannot be parsed, the list stays empty.
        CTimelinesXml reader;
        KVN_TimeLine parsed;
        if (reader.LoadString(slider->GetTimelineXml()) == S_OK && SUCCEEDED(reader.ReadTimeline(parsed)) &&
            !parsed.groups.empty() && !parsed.groups[0].tracks.empty()) {
            for (const KVN_TimeLineClip &clip : parsed.groups[0].tracks[0].clips)
                view.timelineFiles->entries.push_back({clip.src, clip.index});
        }
    }

    view.presentation.mode = m_SwitchMarkersType ? timeline::PresentationMode::Keep : timeline::PresentationMode::Cut;
    return true;
}

// Returns true if a source is open and the first track has at least one clip. The task is filled
// before these checks, so after false it may hold a partial result and should not be queued.
bool CSheartailAppView::BuildBatchTask(KVN_TimeLine &task, bool askName, bool showMessages)
{
    KVN_TimeLines root;
    BuildTimelinesFromEditor(root);
    std::vector<editing::TimelineFile> files;
    GetTimelineClips(files);
    // Clips are expanded before the copy below, so the task receives the expanded ones.
    ExpandClipsOfTasks(root, files);
    task.Assign(root.timelines[0]);

    if (m_sourcePath.isEmpty())
        return false;

    if (m_outputFileName.isEmpty() && askName) {
        QString name;
        if (!SetOutputFileName(name))
            return false;
        m_outputFileName = name;
    }

    if (task.groups.empty())
        task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    if (m_outputFormat != 0)
        group.out_type = m_outputFormat;
    // The name is stored again because it may have been entered just above, after the timeline was
    // built.
    group.output = m_outputFileName;
    if (m_outputFormat == 0)
        ApplyTrimModeToTask(group);

    if (!group.tracks.empty() && !group.tracks[0].clips.empty())
        return true;
    if (showMessages)
        ShowNoTimeIntervalWarning();
    return false;
}

// Writes the chosen streams by output mode: 0 takes video, audio and text with all further
// streams, while 2, 1 and 3 take just the first video, audio or text stream. With no selection it
// returns false and leaves the track alone.
bool CSheartailAppView::FillTaskStreamSelection(KVN_TimeLineTrack &track)
{
    if (!HasEditingStreamSelection())
        return false;
    const std::int32_t mode = m_outputStreamMode;
    const auto fill = [](const std::vector<std::int32_t> &selected, std::int32_t &first, std::vector<std::int32_t> &more,
                         bool takeFurther) {
        if (selected.empty())
            return;
        // The shift to counting from 1 keeps 0 free for no stream. Selected indexes 0 and 2 give
        // first = 1 and, in mode 0, a further stream 3.
        first = selected[0] + 1;
        if (takeFurther)
            for (std::size_t i = 1; i < selected.size(); ++i)
                more.push_back(selected[i] + 1);
    };
    // Everything is cleared first, so kinds that the mode leaves out, or that have no selection,
    // end up as 0 with empty lists.
    track.video = track.audio = track.text = 0;
    track.extraVideo.clear();
    track.extraAudio.clear();
    track.extraText.clear();
    if (mode == 0 || mode == 2)
        fill(GetEditingStreams(0), track.video, track.extraVideo, mode == 0);
    if (mode == 0 || mode == 1)
        fill(GetEditingStreams(1), track.audio, track.extraAudio, mode == 0);
    if (mode == 0 || mode == 3)
        fill(GetEditingStreams(2), track.text, track.extraText, mode == 0);
    return true;
}

// Appends to out without clearing it. With both flags set, kept and cut intervals come together in
// the control's order; an interval that cannot be read is skipped.
void CSheartailAppView::GetOutputFragments(std::vector<SliderIntervalInfo> &out, bool takeKept, bool takeCut)
{
    const ISliderControl *slider = TimelineControl();
    if (!slider)
        return;
    const std::int32_t count = slider->GetIntervalCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SliderIntervalInfo fragment;
        if (FAILED(slider->GetInterval(i, fragment)))
            continue;
        if ((takeKept && fragment.kept != 0) || (takeCut && fragment.kept == 0))
            out.push_back(fragment);
    }
}

// False for a timeline without clips, or when an MPEG item that wants an index has a clip with
// none. A clip whose file is not in the library does not count against the result.
bool CSheartailAppView::TimelineHasAllIndexes(const KVN_TimeLine &timeline)
{
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return false;
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips) {
        const MediaLibraryItemInfo *item = FindMediaFileByPath(clip.src);
        if (item && IsMpegItem(*item) && item->m_indexWanted != 0 && clip.index.isEmpty())
            return false;
    }
    return true;
}

int CSheartailAppView::GetTrimModeForTask() const
{
    // The probe is asked only while a source is loaded; otherwise the mode is 0.
    return m_sourceLoaded && m_sourceProbe.IsXblbVideo() ? 2 : 0;
}

void CSheartailAppView::ApplyTrimModeToTask(KVN_TimeLineGroup &group) const
{
    // A set output format or a group without tracks keeps its compatibility values. Otherwise the
    // group and its first track get the same one.
    if (group.tracks.empty() || m_outputFormat != 0)
        return;
    group.compatibility = GetTrimModeForTask();
    group.tracks[0].compatibility = group.compatibility;
}

bool CSheartailAppView::IsMpegItem(const MediaLibraryItemInfo &item) const
{
    return item.m_probe.IsMpegWithVideo() || item.m_probe.IsMpegAudio();
}

// ---- kept duration, whole-file clips, two-camera streams and the project text ----

std::int64_t CSheartailAppView::GetKeptDuration()
{
    // Sums stop minus start over the clips of the first track: clips 0 to 10 and 20 to 25 give 15.
    // With no clip it shows the warning and returns 0.
    KVN_TimeLines root;
    ReadTimelineFromSlider(root);
    std::int64_t total = 0;
    bool anyClip = false;
    if (root.timelineCount() > 0 && !root.timelines[0].groups.empty() && !root.timelines[0].groups[0].tracks.empty()) {
        for (const KVN_TimeLineClip &clip : root.timelines[0].groups[0].tracks[0].clips) {
            total += clip.stop - clip.start;
            anyClip = true;
        }
    }
    if (!anyClip) {
        ShowNoTimeIntervalWarning();
        return 0;
    }
    return total;
}

// Adds one clip for each file, from 0 to its full duration. It stops at the first file missing
// from the library, and the clips added before it stay in the vector.
bool CSheartailAppView::AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                               const std::vector<std::pair<QString, QString>> &files)
{
    for (const auto &[path, indexPath] : files) {
        const MediaLibraryItemInfo *item = FindMediaFileByPath(path);
        if (!item)
            return false;
        KVN_TimeLineClip clip;
        clip.start = 0;
        clip.stop = item->m_probe.GetDuration();
        clip.flags = 0;
        clip.src = path;
        clip.index = indexPath;
        clips.push_back(std::move(clip));
    }
    return true;
}

// Spreads one stream choice over the timelines of two cameras. Unlike FillTaskStreamSelection, it
// does not zero the stream fields first, so a kind that is not chosen keeps its earlier value.
bool CSheartailAppView::FillTimelineStreamSelection(KVN_TimeLines &root)
{
    if (!HasEditingStreamSelection() || root.timelineCount() < 1)
        return false;
    // The first track of each of the two timelines (the second may be missing).
    std::array<KVN_TimeLineTrack *, 2> tracks{};
    for (std::size_t i = 0; i < tracks.size() && i < static_cast<std::size_t>(root.timelineCount()); ++i) {
        KVN_TimeLine &timeline = root.timelines[i];
        if (!timeline.groups.empty() && !timeline.groups[0].tracks.empty())
            tracks[i] = &timeline.groups[0].tracks[0];
    }
    const std::int32_t mode = m_outputStreamMode;
    const auto selects = [](const std::vector<std::int32_t> &selected, std::int32_t camera) {
        return std::find(selected.begin(), selected.end(), camera) != selected.end();
    };
    const std::vector<std::int32_t> video = GetEditingStreams(0);
    // Here the index picks the camera, not a stream within a file: 0 sets the first timeline's
    // track and 1 the second's. Both get the value 1, so choosing {1} changes the second track
    // alone.
    if (!video.empty() && (mode == 0 || mode == 2)) {
        if (tracks[0] && selects(video, 0))
            tracks[0]->video = 1;
        if (tracks[1] && selects(video, 1))
            tracks[1]->video = 1;
    }
    // Audio and text follow the choice of index 0 and go to both tracks alike; other chosen
    // indexes have no effect.
    const auto bothFromFirst = [&](int kind, std::int32_t KVN_TimeLineTrack::*field) {
        if (!selects(GetEditingStreams(kind), 0))
            return;
        for (KVN_TimeLineTrack *track : tracks)
            if (track)
                track->*field = 1;
    };
    if (mode == 0 || mode == 1)
        bothFromFirst(1, &KVN_TimeLineTrack::audio);
    if (mode == 0 || mode == 3)
        bothFromFirst(2, &KVN_TimeLineTrack::text);
    for (KVN_TimeLineTrack *track : tracks) {
        if (!track)
            continue;
        track->extraVideo.clear();
        track->extraAudio.clear();
        track->extraText.clear();
    }
    return true;
}

QString CSheartailAppView::GetProjectText()
{
    // The project is written to memory with no dialog, and an empty buffer gives an empty text.
    CXmlTextBuffer buffer;
    bool saved = false;
    (void)SaveProjectFile(QString(), false, saved, &buffer);
    if (buffer.GetLength() == 0)
        return QString();
    QString text = buffer.GetText();
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.GetData());
    // FF FE is the UTF-16 little-endian byte order mark, two bytes but one character in the text,
    // so a single character is removed.
    if (buffer.GetLength() > 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        text.remove(0, 1);
    return text;
}
