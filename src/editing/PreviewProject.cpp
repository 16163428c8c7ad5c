/*
 * Builds and patches the small timeline project behind a preview, and puts the stream changes made
 * during playback in sequence. BuildPreviewProject fills the records from the item list, while
 * RewritePreviewProjectStreams loads a saved project, alters just the stream numbers of its first
 * track and saves it to the same path. Both number streams through setTrackStreams.
 */
#include "editing/PreviewProject.h"

#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <algorithm>

namespace editing {

namespace {

// The array order is video, audio, text. Indexes {0, 2, -1} become stream numbers 1, 3 and 0.
void setTrackStreams(KVN_TimeLineTrack &track, const PreviewStreamIndexes &streams)
{
    track.video = streams[0] + 1;
    track.audio = streams[1] + 1;
    track.text = streams[2] + 1;
}

} // namespace

void BuildPreviewProject(const std::vector<PreviewClipSource> &items, const PreviewStreamIndexes &streams,
                         KVN_TimeLines &root)
{
    root.Clear();
    root.version = 2;
    root.SetCount(1);
    // Each reference is taken after its container got its size; front() on an empty one would be
    // undefined.
    KVN_TimeLine &timeline = root.timelines.front();
    timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups.front();
    group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks.front();
    setTrackStreams(track, streams);
    track.SetClipCount(static_cast<std::int32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        KVN_TimeLineClip &clip = track.clips[i];
        // Times count within the clip's own file, so each clip starts at 0 wherever it stands in
        // the sequence.
        clip.start = 0;
        clip.stop = items[i].duration;
        clip.src = items[i].path;
        clip.index = items[i].indexPath;
    }
}

std::int64_t PreviewProjectLength(const std::vector<PreviewClipSource> &items)
{
    std::int64_t total = 0;
    for (const PreviewClipSource &item : items)
        total += item.duration;
    return total;
}

HRESULT RewritePreviewProjectStreams(const QString &path, const PreviewStreamIndexes &streams)
{
    CTimelinesXml reader;
    HRESULT hr = reader.LoadFile(path);
    // A success code other than S_OK also counts as failure and is turned into E_FAIL, so the
    // caller cannot take an unread project for a rewritten one.
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    KVN_TimeLines root;
    root.SetCount(1);
    if (FAILED(hr = reader.ReadTimeline(root.timelines.front())))
        return hr;
    KVN_TimeLine &timeline = root.timelines.front();
    if (timeline.groups.empty() || timeline.groups.front().tracks.empty())
        return E_FAIL;
    setTrackStreams(timeline.groups.front().tracks.front(), streams);
    CTimelinesXml writer;
    return writer.Save(path, root, nullptr, true);
}

bool PreviewShowsRearCamera(const std::vector<PreviewClipSource> &items)
{
    bool rear = false;
    // Plain assignment lets a later item overrule an earlier one; an empty list gives false.
    for (const PreviewClipSource &item : items)
        rear = item.path.contains(QStringLiteral("CAM2")) && !item.path.contains(QStringLiteral("CAM1"));
    return rear;
}

void PreviewChangeQueue::Submit(const Change &change, const Apply &apply)
{
    if (m_busy) {
        const auto same = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&change](const Change &c) { return c.kind == change.kind; });
        // The waiting entry keeps its place and old index: 1 to 2 followed by 2 to 3 is applied
        // once, as 1 to 3.
        if (same != m_pending.end())
            same->newIndex = change.newIndex;
        else
            m_pending.push_back(change);
        return;
    }
    m_busy = true;
    apply(change);
    // Changes that came in meanwhile, in order; each may itself queue further ones.
    while (!m_pending.empty()) {
        // Copied and removed before it is applied, so a change of the same kind arriving meanwhile
        // becomes a new entry instead of altering the running one. Queued changes run through this
        // outer call's apply, not the one they were submitted with.
        const Change next = m_pending.front();
        m_pending.erase(m_pending.begin());
        apply(next);
    }
    m_busy = false;
}

} // namespace editing
