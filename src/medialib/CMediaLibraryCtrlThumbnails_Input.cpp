/*
 * Turns mouse, key and drop input on the tiles into hover, selection, scrolling and reordering.
 * Pointer positions arrive in client coordinates and get the scroll position added before they are
 * tested against tile rectangles. A left press changes the selection and leaves state behind
 * (m_buttonDown, m_dragArmed, m_reducePending) that later moves, the release or a leave read and
 * clear. Removing, adding and moving items is left to m_host, which may be null. Several methods
 * hold m_itemsLock while calling others that take it again, so it has to be a lock the same thread
 * can re-enter.
 */
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "medialib/MLCThumbnailsItem.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "medialib/TimelineDrop.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Messages.h"

#include <QCursor>
#include <QEnterEvent>
#include <QLatin1String>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <set>
#include <vector>

// The control's mouse and keys (hover, tooltip, clicks with Ctrl and Shift, the arrow keys, Delete
// and Ctrl+A, the splitters' mouse going to the view) and its reordering drop of library items.

namespace {

using platform::ui::MK_CONTROL;
using platform::ui::MK_LBUTTON;
using platform::ui::MK_RBUTTON;
using platform::ui::MK_SHIFT;

// Means "no press" in m_buttonDown and "no last position" in m_lastMouse. Points inside the
// control are never negative, so none of them can equal it.
constexpr QPoint kNoPoint(-1, -1);

} // namespace

// ---- hit testing and hover ----

MLCThumbnailsItem *CMediaLibraryCtrlThumbnails::GetTileAtPoint(const QPoint &contentPoint) const
{
    std::lock_guard lock(m_itemsLock);
    // A tile can consist of several rectangles, and a hit on one of them is enough. Each is
    // widened by 3 pixels on the right: a piece at x 10 with width 50 takes x from 10 to 62
    // instead of 59. Where the widened pieces overlap, the earlier tile wins.
    for (MLCThumbnailsItem *tile : shown())
        for (const QRect &r : tile->GetRects())
            if (r.adjusted(0, 0, 3, 0).contains(contentPoint))
                return tile;
    return nullptr;
}

// Keeps at most one tile hot by clearing the old one before setting the new one, and skips the
// repaint while the pointer stays on the same tile. The press handlers call this first, because
// they act on m_hotTile and not on the point.
void CMediaLibraryCtrlThumbnails::UpdateHotTile(const QPoint &clientPoint)
{
    MLCThumbnailsItem *tile = GetTileAtPoint(clientPoint + QPoint(0, GetScrollPos()));
    if (tile == m_hotTile)
        return;
    if (m_hotTile)
        m_hotTile->SetHot(false);
    m_hotTile = tile;
    if (m_hotTile)
        m_hotTile->SetHot(true);
    update();
}

// ---- the tooltip ----

void CMediaLibraryCtrlThumbnails::destroyToolTip()
{
    m_toolTipTimer.stop();
    // Qt shares one tooltip across the whole application, so it is hidden only when its text is
    // ours. The comparison needs m_toolTipText, which is why the text is cleared afterwards.
    if (!m_toolTipText.isEmpty() && QToolTip::isVisible() && QToolTip::text() == m_toolTipText)
        QToolTip::hideText();
    m_toolTipText.clear();
    m_toolTipShown = false;
}

void CMediaLibraryCtrlThumbnails::UpdateToolTip(const QPoint &clientPoint)
{
    MLCThumbnailsItem *tile = GetTileAtPoint(clientPoint + QPoint(0, GetScrollPos()));
    if (!tile) {
        destroyToolTip();
        return;
    }
    // The path doubles as the tile's identity here. On the same path a running wait or a visible
    // tip is left alone; another path starts again with the initial delay.
    if (!m_toolTipText.isEmpty() && m_toolTipText == tile->GetPath())
        return;
    destroyToolTip();
    m_toolTipText = tile->GetPath();
    m_toolTipTimer.start(kToolTipInitialMs);
}

void CMediaLibraryCtrlThumbnails::relayToolTip()
{
    // The mouse moved: the wait starts over; once the tip has popped down it comes back later.
    if (m_toolTipText.isEmpty())
        return;
    // m_toolTipShown stays set when the tip disappears by itself, so the same tile gets the reshow
    // delay. destroyToolTip clears the flag, so a new tile gets the initial one.
    m_toolTipTimer.start(m_toolTipShown ? kToolTipReshowMs : kToolTipInitialMs);
}

