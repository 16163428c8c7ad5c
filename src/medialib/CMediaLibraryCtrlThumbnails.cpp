/*
 * Keeps the pane's tiles and works out from them what is visible: m_library owns the tiles, and
 * the filter, the row rectangles, the scroll range and the selection are derived from that list.
 * Frames are asked for through the worker, index jobs go to the scheduler, and news from other
 * threads is posted to the GUI thread. Indexes come in two kinds: positions in the shown list,
 * used by GetItem, DeleteItem and the selection, and positions in the whole library, used by the
 * indexing calls. The methods call each other while holding the items lock, which is why it is
 * recursive.
 */
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "medialib/CIndexingTask.h"
#include "medialib/CMediaLibraryIndexationProgressPanel.h"
#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibSupport.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "core/CTimingProfiler.h"
#include "core/ComponentLoader.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "media/MPEG2Helper.h"

#include "platform/base/PostCall.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

namespace {

// COLORREF stores blue in the high byte and red in the low one; with three equal bytes the order
// makes no difference.
constexpr COLORREF kBackground = 0x313131;

using medialib::ProfiledStep;

} // namespace

// The host is still null here, so IsTabletMode answers false until SetHostView is called. The
// worker starts before any tile exists; the scheduler gets two slots.
CMediaLibraryCtrlThumbnails::CMediaLibraryCtrlThumbnails(QWidget *parent, medialib::MediaLibraryServices services)
    : QWidget(parent), m_services(std::move(services))
{
    Attach(this);
    SetDlgCtrlID(kControlId);
    // paintEvent covers the whole widget with its buffer, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_placeholder = platform::ui::LoadBitmap(563);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { onScrolled(value); });

    // The thumbnail module is loaded when the first picture is asked for.
    medialib::ThumbnailWorker::LibraryMaker makeLibrary = m_services.makeThumbnailLibrary;
    // An empty maker in the services means the default library; one that is given replaces it.
    if (!makeLibrary)
        makeLibrary = [] { return medialib::MakeThumbnailLibrary(); };
    m_worker = std::make_unique<medialib::ThumbnailWorker>(this, std::move(makeLibrary));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_worker->SetScreenDepth(screen->depth());
    m_worker->Start();
    m_scheduler = std::make_unique<medialib::IndexingScheduler>(m_services.startIndexJob);
    m_scheduler->SetSlotCount(2);

    // The panel is a child overlay along the bottom, so it follows the control by itself.
    m_panel = new CMediaLibraryIndexationProgressPanel([this] { CancelIndexing(); }, this);
    // The parent is the first receiver of the notifications; SetOwnerWindow can name another one
    // later.
    if (parent)
        m_owner = platform::ui::WindowHandle::of(parent);

    m_toolTipTimer.setSingleShot(true);
    connect(&m_toolTipTimer, &QTimer::timeout, this, [this] { showToolTip(); });
    platform::ui::RegisterDropTarget(this, this);
}

// The order matters: the owner's hook runs while everything still exists, then the ticker thread
// is joined, the jobs are cancelled, the tiles deleted, and only then do the scheduler and the
// worker go.
CMediaLibraryCtrlThumbnails::~CMediaLibraryCtrlThumbnails()
{
    // The hook is taken out of the member before it runs, so it cannot run a second time.
    if (std::function<void()> hook = std::exchange(m_destroyHook, {}))
        hook();
    platform::ui::RevokeDropTarget(this);
    destroyToolTip();
    // Joined before m_indexingLock is taken: each tick takes that lock too, so a join while
    // holding it could wait forever.
    StopIndexation();
    {
        std::lock_guard lock(m_indexingLock);
        if (m_scheduler)
            m_scheduler->CancelAll();
    }
    // The tiles go while the worker object still exists, because DropThumbnailRequests, open to
    // them through the tile host interface, uses m_worker without a null test.
    RemoveAllItems(false);
    m_worker->Stop();
    {
        std::lock_guard lock(m_indexingLock);
        m_scheduler.reset();
    }
    m_worker.reset();
    m_cache.DropAllThumbnailCaches();
}

bool CMediaLibraryCtrlThumbnails::IsTabletMode() const
{
    return m_host && m_host->IsTabletMode();
}

