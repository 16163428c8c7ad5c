/*
 * Carries out the item commands of the media library and keeps the editing tabs in step with them.
 * A command turns the selected tile indices into item ids or paths, then acts on the library, the
 * tabs and the host window. A removal takes files out of the timelines first and items out of the
 * library last, because the undo steps copy the items while the library still holds them. Those
 * copies go back in through giveBackItems and out again through takeItemsAgain. Folder indexing is
 * a separate path: choose a folder, find its files, filter them, write one job file and hand it to
 * the host.
 */
#include "shell/panels/MediaLibraryCommandsPanel.h"

#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"
#include "shell/LoadedSource.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/ViewOptions.h"
#include "shell/panels/ILibraryCommandSteps.h"
#include "shell/panels/ILibraryEditing.h"
#include "shell/panels/ILibraryTabs.h"
#include "shell/panels/IMediaLibraryCommandsPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "core/CSettingsStore.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogMediaLibraryDeleteFiles.h"
#include "dialogs/FileDialogs.h"
#include "editing/JobBuilder.h"
#include "editing/SourcePreparation.h"
#include "media/ProbeIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "media/CMediaTypeChecker.h"
#include "media/MPEG2Helper.h"
#include "medialib/MediaFileList.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"
#include "timelineedit/CUndoRedoManager.h"
#include "components/slider/SliderApi.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryFile>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace shell {

namespace {

// The ids of the items behind the given shown indices, in that order.
std::vector<std::int32_t> idsAt(const CMediaLibraryCtrlThumbnails &control, const std::vector<int> &indices)
{
    // An index without an item adds nothing, so the result can be shorter than the indices given.
    std::vector<std::int32_t> ids;
    for (const int index : indices)
        if (const MediaLibraryItemInfo *item = control.GetItemInfo(index))
            ids.push_back(item->GetItemId());
    return ids;
}

// A null control gives an empty selection, so callers can loop over the result without a check of
// their own.
std::vector<int> selectedIndices(const CMediaLibraryCtrlThumbnails *control)
{
    std::vector<int> indices;
    if (control)
        control->GetSelectedIndices(indices);
    return indices;
}

// The folder is read and stored under this one value, so both sides stay on the same setting.
const QString &initialPathValue()
{
    static const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\IndexMPEGFilesInitialPath");
    return path;
}

// Asks twice: the first call has no buffer and yields the length, the second fills a buffer of
// that length. A count of 1 or less holds no text beside the terminator and is treated as no
// stored folder.
QString readInitialPath()
{
    std::uint32_t count = 0;
    if (!globalSettingsStore().GetString(initialPathValue(), nullptr, &count) || count <= 1)
        return QString();
    std::vector<char16_t> text(count);
    if (!globalSettingsStore().GetString(initialPathValue(), text.data(), &count))
        return QString();
    // Without a length, fromUtf16 stops at the terminating zero, so the buffer's tail does not get
    // into the path. The result is cut to 260 characters.
    return QString::fromUtf16(text.data()).left(260);
}

// A new file can be made in the file's folder; nothing there is replaced or removed.
bool canCreateBeside(const QString &path)
{
    // Only the folder part of the path matters. Qt replaces the X's to get a name not yet in use,
    // and the destructor deletes the probe file when the function returns.
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.indexprobe-XXXXXX"));
    return probe.open();
}

// Counted in QString's 16-bit units; a name of exactly 1024 still passes in buildIndexJob, one of
// 1025 does not.
constexpr qsizetype kMaxOutputName = 1024;

} // namespace

// ---- the item menu ----

bool MediaLibraryCommandsPanel::syncsWithTimeline() const
{
    // Read through the reference on each call, so a changed option takes effect with the next
    // command.
    return m_controls.m_SyncMedialibraryAndTimeline != 0;
}

void MediaLibraryCommandsPanel::removeSelectedItems()
{
    const std::vector<int> indices = selectedIndices(m_library.GetControl());
    if (!indices.empty())
        (void)removeItems(indices);
    // Runs after a cancelled removal and for an empty selection too.
    m_library.UpdateButtons();
}

