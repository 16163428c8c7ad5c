#include "shell/CSheartailAppView.h"

#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "core/Globals.h"
#include "editing/MarkerEditor.h"
#include "editing/SourceSwitch.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"
#include "timelineedit/CURActionAddFileToSlider.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Removing files from the edited timeline: the timeline menu's Delete Current Video and Delete All
// Files from Timeline (rows of the command table), the files a library removal takes from a tab,
// and the rewrite of the timeline without them both share.

void CSheartailAppView::RemoveFilesFromTimeline(bool allFiles, bool withUndo)
{
    if (refuseWhileSourceChanges("RemoveFilesFromTimeline"))
        return;
    KVN_TimeLines root;
    if (!shell::SourceLoaderPanel::ReadFirstTimeline(m_tabsPanel->tempProjectPath(), root))
        return;
    ISliderControl *control = TimelineControl();
    const std::int64_t position = control ? control->GetPosition() : 0;
    const std::vector<editing::TimelineClipRef> clips = editing::ClipsToRemove(root.timelines[0], position, allFiles);

    CURActionAddFileToSlider *action = nullptr;
    if (withUndo) {
        auto made = std::make_unique<CURActionAddFileToSlider>(1);
        SaveTimelineState(made->m_pBefore.get());
        CURActionAddFileToSlider *raw = made.get();
        if (PushUndoAction(std::move(made)))
            action = raw;
    }
    std::vector<int> numbers;
    for (const editing::TimelineClipRef &clip : clips)
        numbers.push_back(clip.number);
    RemoveClipsFromTimeline(numbers, root);
    // The tab's files lose the removed ones before the after-state is taken, so that a redo
    // removes them again.
    QStringList removedPaths;
    for (const editing::TimelineClipRef &clip : clips)
        removedPaths.push_back(clip.path);
    m_tabsPanel->removeClipFilesFromActiveTab(removedPaths);
    if (action) {
        SaveTimelineState(action->m_pAfter.get());
        action->m_hasAfterState = 1;
        UpdateMediaLibraryButtons();
    }
}

bool CSheartailAppView::RemoveLibraryFilesFromTab(int tab, const QStringList &paths,
                                                  std::shared_ptr<IRemovedLibraryItems> items)
{
    if (m_tabsPanel->tabs().ActiveTabId() != tab || !source().loaded)
        m_tabsPanel->switchTab(tab);
    if (m_tabsPanel->tabs().ActiveTabId() != tab || !source().loaded ||
        refuseWhileSourceChanges("RemoveLibraryFilesFromTab"))
        return false;
    KVN_TimeLines root;
    if (!shell::SourceLoaderPanel::ReadFirstTimeline(m_tabsPanel->tempProjectPath(), root) ||
        root.timelines[0].groups.empty() || root.timelines[0].groups[0].tracks.empty())
        return false;
    std::vector<int> numbers;
    const std::vector<KVN_TimeLineClip> &clips = root.timelines[0].groups[0].tracks[0].clips;
    for (std::size_t n = 0; n < clips.size(); ++n)
        if (paths.contains(clips[n].src, Qt::CaseInsensitive))
            numbers.push_back(static_cast<int>(n));
    if (numbers.empty())
        return false;
    auto made = std::make_unique<CURActionAddFileToSlider>(1);
    SaveTimelineState(made->m_pBefore.get());
    made->m_libraryItems = std::move(items);
    CURActionAddFileToSlider *action = made.get();
    if (!PushUndoAction(std::move(made)))
        action = nullptr;
    RemoveClipsFromTimeline(numbers, root);
    // The tab's files lose the removed ones before the after-state is taken, so that a redo
    // removes them again.
    m_tabsPanel->removeClipFilesFromActiveTab(paths);
    if (action) {
        SaveTimelineState(action->m_pAfter.get());
        action->m_hasAfterState = 1;
    }
    return true;
}

void CSheartailAppView::RemoveClipsFromTimeline(const std::vector<int> &clips, const KVN_TimeLines &document)
{
    if (document.timelines.empty())
        return;
    ISliderControl *control = TimelineControl();
    // The edited playback plays the kept parts through a time map, and the markers move on the
    // whole timeline: the playback ends first, the cursor where it was.
    if (control && m_playbackPanel->isEditingPlayback()) {
        const std::int64_t at = control->GetPosition();
        StopEditingPlayback();
        control->SetPosition(at);
    }
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    root.timelines[0].Assign(document.timelines[0]);
    KVN_TimeLine &timeline = root.timelines[0];
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty())
        return;
    const auto listed = [&clips](int n) { return std::find(clips.begin(), clips.end(), n) != clips.end(); };

    // Where each clip lies on the timeline: the listed ones become removed ranges.
    std::vector<editing::TimeRange> ranges;
    int remaining = 0;
    std::int64_t offset = 0;
    const std::vector<KVN_TimeLineClip> &first = timeline.groups[0].tracks[0].clips;
    for (int n = 0; n < static_cast<int>(first.size()); ++n) {
        const std::int64_t length = first[static_cast<std::size_t>(n)].stop - first[static_cast<std::size_t>(n)].start;
        if (listed(n))
            ranges.push_back({offset, offset + length});
        else
            ++remaining;
        offset += length;
    }
    if (remaining == 0) {
        CloseCurrentSource();
        m_sourceLoader->SetLoaded(false);
        RecalcLayout();
        return;
    }
    for (KVN_TimeLineGroup &group : timeline.groups) {
        if (group.tracks.empty())
            continue;
        std::vector<KVN_TimeLineClip> kept;
        for (int n = 0; n < group.tracks[0].clipCount(); ++n) {
            if (!listed(n)) {
                kept.emplace_back();
                kept.back().CopyFrom(group.tracks[0].clips[static_cast<std::size_t>(n)]);
            }
        }
        group.tracks[0].clips = std::move(kept);
    }
    const std::int64_t position = control ? MapTimeThroughRanges(control->GetPosition(), ranges) : 0;
    // The control keeps its markers, moved for the removed ranges, across the reload.
    RemoveTimeRanges(ranges);
    if (!TimelineHasAllIndexes(timeline))
        ClearClipIndexPaths(root);
    // A timeline its project file could not hold (a path with a double quote or too long) stays out.
    if (QString text; !WriteTimelinesText(root, text)) {
        g_Logger << u"CSheartailAppView::RemoveClipsFromTimeline Save FAILED\r\n";
        return;
    }
    LoadTimelineIntoSlider(timeline, false, true);
    if (control)
        control->SetPosition(position);
    // The editing player moves to the rewritten project, at the same place.
    if (GetPlayingPlayer() == 1 && !m_tabsPanel->tempProjectPath().isEmpty()) {
        CTimelinesXml file;
        if (SUCCEEDED(file.Save(m_tabsPanel->tempProjectPath(), root, nullptr, true)) && editingPlayerOwner())
            m_sourceLoader->ReloadEditingSource(m_tabsPanel->tempProjectPath(), 0, true);
    }
    followChangedFiles(position);
}
