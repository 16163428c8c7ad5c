#pragma once

#include "shell/panels/ILibraryControlInput.h"

#include "medialib/MediaLibraryItemInfo.h"
#include "timelineedit/CURActionAddFileToSlider.h"

#include "platform/ui/Messages.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CKVNSliderCtrlWrap;
class CMainFrame;
class QMimeData;
namespace medialib {
struct DropRecord;
}

namespace shell {

class ILibraryCommandSteps;
class ILibraryEditing;
class ILibraryTabs;
class IMediaLibraryCommandsPanelHost;
struct ControlOptions;
class SavePanel;
class SourceLoaderPanel;
struct VideoAreaControls;
struct WindowOptions;

// Library items a removal took out with their files, each with its place in the library list.
struct RemovedLibraryItems final : IRemovedLibraryItems
{
    struct Entry
    {
        MediaLibraryItemInfo item;
        std::size_t position = 0;
        QString partnerPath; // the other camera of its pair, empty for none
    };
    std::vector<Entry> entries;
};

// The media library's item menu commands (remove, select all, show in the file manager, index, copy
// paths), the library control's input the view takes (the reordering drop, the mouse over the pane
// splitters, the Delete key), indexing the MPEG files of a folder, and library items and files
// dropped onto the editing tabs' timelines (MediaLibraryCommandsPanel_Drops.cpp). GUI thread.
class MediaLibraryCommandsPanel final : public ILibraryControlInput
{
public:
    // The options are the view's sections the commands follow (the library and the timeline kept in
    // step, the question before removing a used file, collapsed cut-out intervals); library and tabs
    // are the panels whose items and tabs the commands and drops change; source and save answer
    // for the edited source and its timeline's index files; the video area's tab strip and the
    // timeline's window are the controls a drop measures and focuses.
    MediaLibraryCommandsPanel(IMediaLibraryCommandsPanelHost &host, ILibraryCommandSteps &steps,
                              const ControlOptions &controls, const WindowOptions &window, ILibraryEditing &library,
                              ILibraryTabs &tabs, const SourceLoaderPanel &source, const SavePanel &save,
                              const VideoAreaControls &videoArea, const CKVNSliderCtrlWrap &slider)
        : m_host(host), m_steps(steps), m_controls(controls), m_window(window), m_library(library), m_tabsPanel(tabs),
          m_source(source), m_save(save), m_videoArea(videoArea), m_slider(slider)
    {}
    MediaLibraryCommandsPanel(const MediaLibraryCommandsPanel &) = delete;
    MediaLibraryCommandsPanel &operator=(const MediaLibraryCommandsPanel &) = delete;

    // ---- the item menu ----
    void removeSelectedItems();
    void selectAllItems();
    void browseSelectedFiles();
    void indexSelectedItems();
    void copySelectedPaths();
    // Removes the items behind the shown indices. With the timelines in step with the library
    // their files leave the tabs' timelines as one undo step each, the other files keeping their
    // markers (or the file closes when the library empties); otherwise files used on a timeline
    // are asked about.
    // False when the user cancelled.
    bool removeItems(const std::vector<int> &indices);
    // A removal's items back in the library, each at its place (the undo of the removal), and out
    // again (its redo). An item already in the library is left as it is.
    void giveBackItems(const IRemovedLibraryItems &removed);
    void takeItemsAgain(const IRemovedLibraryItems &removed);
    // Whether two items may share an editing tab: one format, and no two-camera item beside a
    // single file.
    static bool itemsHaveSameFormat(const MediaLibraryItemInfo &a, const MediaLibraryItemInfo &b);
    // The item with the most streams, the first of equals; null for an empty library.
    const MediaLibraryItemInfo *itemWithMostStreams() const;

    // ---- the control's input ----
    // The reordering drop: before the target, after it when after is set.
    void moveItem(std::int32_t targetId, std::int32_t movedId, bool after) override;
    // The mouse over the pane splitters (screen points), handed to the view's own handlers.
    bool isOnSplitter(QPoint globalPoint) const override;
    void forwardMouse(UINT message, WPARAM keys, QPoint globalPoint) override;
    // The Delete key: the item menu's Remove, which takes the control's selected items.
    void removeSelectedItemsByKey() override;