void MediaLibraryCommandsPanel::selectAllItems()
{
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    if (!control)
        return;
    // The loop ends at the first index that has no item: with three tiles, 0, 1 and 2 are
    // collected and 3 stops it.
    std::vector<int> all;
    for (int i = 0; control->GetItem(i); ++i)
        all.push_back(i);
    control->SelectIndices(all);
}

void MediaLibraryCommandsPanel::browseSelectedFiles()
{
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    // The control is dereferenced only inside the loop, which does not run for a null control
    // because the selection is then empty.
    for (const int index : selectedIndices(control))
        if (const MediaLibraryItemInfo *item = control->GetItemInfo(index); item && QFileInfo::exists(item->m_path))
            m_host.showFileInExplorer(item->m_path);
}

void MediaLibraryCommandsPanel::indexSelectedItems()
{
    const std::vector<int> indices = selectedIndices(m_library.GetControl());
    if (!indices.empty())
        (void)m_library.IndexItems(indices, IndexingMode::MatchTimelines, nullptr);
}

void MediaLibraryCommandsPanel::copySelectedPaths()
{
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    QStringList paths;
    for (const int index : selectedIndices(control))
        if (const MediaLibraryItemInfo *item = control->GetItemInfo(index); item && QFileInfo::exists(item->m_path))
            paths.append(item->m_path);
    // When none of the selected files exists on disk, the clipboard keeps what it had.
    if (!paths.isEmpty())
        (void)platform::ui::SetClipboardText(paths.join(QStringLiteral("\r\n")));
}

bool MediaLibraryCommandsPanel::itemsHaveSameFormat(const MediaLibraryItemInfo &a, const MediaLibraryItemInfo &b)
{
    // A two-camera item has a partner camera file; it never shares a tab with a single file.
    const auto paired = [](const MediaLibraryItemInfo &item) {
        return item.m_partner != nullptr || item.m_probe.HasSecondCameraFile();
    };
    if (paired(a) != paired(b))
        return false;
    if (editing::ProbesHaveSameFormat(a.m_probe, b.m_probe))
        return true;
    // For a pair, a's second camera may match where its first did not. It is compared with b's own
    // probe; b's partner is not looked at, so the order of the arguments can matter.
    return a.m_partner && editing::ProbesHaveSameFormat(a.m_partner->m_probe, b.m_probe);
}

const MediaLibraryItemInfo *MediaLibraryCommandsPanel::itemWithMostStreams() const
{
    // The strict comparison keeps the first of equals: stream counts 2, 5, 5 give the second item.
    // The pointer refers into the library's list, so use it before the list changes.
    const MediaLibraryItemInfo *most = nullptr;
    for (const MediaLibraryItemInfo &item : m_library.Items())
        if (!most || item.m_probe.GetTotalStreamCount() > most->m_probe.GetTotalStreamCount())
            most = &item;
    return most;
}

// The tabs forget the id only once the library has really removed the item; an unknown id changes
// nothing here. Callers removing several items pass redraw for the last one alone.
void MediaLibraryCommandsPanel::removeItemById(std::int32_t id, bool redraw)
{
    if (!m_library.RemoveItem(id, redraw))
        return;
    m_tabsPanel.forgetLibraryItem(id);
}

