/*
 * Keeps the editing tabs in step with the tab strip and the one loaded source; each tab has
 * library item ids, a timeline text and an undo history. A switch saves the text of the tab being
 * left, changes the active id and then activates the new tab. Activation parses the stored text,
 * lays it out over whole files, writes it to a temporary project and loads that. The Player tab
 * goes another way and shows a preview player for the picked library item. When activation gives
 * up before loading, it closes the source, and saving relies on that to leave the tab's stored
 * text alone.
 */
#include "shell/panels/EditingTabsPanel.h"

#include "shell/panels/IEditingTabsPanelHost.h"
#include "shell/panels/IEditTimelines.h"
#include "shell/panels/IEditingTabsSteps.h"
#include "shell/panels/ILibraryFiles.h"
#include "shell/panels/IPreviewTabState.h"
#include "shell/panels/ITabSource.h"
#include "shell/panels/ITabStreams.h"
#include "shell/LoadedSource.h"
#include "shell/ViewControls.h"

#include "controls/CSkinProjectTab.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "core/InterfaceLanguage.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timeline/TimelineRecords.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace shell {

namespace {

// Looked up on each call, so resetting the tab's text also brings its caption into the current
// language.
QString playerCaption()
{
    return GetLocalizedString(QStringLiteral("spl_player"), QStringLiteral("Player"));
}

constexpr int kTabBitmap = 609;
// Passed for editing tabs; the Player tab is added with 0 in its place.
constexpr int kTabCloseBitmap = 612;

// A tab's text is kept as a project is: its track holds the kept clips, its view the files the
// timeline lays out, whole. The timeline is laid out from those files again, so that the cut-out
// parts come back under the markers, which are timed on the whole timeline. False (the text as it
// is) when the text names no files or one of them is not in the library.
bool layOutTimelineFiles(KVN_TimeLine &timeline, const medialib::MediaFileList &library)
{
    const KVN_TimeLineFileList *files = timeline.view ? timeline.view->timelineFiles.get() : nullptr;
    if (!files || files->entries.empty() || timeline.groups.empty())
        return false;
    // The clips are collected before any track is touched, so a false return halfway through the
    // files leaves the timeline unchanged.
    std::vector<KVN_TimeLineClip> clips;
    for (const KVN_TimeLineFileEntry &entry : files->entries) {
        const MediaLibraryItemInfo *item = library.findByPath(entry.src);
        // An item without a positive duration is refused in the same way as a file that is not in
        // the library.
        const std::int64_t length = item ? item->m_probe.GetDuration() : 0;
        if (length <= 0)
            return false;
        KVN_TimeLineClip &clip = clips.emplace_back();
        // Each clip covers its file from 0 to the full duration: where the text kept 2 s to 5 s of
        // a 10 s file, the new clip runs from 0 to 10 s.
        clip.start = 0;
        clip.stop = length;
        clip.src = entry.src;
        clip.index = entry.index;
    }
    // Only the first track of a group is laid out again; further tracks keep their clips. The
    // collected clips serve every group that has a track, so they are copied and not moved.
    for (KVN_TimeLineGroup &group : timeline.groups) {
        if (group.tracks.empty())
            continue;
        group.tracks[0].clips.clear();
        for (const KVN_TimeLineClip &clip : clips)
            group.tracks[0].clips.emplace_back().CopyFrom(clip);
    }
    return true;
}

} // namespace

// The name is made on first use and then reused, so activations write over the same file. While it
// is empty, each call tries again.
const QString &EditingTabsPanel::ensureTempProjectPath()
{
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));
    return m_tempProjectPath;
}

// Returns false without writing when there is no temporary path.
bool EditingTabsPanel::writeTempProject(const QString &timelineText)
{
    ensureTempProjectPath();
    CTimelinesXml writer;
    return !m_tempProjectPath.isEmpty() && SUCCEEDED(writer.SaveText(m_tempProjectPath, timelineText, true));
}

// Appends the ids the tab lacks, in the given order. Repeats within the new ids are dropped too:
// 3, 5 with 5, 7, 7 added becomes 3, 5, 7.
void EditingTabsPanel::addTabItems(int tab, const std::vector<std::int32_t> &ids)
{
    std::vector<std::int32_t> &tabIds = m_tabs.ItemIds(tab);
    for (const std::int32_t id : ids)
        if (std::find(tabIds.begin(), tabIds.end(), id) == tabIds.end())
            tabIds.push_back(id);
}

// Changes the tabs' id lists only; a stored timeline text that names the file stays as it is.
void EditingTabsPanel::forgetLibraryItem(std::int32_t id)
{
    for (const auto &entry : m_tabs.AllItemIds())
        if (std::vector<std::int32_t> *tabIds = m_tabs.FindItemIds(entry.first))
            std::erase(*tabIds, id);
    // The Player tab no longer names (nor, when it shows, plays) a file that left the library.
    if (m_preview.ItemId() == id)
        resetPlayerTab();
}