void CMediaLibraryCtrlThumbnails::postToOwner(WPARAM wParam, LPARAM lParam)
{
    // With no owner window set, the notification is dropped.
    if (!m_owner.isNull())
        platform::ui::PostMessage(m_owner, WM_MEDIA_LIBRARY_CTRL, wParam, lParam);
}

void CMediaLibraryCtrlThumbnails::RequestRepaint()
{
    // Workers ask by posting: the repaint happens on the GUI thread, without their locks.
    platform::PostToGuiThread(this, [this] { update(); });
}

void CMediaLibraryCtrlThumbnails::RequestIndexingResults()
{
    // Only tiles still in the list are asked: one removed since the post is gone.
    platform::PostToGuiThread(this, [this] {
        std::lock_guard lock(m_itemsLock);
        // The whole library is walked, not just the shown tiles, so a tile hidden by the filter
        // gets its result as well.
        for (MLCThumbnailsItem *tile : m_library)
            (void)tile->TakeIndexingResult();
        update();
    });
}

// With an empty filter text m_shown stays empty and the library itself is the shown list. The
// result is a reference to a live member, so callers hold the items lock while they use it and
// must not rely on it after the lists change.
const std::vector<MLCThumbnailsItem *> &CMediaLibraryCtrlThumbnails::shown() const
{
    return m_filterText.isEmpty() ? m_library : m_shown;
}

// ---- items ----

MLCThumbnailsItem *CMediaLibraryCtrlThumbnails::AddItem(const QString &path, bool redraw)
{
    std::lock_guard lock(m_itemsLock);
    auto *tile = new MLCThumbnailsItem(this, this, path);
    // UpdateItemRects lays out shown tiles only, so a new tile that the filter hides keeps this
    // first rectangle until it is shown.
    tile->AddRect(QRect(0, 0, 165, 80), 0);
    m_library.push_back(tile);
    ApplyFilter();
    UpdateItemRects();
    if (redraw)
        update();
    postToOwner(kNotifyItemsChanged, 0);
    return tile;
}

// Call it once for each tile: every call adds the duration to the total, while DeleteItem
// subtracts it once.
std::int64_t CMediaLibraryCtrlThumbnails::AttachItemInfo(MLCThumbnailsItem *tile, MediaLibraryItemInfo *item)
{
    if (!tile)
        return 0;
    tile->SetItemInfo(item);
    // Read after SetItemInfo, so that the duration counted belongs to the new item.
    const std::int64_t duration = tile->GetDuration();
    m_totalDuration += duration;
    return duration;
}

void CMediaLibraryCtrlThumbnails::RequestThumbnails(MLCThumbnailsItem *tile)
{
    if (tile && m_worker)
        m_worker->PushTask(tile);
}

void CMediaLibraryCtrlThumbnails::DropThumbnailRequests(MLCThumbnailsItem *tile)
{
    m_worker->RemoveTask(tile);
}

// Takes a shown index and returns false when it is out of range. Every pointer the control keeps
// to the tile, and its requests at the worker, are removed before the tile is deleted; otherwise
// the selection, the hot tile or the worker could reach freed memory.
bool CMediaLibraryCtrlThumbnails::DeleteItem(int index, bool redraw)
{
    std::lock_guard lock(m_itemsLock);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return false;
    MLCThumbnailsItem *tile = list[static_cast<std::size_t>(index)];
    m_totalDuration -= tile->GetDuration();
    if (m_hotTile == tile)
        m_hotTile = nullptr;
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), tile), m_selection.end());
    {
        ProfiledStep step("DeleteItem_RemoveTask");
        m_worker->RemoveTask(tile);
        // The cache key comes from the tile, so this has to happen before the delete below.
        m_cache.DropThumbnailCache(tile->GetCacheKey());
    }
    m_library.erase(std::remove(m_library.begin(), m_library.end(), tile), m_library.end());
    m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), tile), m_shown.end());
    {
        ProfiledStep step("DeleteItem_delete_item");
        delete tile;
    }
    // SelectItemsById clears the selection first, so if no shown tile has the preview item's id,
    // nothing is left selected.
    if (m_host && m_host->GetPlayingPlayer() == 0)
        SelectItemsById({m_host->GetPreviewItemId()});
    {
        ProfiledStep step("DeleteItem_UpdateItemRects");
        // Without redraw the remaining rows keep their old places: after deleting the middle one
        // of three rows 108 high, the last stays at y 216 instead of 108. A caller that deletes
        // several tiles this way has to call UpdateItemRects afterwards.
        if (redraw) {
            UpdateItemRects();
            update();
        }
    }
    postToOwner(kNotifyItemsChanged, 0);
    return true;
}

