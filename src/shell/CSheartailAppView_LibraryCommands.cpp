#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "dialogs/CDialogMediaLibraryDeleteFiles.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "shell/EditingTabs.h"
#include "timeline/CUndoRedoManager.h"

#include "platform/ui/Shell.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

// The library item menu's commands: removal (asking about files used on timelines), select all,
// show in the file manager, index, copy paths.

namespace {

// The ids of the items behind the given shown indices, in that order.
std::vector<std::int32_t> idsAt(const CMediaLibraryCtrlThumbnails &control, const std::vector<int> &indices)
{
    std::vector<std::int32_t> ids;
    for (const int index : indices)
        if (const MediaLibraryItemInfo *item = control.GetItemInfo(index))
            ids.push_back(item->GetItemId());
    return ids;
}

std::vector<int> selectedIndices(const CMediaLibraryCtrlThumbnails *control)
{
    std::vector<int> indices;
    if (control)
        control->GetSelectedIndices(indices);
    return indices;
}

} // namespace

void CSheartailAppView::OnRemoveMediaLibraryItems()
{
    const std::vector<int> indices = selectedIndices(GetMediaLibraryControl());
    if (!indices.empty())
        (void)RemoveMediaLibraryItems(indices);
    UpdateMediaLibraryButtons();
}

void CSheartailAppView::OnSelectAllMediaLibraryItems()
{
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    if (!control)
        return;
    std::vector<int> all;
    for (int i = 0; control->GetItem(i); ++i)
        all.push_back(i);
    control->SelectIndices(all);
}

void CSheartailAppView::OnBrowseMediaLibraryFile()
{
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    for (const int index : selectedIndices(control))
        if (const MediaLibraryItemInfo *item = control->GetItemInfo(index); item && QFileInfo::exists(item->m_path))
            ShowFileInExplorer(item->m_path);
}

void CSheartailAppView::ShowFileInExplorer(const QString &path)
{
    (void)platform::ui::ShowInFileManager({path});
}

void CSheartailAppView::OnIndexSelectedMediaLibraryItems()
{
    const std::vector<int> indices = selectedIndices(GetMediaLibraryControl());
    if (!indices.empty())
        (void)IndexMediaLibraryItems(indices, 3, nullptr);
}

void CSheartailAppView::OnCopyMediaLibraryPaths()
{
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    QStringList paths;
    for (const int index : selectedIndices(control))
        if (const MediaLibraryItemInfo *item = control->GetItemInfo(index); item && QFileInfo::exists(item->m_path))
            paths.append(item->m_path);
    if (!paths.isEmpty())
        (void)CopyTextToClipboard(paths.join(QStringLiteral("\r\n")));
}

const MediaLibraryItemInfo *CSheartailAppView::GetItemWithMostStreams() const
{
    const MediaLibraryItemInfo *most = nullptr;
    for (const MediaLibraryItemInfo &item : mediaLibraryItems())
        if (!most || item.m_probe.GetTotalStreamCount() > most->m_probe.GetTotalStreamCount())
            most = &item;
    return most;
}

void CSheartailAppView::removeLibraryItemById(std::int32_t id, bool redraw)
{
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    medialib::MediaFileList &items = mediaLibraryItems();
    const auto it = std::find_if(items.begin(), items.end(),
                                 [id](const MediaLibraryItemInfo &item) { return item.GetItemId() == id; });
    if (it == items.end())
        return;
    if (control)
        for (int i = 0; control->GetItem(i) != nullptr; ++i)
            if (control->GetItemInfo(i) == &*it) {
                (void)control->DeleteItem(i, redraw);
                break;
            }
    // The other camera of a pair forgets its partner.
    for (MediaLibraryItemInfo &other : items)
        if (other.m_partner == &*it)
            other.m_partner = nullptr;
    for (const auto &entry : m_tabsPanel->tabs().AllItemIds())
        if (std::vector<std::int32_t> *tabIds = m_tabsPanel->tabs().FindItemIds(entry.first))
            std::erase(*tabIds, id);
    items.erase(it);
}

bool CSheartailAppView::RemoveMediaLibraryItems(const std::vector<int> &indices)
{
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    if (!control)
        return false;
    // The shown indices change as tiles go, and with the filter on they are not the list's:
    // the items are removed by id.
    const std::vector<std::int32_t> ids = idsAt(*control, indices);
    if (m_options.m_SyncMedialibraryAndTimeline) {
        for (std::size_t i = ids.size(); i-- > 0;)
            removeLibraryItemById(ids[i], i == 0);
        if (control->GetItemCount() > 0) {
            DropAllMediaLibraryItemsToTimeline();
        } else {
            DestroyPreviewPlayer();
            CloseCurrentSource();
            CloseStreamSelection();
            m_output.toBatch = false;
            m_output.saveAllKeep = m_output.saveAllCut = false;
            m_tabsPanel->tabs().ForEachUndoManager([](CUndoRedoManager &manager) { manager.Clear(); });
            ResetProjectTabs();
            ResetTimeline();
            m_app.UpdateMainWindowTitle(QString());
            RecalcLayout();
        }
        return true;
    }

    std::set<std::int32_t> used;
    for (const auto &[tab, tabIds] : m_tabsPanel->tabs().AllItemIds())
        for (const std::int32_t id : ids)
            if (std::find(tabIds.begin(), tabIds.end(), id) != tabIds.end())
                used.insert(id);
    std::set<std::int32_t> kept;
    bool confirm = m_options.m_ConfirmDeleteFileFromTimeline != 0;
    bool toAll = false;
    bool confirmCleared = false;
    for (const std::int32_t id : ids) {
        const MediaLibraryItemInfo *item = FindMediaFileById(id);
        if (!item || !used.count(id) || !confirm || toAll)
            continue;
        CDialogMediaLibraryDeleteFiles question(GetWidget());
        question.SetFilePath(item->m_path);
        const int answer = question.DoModal();
        if (answer != 1 && question.m_bApplyToAll)
            return false; // Cancel
        if (answer != 1)
            kept.insert(id);
        toAll = question.m_bApplyToAll != 0;
        if (!question.m_bConfirm) {
            confirmCleared = true;
            confirm = false;
        }
    }
    if (confirmCleared) {
        m_options.m_ConfirmDeleteFileFromTimeline = 0;
        SaveSettings();
    }

    std::vector<std::int32_t> removed;
    QStringList usedPaths;
    for (const std::int32_t id : ids) {
        if (kept.count(id))
            continue;
        removed.push_back(id);
        if (const MediaLibraryItemInfo *item = FindMediaFileById(id); item && used.count(id))
            usedPaths.append(item->m_path);
    }
    if (!usedPaths.isEmpty()) {
        RemoveItemsFromTimelines(usedPaths);
        RemoveFilesFromTabTimelines(usedPaths);
        RemoveFilesFromEditedTimeline(usedPaths);
    }
    for (std::size_t i = removed.size(); i-- > 0;)
        removeLibraryItemById(removed[i], i == 0);
    return true;
}