void CMediaLibraryCtrlThumbnails::showToolTip()
{
    if (m_toolTipText.isEmpty() || !isVisible())
        return;
    m_toolTipShown = true;
    // The tip opens at the cursor's present position, which may differ from the last move handled.
    // Passing rect() makes Qt hide it once the cursor leaves the control.
    QToolTip::showText(QCursor::pos(), m_toolTipText, this, rect(), kToolTipPopMs);
}

// ---- the splitters ----

bool CMediaLibraryCtrlThumbnails::forwardToSplitter(UINT message, WPARAM keys, const QPoint &point,
                                                    bool onlyOnSplitter)
{
    if (!m_host)
        return false;
    const QPoint global = mapToGlobal(point);
    const bool onSplitter = m_host->IsOnPaneSplitter(global);
    // With onlyOnSplitter false the message goes to the view wherever the pointer is. The result
    // still says only whether the pointer is on a splitter, so the caller knows whether to carry
    // on with its own handling.
    if (onSplitter || !onlyOnSplitter)
        m_host->ForwardMouseToView(message, keys, global);
    return onSplitter;
}

// ---- the mouse ----

void CMediaLibraryCtrlThumbnails::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        leftButtonDown(point, event->modifiers());
    else if (event->button() == Qt::RightButton)
        rightButtonDown(point);
}

void CMediaLibraryCtrlThumbnails::mouseReleaseEvent(QMouseEvent *event)
{
    // A right release only forgets the press point. m_dragArmed may stay set, which does no harm
    // in mouseMove because the freeze there needs both.
    if (event->button() == Qt::LeftButton)
        leftButtonUp();
    else if (event->button() == Qt::RightButton)
        m_buttonDown = kNoPoint;
}

void CMediaLibraryCtrlThumbnails::mouseMoveEvent(QMouseEvent *event)
{
    mouseMove(event->position().toPoint(), platform::ui::MouseKeyFlags(event->buttons(), event->modifiers()));
}

void CMediaLibraryCtrlThumbnails::leftButtonDown(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    destroyToolTip();
    const WPARAM keys = MK_LBUTTON | (modifiers & Qt::ShiftModifier ? MK_SHIFT : 0) |
                        (modifiers & Qt::ControlModifier ? MK_CONTROL : 0);
    // A press on a splitter ends here, before the selection, the press point or the anchors are
    // touched.
    if (forwardToSplitter(WM_LBUTTONDOWN, keys, point, true))
        return;
    std::lock_guard lock(m_itemsLock);
    // Only remembered here: leftButtonUp asks the host to add files once the button is released.
    if (m_library.empty())
        m_clickedOnEmpty = true;
    m_buttonDown = point;
    // A copy to compare with at the end, so that a press on a tile which changes nothing sends no
    // notification.
    const std::vector<MLCThumbnailsItem *> before = m_selection;
    m_dragArmed = false;
    UpdateHotTile(point);
    bool outside = false;
    if (m_hotTile) {
        const int index = IndexOfTile(m_hotTile);
        if (modifiers & Qt::ShiftModifier) {
            // The range from the click anchor, which stays where it was.
            const int anchor = m_clickAnchor >= 0 ? m_clickAnchor : index;
            // With the anchor at 2 a Shift click on 5 selects 2 to 5, and a following one on 0
            // selects 0 to 2. Without an anchor the clicked tile is both ends of the range and
            // becomes the anchor below.
            std::vector<int> range;
            for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i)
                range.push_back(i);
            SelectIndices(range);
            m_clickAnchor = anchor;
        } else {
            const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
            // A plain press on a selected tile keeps the whole selection for now and lets
            // leftButtonUp reduce it to that tile. On an unselected tile the old selection goes at
            // once.
            if (!ctrl) {
                if (m_hotTile->IsSelected())
                    m_reducePending = true;
                else
                    ClearSelection(false);
            }
            const bool select = ctrl ? !m_hotTile->IsSelected() : true;
            m_hotTile->SetSelected(select);
            // The tile's own flag and m_selection have to change together. The search prevents a
            // second entry when a plain press hits a tile that is already in the list.
            const auto it = std::find(m_selection.begin(), m_selection.end(), m_hotTile);
            if (!select && it != m_selection.end())
                m_selection.erase(it);
            else if (select && it == m_selection.end())
                m_selection.push_back(m_hotTile);
            // A Ctrl click moves the anchor for later Shift clicks but leaves the keyboard's
            // anchor and focus where they were.
            m_clickAnchor = index;
            if (!ctrl)
                m_keyboardAnchor = m_keyboardFocus = index;
        }
        if (!m_selection.empty())
            m_dragArmed = true;
    } else {
        ClearSelection(false);
        outside = true;
    }
    // A press beside the tiles notifies the owner even if nothing was selected before.
    if (outside || m_selection != before)
        postToOwner(kNotifySelChanged, 0);
    repaint();
}