void CMediaLibraryCtrlThumbnails::RemoveAllItems(bool keepCache)
{
    std::lock_guard lock(m_itemsLock);
    // The worker's queue is emptied before the tiles are deleted, since its tasks refer to them.
    if (m_worker)
        m_worker->ClearAll();
    for (MLCThumbnailsItem *tile : m_library)
        delete tile;
    m_library.clear();
    m_shown.clear();
    m_selection.clear();
    m_contentHeight = 0;
    m_hotTile = nullptr;
    m_totalDuration = 0;
    if (IsWindow())
        postToOwner(kNotifyItemsChanged, 0);
    if (!keepCache)
        m_cache.DropAllThumbnailCaches();
    update();
}

int CMediaLibraryCtrlThumbnails::GetItemCount() const
{
    std::lock_guard lock(m_itemsLock);
    return static_cast<int>(m_library.size());
}

// Takes a shown index; null when it is out of range. The lock ends with the return, so the pointer
// is good only until the tile is deleted.
MLCThumbnailsItem *CMediaLibraryCtrlThumbnails::GetItem(int index) const
{
    std::lock_guard lock(m_itemsLock);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

MediaLibraryItemInfo *CMediaLibraryCtrlThumbnails::GetItemInfo(int index) const
{
    MLCThumbnailsItem *tile = GetItem(index);
    return tile ? tile->GetItemInfo() : nullptr;
}

MediaLibraryItemInfo *CMediaLibraryCtrlThumbnails::GetLibraryItemInfo(int index) const
{
    std::lock_guard lock(m_itemsLock);
    return index >= 0 && index < static_cast<int>(m_library.size())
               ? m_library[static_cast<std::size_t>(index)]->GetItemInfo()
               : nullptr;
}

// The reverse of GetItem: -1 for a tile that the filter hides or that is not in the list.
int CMediaLibraryCtrlThumbnails::IndexOfTile(const MLCThumbnailsItem *tile) const
{
    std::lock_guard lock(m_itemsLock);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    const auto it = std::find(list.begin(), list.end(), tile);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int CMediaLibraryCtrlThumbnails::LibraryIndexOfTile(const MLCThumbnailsItem *tile) const
{
    std::lock_guard lock(m_itemsLock);
    const auto it = std::find(m_library.begin(), m_library.end(), tile);
    return it == m_library.end() ? 1 : static_cast<int>(it - m_library.begin());
}

// Tiles of the listed items come first in the given order, the others follow in their present
// order: a library A, B, C, D with the order D, B becomes D, B, A, C. The two searches in
// reordered make sure that each tile appears exactly once; as m_library owns the tiles, a missing
// one would leak and a doubled one would be deleted twice.
void CMediaLibraryCtrlThumbnails::SyncItemOrder(const std::vector<const MediaLibraryItemInfo *> &order)
{
    std::lock_guard lock(m_itemsLock);
    std::vector<MLCThumbnailsItem *> reordered;
    for (const MediaLibraryItemInfo *item : order)
        for (MLCThumbnailsItem *tile : m_library)
            if (tile->GetItemInfo() == item && std::find(reordered.begin(), reordered.end(), tile) == reordered.end())
                reordered.push_back(tile);
    for (MLCThumbnailsItem *tile : m_library)
        if (std::find(reordered.begin(), reordered.end(), tile) == reordered.end())
            reordered.push_back(tile);
    m_library = std::move(reordered);
    ApplyFilter();
    UpdateItemRects();
    update();
}

// An empty set means that no highlighting is in force: the tiles are told so through SetNoMarks,
// apart from being unmarked one by one.
void CMediaLibraryCtrlThumbnails::SetHighlightedItems(const std::set<std::int32_t> &ids)
{
    std::lock_guard lock(m_itemsLock);
    for (MLCThumbnailsItem *tile : m_library) {
        tile->SetNoMarks(ids.empty());
        const MediaLibraryItemInfo *item = tile->GetItemInfo();
        tile->SetMarked(item && ids.count(item->GetItemId()) != 0);
    }
    update();
}

void CMediaLibraryCtrlThumbnails::SetThumbnailStream(int stream)
{
    if (stream == m_thumbnailStream)
        return;
    // Stored before the loop, so that a tile asking GetThumbnailStream during its refresh gets the
    // new stream.
    m_thumbnailStream = stream;
    std::lock_guard lock(m_itemsLock);
    for (MLCThumbnailsItem *tile : m_library) {
        tile->RefreshThumbnailTimes();
        tile->ResetThumbnails();
        RequestThumbnails(tile);
    }
    update();
}

void CMediaLibraryCtrlThumbnails::UpdateCameraBadges(std::int32_t itemId)
{
    std::lock_guard lock(m_itemsLock);
    // The search does not stop at the first match, so several tiles with the same item id are all
    // updated.
    for (MLCThumbnailsItem *tile : m_library)
        if (tile->GetItemInfo() && tile->GetItemInfo()->GetItemId() == itemId) {
            tile->UpdateCameraButtons();
            tile->ShowCameraBadges();
        }
}

// ---- view ----

int CMediaLibraryCtrlThumbnails::GetRowHeight() const
{
    const int s = IsTabletMode() ? 2 : 1;
    // Only the name line doubles in tablet mode, the strip stays at 80: list rows are 28 or 56
    // high, thumbnail rows 108 or 136.
    return IsListMode() ? 28 * s : 28 * s + 80;
}

int CMediaLibraryCtrlThumbnails::ClientWidth() const
{
    // isHidden tells whether the bar itself was hidden, while isVisible would also be false as
    // long as the pane is not on screen. A pane 400 wide with a 17 wide bar leaves 383.
    return width() - (m_scrollBar && !m_scrollBar->isHidden() ? m_scrollBar->width() : 0);
}

int CMediaLibraryCtrlThumbnails::GetScrollPos() const
{
    return m_scrollBar ? m_scrollBar->value() : 0;
}

// Stacks the shown tiles from y 0 in content coordinates, with no regard to scrolling: three rows
// of 108 start at 0, 108 and 216 and give a content height of 324. Call it after anything that
// changes the shown list, the mode or the width.
void CMediaLibraryCtrlThumbnails::UpdateItemRects()
{
    std::lock_guard lock(m_itemsLock);
    const int h = GetRowHeight();
    const int w = ClientWidth();
    int y = 0;
    for (MLCThumbnailsItem *tile : shown()) {
        tile->SetWidth(w);
        tile->ClearRects();
        tile->AddRect(QRect(0, y, w, h), 0);
        y += h;
    }
    m_contentHeight = y;
    SetScrollSizes();
}

void CMediaLibraryCtrlThumbnails::SetScrollSizes()
{
    if (!m_scrollBar)
        return;
    const int clientHeight = height();
    const bool needed = clientHeight < m_contentHeight;
    m_scrollBar->setGeometry(width() - m_scrollBar->sizeHint().width(), 0, m_scrollBar->sizeHint().width(),
                             clientHeight);
    m_scrollBar->setPageStep(std::max(clientHeight, 1));
    // The last position puts the end of the content at the lower edge: content 324 in a client
    // height of 200 scrolls from 0 to 124.
    m_scrollBar->setRange(0, needed ? m_contentHeight - clientHeight : 0);
    // Equal values mean that the bar is in the wrong state: hidden though needed, or present
    // though not needed. UpdateItemRects then calls back here, but the row height does not depend
    // on the width, so needed comes out the same, the test fails and the recursion ends.
    if (m_scrollBar->isHidden() == needed) {
        m_scrollBar->setVisible(needed);
        // The bar took or gave back width: the rows follow.
        UpdateItemRects();
    }
}

void CMediaLibraryCtrlThumbnails::onScrolled(int value)
{
    m_savedScroll[IsListMode() ? 1 : 0] = value;
    std::lock_guard lock(m_itemsLock);
    for (MLCThumbnailsItem *tile : shown()) {
        // A copy, because ClearRects drops the tile's rectangles before they are added again. They
        // are content coordinates, so scrolling leaves their values unchanged.
        const std::vector<QRect> rects = tile->GetRects();
        tile->ClearRects();
        for (std::size_t i = 0; i < rects.size(); ++i)
            tile->AddRect(rects[i], static_cast<int>(i));
    }
    update();
}

// m_mode starts at -1, so the first call takes effect for either mode. The worker is paused in
// list mode, where the rows show no frames.
void CMediaLibraryCtrlThumbnails::SetListMode(bool on)
{
    const int mode = on ? 1 : 0;
    if (m_mode == mode)
        return;
    if (on)
        m_worker->Pause();
    else
        m_worker->Resume();
    // Set before the layout, since GetRowHeight reads it.
    m_mode = mode;
    UpdateItemRects();
    // Comes after a layout because QScrollBar limits a value to its current range, which must
    // already fit the new row height.
    if (m_scrollBar)
        m_scrollBar->setValue(m_savedScroll[mode]);
    UpdateItemRects();
    update();
}

void CMediaLibraryCtrlThumbnails::SetFilterText(const QString &text)
{
    m_filterText = text;
    ApplyFilter();
}

// Rebuilds m_shown in library order by a search in the file name, ignoring case; text found only
// in the folder part does not match. Selected tiles that are no longer shown are deselected, both
// in their own flag and in m_selection, so that later commands do not act on invisible rows.
void CMediaLibraryCtrlThumbnails::ApplyFilter()
{
    std::lock_guard lock(m_itemsLock);
    m_shown.clear();
    if (!m_filterText.isEmpty()) {
        const QString wanted = m_filterText.toLower();
        for (MLCThumbnailsItem *tile : m_library)
            if (GetFileNamePart(tile->GetPath(), true).toLower().contains(wanted))
                m_shown.push_back(tile);
    }
    const std::vector<MLCThumbnailsItem *> &list = shown();
    for (auto it = m_selection.begin(); it != m_selection.end();) {
        if (std::find(list.begin(), list.end(), *it) == list.end()) {
            (*it)->SetSelected(false);
            it = m_selection.erase(it);
        } else {
            ++it;
        }
    }
    UpdateItemRects();
    update();
}

// ---- painting ----

void CMediaLibraryCtrlThumbnails::OnDraw(QPainter &dc)
{
    dc.fillRect(QRect(0, 0, width(), height()), platform::ui::ColorFromRef(kBackground));
    std::lock_guard lock(m_itemsLock);
    // Tests the library, not the shown list: a filter that matches nothing leaves a bare
    // background instead of the invitation to add files.
    if (!m_library.empty()) {
        dc.save();
        // Tiles paint in content coordinates, so the painter is moved up by the scroll position: a
        // row at y 216 with the bar at 124 appears at 92.
        dc.translate(0, -GetScrollPos());
        for (MLCThumbnailsItem *tile : shown())
            tile->Paint(dc);
        dc.restore();
        return;
    }
    // The empty pane invites to add files.
    const bool tablet = IsTabletMode();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(tablet ? 28 : 14);
    dc.setFont(font);
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos())) && m_mouseInside;
    dc.setPen(platform::ui::ColorFromRef(inside ? 0xEDEDED : 0x808080));
    const QImage art = platform::ui::LoadBitmap(inside ? 617 : 616);
    // The picture ends 12 above the middle and the text starts 14 below it. In a pane 300 high, a
    // picture 40 high covers 98 to 138 and the text begins at 164.
    const int cx = ClientWidth() / 2, cy = height() / 2;
    if (!art.isNull()) {
        const QSize size = platform::ui::LogicalSize(art);
        dc.drawImage(QRect(cx - size.width() / 2, cy - 12 - size.height(), size.width(), size.height()), art);
    }
    const QString text = GetLocalizedString(QStringLiteral("spl_medialibrary_add_to_media"),
                                            QStringLiteral("Add files to the\nMedia Library"));
    // Measured as a block, because the text may hold line breaks; the result gives the box that is
    // centred below.
    const QRect measured = dc.fontMetrics().boundingRect(QRect(0, 0, ClientWidth(), height()), Qt::AlignHCenter, text);
    dc.drawText(QRect(cx - measured.width() / 2, cy + 14, measured.width(), measured.height()), Qt::AlignHCenter,
                text);
}