bool MediaLibraryCommandsPanel::removeItems(const std::vector<int> &indices)
{
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    if (!control)
        return false;
    // The shown indices change as tiles go, and with the filter on they are not the list's:
    // the items are removed by id.
    const std::vector<std::int32_t> ids = idsAt(*control, indices);
    if (syncsWithTimeline()) {
        // Three tiles and three ids empty the library and close the edit; three tiles and two ids
        // go on to the removal in step below.
        if (control->GetItemCount() <= static_cast<int>(ids.size())) {
            // Every tile goes and the edit with it: its changes are asked about first.
            if (!m_host.askSaveEditBeforeClosing())
                return false;
            // Removes from the back and redraws once: for three ids, i runs 2, 1, 0 and only 0
            // asks for the redraw.
            for (std::size_t i = ids.size(); i-- > 0;)
                removeItemById(ids[i], i == 0);
            m_host.closeEditForEmptyLibrary();
            return true;
        }
        removeItemsInStep(ids);
        return true;
    }

    // The ids to remove that some tab lists. An item outside this set goes without a question and
    // needs no work on the timelines.
    std::set<std::int32_t> used;
    for (const auto &[tab, tabIds] : m_tabsPanel.tabs().AllItemIds())
        for (const std::int32_t id : ids)
            if (std::find(tabIds.begin(), tabIds.end(), id) != tabIds.end())
                used.insert(id);
    // Items the user chose to keep. The questions are all asked before anything is removed, so a
    // cancel can still leave the library and the timelines as they were.
    std::set<std::int32_t> kept;
    bool confirm = m_controls.m_ConfirmDeleteFileFromTimeline != 0;
    bool toAll = false;
    bool confirmCleared = false;
    for (const std::int32_t id : ids) {
        const MediaLibraryItemInfo *item = m_library.FindById(id);
        // A question is asked only for an item on a tab, while confirming is on and no earlier
        // answer covered the rest.
        if (!item || !used.count(id) || !confirm || toAll)
            continue;
        CDialogMediaLibraryDeleteFiles question(m_host.widget());
        question.SetFilePath(item->m_path);
        const int answer = question.DoModal();
        // Three outcomes: 1 removes the item, another answer with the apply-to-all flag cancels
        // the whole removal, and another answer without it keeps just this item.
        if (answer != 1 && question.m_bApplyToAll)
            return false; // Cancel
        if (answer != 1)
            kept.insert(id);
        // Any other answer with this flag has already returned, so a set flag here means the
        // remaining items are removed unasked.
        toAll = question.m_bApplyToAll != 0;
        // Clearing the dialog's confirm flag also ends the questions for this run: later used
        // items are removed, while those already kept stay.
        if (!question.m_bConfirm) {
            confirmCleared = true;
            confirm = false;
        }
    }
    // Passed on after the loop, so a cancel in a later question leaves the stored option
    // unchanged.
    if (confirmCleared)
        m_host.stopConfirmingRemovingUsedFiles();

    std::vector<std::int32_t> removed;
    QStringList usedPaths;
    for (const std::int32_t id : ids) {
        if (kept.count(id))
            continue;
        removed.push_back(id);
        if (const MediaLibraryItemInfo *item = m_library.FindById(id); item && used.count(id))
            usedPaths.append(item->m_path);
    }
    if (!usedPaths.isEmpty()) {
        // Each used item comes back by Undo in one tab's history: the edited tab's when its
        // timeline shows the item, else the first other tab whose stored timeline uses it and
        // so loses the file as one step. Every other history is cut where it would bring a
        // removed file back.
        const int active = m_tabsPanel.tabs().ActiveTabId();
        ISliderControl *slider = m_host.timelineControl();
        // The control's timeline counts as the edited one only with a loaded source and an editing
        // tab in front; on the Player tab the stored texts alone are searched.
        const bool editing = slider && !m_tabsPanel.tabs().IsPlayerTabActive() && m_source.Source().loaded;
        KVN_TimeLine shown;
        std::vector<std::int32_t> edited;
        if (editing && SUCCEEDED(slider->GetTimeline(shown)) && !shown.groups.empty() &&
            !shown.groups[0].tracks.empty()) {
            // Looks for each item among the clips of the first group's first track, ignoring case.
            // The break keeps an item with several clips from being listed twice.
            for (const std::int32_t id : removed)
                if (const MediaLibraryItemInfo *item = m_library.FindById(id))
                    for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips)
                        if (clip.src.compare(item->m_path, Qt::CaseInsensitive) == 0) {
                            edited.push_back(id);
                            break;
                        }
        }
        // Used items not on the edited timeline, grouped by the tab that will give them back. Each
        // item goes to one tab only, so one history restores it.
        std::map<int, std::vector<std::int32_t>> stored;
        for (const std::int32_t id : removed) {
            if (!used.count(id) || std::find(edited.begin(), edited.end(), id) != edited.end())
                continue;
            const MediaLibraryItemInfo *item = m_library.FindById(id);
            if (!item)
                continue;
            // While tab 2 is being edited, 2 is passed and its stored text is skipped; otherwise
            // -1 is passed and no editing tab is left out.
            if (const int tab = storedTimelineUsing(item->m_path, editing ? active : -1); tab != -1)
                stored[tab].push_back(id);
        }
        // For each tab, the paths its own new step will restore; removeItemsFromTimelines spares
        // that tab's older steps using them.
        std::map<int, QStringList> givenBack;
        const auto pathsOf = [this](const std::vector<std::int32_t> &ids) {
            QStringList paths;
            for (const std::int32_t id : ids)
                if (const MediaLibraryItemInfo *item = m_library.FindById(id))
                    paths.append(item->m_path);
            return paths;
        };
        if (!edited.empty())
            givenBack[active] = pathsOf(edited);
        // Copied now because removeFilesFromTabTimelines rewrites the stored texts; afterwards the
        // earlier text could no longer be read from the tabs.
        std::map<int, QString> textsBefore;
        for (const auto &[tab, ids] : stored) {
            givenBack[tab] = pathsOf(ids);
            if (const QString *text = m_tabsPanel.tabs().FindTimelineText(tab))
                textsBefore[tab] = *text;
        }
        // The histories are cut before the new removal steps are pushed, so the cut deals with the
        // older steps only.
        removeItemsFromTimelines(usedPaths, givenBack);
        if (!edited.empty())
            removeItemFilesFromTab(active, edited);
        m_host.removeFilesFromTabTimelines(usedPaths);
        // Comes after the texts were rewritten, since the step compares the old text with the one
        // now stored.
        for (const auto &[tab, ids] : stored)
            pushStoredTabRemoval(tab, textsBefore[tab], ids);
    }
    // The items leave the library last: the path lookups and the undo copies above find them there
    // by id.
    for (std::size_t i = removed.size(); i-- > 0;)
        removeItemById(removed[i], i == 0);
    return true;
}