// Callers about to push, clear or refresh menu texts get the history through here, so that the
// menu is attached before the manager is used.
CUndoRedoManager &EditingTabsPanel::undoManager(int tab)
{
    CUndoRedoManager &manager = m_tabs.UndoManager(tab);
    // The frame rebuilds its menus on a language change: the Edit menu is looked up each time.
    manager.SetMenu(m_host.editMenu());
    return manager;
}

void EditingTabsPanel::clearAllHistories()
{
    m_tabs.ForEachUndoManager([](CUndoRedoManager &manager) { manager.Clear(); });
}

// The tab itself and its history stay. With its id list empty, it is one that
// FindTabWithSingleFile can hand out for the next items.
void EditingTabsPanel::emptyActiveTab()
{
    m_tabs.ItemIds(m_tabs.ActiveTabId()).clear();
    m_tabs.EraseTimelineText(m_tabs.ActiveTabId());
}

// Removes at most one id for each path, on an exact match of the paths. An id whose item is no
// longer in the library matches nothing and stays, and the tab's timeline text is not touched.
void EditingTabsPanel::removeClipFilesFromActiveTab(const QStringList &paths)
{
    std::vector<std::int32_t> *ids = m_tabs.FindItemIds(m_tabs.ActiveTabId());
    if (!ids)
        return;
    for (const QString &path : paths) {
        const auto it = std::find_if(ids->begin(), ids->end(), [this, &path](std::int32_t id) {
            const MediaLibraryItemInfo *item = m_library.FindById(id);
            return item && item->m_path == path;
        });
        if (it != ids->end())
            ids->erase(it);
    }
}

// Does nothing once there is a Player tab. A new one becomes active only when no tab is, so
// creating it late does not take the place of an editing tab.
void EditingTabsPanel::ensurePlayerTab()
{
    controls::CSkinProjectTab *strip = m_video.m_projectTabs.get();
    if (m_tabs.PlayerTabId() != -1 || !strip)
        return;
    m_tabs.SetPlayerTabId(strip->AddTab(kTabBitmap, 0, playerCaption(), -1, -1));
    if (m_tabs.ActiveTabId() == -1) {
        m_tabs.SetActiveTabId(m_tabs.PlayerTabId());
        m_host.showActiveTabHistory();
    }
}

void EditingTabsPanel::saveActiveTabState()
{
    if (m_tabs.IsPlayerTabActive()) {
        m_preview.saveTabState();
        return;
    }
    // A tab whose activation failed holds no source: it keeps the text it had.
    if (!m_source.Source().loaded)
        return;
    const QString text = m_save.GetProjectText();
    // An empty project text counts as nothing to save and does not overwrite the stored one.
    if (!text.isEmpty())
        m_tabs.SetTimelineText(m_tabs.ActiveTabId(), text);
}

// The order matters: saving pairs the loaded source with the active tab id, so both must still
// belong to the tab being left. Saved after SetActiveTabId, the old tab's timeline would be stored
// under the new tab's id.
void EditingTabsPanel::switchTab(int tab)
{
    if (m_source.RefuseWhileSourceChanges("SwitchEditingTab"))
        return;
    saveActiveTabState();
    m_steps.closeStreamSelection();
    m_tabs.SetActiveTabId(tab);
    m_steps.activateEditingTab(tab);
    m_host.showActiveTabHistory();
}