void CMediaLibraryCtrlThumbnails::paintEvent(QPaintEvent *)
{
    // Drawn off-screen first, then copied, so that a repaint never flickers.
    QImage buffer(size(), QImage::Format_RGB32);
    {
        // The inner scope ends this painter before the buffer is copied to the widget.
        QPainter dc(&buffer);
        OnDraw(dc);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
}

QImage CMediaLibraryCtrlThumbnails::RenderPane()
{
    // grab also renders the child widgets, so a visible scroll bar or indexation panel is in the
    // picture.
    return grab().toImage();
}

void CMediaLibraryCtrlThumbnails::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    {
        // Tiles whose number of slots changes with the width ask for the pictures they lack.
        std::lock_guard lock(m_itemsLock);
        // The counts are taken before the layout, because UpdateItemRects gives the tiles their
        // new width and the old counts would be lost.
        std::vector<std::pair<MLCThumbnailsItem *, int>> before;
        for (MLCThumbnailsItem *tile : shown())
            before.emplace_back(tile, tile->GetThumbnailCount());
        UpdateItemRects();
        for (const auto &[tile, count] : before)
            if (tile->GetThumbnailCount() != count && tile->GetItemInfo())
                RequestThumbnails(tile);
    }
    // Placed after the layout, which may have shown or hidden the scroll bar and so changed
    // ClientWidth.
    PlaceIndexationPanel();
    update();
}

