/*
 * Turns dropped library items and dropped files into clips on the editing tabs' timelines. A drop
 * is reduced to item ids the library knows, the ids are sorted by tab, and each group goes into
 * the timeline open in the control, into another tab's stored timeline text, or into new tabs.
 * Both timeline paths record the text before and after as an undo step, and those steps are what
 * is searched later when files leave the library. Files that still need an index go through the
 * library's indexing first, with their ids and drop point kept in a record until it ends.
 */
#include "shell/panels/MediaLibraryCommandsPanel.h"

#include "shell/CMainFrame.h"
#include "shell/EditingTabs.h"
#include "shell/LoadedSource.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"
#include "shell/panels/ILibraryEditing.h"
#include "shell/panels/ILibraryTabs.h"
#include "shell/panels/IMediaLibraryCommandsPanelHost.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MediaFileList.h"
#include "medialib/TimelineDrop.h"

#include "components/slider/CKVNSliderCtrlWrap.h"
#include "components/slider/SliderApi.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "editing/SourcePreparation.h"
#include "media/MediaSubtypes.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineState.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CUndoRedoManager.h"

#include "platform/ui/DragDrop.h"

#include <QCursor>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <map>

// Media-library items and files dropped onto the editing tabs' timelines: the edited one, another
// tab's stored timeline or new tabs, and the timelines kept in step with the library.