void CMediaLibraryCtrlThumbnails::leftButtonUp()
{
    destroyToolTip();
    if (m_clickedOnEmpty) {
        // Cleared before the host is called, so a release handled during that call does not ask
        // for files a second time.
        m_clickedOnEmpty = false;
        if (m_host)
            m_host->OnMediaLibraryAddFiles();
        update();
    }
    platform::ui::ReleaseCapture();
    m_buttonDown = kNoPoint;
    if (!m_reducePending)
        return;
    m_reducePending = false;
    std::lock_guard lock(m_itemsLock);
    // mouseMove leaves the hot tile alone during an armed press, so releasing elsewhere still
    // reduces the selection to the pressed tile. After leaveEvent it is null and the selection
    // stays as it is.
    if (m_hotTile) {
        const std::vector<MLCThumbnailsItem *> before = m_selection;
        SelectTile(m_hotTile);
        if (m_selection != before)
            postToOwner(kNotifySelChanged, 0);
    }
    update();
}

void CMediaLibraryCtrlThumbnails::rightButtonDown(const QPoint &point)
{
    std::lock_guard lock(m_itemsLock);
    UpdateHotTile(point);
    // A right press on a selected tile keeps a multiple selection, and one on empty ground keeps
    // it too, unlike a left press.
    if (m_hotTile && !m_hotTile->IsSelected()) {
        SelectTile(m_hotTile);
        postToOwner(kNotifySelChanged, 0);
        update();
    }
    if (!m_selection.empty()) {
        m_dragArmed = true;
        m_buttonDown = point;
    }
}

void CMediaLibraryCtrlThumbnails::mouseMove(const QPoint &point, WPARAM keys)
{
    // Repeated events at one position are dropped. leaveEvent resets m_lastMouse, so coming back
    // at the same point still counts as a move.
    if (point == m_lastMouse)
        return;
    m_lastMouse = point;
    if (forwardToSplitter(WM_MOUSEMOVE, keys, point, false))
        return;
    // Hiding a visible tip also clears its text, so relayToolTip then does nothing and
    // UpdateToolTip begins a fresh initial wait for the tile under the pointer.
    if (m_toolTipShown && QToolTip::isVisible())
        destroyToolTip();
    relayToolTip();
    UpdateToolTip(point);
    // A press over a selection freezes the hover until the button goes up; no drag starts here.
    if (m_dragArmed && m_buttonDown != kNoPoint && point != m_buttonDown)
        return;
    if (!m_mouseInside) {
        m_mouseInside = true;
        update();
    }
    UpdateHotTile(point);
    setCursor(Qt::ArrowCursor);
}

void CMediaLibraryCtrlThumbnails::enterEvent(QEnterEvent *)
{
    m_mouseInside = true;
    update();
}

void CMediaLibraryCtrlThumbnails::leaveEvent(QEvent *)
{
    m_dragArmed = false;
    m_buttonDown = kNoPoint;
    // The text is kept, so returning to the same tile restarts the wait through relayToolTip.
    m_toolTipTimer.stop();
    if (m_hotTile)
        m_hotTile->SetHot(false);
    m_hotTile = nullptr;
    m_lastMouse = kNoPoint;
    setCursor(Qt::ArrowCursor);
    m_mouseInside = false;
    update();
}

// ---- the keys ----

int CMediaLibraryCtrlThumbnails::HandleKeyDown(const platform::ui::Msg &msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return 0;
    // A negative key state means the key is down. The result is 1 when the key was consumed and 0
    // when the caller may pass it on.
    return HandleKey(static_cast<UINT>(msg.wParam), platform::ui::GetKeyState(platform::ui::VK_SHIFT) < 0,
                     platform::ui::GetKeyState(platform::ui::VK_CONTROL) < 0);
}

