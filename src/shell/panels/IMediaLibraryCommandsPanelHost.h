#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <vector>

class CMediaLibraryCtrlThumbnails;
class MediaLibraryItemInfo;
class QWidget;
namespace medialib {
class MediaFileList;
}

namespace shell {

class EditingTabs;

// What the media library's commands and input ask of the main view: the library's list and control,
// the editing tabs, the options the removal follows, and the view's steps around it. GUI thread.
class IMediaLibraryCommandsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    virtual CMediaLibraryCtrlThumbnails *libraryControl() const = 0;
    virtual medialib::MediaFileList &libraryItems() const = 0;
    virtual MediaLibraryItemInfo *findItemById(std::int32_t id) = 0;
    virtual EditingTabs &tabs() = 0;
    // The library and the timeline kept in step: the timeline is the library's items.
    virtual bool isSyncWithTimelineOn() const = 0;
    virtual bool confirmsRemovingUsedFiles() const = 0;
    // The user asked not to be asked again: the option is cleared and saved.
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

protected:
    ~IMediaLibraryCommandsPanelHost() = default;
};

} // namespace shell