// Neither saves the tab being left nor sets the active id; switchTab does both before it asks for
// the activation.
void EditingTabsPanel::activateTab(int tab)
{
    if (tab == m_tabs.PlayerTabId()) {
        m_host.closeCurrentSource();
        activatePlayerTab();
        m_steps.recalcLayout();
        undoManager(tab).Clear();
        m_host.invalidate();
        return;
    }
    // Done before the text is examined, so a failed activation leaves no preview player either.
    m_host.destroyPreviewPlayer();
    // The activation fails whole: the previous tab's source does not stay in the control.
    const auto fail = [this] {
        if (m_source.Source().loaded || !m_source.Source().path.isEmpty())
            m_host.closeCurrentSource();
        m_host.resetTimeline();
    };
    // A local copy: the layout below rewrites it for the temporary project, while the tab's stored
    // text stays as it was.
    QString text = GetTabTimelineText(tab);
    if (text.isEmpty()) {
        fail();
        return;
    }
    if (controls::CSkinProjectTab *strip = m_video.m_projectTabs.get())
        strip->SelectTabById(tab);
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    // LoadString has to return exactly S_OK, so another success code such as S_FALSE fails the
    // activation too; ReadTimeline passes with any success code.
    if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline))) {
        fail();
        return;
    }
    // When the files cannot be laid out, the stored text goes into the temporary project
    // unchanged.
    if (layOutTimelineFiles(timeline, m_library.Items())) {
        KVN_TimeLines root;
        root.SetCount(1);
        root.timelines[0].Assign(timeline);
        if (!WriteTimelinesText(root, text)) {
            fail();
            return;
        }
    }
    if (!writeTempProject(text)) {
        fail();
        return;
    }
    // Comes before the preview stream indices are read below, because it rebuilds the stream list
    // and restores the choices kept in the timeline.
    prepareStreamSelection(tab, timeline);
    if (timeline.groups.empty()) {
        m_host.closeCurrentSource();
    } else {
        if (!timeline.groups[0].tracks.empty()) {
            KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
            track.video = m_streams.GetPreviewStreamIndex(0) + 1;
            track.audio = m_streams.GetPreviewStreamIndex(1) + 1;
            track.text = m_streams.GetPreviewStreamIndex(2) + 1;
            const medialib::MediaFileList &files = m_library.Items();
            if (!files.empty() && files.begin()->m_probe.IsXblbVideo() && track.extraVideo.empty())
                track.extraVideo = {track.video == 1 ? 2 : 1};
        }
        // A timeline with a view record is applied as a project timeline by the project commands;
        // until they come, it loads like any other.
        if (!m_host.loadMediaFile(m_tempProjectPath)) {
            g_Logger << u"ActivateEditingTab LoadMediaFile FAILED \r\n";
        } else {
            m_host.followLoadedTimeline();
            const std::vector<KVN_TimeLineTrack> &tracks = timeline.groups[0].tracks;
            // This branch has at least one group, but its tracks or clips may be empty; the log
            // line then names no source.
            const QString source = tracks.empty() || tracks[0].clips.empty() ? QString() : tracks[0].clips[0].src;
            g_Logger << u"Editing tab ready: " << source << u"\r\n";
        }
    }
    // Reached whether or not the load succeeded; the failures above it return earlier.
    undoManager(tab).UpdateMenuTexts();
}

// With no item picked, or one that has left the library, no player is created, but the tab is
// still selected.
void EditingTabsPanel::activatePlayerTab()
{
    m_host.resetTimeline();
    // The item picked in the media library pane.
    if (const MediaLibraryItemInfo *item = m_library.FindById(m_preview.ItemId()))
        m_host.createPreviewPlayer({item});
    ensurePlayerTab();
    if (controls::CSkinProjectTab *strip = m_video.m_projectTabs.get())
        strip->SelectTabById(m_tabs.PlayerTabId());
}

void EditingTabsPanel::resetPlayerTab()
{
    controls::CSkinProjectTab *strip = m_video.m_projectTabs.get();
    // The test for -1 keeps a missing Player tab from matching a strip whose current selection id
    // is also -1. While an editing tab shows, the player and the loaded source are left alone and
    // only the caption and buttons are refreshed.
    if (strip && strip->GetCurSelId() == m_tabs.PlayerTabId() && m_tabs.PlayerTabId() != -1) {
        m_host.destroyPreviewPlayer();
        m_host.eraseAllSettings();
        m_host.destroyCameraExtraView();
        m_source.SetLoaded(false);
        m_steps.recalcLayout();
    }
    if (strip && m_tabs.PlayerTabId() != -1)
        strip->SetTabText(strip->FindTabById(m_tabs.PlayerTabId()), playerCaption());
    m_host.updateCameraSwitchButtons();
    m_preview.updateVideoPanelButtons();
}

// The ids form a single group, so at most one tab comes back. It can be an existing tab whose list
// was empty; -1 means that no tab could be had.
int EditingTabsPanel::addItemsToNewTab(const std::vector<std::int32_t> &ids)
{
    ensurePlayerTab();
    const std::vector<int> made = addItemsToTimelineTabs({ids});
    if (made.empty())
        return -1;
    switchTab(made.front());
    return made.front();
}

// Each group gets one tab, an empty one if there is any. With one empty tab and two non-empty
// groups, the first group fills that tab and the second gets a new one. Without a strip, a group
// that finds no empty tab is skipped, so the result can be shorter than the input and its
// positions need not match the groups.
std::vector<int> EditingTabsPanel::addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups)
{
    std::vector<int> tabIds;
    for (const std::vector<std::int32_t> &group : groups) {
        int tabId = FindTabWithSingleFile();
        if (tabId < 0) {
            if (!m_video.m_projectTabs)
                continue;
            const QString name = m_host.defaultTabName();
            tabId = m_video.m_projectTabs->AddTab(609, 612, name, -1, -1);
            setTabProjectName(tabId, name);
        }
        CUndoRedoManager &undo = undoManager(tabId);
        setTabItems(tabId, group);
        const QString text = m_host.timelineTextForItems(group);
        SetTabTimelineText(tabId, text);
        // The empty tab found above can be the Player tab, which gets no undo entry.
        if (tabId != m_tabs.PlayerTabId()) {
            auto action = std::make_unique<CURActionAddFileToSlider>(0);
            action->m_textAfter = text;
            (void)undo.Push(std::move(action));
        }
        tabIds.push_back(tabId);
        // A tab that is already active would otherwise go on showing its earlier source.
        if (tabId == m_tabs.ActiveTabId())
            m_steps.activateEditingTab(tabId);
    }
    return tabIds;
}

