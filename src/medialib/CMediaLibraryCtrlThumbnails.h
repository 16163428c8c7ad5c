#pragma once

#include "medialib/CMediaLibraryIndexationProgressPanel.h"
#include "medialib/IMediaLibraryHost.h"
#include "medialib/IThumbnailsTileHost.h"
#include "medialib/IndexingScheduler.h"
#include "medialib/ThumbnailCache.h"
#include "medialib/ThumbnailLibrary.h"
#include "medialib/ThumbnailWorker.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHandle.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class MLCThumbnailsItem;
class MediaLibraryItemInfo;
class QScrollBar;

namespace medialib {

// What a control is built with; tests replace the thumbnail library and the index job start.
struct MediaLibraryServices
{
    std::function<std::unique_ptr<ThumbnailLibrary>()> makeThumbnailLibrary;
    IndexJobStarter startIndexJob;
};

} // namespace medialib

// The media library pane: one tile per imported file as full-width rows, in list mode (names) or
// thumbnails mode (names and a strip of frames), with the filter, the selection, the thumbnail
// worker, the index-job scheduler, the thumbnail cache and the indexation panel. Tells its owner
// about changes by posting WM_MEDIA_LIBRARY_CTRL, never sending. GUI thread, except where a member
// says otherwise. The items lock is taken before the indexing lock.
class CMediaLibraryCtrlThumbnails : public QWidget,
                                    public platform::ui::Window,
                                    public medialib::ThumbnailWorkerOwner,
                                    public medialib::IThumbnailsTileHost,
                                    public platform::ui::DropTarget
{
    Q_OBJECT

public:
    static constexpr int kControlId = 1359;
    // The notifications (wParam) of WM_MEDIA_LIBRARY_CTRL to the owner.
    static constexpr int kNotifyItemMenu = 0; // lParam the control id
    static constexpr int kNotifySelChanged = 1;
    static constexpr int kNotifyItemsChanged = 3;

    explicit CMediaLibraryCtrlThumbnails(QWidget *parent, medialib::MediaLibraryServices services = {});
    ~CMediaLibraryCtrlThumbnails() override;

    void SetHostView(IMediaLibraryHost *host) { m_host = host; }
    // Runs first when the control goes, so that its owner can end what still uses it.
    void SetDestroyHook(std::function<void()> hook) { m_destroyHook = std::move(hook); }
    void SetOwnerWindow(platform::ui::WindowHandle owner) { m_owner = owner; }
    bool IsTabletMode() const override;

    // ---- items ----
    MLCThumbnailsItem *AddItem(const QString &path, bool redraw);
    std::int64_t AttachItemInfo(MLCThumbnailsItem *tile, MediaLibraryItemInfo *item);
    void RequestThumbnails(MLCThumbnailsItem *tile) override;
    void DropThumbnailRequests(MLCThumbnailsItem *tile) override;
    bool DeleteItem(int index, bool redraw);
    void RemoveAllItems(bool keepCache);
    int GetItemCount() const;
    MLCThumbnailsItem *GetItem(int index) const;
    MediaLibraryItemInfo *GetItemInfo(int index) const;
    MediaLibraryItemInfo *GetLibraryItemInfo(int index) const;
    int IndexOfTile(const MLCThumbnailsItem *tile) const;
    // Index of the tile in the library list (its even/odd shade).
    int LibraryIndexOfTile(const MLCThumbnailsItem *tile) const override;
    // Follows the order of the given items (the view's media-file list).
    void SyncItemOrder(const std::vector<const MediaLibraryItemInfo *> &order);
    void SetHighlightedItems(const std::set<std::int32_t> &ids);
    void SetThumbnailStream(int stream);
    int GetThumbnailStream() const override { return m_thumbnailStream; }
    void UpdateCameraBadges(std::int32_t itemId);
    std::int64_t GetTotalDuration() const { return m_totalDuration; }

    // ---- view ----
    void SetListMode(bool on);
    bool IsListMode() const override { return m_mode == 1; }
    void SetFilterText(const QString &text);
    void ApplyFilter();
    void UpdateItemRects();
    int GetContentHeight() const { return m_contentHeight; }
    int GetScrollPos() const override;
    int GetRowHeight() const;
    // The client width left beside the vertical bar.
    int ClientWidth() const;
    const QImage &GetPlaceholderBitmap() const override { return m_placeholder; }

    // ---- indexing ----
    bool GetRequiredIndexationItems(std::vector<int> &out);
    bool NeedsIndexation(MLCThumbnailsItem *tile);
    void GetItemsWithoutIndexingTask(const std::vector<int> &indices, std::vector<int> &out);
    bool IndexItems(const std::vector<int> &indices);
    void AddIndexingTask(MLCThumbnailsItem *tile, IMediaLibIndexingTask **task);
    void SetIndexingPaused(bool on);
    void CancelIndexing();
    bool IsIndexationDone();
    void UpdateIndexationProgress();
    void StopIndexation();
    void PlaceIndexationPanel();
    CMediaLibraryIndexationProgressPanel *GetIndexationPanel() const { return m_panel; }
    bool IsIndexationThreadRunning() const { return m_indexationThread.joinable(); }

    // ---- selection ----
    int GetFirstSelectedIndex() const;
    void GetSelectedIndices(std::vector<int> &out) const;
    void ClearSelection(bool redraw);
    void SelectIndex(int index);
    void SelectTile(MLCThumbnailsItem *tile);
    void SelectIndices(const std::vector<int> &indices);
    void SelectItemsById(const std::set<std::int32_t> &ids);

    // ---- input ----
    // A key message from the view's key filter while the library has the focus; 1 when used.
    int HandleKeyDown(const platform::ui::Msg &msg);
    // The same with the modifier states given.
    int HandleKey(UINT vk, bool shift, bool ctrl);
    // The arrow keys: moves or extends the selection and scrolls the target into view.
    void MoveSelection(UINT vk, bool shift);
    // The first shown tile one of whose rectangles, widened by 3 to the right, holds the point
    // (content coordinates).
    MLCThumbnailsItem *GetTileAtPoint(const QPoint &contentPoint) const;
    // The tile under a client point becomes the hot tile.
    void UpdateHotTile(const QPoint &clientPoint);
    MLCThumbnailsItem *GetHotTile() const { return m_hotTile; }
    // The path tooltip for the tile under a client point, or none.
    void UpdateToolTip(const QPoint &clientPoint);
    // The text of the tooltip the control holds; empty when it holds none.
    const QString &GetToolTipText() const { return m_toolTipText; }
    static constexpr int kToolTipInitialMs = 100;
    static constexpr int kToolTipPopMs = 1000;
    static constexpr int kToolTipReshowMs = 3000;

    // ---- reordering drops of library items ----
    // The shown index a drop at a client point lands on: the tile hit, each rectangle widened by
    // 3 to the right and in thumbnails mode by 4 upwards; the last index when none is hit.
    int GetDropIndex(const QPoint &clientPoint) const;
    std::uint32_t OnDragEnter(const QMimeData &data, std::uint32_t keyState, QPoint point) override;
    std::uint32_t OnDragOver(const QMimeData &data, std::uint32_t keyState, QPoint point) override;
    std::uint32_t OnDrop(const QMimeData &data, std::uint32_t keyState, QPoint point) override;

    // ---- the thumbnail cache ----
    medialib::ThumbnailCache &GetThumbnailCache() override { return m_cache; }
    medialib::ThumbnailWorker &GetWorker() { return *m_worker; }
    medialib::IndexingScheduler *GetScheduler() { return m_scheduler.get(); }

    // ---- ThumbnailWorkerOwner (any thread) ----
    int GetActiveVideoStream() const override { return m_activeVideoStream; }
    void SetActiveVideoStream(int stream) { m_activeVideoStream = stream; }
    void RequestRepaint() override;
    // Any thread: a tile's watcher ended; the tiles take their indexing results on the GUI thread.
    void RequestIndexingResults() override;

    // The whole pane as painted (tests and pictures).
    QImage RenderPane();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void OnDraw(QPainter &dc);
    void postToOwner(WPARAM wParam, LPARAM lParam);
    void SetScrollSizes();
    const std::vector<MLCThumbnailsItem *> &shown() const;
    void onScrolled(int value);
    void leftButtonDown(const QPoint &point, Qt::KeyboardModifiers modifiers);
    void leftButtonUp();
    void rightButtonDown(const QPoint &point);
    void mouseMove(const QPoint &point, WPARAM keys);
    void destroyToolTip();
    void relayToolTip();
    void showToolTip();
    bool forwardToSplitter(UINT message, WPARAM keys, const QPoint &point, bool onlyOnSplitter);
    std::uint32_t dragEffect(const QMimeData &data, QPoint point) const;

    medialib::MediaLibraryServices m_services;
    IMediaLibraryHost *m_host = nullptr;
    std::function<void()> m_destroyHook;
    platform::ui::WindowHandle m_owner;

    mutable std::recursive_mutex m_itemsLock; // guards the lists and the tiles
    std::vector<MLCThumbnailsItem *> m_library; // owned
    std::vector<MLCThumbnailsItem *> m_shown;
    QString m_filterText;
    std::vector<MLCThumbnailsItem *> m_selection;
    MLCThumbnailsItem *m_hotTile = nullptr;
    int m_clickAnchor = -1;
    int m_keyboardAnchor = -1;
    int m_keyboardFocus = -1;
    int m_mode = -1;
    int m_savedScroll[2] = {0, 0}; // thumbnails mode, list mode
    int m_contentHeight = 0;
    std::int64_t m_totalDuration = 0;
    std::atomic<int> m_thumbnailStream{0};
    std::atomic<int> m_activeVideoStream{0};
    bool m_clickedOnEmpty = false;
    QPoint m_buttonDown{-1, -1};
    bool m_dragArmed = false;
    bool m_reducePending = false;
    QPoint m_lastMouse{-1, -1};
    QString m_toolTipText; // the path the tooltip shows; empty while there is none
    bool m_toolTipShown = false; // it has been shown since it was made
    QTimer m_toolTipTimer;
    bool m_mouseInside = false;
    QImage m_placeholder;
    QScrollBar *m_scrollBar = nullptr;

    medialib::ThumbnailCache m_cache;
    std::unique_ptr<medialib::ThumbnailWorker> m_worker;
    std::recursive_mutex m_indexingLock; // guards m_scheduler
    std::unique_ptr<medialib::IndexingScheduler> m_scheduler;
    QPointer<CMediaLibraryIndexationProgressPanel> m_panel;
    std::thread m_indexationThread;
    std::atomic<bool> m_indexationStop{false};
};