void CMediaLibraryCtrlThumbnails::contextMenuEvent(QContextMenuEvent *)
{
    postToOwner(kNotifyItemMenu, kControlId);
}

void CMediaLibraryCtrlThumbnails::wheelEvent(QWheelEvent *event)
{
    if (m_scrollBar && !m_scrollBar->isHidden())
        m_scrollBar->setValue(m_scrollBar->value() - event->angleDelta().y() / 2);
}

LRESULT CMediaLibraryCtrlThumbnails::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The host opens the adding of files; returning 0 marks the command as handled, and without a
    // host it is swallowed.
    if (message == WM_COMMAND && LOWORD(wParam) == 203) {
        if (m_host)
            m_host->OnMediaLibraryAddFiles();
        return 0;
    }
    return Window::WindowProc(message, wParam, lParam);
}

// ---- selection ----

int CMediaLibraryCtrlThumbnails::GetFirstSelectedIndex() const
{
    std::lock_guard lock(m_itemsLock);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->IsSelected())
            return static_cast<int>(i);
    return -1;
}

void CMediaLibraryCtrlThumbnails::GetSelectedIndices(std::vector<int> &out) const
{
    std::lock_guard lock(m_itemsLock);
    out.clear();
    const std::vector<MLCThumbnailsItem *> &list = shown();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->IsSelected())
            out.push_back(static_cast<int>(i));
}