int MediaLibraryCommandsPanel::storedTimelineUsing(const QString &path, int skipped) const
{
    // The file is used where the stored timeline's removal takes it out: a clip of a track or an
    // entry of the timeline's files, so that text changes and its step is pushed.
    const int player = m_tabsPanel.tabs().PlayerTabId();
    // A text that is empty or cannot be read counts as not using the file, and the search goes on
    // with the next tab.
    for (const auto &[tab, text] : m_tabsPanel.tabs().TimelineTexts()) {
        if (tab == player || tab == skipped || text.isEmpty())
            continue;
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline)))
            continue;
        for (const KVN_TimeLineGroup &group : timeline.groups)
            if (!group.tracks.empty())
                for (const KVN_TimeLineClip &clip : group.tracks[0].clips)
                    if (clip.src == path)
                        return tab;
        // A file can be listed here without having a clip, so a tab may match on this list alone.
        // Both the view and its list may be null.
        if (const KVN_TimeLineFileList *files = timeline.view ? timeline.view->timelineFiles.get() : nullptr)
            for (const KVN_TimeLineFileEntry &entry : files->entries)
                if (entry.src == path)
                    return tab;
    }
    return -1;
}

void MediaLibraryCommandsPanel::removeItemsInStep(const std::vector<std::int32_t> &ids)
{
    // Each tab's share of the items leaves its timeline, made the edited one, as one undo step
    // that brings the items back; the timeline is not rebuilt, so the other files keep their
    // clips and markers.
    std::map<int, std::vector<std::int32_t>> byTab;
    // The grouping comes before any removal, because the tabs forget an item as soon as it leaves
    // the library. Items held by no tab are skipped here but still removed below.
    for (const std::int32_t id : ids)
        if (const int tab = editingTabHolding(id); tab != -1)
            byTab[tab].push_back(id);
    // Must run before the items are removed: each step copies its items, with their positions, out
    // of the library.
    for (const auto &[tab, tabIds] : byTab)
        removeItemFilesFromTab(tab, tabIds);
    for (std::size_t i = ids.size(); i-- > 0;)
        removeItemById(ids[i], i == 0);
    // An item no tab holds goes onto the timeline, which shows every library item.
    std::vector<std::int32_t> unplaced;
    // Looks at what is left after the removal: if A is on a tab and B on none, only B is dropped.
    for (const MediaLibraryItemInfo &item : m_library.Items())
        if (editingTabHolding(item.GetItemId()) == -1)
            unplaced.push_back(item.GetItemId());
    if (!unplaced.empty())
        (void)dropFilesToTimeline(unplaced, QPoint(0, 0));
    m_library.HighlightActiveTabItems();
}

