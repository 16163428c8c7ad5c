#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IRemovedLibraryItems;
class ISliderControl;
class QWidget;
struct KVN_TimeLineView;
namespace shell {

// What the media library's commands and drops ask of the main view: the options the removal
// saves, the view's editing road around the library and the timelines, and its windows. GUI thread.
class IMediaLibraryCommandsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // The user asked not to be asked again before removing a file the timeline uses: the option is
    // cleared and saved.
    virtual void stopConfirmingRemovingUsedFiles() = 0;
    // Before the library is emptied in step with the timeline: the edit's save question, as File >
    // Close asks it; false when the user cancelled (or a save wrote nothing).
    virtual bool askSaveEditBeforeClosing() = 0;
    // The library was emptied in step with the timeline: the edit, its history and the tabs go.
    virtual void closeEditForEmptyLibrary() = 0;
    // Takes the files' clips out of the editing tabs' stored timelines.
    virtual void removeFilesFromTabTimelines(const QStringList &paths) = 0;
    // The files' clips out of the tab's timeline, which becomes the edited one, as one undo step
    // holding the library items that go with them; false when nothing was taken out.
    virtual bool removeLibraryFilesFromTab(int tab, const QStringList &paths,
                                           std::shared_ptr<IRemovedLibraryItems> items) = 0;
    virtual void showFileInExplorer(const QString &path) = 0;
    // Whether a view point is on the library's width or height splitter.
    virtual bool isOnLibrarySplitter(QPoint viewPoint) const = 0;
    virtual void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Folder indexing: the components' registry key the probes read, and the job's run on the
    // engine with the progress window.
    virtual QString componentsRegistryPath() = 0;
    virtual void startIndexJob(const QString &jobPath, int fileCount) = 0;

    // ---- drops onto the timelines ----
    virtual ISliderControl *timelineControl() const = 0;
    virtual bool isEditingPlaybackRunning() const = 0;
    // The preview stream of a kind (0 video, 1 audio, 2 subtitles), -1 none.
    virtual std::int32_t previewStreamIndex(int kind) const = 0;
    // New editing tabs, one a group (or the first tab without items), each given its group's timeline.
    virtual std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) = 0;
    virtual void recalcLayout() = 0;
    // The edited tab forgets its items and timeline; a rewritten project loaded as the edited source
    // with its markers, at the position (the view's editing road).
    virtual void startEmptyTimelineForCurrentTab() = 0;
    virtual bool loadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position) = 0;
    virtual void loadFile(const QString &path) = 0;
    // The project question of a road that replaces the edited work, and its end.
    virtual bool askSaveBeforeReplacing() = 0;
    virtual void forgetReplacingAnswer() = 0;

protected:
    ~IMediaLibraryCommandsPanelHost() = default;
};

} // namespace shell
