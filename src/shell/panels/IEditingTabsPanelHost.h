#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class CDialogStreamSelection;
class CUndoRedoManager;
class MediaLibraryItemInfo;
struct KVN_TimeLines;
namespace controls {
class CSkinProjectTab;
} // namespace controls
namespace medialib {
class MediaFileList;
} // namespace medialib
namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

struct LoadedSource;

// What the editing tabs panel asks of the main view: the tab strip, the edited source, the two
// players, the stream selection and the view's virtual steps. GUI thread.
class IEditingTabsPanelHost
{
public:
    // The project tab strip; null before the view's controls are bound.
    virtual controls::CSkinProjectTab *projectTabs() const = 0;
    // The source loader's record of the loaded source, and its loaded flag cleared.
    virtual const LoadedSource &source() const = 0;
    virtual void markSourceUnloaded() = 0;
    // Logs and refuses while a stream change or camera switch rebuilds the edited source.
    virtual bool refuseWhileSourceChanges(const char *operation) const = 0;

    // The view's steps (virtual there, so that tests see them).
    virtual void activateEditingTab(int tab) = 0;
    virtual void closeStreamSelection() = 0;
    virtual void recalcLayout() = 0;
    // The frame's Edit menu, whose undo and redo items a tab's history drives; null while there is none.
    virtual platform::ui::Menu *editMenu() const = 0;

    // The edited source and the timeline.
    virtual bool buildTimelinesFromEditor(KVN_TimeLines &root) = 0;
    virtual QString tabTimelineText(int tab) const = 0;
    virtual void closeCurrentSource() = 0;
    virtual void resetTimeline() = 0;
    // Loads a media file or project into the editing player; 0 on failure.
    virtual int loadMediaFile(const QString &path) = 0;
    // Puts each group of item ids into the first empty tab, or a new one; the tab ids in order.
    virtual std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) = 0;
    virtual void invalidate() = 0;

    // The preview and its streams.
    virtual std::int32_t previewItemId() const = 0;
    virtual void createPreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items) = 0;
    virtual void destroyPreviewPlayer() = 0;
    virtual void savePreviewTabState() = 0;
    virtual std::int32_t previewStreamIndex(int kind) const = 0;
    virtual void updateVideoPanelButtons() = 0;
    virtual void updateCameraSwitchButtons() = 0;
    // Closes the extra camera view's window and forgets it.
    virtual void destroyCameraExtraView() = 0;
    virtual void eraseAllSettings() = 0;

    // The media files and the stream selection built for one of them.
    virtual const MediaLibraryItemInfo *findMediaFile(std::int32_t id) = 0;
    virtual const medialib::MediaFileList &mediaFiles() const = 0;
    // The library marks the active tab's items.
    virtual void highlightActiveTabItems() = 0;
    // Forgets the stream choices a dialog made for the previous source.
    virtual void forgetStreamChoices() = 0;
    virtual void buildStreamSelection(const MediaLibraryItemInfo &item) = 0;
    virtual CDialogStreamSelection *streamSelection() const = 0;
    virtual void updatePreviewStreamCache() = 0;

protected:
    ~IEditingTabsPanelHost() = default;
};

} // namespace shell