std::shared_ptr<RemovedLibraryItems> MediaLibraryCommandsPanel::removedItems(const std::vector<std::int32_t> &ids) const
{
    // Entries follow the library's order, not that of the ids: for a library A, B, C, D and the
    // ids of D and B, they are B at 1 and D at 3. Giving back relies on this ascending order. Ids
    // not in the library are left out.
    auto removed = std::make_shared<RemovedLibraryItems>();
    const medialib::MediaFileList &items = m_library.Items();
    for (std::size_t position = 0; position < items.size(); ++position)
        if (std::find(ids.begin(), ids.end(), items[position].GetItemId()) != ids.end())
            removed->entries.push_back(
                {items[position], position, items[position].m_partner ? items[position].m_partner->m_path : QString()});
    return removed;
}

void MediaLibraryCommandsPanel::removeItemFilesFromTab(int tab, const std::vector<std::int32_t> &ids)
{
    // The copy is taken before the host is called and is then moved into the call, so the paths
    // are gathered from it first.
    std::shared_ptr<RemovedLibraryItems> removed = removedItems(ids);
    QStringList paths;
    for (const RemovedLibraryItems::Entry &entry : removed->entries)
        paths.append(entry.item.m_path);
    if (!paths.isEmpty())
        (void)m_host.removeLibraryFilesFromTab(tab, paths, std::move(removed));
}

void MediaLibraryCommandsPanel::pushStoredTabRemoval(int tab, const QString &textBefore,
                                                     const std::vector<std::int32_t> &ids)
{
    // No step is pushed when the tab has no stored text, had none before, or its text did not
    // change; undoing such a step would alter nothing.
    const QString *textAfter = m_tabsPanel.tabs().FindTimelineText(tab);
    if (!textAfter || textBefore.isEmpty() || *textAfter == textBefore)
        return;
    auto action = std::make_unique<CURActionAddFileToSlider>(1);
    // The step holds the whole text from before and after the removal, not a list of the clips
    // taken out.
    action->m_textBefore = textBefore;
    action->m_textAfter = *textAfter;
    // Finds the items by id in the library, so this method has to be called while they are still
    // there.
    action->m_libraryItems = removedItems(ids);
    (void)m_tabsPanel.undoManager(tab).Push(std::move(action));
}

void MediaLibraryCommandsPanel::giveBackItems(const IRemovedLibraryItems &removed)
{
    // Removed items of another implementing type carry no entries this class can read, so the call
    // then does nothing.
    const auto *taken = dynamic_cast<const RemovedLibraryItems *>(&removed);
    CMediaLibraryCtrlThumbnails *control = m_library.GetControl();
    if (!taken || !control)
        return;
    // Going forward keeps the positions right: with A and C left, B goes back to 1 first, and D
    // then fits at 3.
    for (const RemovedLibraryItems::Entry &entry : taken->entries)
        m_library.RestoreItem(entry.item, entry.position, entry.partnerPath);
    // The tiles are put in order once, after all items are back in the list.
    m_library.SyncTileOrder();
    m_library.HighlightActiveTabItems();
    control->update();
}