    // ---- indexing the MPEG files of a folder ----
    // The folder chosen (the last one chosen, or the source's), and its MPEG files that need an
    // index indexed by one job on the engine, with the progress window.
    void indexMpegFilesInFolder();
    // The files that need a new MPEG-2 index, and the job of one indexing task each; false when an
    // index cannot be created (the user was told) or there is nothing to index.
    void filterFilesNeedingIndex(const QStringList &paths, QStringList &out) const;
    bool buildIndexJob(const QString &jobPath, const QStringList &paths) const;

    // ---- drops onto the timelines: the edited one, another tab's stored timeline or new tabs ----
    // Every library item onto the edited tab, emptied first (the timelines kept in step).
    void dropAllItemsToTimeline();
    // The items of an indexing's follow-up that are still in the library.
    void dropIndexedItems(const medialib::DropRecord &record);
    // Library items onto the editing tabs: each to the tab its format belongs to (the edited one,
    // another tab's stored timeline, or new tabs), then to the first tab that took items when it
    // is not the edited one; true when some item was dropped.
    bool dropFilesToTimeline(const std::vector<std::int32_t> &ids, QPoint point);
    // The items grouped by the editing tab they go to: existing tabs, and groups for new tabs.
    void groupItemsByTab(const std::vector<std::int32_t> &items, std::map<int, std::vector<std::int32_t>> &toTabs,
                         std::vector<std::vector<std::int32_t>> &newGroups);
    // Appends the items to the stored timeline of an editing tab that is not being edited.
    bool dropItemsToInactiveTimeline(int tabId, const std::vector<std::int32_t> &ids);
    // Inserts the items into the edited timeline at the drop point, as one undo action; the
    // rewritten project is loaded as the edited source.
    bool dropItemsToCurrentTimeline(const medialib::DropRecord &record);
    // True when the timeline control holds no marker at or before time, or the last one has its
    // state flag clear.
    bool checkMarkerBefore(std::int64_t time);
    // The edited timeline's clips of the items take the items' current index files.
    void matchTimelineIndexes(const std::vector<std::int32_t> &ids);
    // Cuts each tab's undo history at its first add-file action that uses one of the files (or its
    // second-camera companion), so that undo cannot bring a removed file back; a tab's history
    // keeps the steps that use the files given back by its own removal step (`givenBack`, by tab).
    void removeItemsFromTimelines(const QStringList &paths, const std::map<int, QStringList> &givenBack = {});
    // Drags over the timeline (view client coordinates): library items ("MediaLibElement") while
    // the editing player does not play, and files; the drop answers the effect it took.
    std::uint32_t timelineDragOver(const QMimeData &data) const;
    std::uint32_t timelineDrop(const QMimeData &data, QPoint point);
    // Files dropped on the main window: the frame's list, when it holds one file.
    void openDroppedFiles(CMainFrame *frame);

private:
    // The editing tab (not the Player tab) whose files hold the item; -1 when none does.
    int editingTabHolding(std::int32_t id) const;
    // The first editing tab other than `skipped` whose stored timeline uses the file; -1 for none.
    int storedTimelineUsing(const QString &path, int skipped) const;
    // The removal with the timelines in step with the library, when items remain.
    void removeItemsInStep(const std::vector<std::int32_t> &ids);
    // The items as a removal takes them, each with its place in the library.
    std::shared_ptr<RemovedLibraryItems> removedItems(const std::vector<std::int32_t> &ids) const;
    // The items' files out of the tab's timeline as one undo step that can give the items back.
    void removeItemFilesFromTab(int tab, const std::vector<std::int32_t> &ids);
    // The items' files, gone from a tab's stored timeline (once `textBefore`), as one step of that
    // tab's history that gives the items back.
    void pushStoredTabRemoval(int tab, const QString &textBefore, const std::vector<std::int32_t> &ids);
    // Removes the item's tile and the item; its camera partner and the tabs forget it.
    void removeItemById(std::int32_t id, bool redraw);
    // Writes a rewritten timeline to the view's project file (made on first use); false on failure.
    bool writeViewProject(const QString &text);

    // The library and the timeline kept in step: the timeline is the library's items.
    bool syncsWithTimeline() const;
    // The editing tabs' strip's width, 0 without it.
    int projectTabsWidth() const;

    IMediaLibraryCommandsPanelHost &m_host;
    ILibraryCommandSteps &m_steps;
    const ControlOptions &m_controls;
    const WindowOptions &m_window;
    ILibraryEditing &m_library;
    ILibraryTabs &m_tabsPanel;
    const SourceLoaderPanel &m_source;
    const SavePanel &m_save;
    const VideoAreaControls &m_videoArea;
    const CKVNSliderCtrlWrap &m_slider;
};

} // namespace shell
