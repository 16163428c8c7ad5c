#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class MediaLibraryItemInfo;

namespace shell {

class IMediaLibraryCommandsPanelHost;

// The media library's item menu commands (remove, select all, show in the file manager, index, copy
// paths), the library control's input the view takes (the reordering drop, the mouse over the pane
// splitters, the Delete key) and indexing the MPEG files of a folder. GUI thread.
class MediaLibraryCommandsPanel
{
public:
    explicit MediaLibraryCommandsPanel(IMediaLibraryCommandsPanelHost &host) : m_host(host) {}
    MediaLibraryCommandsPanel(const MediaLibraryCommandsPanel &) = delete;
    MediaLibraryCommandsPanel &operator=(const MediaLibraryCommandsPanel &) = delete;

    // ---- the item menu ----
    void removeSelectedItems();
    void selectAllItems();
    void browseSelectedFiles();
    void indexSelectedItems();
    void copySelectedPaths();
    // Removes the items behind the shown indices; with the timelines in step with the library
    // they are rebuilt (or the file closes), otherwise files used on a timeline are asked about.
    // False when the user cancelled.
    bool removeItems(const std::vector<int> &indices);
    // The item with the most streams, the first of equals; null for an empty library.
    const MediaLibraryItemInfo *itemWithMostStreams() const;

    // ---- the control's input ----
    // The reordering drop: before the target, after it when after is set.
    void moveItem(std::int32_t targetId, std::int32_t movedId, bool after);
    // The mouse over the pane splitters (screen points), handed to the view's own handlers.
    bool isOnSplitter(QPoint globalPoint) const;
    void forwardMouse(UINT message, WPARAM keys, QPoint globalPoint);
    // The Delete key: the item menu's Remove, which takes the control's selected items.
    void removeSelectedItemsByKey();

    // ---- indexing the MPEG files of a folder ----
    // The folder chosen (the last one chosen, or the source's), and its MPEG files that need an
    // index indexed by one job on the engine, with the progress window.
    void indexMpegFilesInFolder();
    // The files that need a new MPEG-2 index, and the job of one indexing task each; false when an
    // index cannot be created (the user was told) or there is nothing to index.
    void filterFilesNeedingIndex(const QStringList &paths, QStringList &out) const;
    bool buildIndexJob(const QString &jobPath, const QStringList &paths) const;

private:
    // Removes the item's tile and the item; its camera partner and the tabs forget it.
    void removeItemById(std::int32_t id, bool redraw);

    IMediaLibraryCommandsPanelHost &m_host;
};

} // namespace shell