// Clears the flags across the whole library, hidden tiles included. The flags and m_selection hold
// the same selection twice and have to change together.
void CMediaLibraryCtrlThumbnails::ClearSelection(bool redraw)
{
    std::lock_guard lock(m_itemsLock);
    for (MLCThumbnailsItem *tile : m_library)
        tile->SetSelected(false);
    m_selection.clear();
    if (redraw)
        update();
}

// Null just clears the selection. A tile that the filter hides is selected too, but leaves
// m_clickAnchor at -1. The caller repaints.
void CMediaLibraryCtrlThumbnails::SelectTile(MLCThumbnailsItem *tile)
{
    ClearSelection(false);
    if (!tile)
        return;
    tile->SetSelected(true);
    m_selection.push_back(tile);
    m_clickAnchor = IndexOfTile(tile);
}

// An index out of range leaves the present selection alone, unlike SelectTile with null.
void CMediaLibraryCtrlThumbnails::SelectIndex(int index)
{
    MLCThumbnailsItem *tile = GetItem(index);
    if (!tile)
        return;
    m_keyboardAnchor = m_keyboardFocus = index;
    SelectTile(tile);
    update();
}

void CMediaLibraryCtrlThumbnails::SelectIndices(const std::vector<int> &indices)
{
    ClearSelection(false);
    for (const int index : indices) {
        MLCThumbnailsItem *tile = GetItem(index);
        if (!tile)
            continue;
        tile->SetSelected(true);
        // An index given twice must not enter m_selection twice.
        if (std::find(m_selection.begin(), m_selection.end(), tile) == m_selection.end())
            m_selection.push_back(tile);
        // The last valid index ends up as the click anchor; the keyboard anchor and focus stay
        // where they were.
        m_clickAnchor = index;
    }
    update();
}

