#pragma once

#include "shell/MediaLibIndexationRecord.h"
#include "shell/OwnedWidget.h"
#include "shell/panels/ILibraryCameras.h"
#include "shell/panels/ILibraryEditing.h"
#include "shell/panels/ILibrarySelection.h"
#include "shell/panels/ILibraryTileInput.h"
#include "shell/panels/IMediaLibraryPanelHost.h"
#include "shell/panels/IProjectLibrary.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/IMediaLibraryHost.h"
#include "medialib/MediaFileEntry.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class CMediaTypeChecker;
struct KVN_TimeLine;
namespace platform::graph {
struct MediaType;
}

namespace shell {

class ILibraryControlInput;
struct ControlOptions;
struct VideoAreaControls;
struct ViewMenus;
struct WindowOptions;

// The media library pane: the media-file list the tiles show, adding files (probed on a worker),
// background indexing with its waiter and follow-ups, the selection and the pane's menu.
class MediaLibraryPanel final : public IProjectLibrary,
                                public ILibrarySelection,
                                public ILibraryCameras,
                                public ILibraryEditing,
                                public ILibraryTileInput,
                                private IMediaLibraryHost
{
public:
    // The options are the view's sections the panel follows (indexing, the timeline's sync, the
    // list's mode); the video area's camera switch is the one an added two-camera file selects and
    // the library's tiles follow; the menus hold the pane's item menu.
    MediaLibraryPanel(IMediaLibraryPanelHost &host, const ControlOptions &controls, const WindowOptions &window,
                      VideoAreaControls &videoArea, const ViewMenus &menus);
    ~MediaLibraryPanel();
    MediaLibraryPanel(const MediaLibraryPanel &) = delete;
    MediaLibraryPanel &operator=(const MediaLibraryPanel &) = delete;

    // ---- the list ----
    const medialib::MediaFileList &Items() const override { return m_items; }
    bool IsEmpty() const override { return m_items.empty(); }
    const MediaLibraryItemInfo *FindByPath(const QString &path) const override;
    const MediaLibraryItemInfo *FindById(std::int32_t id) const override;
    // The smallest id from 0 that no item uses.
    std::int32_t GetFreeId() const;
    // Stops the library's work and deletes every item.
    void Clear() override;
    // The first (1) or second (2) camera's file of a two-camera item; null when it is none.
    const MediaLibraryItemInfo *FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const override;
    // The pairing by file names alone, for an item known to be a two-camera one.
    static const MediaLibraryItemInfo *PickCameraItem(const MediaLibraryItemInfo &item, int which);
    // The media type of the first GPS data stream of a listed file the timeline's clips use.
    bool GetTimelineGpsMediaType(const KVN_TimeLine &timeline, platform::graph::MediaType &type) const;
    // An item joins the end of the list as it is, without a tile; the list's own copy.
    const MediaLibraryItemInfo &AddUntiledItem(const MediaLibraryItemInfo &item);
    // The two items become the two cameras of a pair.
    void PairCameras(std::int32_t first, std::int32_t second);
    void LinkCameraPartner(std::int32_t id, const QString &path, const CMediaTypeChecker &probe) override;
    bool RemoveItem(std::int32_t id, bool redraw) override;
    void RestoreItem(const MediaLibraryItemInfo &item, std::size_t position, const QString &partnerPath) override;
    bool MoveItem(std::int32_t targetId, std::int32_t movedId, bool after) override;

    // ---- the control ----
    CMediaLibraryCtrlThumbnails *GetControl() override { return m_control.get(); }
    const CMediaLibraryCtrlThumbnails *GetControl() const { return m_control.get(); }
    // ---- ILibraryTileInput ----
    bool HandleTileKey(const platform::ui::Msg &msg) override;
    void ClearTileSelection() override;
    const OwnedWidget<CMediaLibraryCtrlThumbnails> &ControlWidget() { return m_control; }
    // Puts the control into the view's window and makes it talk to this panel.
    void CreatePane();
    // Who takes the control's input (the library's commands, made after this panel); null drops it.
    void SetControlInput(ILibraryControlInput *input) { m_input = input; }
    // The control's notifications: 0 its menu, 1 the selection changed, 3 its items changed.
    void OnControlMessage(int notification);
    void OnSelChanged() override;
    void PreviewSelected() override;
    // The item alone selected, and shown so.
    void SelectItem(std::int32_t id) override;
    // With exactly one item selected and another after it, that next one is selected instead;
    // false otherwise.
    bool SelectNextItem() override;
    void UpdateButtons() override;
    void RebuildTiles() override;
    void SyncTileOrder() override;
    // Items of the camera switch's camera, and those without a partner, are shown.
    void ApplyCameraFilter() override;
    void HighlightActiveTabItems() override;

    // ---- adding files ----
    // Adds the entries (probed on a worker while this thread pumps messages) and gives each taken
    // one a tile; the ids of the items that got one. One adding at a time.
    std::vector<std::int32_t> AppendFiles(const MediaFileEntries &entries, bool addToRecentFiles) override;
    // The Add Media Files command, and the add-files overlay's open.
    void OnAddFiles();
    void OpenFiles();
    // The files chosen in the open dialog, which starts at `start`, join the library once the edit
    // may give way; false when nothing was chosen or the question was cancelled.
    bool AddChosenFiles(const QString &start);
    // The open dialog's filter of media files, localised.
    static QString GetMediaFilesFilter();
    static bool FileMatchesLibraryContent(const CMediaTypeChecker &probe, const CMediaTypeChecker *libraryFirst);
    static bool CompareStreamLayout(const CMediaTypeChecker &added, const CMediaTypeChecker &library);
    void ShowIgnoredFilesMessage();
    // "Source File is not supported or damaged" (or "is not found"), naming the file.
    void ShowUnsupportedFileMessage(const QString &path) override;
    // Files dropped on the view that the library does not take.
    static bool IsSkippedDroppedFile(const QString &path);

    // ---- indexing ----
    // Queues the items (library indices) and arranges the follow-up of the mode (0 to 4); true when
    // a waiting thread was started or joined.
    bool IndexItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) override;
    std::vector<int> RequiredIndexationItems() const override;
    void IndexAll();
    // A new waiter that posts the record once the control's indexing ended.
    void StartIndexationWaiter(std::unique_ptr<MediaLibIndexationRecord> record);
    // After the follow-up: the waiter joined, the control's indexing stopped.
    void StopIndexation();
    // Closing: the waiting thread only cancels the indexing and ends; then the control stops.
    void CloseIndexing();
    bool IsIndexing() const { return m_waiter.thread.joinable(); }
    // The waiter's thread, once it posted its record, joined before a new waiter starts.
    void JoinIndexationWaiter();
    // The follow-ups asked while a waiter ran, handed to its handler once all the indexing ended;
    // none are left queued.
    std::vector<std::shared_ptr<MediaLibIndexationRecord>> TakeQueuedFollowUps();

private:
    // The item itself, for the panel's own steps; null when missing.
    MediaLibraryItemInfo *itemById(std::int32_t id);
    // The other camera's file goes into the list just before item, linked both ways, with the
    // smallest free id and no tile of its own.
    void insertPartnerBefore(MediaLibraryItemInfo &item, MediaLibraryItemInfo partner);
    // One file probed and checked on the adding worker; the lists are changed afterwards, on the
    // GUI thread, from what it answers.
    struct PreparedFile
    {
        enum Outcome { kAdded, kUnmatched, kLeftOut, kCancelled } outcome = kCancelled;
        MediaLibraryItemInfo item; // kAdded: everything but the id
    };
    PreparedFile prepareFile(const MediaFileEntry &entry, const CMediaTypeChecker *libraryFirst, int indexMpa);
    void openChosenFiles(bool profiled);
    void showMenu();
    std::unique_ptr<MediaLibIndexationRecord> makeIndexationRecord(const std::vector<int> &indices, int mode,
                                                                   std::shared_ptr<void> payload);