namespace shell {

namespace {

// The edited timeline as the control holds it.
bool readSliderTimeline(ISliderControl &slider, KVN_TimeLines &root)
{
    // GetTimeline fills an existing element, so the root gets its one timeline before the call.
    // Callers may use timelines[0] only when this returns true.
    root.SetCount(1);
    return SUCCEEDED(slider.GetTimeline(root.timelines[0]));
}

} // namespace

// Without a tab strip the width is 0 both before and after a drop, so the comparison in
// dropFilesToTimeline asks for no new layout.
int MediaLibraryCommandsPanel::projectTabsWidth() const
{
    return m_videoArea.m_projectTabs ? m_videoArea.m_projectTabs->GetTotalWidth() : 0;
}

// The decision is made by editing::GroupItemsByTab, which gets the ids each tab already holds and
// a test for equal formats. Two ids count as different formats when either is no longer in the
// library. Both output arguments are overwritten, not added to.
void MediaLibraryCommandsPanel::groupItemsByTab(const std::vector<std::int32_t> &items,
                                                std::map<int, std::vector<std::int32_t>> &toTabs,
                                                std::vector<std::vector<std::int32_t>> &newGroups)
{
    const editing::TabAssignment assignment =
        editing::GroupItemsByTab(items, m_tabsPanel.tabs().AllItemIds(), [this](std::int32_t a, std::int32_t b) {
            const MediaLibraryItemInfo *itemA = m_library.FindById(a);
            const MediaLibraryItemInfo *itemB = m_library.FindById(b);
            return itemA && itemB && itemsHaveSameFormat(*itemA, *itemB);
        });
    toTabs = assignment.toTabs;
    newGroups = assignment.newGroups;
}

// Searches the tabs' id lists in the map's order and returns the first tab that holds the id, or
// -1. The Player tab is passed over, because being listed there does not put an item on a
// timeline.
int MediaLibraryCommandsPanel::editingTabHolding(std::int32_t id) const
{
    const int player = m_tabsPanel.tabs().PlayerTabId();
    for (const auto &[tab, tabIds] : m_tabsPanel.tabs().AllItemIds())
        if (tab != player && std::find(tabIds.begin(), tabIds.end(), id) != tabIds.end())
            return tab;
    return -1;
}

// Lays the library out afresh: chooses the tab, starts it with an empty timeline, then sends the
// items through the ordinary drop. The point (0, 0) passed at the end is read there as time 0.
void MediaLibraryCommandsPanel::dropAllItemsToTimeline()
{
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    if (!control || control->GetItemCount() == 0)
        return;
    // The Player tab keeps no timeline: the tab of the first item on one is rebuilt instead.
    if (m_tabsPanel.tabs().IsPlayerTabActive())
        for (const MediaLibraryItemInfo &item : m_library.Items())
            if (const int tab = editingTabHolding(item.GetItemId()); tab != -1) {
                m_tabsPanel.switchTab(tab);
                break;
            }
    // Comes after the tab switch above, because it acts on whichever tab is current by then.
    m_host.startEmptyTimelineForCurrentTab();
    // Items another tab holds stay there, once.
    std::vector<std::int32_t> ids;
    // With items 3, 5 and 3 in the list and 5 held by another editing tab, only a single 3 is
    // collected.
    for (const MediaLibraryItemInfo &item : m_library.Items())
        if (std::find(ids.begin(), ids.end(), item.GetItemId()) == ids.end() && editingTabHolding(item.GetItemId()) == -1)
            ids.push_back(item.GetItemId());
    (void)dropFilesToTimeline(ids, QPoint(0, 0));
}

// Second half of a drop that had to wait for indexing. The ids were stored when the files were
// dropped, so those that have left the library since are filtered out, while the stored point
// still decides where the clips go.
void MediaLibraryCommandsPanel::dropIndexedItems(const medialib::DropRecord &record)
{
    std::vector<std::int32_t> ids;
    for (const std::int32_t id : record.ids)
        if (m_library.FindById(id))
            ids.push_back(id);
    (void)dropFilesToTimeline(ids, record.point);
}

// Distributes the items over the tabs and returns true when at least one group landed. The drop
// point matters only to the group of the active editing tab with a loaded source. Groups for other
// tabs are appended to stored text, and groups that fit no tab open new ones.
bool MediaLibraryCommandsPanel::dropFilesToTimeline(const std::vector<std::int32_t> &ids, QPoint point)
{
    std::vector<std::int32_t> known;
    for (const std::int32_t id : ids)
        if (m_library.FindById(id))
            known.push_back(id);
    // Nothing the library knows: leave before a tab is created or switched.
    if (known.empty())
        return false;
    m_tabsPanel.ensurePlayerTab();
    const int tabsWidth = projectTabsWidth();
    std::map<int, std::vector<std::int32_t>> toTabs;
    std::vector<std::vector<std::int32_t>> newGroups;
    groupItemsByTab(known, toTabs, newGroups);
    bool dropped = false;
    // The first tab that took items while not being the loaded one, or -1. Loading waits until the
    // groups are placed, so groups for stored tabs 2 and 4 lead to one switch, to tab 2.
    int target = -1;
    for (const auto &[tab, group] : toTabs) {
        if (tab == m_tabsPanel.tabs().ActiveTabId() && tab != m_tabsPanel.tabs().PlayerTabId() &&
            m_source.Source().loaded) {
            medialib::DropRecord record;
            record.ids = group;
            record.point = point;
            // The call stands to the left of the || on purpose: with the operands swapped, an
            // earlier success would short-circuit the expression and this group would never be
            // inserted.
            dropped = dropItemsToCurrentTimeline(record) || dropped;
            continue;
        }
        // Another tab, or the current one whose source was closed, takes the items into its
        // stored timeline and is loaded afterwards.
        if (dropItemsToInactiveTimeline(tab, group)) {
            dropped = true;
            if (target == -1)
                target = tab;
        }
    }
    if (!newGroups.empty()) {
        const std::vector<int> tabs = m_host.addItemsToTimelineTabs(newGroups);
        if (!tabs.empty()) {
            dropped = true;
            if (target == -1)
                target = tabs.front();
        }
    }
    // The active tab is switched to as well when its source is closed: its items went into the
    // stored text, and the control does not show them until the tab is loaded.
    if (target != -1 && (target != m_tabsPanel.tabs().ActiveTabId() || !m_source.Source().loaded))
        m_tabsPanel.switchTab(target);
    // New tabs can widen the strip, so the layout is recomputed only when the total width has
    // really changed.
    if (projectTabsWidth() != tabsWidth)
        m_host.recalcLayout();
    m_library.HighlightActiveTabItems();
    if (QWidget *top = m_host.widget() ? m_host.widget()->window() : nullptr)
        top->activateWindow();
    if (QWidget *slider = m_slider.GetWidget())
        slider->setFocus();
    return dropped;
}

// Works on text alone. The items are appended to a copy, and the tab's text is replaced only when
// that succeeded, so a failure leaves the tab and its undo history as they were. A tab without
// stored text, or a list with no known item, gives false.
bool MediaLibraryCommandsPanel::dropItemsToInactiveTimeline(int tabId, const std::vector<std::int32_t> &ids)
{
    const QString *stored = m_tabsPanel.tabs().FindTimelineText(tabId);
    if (!stored)
        return false;
    std::vector<medialib::DroppedItem> items, companions;
    std::vector<std::int32_t> taken;
    for (const std::int32_t id : ids) {
        const MediaLibraryItemInfo *item = m_library.FindById(id);
        if (!item)
            continue;
        items.push_back({item->m_path, item->GetIndexPath(), item->m_probe.GetDuration()});
        const MediaLibraryItemInfo *partner = item->m_partner;
        // Kept parallel to items: an item without a partner adds an empty entry, so that index i
        // means the same item in both lists. If only the second of three items has a partner, the
        // list is empty, partner, empty.
        companions.push_back(
            partner ? medialib::DroppedItem{partner->m_path, partner->GetIndexPath(), partner->m_probe.GetDuration()}
                    : medialib::DroppedItem{});
        taken.push_back(id);
    }
    QString text = *stored;
    if (items.empty() || !medialib::AppendItemsToTimelineText(text, items, companions))
        return false;
    {
        auto action = std::make_unique<CURActionAddFileToSlider>(0);
        // Read through the stored pointer before SetTabTimelineText replaces the tab's text, so
        // the undo step holds the state before the drop.
        action->m_textBefore = *stored;
        action->m_textAfter = text;
        (void)m_tabsPanel.undoManager(tabId).Push(std::move(action));
    }
    m_tabsPanel.SetTabTimelineText(tabId, text);
    // The tab is given the ids that produced clips, not the ids passed in: an id the library did
    // not know was skipped above.
    m_tabsPanel.addTabItems(tabId, taken);
    return true;
}

// Collects the control's markers and lets IsInsertionMarked judge the time, with the largest
// 64-bit value as the upper limit. A marker the control fails to return is left out. Without a
// control the answer is true, the same value the caller uses for a drop at the start or end.
bool MediaLibraryCommandsPanel::checkMarkerBefore(std::int64_t time)
{
    ISliderControl *slider = m_host.timelineControl();
    if (!slider)
        return true;
    std::vector<KVN_TimeLineMarker> markers;
    for (std::int32_t i = 0; i < slider->GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (SUCCEEDED(slider->GetMarker(i, info)))
            markers.push_back({info.timelineTime, info.flags, 0});
    }
    return medialib::IsInsertionMarked(markers, time, std::numeric_limits<std::int64_t>::max());
}

// Builds the new timeline beside the control and loads it as a project: read the current timeline,
// plan the insertion, write the temporary project file, have the host load it. The undo step and
// the tab's item list follow only after a successful load, so a return of false leaves both alone.
bool MediaLibraryCommandsPanel::dropItemsToCurrentTimeline(const medialib::DropRecord &record)
{
    ISliderControl *slider = m_host.timelineControl();
    if (!slider)
        return false;
    const std::int64_t length = slider->GetLength();
    // The point (0, 0) is a code for the start of the timeline, not a pixel to be converted.
    const std::int64_t dropTime =
        record.point == QPoint(0, 0) ? 0 : slider->GetTimeAtPoint(record.point.x(), record.point.y());
    // The start and anything at or past the end count as marked without a look at the markers.
    // With a length of 100, the times 0 and 100 skip the lookup and 40 needs it.
    const bool marked = dropTime <= 0 || dropTime >= length || checkMarkerBefore(dropTime);

    // The timeline as the control holds it, and its text for the undo step and a failed load.
    KVN_TimeLines root;
    if (!readSliderTimeline(*slider, root))
        return false;
    // Taken before the missing group, track and view are filled in below, so it is the timeline
    // exactly as the control gave it.
    QString textBefore;
    (void)WriteTimelinesText(root, textBefore);
    KVN_TimeLine &timeline = root.timelines[0];
    // The planning below uses group 0, track 0 and the view directly, so an empty timeline gets
    // one of each first.
    if (timeline.groups.empty())
        timeline.SetGroupCount(1);
    if (timeline.groups[0].tracks.empty())
        timeline.groups[0].SetTrackCount(1);
    if (!timeline.view)
        timeline.ResetView();

    std::vector<medialib::DroppedItem> dropped;
    // The first dropped item the library still knows. Its streams decide the track settings
    // further down.
    const MediaLibraryItemInfo *firstItem = nullptr;
    for (const std::int32_t id : record.ids) {
        const MediaLibraryItemInfo *item = m_library.FindById(id);
        if (!item)
            continue;
        if (!firstItem)
            firstItem = item;
        dropped.push_back({item->m_path, item->GetIndexPath(), item->m_probe.GetDuration()});
    }
    if (dropped.empty())
        return false;
    std::vector<KVN_TimeLineMarker> markers;
    for (std::int32_t i = 0; i < slider->GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (SUCCEEDED(slider->GetMarker(i, info)))
            markers.push_back({info.timelineTime, info.flags, 0});
    }
    // The plan replaces the clip list as a whole. Its markers come in two lists, because only the
    // new ones may take the collapse option below.
    medialib::ClipInsertion plan =
        medialib::PlanClipInsertion(timeline.groups[0].tracks[0].clips, markers, dropTime, marked, dropped);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    track.clips = std::move(plan.clips);
    // The preview streams, counted from 1; no subtitle stream for a first data stream that is
    // unnamed or GPS data.
    track.video = m_host.previewStreamIndex(0) + 1;
    // A host index of 0 becomes stream 1, which leaves 0 free for the case below where the track
    // has no text stream.
    track.audio = m_host.previewStreamIndex(1) + 1;
    track.text = m_host.previewStreamIndex(2) + 1;
    if (firstItem) {
        const std::vector<platform::graph::MediaType> &data = firstItem->m_probe.GetStreamMediaTypes(kStreamData);
        if (!data.empty() && (data.front().subtype.isNull() || IsGpsDataSubtype(data.front().subtype)))
            track.text = 0;
        // A recording with two video streams in one file edits both.
        if (firstItem->m_probe.IsXblbVideo() && track.extraVideo.empty())
            track.extraVideo = {2};
    }
    // The camera of a two-camera timeline is set with the two-camera editing.
    g_Logger << u"DropFilesToTimeLineFromMediaLibrary Detect cobra 2cam file\n";
    // Index paths are kept for the whole timeline or not at all. If one of three clips lacks its
    // index, the other two on this track lose theirs as well.
    if (!m_save.TimelineHasAllIndexes(timeline))
        for (KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
            clip.index.clear();
    // The planning was already given the control's markers, so the list is rebuilt from the plan
    // instead of being added to.
    timeline.view->markers.clear();
    for (const KVN_TimeLineMarker &marker : plan.markers)
        timeline.view->markers.push_back(marker);
    // Taken by value, so the flag is set on a copy and the plan stays as it was. Markers that
    // select an interval are never collapsed, and the others are only when the option is on.
    for (KVN_TimeLineMarker marker : plan.newMarkers) {
        if ((marker.flags & timeline::MarkerFlag::SelectInterval) == 0 && m_window.m_CollapseCutOutIntervals != 0)
            marker.flags |= timeline::MarkerFlag::CollapseInterval;
        timeline.view->markers.push_back(marker);
    }

    QString text;
    // The project file is not touched when the text cannot be produced, because the second call is
    // then skipped.
    if (!WriteTimelinesText(root, text) || !writeViewProject(text))
        return false;
    // Read before the load replaces the timeline it belongs to, and kept only when strictly inside
    // the old length: of 100, position 40 is kept, while 100 goes back to 0.
    const std::int64_t position = slider->GetPosition();
    if (!m_host.loadDroppedProject(m_tabsPanel.tempProjectPath(), *timeline.view,
                                   position > 0 && position < length ? position : 0)) {
        // The project file keeps what the edited timeline holds.
        (void)writeViewProject(textBefore);
        return false;
    }
    {
        auto action = std::make_unique<CURActionAddFileToSlider>(0);
        action->m_textBefore = textBefore;
        action->m_textAfter = text;
        (void)m_tabsPanel.undoManager(m_tabsPanel.tabs().ActiveTabId()).Push(std::move(action));
    }

    if (CMediaLibraryCtrlThumbnails *control = m_library.GetControl()) {
        std::vector<std::int32_t> known;
        for (const std::int32_t id : record.ids)
            if (m_library.FindById(id))
                known.push_back(id);
        m_tabsPanel.addTabItems(m_tabsPanel.tabs().ActiveTabId(), known);
        m_library.HighlightActiveTabItems();
        control->update();
    }
    return true;
}

// Puts the text into the temporary project, the place the following loadDroppedProject call reads
// from. The failure is logged here, so callers only pass the false on.
bool MediaLibraryCommandsPanel::writeViewProject(const QString &text)
{
    if (!m_tabsPanel.writeTempProject(text)) {
        g_Logger << u"DropFilesToTimeline: the project file cannot be written\r\n";
        return false;
    }
    return true;
}

// Brings the index paths of the loaded clips up to date with the library after indexing, and
// reloads the timeline only when one of them differed. Only the first track of the first group is
// looked at, and no undo step is recorded.
void MediaLibraryCommandsPanel::matchTimelineIndexes(const std::vector<std::int32_t> &ids)
{
    ISliderControl *slider = m_host.timelineControl();
    if (!slider)
        return;
    KVN_TimeLines root;
    if (!readSliderTimeline(*slider, root) || root.timelines[0].groups.empty() ||
        root.timelines[0].groups[0].tracks.empty())
        return;
    KVN_TimeLine &timeline = root.timelines[0];
    bool changed = false;
    for (const std::int32_t id : ids) {
        const MediaLibraryItemInfo *item = m_library.FindById(id);
        if (!item)
            continue;
        const QString index = item->GetIndexPath();
        // The loop does not stop at the first match: a file cut into three clips has three entries
        // with the same path.
        for (KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
            if (clip.src.compare(item->m_path, Qt::CaseInsensitive) == 0 && clip.index != index) {
                clip.index = index;
                changed = true;
            }
    }
    // A reload starts again at position 0, so a timeline whose indexes already agree is left
    // alone.
    if (!changed)
        return;
    // The all-or-none rule for indexes holds here too, and it can take back the paths assigned
    // just above.
    if (!m_save.TimelineHasAllIndexes(timeline))
        for (KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
            clip.index.clear();
    QString text;
    if (!timeline.view)
        timeline.ResetView();
    if (!WriteTimelinesText(root, text) || !writeViewProject(text))
        return;
    (void)m_host.loadDroppedProject(m_tabsPanel.tempProjectPath(), *timeline.view, 0);
}

// Edits no timeline itself but cuts undo histories. In each history the first add-file step that
// mentions a removed file is found, and that step is dropped together with the ones after it,
// since they build on its result.
void MediaLibraryCommandsPanel::removeItemsFromTimelines(const QStringList &paths,
                                                         const std::map<int, QStringList> &givenBack)
{
    // A partner is written into stored timelines as its item's companion, so its path has to be
    // searched for along with the item's own.
    QStringList all = paths;
    for (const QString &path : paths)
        if (const MediaLibraryItemInfo *item = m_library.FindByPath(path); item && item->m_partner)
            all.append(item->m_partner->m_path);
    // A history whose own removal step gives files back keeps the steps that use them.
    std::map<const CUndoRedoManager *, QStringList> kept;
    for (const auto &[tab, back] : givenBack)
        if (const CUndoRedoManager *manager = m_tabsPanel.tabs().FindUndoManager(tab))
            kept[manager] = back;
    m_tabsPanel.forEachUndoManager([&](CUndoRedoManager &manager) {
        QStringList removed = all;
        if (const auto found = kept.find(&manager); found != kept.end())
            for (const QString &path : found->second)
                removed.removeAll(path);
        if (removed.isEmpty())
            return;
        const auto names = [&removed](const QString &path) { return removed.contains(path, Qt::CaseInsensitive); };
        // Project texts are searched for the path as a part of the text, whereas clip lists hold
        // bare paths and are compared whole. Both ignore case.
        const auto textUses = [&removed](const QString &text) {
            return std::any_of(removed.begin(), removed.end(),
                               [&text](const QString &path) { return text.contains(path, Qt::CaseInsensitive); });
        };
        for (std::int32_t position = 0; position < manager.GetCount(); ++position) {
            const auto *action = dynamic_cast<const CURActionAddFileToSlider *>(manager.GetAction(position));
            if (!action)
                continue;
            bool uses = textUses(action->m_textBefore) || textUses(action->m_textAfter);
            // Either state may be absent from a step, and then the two texts alone decide.
            for (const TimelineState *state : {action->m_pBefore.get(), action->m_pAfter.get()})
                if (state)
                    uses = uses || std::any_of(state->clips.begin(), state->clips.end(), names);
            if (uses) {
                // The cut shortens the list being walked, so the loop ends with it. With five
                // steps and the first use at position 2, steps 0 and 1 remain.
                manager.TruncateFrom(static_cast<std::uint32_t>(position));
                break;
            }
        }
    });
}

// Gives the cursor feedback from the payload alone. Library items are refused during playback, and
// files are welcome if there is a local one. Skipped file types and the question about unsaved
// changes are dealt with only in timelineDrop.
std::uint32_t MediaLibraryCommandsPanel::timelineDragOver(const QMimeData &data) const
{
    QByteArray payload;
    if (platform::ui::GetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat), &payload))
        return m_host.isEditingPlaybackRunning() ? platform::ui::DROPEFFECT_NONE : platform::ui::DROPEFFECT_COPY;
    return platform::ui::LocalFilesOf(data).isEmpty() ? platform::ui::DROPEFFECT_NONE : platform::ui::DROPEFFECT_COPY;
}

// The in-program format is tested first, so library items dragged within the program never take
// the path for files. That path can ask about unsaved changes and adds to the library.
std::uint32_t MediaLibraryCommandsPanel::timelineDrop(const QMimeData &data, QPoint point)
{
    QByteArray payload;
    if (platform::ui::GetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat), &payload)) {
        if (m_host.isEditingPlaybackRunning())
            return platform::ui::DROPEFFECT_NONE;
        std::vector<std::int32_t> ids;
        for (const std::int32_t id : medialib::ParseItemIds(payload))
            if (m_library.FindById(id))
                ids.push_back(id);
        return dropFilesToTimeline(ids, point) ? platform::ui::DROPEFFECT_COPY : platform::ui::DROPEFFECT_NONE;
    }
    // Files: the first one enters the library and lands where it was dropped.
    const QStringList files = platform::ui::LocalFilesOf(data);
    if (files.isEmpty() || MediaLibraryPanel::IsSkippedDroppedFile(files.front()))
        return platform::ui::DROPEFFECT_NONE;
    if (m_source.Source().loaded && !m_host.askSaveBeforeReplacing())
        return platform::ui::DROPEFFECT_NONE;
    // Set up only after the question was answered with yes. From here on, leaving by whatever
    // return also drops the remembered answer.
    const auto forgetAnswer = qScopeGuard([this] { m_host.forgetReplacingAnswer(); });
    // The value 2 leaves the indexing of MPEG audio to the user's option, and false lets the
    // library tell the user when it refuses the file.
    const std::vector<std::int32_t> added = m_library.AppendFiles({{files.front(), QString(), 2, false}}, true);
    if (added.empty())
        return platform::ui::DROPEFFECT_NONE;
    std::vector<int> required;
    m_library.GetControl()->GetRequiredIndexationItems(required);
    // In step with the timeline, the whole library is laid out once indexing ends. Otherwise a
    // file that needs no index is dropped at once, and one that does leaves its id and point in a
    // shared record for later.
    if (syncsWithTimeline()) {
        (void)m_library.IndexItems(required, IndexingMode::DropAll, nullptr);
    } else if (required.empty()) {
        (void)dropFilesToTimeline(added, point);
    } else {
        auto record = std::make_shared<medialib::DropRecord>();
        record->ids = added;
        record->point = point;
        (void)m_library.IndexItems(required, IndexingMode::DropAtPoint, record);
    }
    m_library.OnSelChanged();
    return platform::ui::DROPEFFECT_COPY;
}