// Looks at shown tiles only; the last match becomes the anchor for mouse and keyboard. It does not
// repaint, so the caller has to.
void CMediaLibraryCtrlThumbnails::SelectItemsById(const std::set<std::int32_t> &ids)
{
    std::lock_guard lock(m_itemsLock);
    ClearSelection(false);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MediaLibraryItemInfo *item = list[i]->GetItemInfo();
        if (!item || ids.count(item->GetItemId()) == 0)
            continue;
        list[i]->SetSelected(true);
        m_selection.push_back(list[i]);
        m_keyboardAnchor = m_keyboardFocus = m_clickAnchor = static_cast<int>(i);
    }
}

// ---- indexing ----

bool CMediaLibraryCtrlThumbnails::NeedsIndexation(MLCThumbnailsItem *tile)
{
    const MediaLibraryItemInfo *item = tile ? tile->GetItemInfo() : nullptr;
    if (!item)
        return false;
    const bool audio = item->m_probe.IsMpegAudio();
    if ((!item->m_probe.IsMpegWithVideo() && !audio) || item->m_indexWanted == 0)
        return false;
    const QString index = item->GetIndexPath();
    if (index.isEmpty())
        return true;
    HRESULT hr = S_OK;
    MPEG2Helper helper(GetComponentsKey(g_ApplicationId, false), g_ComponentProfile, &hr);
    if (FAILED(hr))
        return false;
    return !helper.IsIndexCurrent(item->m_path, index, audio ? 1 : 0);
}

// Appends library indexes, the kind IndexItems expects, and does not clear out first. With a
// filter active these differ from the shown indexes that GetSelectedIndices gives.
bool CMediaLibraryCtrlThumbnails::GetRequiredIndexationItems(std::vector<int> &out)
{
    std::lock_guard lock(m_itemsLock);
    for (std::size_t i = 0; i < m_library.size(); ++i)
        if (NeedsIndexation(m_library[i]))
            out.push_back(static_cast<int>(i));
    return true;
}

void CMediaLibraryCtrlThumbnails::GetItemsWithoutIndexingTask(const std::vector<int> &indices, std::vector<int> &out)
{
    std::lock_guard lock(m_itemsLock);
    for (const int index : indices)
        if (index >= 0 && index < static_cast<int>(m_library.size()) &&
            !m_library[static_cast<std::size_t>(index)]->HasIndexingTask())
            out.push_back(index);
}

void CMediaLibraryCtrlThumbnails::AddIndexingTask(MLCThumbnailsItem *tile, IMediaLibIndexingTask **task)
{
    std::lock_guard lock(m_indexingLock);
    // Set to null first, so that a caller can tell from the pointer alone that no task was made.
    if (task)
        *task = nullptr;
    if (m_scheduler)
        m_scheduler->AddTask(tile, task);
}

void CMediaLibraryCtrlThumbnails::SetIndexingPaused(bool on)
{
    std::lock_guard lock(m_indexingLock);
    if (m_scheduler)
        m_scheduler->SetPaused(on);
}