void MediaLibraryCommandsPanel::takeItemsAgain(const IRemovedLibraryItems &removed)
{
    const auto *taken = dynamic_cast<const RemovedLibraryItems *>(&removed);
    if (!taken)
        return;
    // Items are looked up by path, not by the id in the copy, and one that is no longer in the
    // library is passed over. Going backwards leaves the redraw to entry 0.
    for (std::size_t i = taken->entries.size(); i-- > 0;)
        if (const MediaLibraryItemInfo *item = m_library.FindByPath(taken->entries[i].item.m_path))
            removeItemById(item->GetItemId(), i == 0);
    m_library.HighlightActiveTabItems();
}

// ---- the control's input ----

void MediaLibraryCommandsPanel::moveItem(std::int32_t targetId, std::int32_t movedId, bool after)
{
    // A move the library refuses ends here, so the timeline is not rebuilt for nothing.
    if (!m_library.MoveItem(targetId, movedId, after))
        return;
    // In step, the timeline has to follow the library's order, so all items are dropped onto it
    // anew.
    if (syncsWithTimeline())
        m_steps.dropAllItemsToTimeline();
}

bool MediaLibraryCommandsPanel::isOnSplitter(QPoint globalPoint) const
{
    const QWidget *view = m_host.widget();
    if (!view)
        return false;
    return m_host.isOnLibrarySplitter(view->mapFromGlobal(globalPoint));
}

void MediaLibraryCommandsPanel::forwardMouse(UINT message, WPARAM keys, QPoint globalPoint)
{
    if (const QWidget *view = m_host.widget()) {
        // The splitter handlers work in the view's client coordinates, so the screen point is
        // converted before it is packed into the message.
        const QPoint point = view->mapFromGlobal(globalPoint);
        m_host.sendMessage(message, keys, MAKEPOINTLPARAM(point.x(), point.y()));
    }
}

void MediaLibraryCommandsPanel::removeSelectedItemsByKey()
{
    // The item menu's Remove, which takes the control's selected items.
    m_host.sendMessage(WM_COMMAND, shell::kCmdLibraryRemove, 0);
}