    // IMediaLibraryHost: what the control asks.
    bool IsTabletMode() const override;
    int GetPlayingPlayer() override;
    std::int32_t GetPreviewItemId() const override;
    void OnMediaLibraryAddFiles() override { OnAddFiles(); }
    bool IsOnPaneSplitter(QPoint globalPoint) override;
    void ForwardMouseToView(UINT message, WPARAM keys, QPoint globalPoint) override;
    void RemoveMediaLibraryItems(const std::vector<int> &indices) override;
    void MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after) override;

    IMediaLibraryPanelHost &m_host;
    const ControlOptions &m_controls;
    const WindowOptions &m_window;
    VideoAreaControls &m_videoArea;
    const ViewMenus &m_menus;
    ILibraryControlInput *m_input = nullptr;
    // GUI thread (the adding worker only reads the first item's probe through a copy).
    medialib::MediaFileList m_items;
    std::set<std::int32_t> m_idsToSelect;
    QStringList m_ignoredPaths;
    QString m_unsupportedFile; // the first file the user named that the library left out
    bool m_addingFiles = false;
    MediaLibIndexationRecord *m_pendingIndexation = nullptr; // owned by the waiter, then the handler
    std::vector<std::shared_ptr<MediaLibIndexationRecord>> m_queuedFollowUps;
    // Destroyed in reverse order: the waiter (whose thread reads the control) ends before the
    // control goes, and the control before the items its tiles point at.
    OwnedWidget<CMediaLibraryCtrlThumbnails> m_control{nullptr};
    MediaLibIndexationWaiter m_waiter;
};

} // namespace shell
