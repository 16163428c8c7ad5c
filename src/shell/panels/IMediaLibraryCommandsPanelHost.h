#pragma once

#include "medialib/MediaFileEntry.h"

#include "platform/ui/Messages.h"

#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CMainFrame;
class CMediaLibraryCtrlThumbnails;
class ISliderControl;
class MediaLibraryItemInfo;
class QWidget;
struct KVN_TimeLine;
struct KVN_TimeLineView;
namespace shell {

// What the media library's commands and input ask of the main view: the library's control, the
// options the removal follows, and the view's steps around it. GUI thread.
class IMediaLibraryCommandsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    virtual CMediaLibraryCtrlThumbnails *libraryControl() const = 0;
    virtual MediaLibraryItemInfo *findItemById(std::int32_t id) = 0;
    // The user asked not to be asked again before removing a file the timeline uses: the option is
    // cleared and saved.
    virtual void stopConfirmingRemovingUsedFiles() = 0;
    virtual void dropAllItemsToTimeline() = 0;
    // The library was emptied in step with the timeline: the edit, its history and the tabs go.
    virtual void closeEditForEmptyLibrary() = 0;
    // Takes the files out of every timeline: the stored tabs', their undo histories' and the edited.
    virtual void removeFilesFromTimelines(const QStringList &paths) = 0;
    virtual void updateLibraryButtons() = 0;
    // Indexes the items behind the shown indices, as the item menu's Index does.
    virtual void indexItems(const std::vector<int> &indices) = 0;
    virtual void showFileInExplorer(const QString &path) = 0;
    virtual void copyTextToClipboard(const QString &text) = 0;
    // Whether a view point is on the library's width or height splitter.
    virtual bool isOnLibrarySplitter(QPoint viewPoint) const = 0;
    virtual void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Folder indexing: the edited source's path (empty without one), the components' registry key
    // the probes read, and the job's run on the engine with the progress window.
    virtual QString sourcePath() const = 0;
    virtual QString componentsRegistryPath() = 0;
    virtual void startIndexJob(const QString &jobPath, int fileCount) = 0;

    // ---- drops onto the timelines ----
    virtual MediaLibraryItemInfo *findItemByPath(const QString &path) = 0;
    virtual ISliderControl *timelineControl() const = 0;
    virtual QWidget *timelineWidget() const = 0;
    virtual CMainFrame *mainFrame() const = 0;
    virtual bool isSourceLoaded() const = 0;
    virtual bool isEditingPlaybackRunning() const = 0;
    // The preview stream of a kind (0 video, 1 audio, 2 subtitles), -1 none.
    virtual std::int32_t previewStreamIndex(int kind) const = 0;
    virtual bool timelineHasAllIndexes(const KVN_TimeLine &timeline) = 0;
    // The editing tabs' strip's width (0 without it), and the items grouped by the tab they go to.
    virtual int projectTabsWidth() const = 0;
    virtual void groupItemsByTab(const std::vector<std::int32_t> &items,
                                 std::map<int, std::vector<std::int32_t>> &toTabs,
                                 std::vector<std::vector<std::int32_t>> &newGroups) = 0;
    virtual std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) = 0;
    virtual void switchEditingTab(int tab) = 0;
    virtual void recalcLayout() = 0;
    virtual void highlightActiveTabItems() = 0;
    // The edited tab forgets its items and timeline; a rewritten project loaded as the edited source
    // with its markers, at the position (the view's editing road).
    virtual void startEmptyTimelineForCurrentTab() = 0;
    virtual bool loadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position) = 0;
    virtual void loadFile(const QString &path) = 0;
    // The project question of a road that replaces the edited work, and its end.
    virtual bool askSaveBeforeReplacing() = 0;
    virtual void forgetReplacingAnswer() = 0;
    virtual std::vector<std::int32_t> appendFilesToLibrary(const MediaFileEntries &entries) = 0;
    virtual void indexLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) = 0;
    virtual void librarySelectionChanged() = 0;

protected:
    ~IMediaLibraryCommandsPanelHost() = default;
};

} // namespace shell