// ---- indexing the MPEG files of a folder ----
void MediaLibraryCommandsPanel::indexMpegFilesInFolder()
{
    // The last chosen folder is just the fallback; the folder of an open source takes its place.
    QString start = readInitialPath();
    if (const QString source = m_source.Source().path; !source.isEmpty())
        start = QFileInfo(source).absolutePath();
    BrowseFolderParams params;
    params.initialFolder = start;
    params.title = ::GetLocalizedString("spl_wr_choose_media_folder", "Choose folder containing media");
    params.invalidFolderMessage = ::GetLocalizedString("spl_err_invalid_folder", "Invalid folder specified!");
    params.owner = m_host.widget();
    QString folder;
    // Anything but 1 with a folder ends the command before the setting is written. An accepted
    // folder is stored at once, so it is remembered even if no file in it needs an index.
    if (BrowseForFolder(params, folder, true) != 1 || folder.isEmpty())
        return;
    (void)globalSettingsStore().SetString(initialPathValue(), folder);

    QStringList files;
    for (const QString &patterns :
         {QStringLiteral("*.vob;*.mpg;*.mpeg;*.mpv;*.m2v;*.ts;*.m2t;*.ves"), QStringLiteral("*.mts;*.m2ts;*.h264")}) {
        QStringList found;
        FindFilesRecursive(folder, patterns, found, true);
        files += found;
    }
    // The results of both searches are joined, and a path found twice would otherwise get two
    // tasks; the first occurrence stays.
    files.removeDuplicates();
    QStringList needing;
    filterFilesNeedingIndex(files, needing);
    if (needing.isEmpty()) {
        platform::ui::MessageBox(
            m_host.widget(), ::GetLocalizedString("spl_no_file_for_index_found", "No new files for indexing found!"),
            ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const QString job = editing::GetTempJobFileName();
    if (job.isEmpty())
        return;
    // A failed build may leave a file behind, which is removed here; after success the file stays
    // in place for the job that is started with it.
    if (!buildIndexJob(job, needing)) {
        QFile::remove(job);
        return;
    }
    m_host.startIndexJob(job, static_cast<int>(needing.size()));
}

void MediaLibraryCommandsPanel::filterFilesNeedingIndex(const QStringList &paths, QStringList &out) const
{
    // Only the part after the last dot is compared, ignoring case: clip.mpg.mlmix has the suffix
    // mlmix and is skipped, so an index written by an earlier run is not itself indexed.
    static const QStringList kNeverIndexed = {
        QStringLiteral("ifo"), QStringLiteral("bup"), QStringLiteral("mlmix"), QStringLiteral("txt"),
        QStringLiteral("pdf"), QStringLiteral("cwp"), QStringLiteral("inx"),   QStringLiteral("xtl"),
        QStringLiteral("jxtl"), QStringLiteral("grf"), QStringLiteral("jpg"), QStringLiteral("zip"),
        QStringLiteral("mpaidx")};
    HRESULT hr = S_OK;
    MPEG2Helper helper(m_host.componentsRegistryPath(), g_ComponentProfile, &hr);
    for (const QString &path : paths) {
        if (kNeverIndexed.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            continue;
        QString found;
        // If the helper could not be set up, no index is searched for, found stays empty and the
        // file is listed as needing one.
        if (SUCCEEDED(hr)) {
            HRESULT probeResult = S_OK;
            const CMediaTypeChecker probe(path, media::FileType::Unknown, &probeResult, g_ComponentProfile,
                                          m_host.componentsRegistryPath(), 0, 0);
            // For MPEG audio the search is left out, so such a file reaches the test below with no
            // index found.
            if (!probe.IsMpegAudio())
                (void)helper.FindIndexFile(path, &found, 0);
        }
        // The index is checked for being current only when one was found; a missing and an
        // outdated index both put the file on the list.
        if (found.isEmpty() || !helper.IsIndexCurrent(path, found, 0))
            out.append(path);
    }
}

// All or nothing: the first file without a usable output name ends the build before anything is
// saved, even if earlier files had theirs.
bool MediaLibraryCommandsPanel::buildIndexJob(const QString &jobPath, const QStringList &paths) const
{
    if (paths.isEmpty())
        return false;
    KVN_TimeLines root;
    for (const QString &path : paths) {
        // The index name is added to the full file name, so clip.mpg gives clip.mpg.mlmix and
        // clip.ts beside it keeps a name of its own.
        QString output = path + QStringLiteral(".mlmix");
        if (!canCreateBeside(output)) {
            // Second choice when the media's folder cannot be written to, such as a read-only
            // disc. If this place fails too, the name stays empty and the error below is shown.
            const QString inIndexFolder = GetIndexFileName(path, true, false, kIndexKindMlmix);
            output = !inIndexFolder.isEmpty() && CanCreateFile(inIndexFolder) ? inIndexFolder : QString();
        }
        if (output.isEmpty() || output.size() > kMaxOutputName) {
            // With no name left, the message shows the one first tried beside the media file; a
            // name that is too long is shown as it is.
            const QString failed = output.isEmpty() ? path + QStringLiteral(".mlmix") : output;
            platform::ui::MessageBox(
                m_host.widget(),
                ::GetLocalizedString("spl_cantcreatefile", "Korvane Clipwright cannot create file:") +
                    QLatin1Char('\n') + failed + QLatin1Char('\n') +
                    ::GetLocalizedString("spl_diskfull", "May be the disk is full, write-protected, or damaged.") +
                    QLatin1Char('\n') + ::GetLocalizedString("spl_choosepath", "Please, choose other file path."),
                ProductCaption(), MB_OK | MB_ICONINFORMATION);
            return false;
        }
        root.timelines.push_back(MakeIndexationTask(path, output));
    }
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(jobPath, root, nullptr, true));
}

} // namespace shell