int CMediaLibraryCtrlThumbnails::HandleKey(UINT vk, bool shift, bool ctrl)
{
    using namespace platform::ui;
    switch (vk) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Arrow keys count as consumed even when the selection cannot move, such as Left and Right
        // in list mode.
        MoveSelection(vk, shift);
        return 1;
    case VK_DELETE: {
        std::vector<int> indices;
        GetSelectedIndices(indices);
        if (!indices.empty() && m_host)
            m_host->RemoveMediaLibraryItems(indices);
        return 1;
    }
    case 'A': {
        if (!ctrl)
            return 0;
        // The ids are gathered under the lock and applied after it is released. Tiles without item
        // info are left out.
        std::set<std::int32_t> ids;
        {
            std::lock_guard lock(m_itemsLock);
            for (MLCThumbnailsItem *tile : shown())
                if (const MediaLibraryItemInfo *item = tile->GetItemInfo())
                    ids.insert(item->GetItemId());
        }
        SelectItemsById(ids);
        update();
        return 1;
    }
    default:
        return 0;
    }
}

void CMediaLibraryCtrlThumbnails::MoveSelection(UINT vk, bool shift)
{
    using namespace platform::ui;
    std::lock_guard lock(m_itemsLock);
    const std::vector<MLCThumbnailsItem *> &list = shown();
    if (list.empty())
        return;
    std::vector<int> selected;
    GetSelectedIndices(selected);
    const bool any = !selected.empty();
    // A plain arrow steps from the anchor, a Shift arrow from the focus, which is the moving end
    // of the range.
    const int base = shift ? m_keyboardFocus : m_keyboardAnchor;
    const int last = static_cast<int>(list.size()) - 1;

    // The tile one rectangle height above or below the centre of the base tile's first or last piece.
    const auto verticalNeighbour = [&](bool below) -> int {
        const MLCThumbnailsItem *from = GetItem(base);
        if (!from || from->GetRects().empty())
            return -1;
        // Going up starts from the first piece, going down from the last. For a piece at y 100
        // with height 60 the centre is 130, so the probes are at 70 and 190. These are content
        // coordinates already, so no scroll position is added.
        const QRect r = below ? from->GetRects().back() : from->GetRects().front();
        const QPoint centre(r.x() + r.width() / 2, r.y() + r.height() / 2);
        const MLCThumbnailsItem *to = GetTileAtPoint(centre + QPoint(0, below ? r.height() : -r.height()));
        return to ? IndexOfTile(to) : -1;
    };

    int t = -1;
    if (IsListMode()) {
        if (vk == VK_UP)
            t = base - 1;
        else if (vk == VK_DOWN)
            t = any ? base + 1 : 0;
        else
            return;
    } else {
        if (vk == VK_LEFT)
            t = base - 1;
        else if (vk == VK_RIGHT)
            t = any ? base + 1 : 0;
        else if (vk == VK_UP)
            t = any ? verticalNeighbour(false) : -1;
        else if (vk == VK_DOWN)
            t = any ? verticalNeighbour(true) : 0;
    }
    // A step past the end stays on the last tile, while a negative target, before the first tile
    // or with no neighbour above or below, changes nothing.
    t = std::min(t, last);
    if (t < 0)
        return;

    if (!shift || !any) {
        SelectIndex(t);
    } else {
        const int a = m_keyboardAnchor, f = m_keyboardFocus;
        // With anchor 2 and focus 4, a step to 5 goes outwards and adds 4 to 5. A step to 3 goes
        // back: 3 to 4 are removed, then 2 to 3 are added again, leaving 2 and 3. Selected tiles
        // outside these spans are kept.
        const bool outwards = (a < f && t > f) || (a > f && t < f) || (a == f && t != f);
        std::set<int> set(selected.begin(), selected.end());
        if (outwards) {
            for (int i = std::min(f, t); i <= std::max(f, t); ++i)
                set.insert(i);
        } else {
            for (int i = std::min(f, t); i <= std::max(f, t); ++i)
                set.erase(i);
            for (int i = std::min(a, t); i <= std::max(a, t); ++i)
                set.insert(i);
        }
        SelectIndices(std::vector<int>(set.begin(), set.end()));
        m_keyboardFocus = t;
    }

    // Scroll the target into view.
    const int s = IsTabletMode() ? 2 : 1;
    int top = 0, bottom = 0;
    if (IsListMode()) {
        // List rows are 28 pixels high, doubled in tablet mode: row 3 spans 84 to 112, or 168 to
        // 224.
        top = t * 28 * s;
        bottom = (t + 1) * 28 * s;
    } else if (const MLCThumbnailsItem *tile = GetItem(t); tile && !tile->GetRects().empty()) {
        top = tile->GetRects().front().y() - 2;
        // A target within 12 pixels of the content's top or bottom scrolls fully to that end, so
        // no narrow strip stays hidden.
        if (top <= 12)
            top = 0;
        const QRect lastPiece = tile->GetRects().back();
        bottom = lastPiece.y() + lastPiece.height() + 2;
        if (m_contentHeight - bottom <= 12)
            bottom = m_contentHeight;
    }
    if (m_scrollBar) {
        const int position = GetScrollPos();
        // Scrolls only as far as needed: at position 0 with a height of 300, a bottom of 336 gives
        // position 36.
        if (top < position)
            m_scrollBar->setValue(top);
        else if (bottom > position + height())
            m_scrollBar->setValue(bottom - height());
    }
    update();
    // `selected` dates from before the move, so pressing Right on the last tile, when it alone is
    // selected, posts nothing.
    if (!(selected.size() == 1 && selected.front() == t))
        postToOwner(kNotifySelChanged, 0);
}

