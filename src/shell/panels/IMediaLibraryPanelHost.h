#pragma once

#include "shell/CommandTable.h"

#include <QString>

#include <cstdint>
#include <set>

class MediaLibraryItemInfo;
class QWidget;
namespace platform::ui {
class Menu;
}

namespace shell {

// What the media library panel asks of the main view. GUI thread, except
// PrepareAsfForLibrary, which the adding worker reaches through the GUI thread's message loop.
class IMediaLibraryPanelHost
{
public:
    // The view's window: the owner of the panel's boxes and dialogs, and the target of its posts.
    virtual QWidget *GetWidget() const = 0;
    virtual bool IsTabletMode() const = 0;
    // 0 the preview player runs, 1 the editing player, 2 none.
    virtual int GetPlayingPlayer() const = 0;
    virtual std::int32_t GetPreviewItemId() const = 0;

    // The items of a popup of the view as it shows, by the command table, after change.
    virtual void ShowCommandStates(platform::ui::Menu &popup, const CommandStateChange &change) = 0;
    // The edited source: its path (empty with none) and whether it is loaded.
    virtual QString GetSourcePath() const = 0;
    virtual bool IsSourceLoaded() const = 0;
    // The replacing road's question and its end (see the view's AskSaveBeforeReplacing).
    virtual bool AskSaveBeforeReplacing() = 0;
    virtual void ForgetReplacingAnswer() = 0;
    virtual void DiscardReplacedProject() = 0;
    // Whether added files enter the recent-file list (the command line may say no).
    virtual bool IsHistoryOn() const = 0;

    // Steps of the editing road the library calls.
    virtual void CloseFileBeforeAdding() = 0;
    // A file the library holds, opened again with the library and the timeline kept apart: the
    // file alone on a timeline, as first opened.
    virtual void ReopenLibraryItem(std::int32_t id) = 0;
    virtual bool PrepareAsfForLibrary(QString &path, bool &changed) = 0;
    virtual void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item) = 0;
    virtual void PausePreviewForSelection() = 0;
    virtual void ShowPreviewTab(const QString &path) = 0;
    virtual void AddLibraryFileToRecentFiles(const QString &path) = 0;
    virtual void RefreshStreamSelectionAfterIndexing() = 0;
    // The item ids of the tab being edited, highlighted in the library (the tabs are made after the
    // library, which they are given).
    virtual std::set<std::int32_t> GetActiveTabItemIds() const = 0;
    virtual void EnableIndexMpegItem(bool enable) = 0;
    // Greys the interface while a blocking indexing runs (once: already greyed stays as it is).
    virtual void BlockUiForIndexing() = 0;
    virtual void UpdateMediaLibraryPanel() = 0;

    virtual ~IMediaLibraryPanelHost() = default;
};

} // namespace shell