// The test is for an empty id list; the first such tab is returned, or -1 when there is none.
int EditingTabsPanel::FindTabWithSingleFile() const
{
    for (const auto &[tabId, ids] : m_tabs.AllItemIds())
        if (ids.empty())
            return tabId;
    return -1;
}

void EditingTabsPanel::resetProjectTabs()
{
    m_tabs.ResetToPlayerTab();
    // Makes sure there is a Player tab to keep before the others are removed from the strip.
    ensurePlayerTab();
    controls::CSkinProjectTab *strip = m_video.m_projectTabs.get();
    if (strip && m_tabs.PlayerTabId() != -1) {
        strip->RemoveAllTabsExcept(m_tabs.PlayerTabId());
        strip->SetTabText(strip->FindTabById(m_tabs.PlayerTabId()), playerCaption());
    }
    m_tabs.SetActiveTabId(m_tabs.PlayerTabId());
    // The histories it showed are gone.
    m_host.showActiveTabHistory();
}

void EditingTabsPanel::prepareStreamSelection(int tab, const KVN_TimeLine &timeline)
{
    const std::vector<std::int32_t> *ids = m_tabs.FindItemIds(tab);
    const MediaLibraryItemInfo *first = !ids || ids->empty() ? nullptr : m_library.FindById(ids->front());
    // Runs before the early return, so choices made in the previous tab are dropped even when this
    // one has no item.
    m_streams.ForgetEditingStreamChoices();
    if (!first) {
        m_steps.closeStreamSelection();
        return;
    }
    // The stream list comes from the tab's first item alone, whatever other files the tab holds.
    m_streams.Build(*first, false, m_tabs.ActiveTabId() != -1);
    if (timeline.view && timeline.view->previewStreams) {
        const KVN_TimeLinePreviewStreams &preview = *timeline.view->previewStreams;
        if (m_streams.RestorePreviewStreams({preview.video, preview.audio, preview.text}))
            m_streams.RefreshPreviewStreamCache();
    }
}

// ---- the projects panel's calls ----

QString EditingTabsPanel::GetTabTimelineText(int tab) const
{
    // A tab without a stored text gives an empty string, which activateTab treats as a failure.
    const QString *text = m_tabs.FindTimelineText(tab);
    return text ? *text : QString();
}

// Goes from path to library item to id, so it has to run while the items are still in the library;
// a path not found there removes nothing.
void EditingTabsPanel::ForgetTabFiles(int tab, const QStringList &paths)
{
    std::vector<std::int32_t> &ids = m_tabs.ItemIds(tab);
    for (const QString &path : paths)
        if (const MediaLibraryItemInfo *item = m_library.Items().findByPath(path))
            std::erase(ids, item->GetItemId());
}

// Unlike switchTab, this neither saves the tab active until now nor loads a source.
void EditingTabsPanel::AddProjectTab(const QString &projectName, const QString &text, const KVN_TimeLine &timeline)
{
    controls::CSkinProjectTab *strip = m_video.m_projectTabs.get();
    if (!strip)
        return;
    const int tab = strip->AddTab(kTabBitmap, kTabCloseBitmap, GetFileNamePart(projectName, false), -1, -1);
    std::vector<std::int32_t> ids;
    // The tab takes every item in the library at this moment, so the project's files have to be
    // there before the call.
    for (const MediaLibraryItemInfo &item : m_library.Items())
        ids.push_back(item.GetItemId());
    m_tabs.ItemIds(tab) = ids;
    m_tabs.SetTimelineText(tab, text);
    m_tabs.SetProjectName(tab, projectName);
    (void)undoManager(tab);
    strip->SelectTabById(tab);
    m_tabs.SetActiveTabId(tab);
    m_host.showActiveTabHistory();
    m_library.HighlightActiveTabItems();
    // Has to follow the recording of the ids, because it takes the first of them.
    prepareStreamSelection(tab, timeline);
}

// The strip shows just the file name part, while the record keeps the path as given and is updated
// even without a strip.
void EditingTabsPanel::RenameProjectTab(int tab, const QString &path)
{
    if (controls::CSkinProjectTab *strip = m_video.m_projectTabs.get())
        strip->SetTabText(strip->FindTabById(tab), GetFileNamePart(path, false));
    m_tabs.SetProjectName(tab, path);
}

} // namespace shell