// ---- reordering drops ----

int CMediaLibraryCtrlThumbnails::GetDropIndex(const QPoint &clientPoint) const
{
    std::lock_guard lock(m_itemsLock);
    const QPoint point = clientPoint + QPoint(0, GetScrollPos());
    const std::vector<MLCThumbnailsItem *> &list = shown();
    // In the grid a tile also accepts drops up to 4 pixels above it.
    const int up = IsListMode() ? 0 : 4;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (const QRect &r : list[i]->GetRects())
            if (r.adjusted(0, -up, 3, 0).contains(point))
                return static_cast<int>(i);
    // A point on no tile counts as the last one. An empty list gives -1, which OnDrop refuses.
    return static_cast<int>(list.size()) - 1;
}

std::uint32_t CMediaLibraryCtrlThumbnails::dragEffect(const QMimeData &data, QPoint point) const
{
    if (!platform::ui::GetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat), nullptr))
        return platform::ui::DROPEFFECT_NONE;
    return rect().contains(point) ? platform::ui::DROPEFFECT_MOVE : platform::ui::DROPEFFECT_NONE;
}

std::uint32_t CMediaLibraryCtrlThumbnails::OnDragEnter(const QMimeData &data, std::uint32_t, QPoint point)
{
    return dragEffect(data, point);
}

std::uint32_t CMediaLibraryCtrlThumbnails::OnDragOver(const QMimeData &data, std::uint32_t, QPoint point)
{
    return dragEffect(data, point);
}

std::uint32_t CMediaLibraryCtrlThumbnails::OnDrop(const QMimeData &data, std::uint32_t, QPoint point)
{
    QByteArray payload;
    if (!platform::ui::GetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat), &payload) ||
        !rect().contains(point))
        return platform::ui::DROPEFFECT_NONE;
    // Only the first id counts: the dragged item.
    const std::vector<std::int32_t> ids = medialib::ParseItemIds(payload);
    const std::int32_t dragged = ids.empty() ? -1 : ids.front();
    int d = -1;
    std::int32_t targetId = -1;
    const int t = GetDropIndex(point);
    {
        std::lock_guard lock(m_itemsLock);
        const std::vector<MLCThumbnailsItem *> &list = shown();
        for (std::size_t i = 0; i < list.size() && d < 0; ++i)
            if (const MediaLibraryItemInfo *item = list[i]->GetItemInfo(); item && item->GetItemId() == dragged)
                d = static_cast<int>(i);
        // Only ids are carried out of the locked block, so the host is called without this method
        // holding the lock.
        if (const MediaLibraryItemInfo *target = GetItemInfo(t))
            targetId = target->GetItemId();
    }
    // Nothing that can be read, or an item no tile shows: no move and no drop.
    if (d < 0 || t < 0)
        return platform::ui::DROPEFFECT_NONE;
    // The last argument tells the direction: tile 1 dropped on 4 passes true, 4 on 1 passes false.
    // An item dropped on itself moves nothing but is still selected and reported as a move.
    if (t != d && targetId >= 0 && m_host)
        m_host->MoveMediaLibraryItem(targetId, dragged, d < t);
    SelectIndex(t);
    UpdateHotTile(point);
    return platform::ui::DROPEFFECT_MOVE;
}