// Takes library indexes, skipping those out of range and tiles that already have a task. Returns
// true when at least one task was queued. Both locks are used, the items lock first.
bool CMediaLibraryCtrlThumbnails::IndexItems(const std::vector<int> &indices)
{
    bool queued = false;
    {
        std::lock_guard lock(m_itemsLock);
        // The scheduler stays paused for the whole batch, so that the tasks are attached to their
        // tiles before it is let go again.
        SetIndexingPaused(true);
        for (const int index : indices) {
            if (index < 0 || index >= static_cast<int>(m_library.size()))
                continue;
            MLCThumbnailsItem *tile = m_library[static_cast<std::size_t>(index)];
            if (tile->HasIndexingTask())
                continue;
            // An explicit request overrides an earlier refusal: with 0 here NeedsIndexation would
            // keep answering false.
            if (MediaLibraryItemInfo *item = tile->GetItemInfo())
                item->m_indexWanted = 1;
            IMediaLibIndexingTask *task = nullptr;
            AddIndexingTask(tile, &task);
            if (!task)
                continue;
            tile->AttachIndexingTask(task);
            task->Release(); // the tile took its own reference
            queued = true;
        }
        SetIndexingPaused(false);
    }
    // One ticker serves all batches: while it runs, a further call only adds tasks. It does not
    // end when the jobs do, but runs until StopIndexation joins it.
    if (queued && !m_indexationThread.joinable()) {
        PlaceIndexationPanel();
        if (m_panel) {
            m_panel->SetProgress(0);
            m_panel->Start();
            m_panel->show();
            m_panel->raise();
        }
        m_indexationStop = false;
        m_indexationThread = std::thread([this] {
            while (!m_indexationStop) {
                UpdateIndexationProgress();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    update();
    return queued;
}

// Cancels the jobs only; the ticker and the panel remain until StopIndexation.
void CMediaLibraryCtrlThumbnails::CancelIndexing()
{
    std::lock_guard lock(m_indexingLock);
    if (m_scheduler)
        m_scheduler->CancelAll();
}

// Done means that the scheduler has no tasks and that no tile's watcher is still running.
bool CMediaLibraryCtrlThumbnails::IsIndexationDone()
{
    {
        // Released before the items lock is taken; holding both in this order would reverse the
        // lock order and could deadlock with IndexItems.
        std::lock_guard lock(m_indexingLock);
        if (m_scheduler && m_scheduler->GetTaskCount() > 0)
            return false;
    }
    std::lock_guard lock(m_itemsLock);
    for (MLCThumbnailsItem *tile : m_library)
        if (tile->WaitWatcher(0) == 0)
            return false;
    return true;
}

// Runs on the ticker thread every 50 ms. File sizes go along as weights, so a large file counts
// for more than a small one.
void CMediaLibraryCtrlThumbnails::UpdateIndexationProgress()
{
    std::vector<std::pair<std::int64_t, int>> jobs;
    {
        std::lock_guard lock(m_indexingLock);
        if (!m_scheduler)
            return;
        std::vector<CIndexingTask *> tasks;
        m_scheduler->Lock();
        for (CIndexingTask *task : m_scheduler->GetTaskList()) {
            // The extra reference keeps the task alive after the scheduler's lock is released, so
            // that its progress can be asked for without holding that lock.
            task->AddRef();
            tasks.push_back(task);
        }
        m_scheduler->Unlock();
        for (CIndexingTask *task : tasks) {
            int percent = 0;
            (void)task->GetProgress(&percent);
            jobs.emplace_back(task->GetFileSize(), percent);
            task->Release();
        }
    }
    const double percent = medialib::WeightedIndexationPercent(jobs);
    // The cast cuts toward zero: -1.0 is dropped, while -0.5 becomes 0 and is still posted.
    if (static_cast<int>(percent) < 0)
        return;
    // Only the GUI thread touches the panel's labels.
    QPointer<CMediaLibraryIndexationProgressPanel> panel = m_panel;
    // The call runs later, when the panel may be gone; the captured QPointer is then null.
    platform::PostToGuiThread(this, [panel, percent] {
        if (panel)
            panel->SetProgress(percent);
    });
}

// Must not be called with m_indexingLock held, since the ticker needs it to finish its tick. After
// the join the thread is no longer joinable, which lets IndexItems start a new one.
void CMediaLibraryCtrlThumbnails::StopIndexation()
{
    if (m_panel)
        m_panel->hide();
    if (m_indexationThread.joinable()) {
        // The ticker never waits for this thread, so the join is bounded by one tick.
        m_indexationStop = true;
        m_indexationThread.join();
        m_indexationStop = false;
    }
}

void CMediaLibraryCtrlThumbnails::PlaceIndexationPanel()
{
    if (!m_panel)
        return;
    const int h = CMediaLibraryIndexationProgressPanel::kHeight;
    // Lies along the lower edge and ends where the scroll bar begins, so the bar stays usable.
    m_panel->setGeometry(0, height() - h, ClientWidth(), h);
    m_panel->update();
}