// Handles exactly one file dropped on the frame and ignores other counts. The name is read before
// the frame's list is cleared.
void MediaLibraryCommandsPanel::openDroppedFiles(CMainFrame *frame)
{
    if (!frame || frame->GetDroppedFileCount() != 1)
        return;
    const QString path = frame->GetDroppedFileName(0);
    frame->ClearDroppedFiles();
    const QString extension = QFileInfo(path).suffix().toLower();
    // Must come before the test for skipped files, which lists these three project extensions
    // among those to ignore.
    if (extension == QLatin1String("cwp") || extension == QLatin1String("jxtl") || extension == QLatin1String("xtl")) {
        m_host.loadFile(path);
        return;
    }
    if (MediaLibraryPanel::IsSkippedDroppedFile(path))
        return;
    if (m_source.Source().loaded && !m_host.askSaveBeforeReplacing())
        return;
    const auto forgetAnswer = qScopeGuard([this] { m_host.forgetReplacingAnswer(); });
    const std::vector<std::int32_t> added = m_library.AppendFiles({{path, QString(), 2, false}}, true);
    if (!added.empty()) {
        std::vector<int> required;
        m_library.GetControl()->GetRequiredIndexationItems(required);
        QPoint point;
        bool overTimeline = false;
        if (QWidget *sliderWidget = m_slider.GetWidget()) {
            // The drop point is where the cursor stands now, in the slider's coordinates. Without
            // a slider widget the file counts as dropped elsewhere and only enters the library.
            const QPoint inSlider = sliderWidget->mapFromGlobal(QCursor::pos());
            overTimeline = sliderWidget->rect().contains(inSlider);
            point = inSlider;
        }
        // With DropAll the call matters even when nothing needs an index, because the layout of
        // the library is its follow-up.
        if (syncsWithTimeline() || required.empty()) {
            (void)m_library.IndexItems(required, syncsWithTimeline() ? IndexingMode::DropAll : IndexingMode::None,
                                       nullptr);
            if (!syncsWithTimeline() && overTimeline)
                (void)dropFilesToTimeline(added, point);
        } else if (overTimeline) {
            auto record = std::make_shared<medialib::DropRecord>();
            record->ids = added;
            record->point = point;
            (void)m_library.IndexItems(required, IndexingMode::DropAtPoint, record);
        } else {
            (void)m_library.IndexItems(required, IndexingMode::None, nullptr);
        }
    }
    m_library.OnSelChanged();
}

} // namespace shell
