#pragma once

#include "shell/CommandTable.h"

#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

class MediaLibraryItemInfo;
class QWidget;
namespace platform::ui {
class Menu;
}

namespace shell {

// What the media library panel asks of the main view and the other panels. GUI thread, except
// PrepareAsfForLibrary, which the adding worker reaches through the GUI thread's message loop.
class IMediaLibraryPanelHost
{
public:
    // The view's window: the owner of the panel's boxes and dialogs, and the target of its posts.
    virtual QWidget *GetWidget() const = 0;
    virtual platform::ui::WindowHandle GetWindowHandle() const = 0;
    virtual bool IsTabletMode() const = 0;
    // 0 the preview player runs, 1 the editing player, 2 none.
    virtual int GetPlayingPlayer() const = 0;
    virtual std::int32_t GetPreviewItemId() const = 0;
    virtual QString GetLocalizedString(const QString &key, const QString &defaultText) = 0;

    // The library's context menu (its first sub-menu is shown); null without it.
    virtual platform::ui::Menu *GetLibraryMenu() const = 0;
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
    virtual bool PrepareAsfForLibrary(QString &path, bool &changed) = 0;
    virtual void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item) = 0;
    virtual void PausePreviewForSelection() = 0;
    virtual void ShowPreviewTab(const QString &path) = 0;
    virtual void AddLibraryFileToRecentFiles(const QString &path) = 0;
    virtual void RefreshStreamSelectionAfterIndexing() = 0;
    // The two-camera switch: its selection, and the selection the first added file sets.
    virtual int GetCameraTabIndex() const = 0;
    virtual void SelectCameraTab(int index) = 0;
    // The item ids of the tab being edited, highlighted in the library.
    virtual std::set<std::int32_t> GetActiveTabItemIds() const = 0;
    virtual void EnableIndexMpegItem(bool enable) = 0;
    // Greys the interface while a blocking indexing runs (once: already greyed stays as it is).
    virtual void BlockUiForIndexing() = 0;
    virtual void UpdateMediaLibraryPanel() = 0;
    // The control's input the view takes: its pane splitters' mouse (screen points), the Delete
    // key's removal and the reordering drop.
    virtual bool IsOnPaneSplitter(QPoint /*globalPoint*/) const { return false; }
    virtual void ForwardMouseToView(UINT /*message*/, WPARAM /*keys*/, QPoint /*globalPoint*/) {}
    virtual void RemoveMediaLibraryItems(const std::vector<int> & /*indices*/) {}
    virtual void MoveMediaLibraryItem(std::int32_t /*targetId*/, std::int32_t /*movedId*/, bool /*after*/) {}

    virtual ~IMediaLibraryPanelHost() = default;
};

} // namespace shell
