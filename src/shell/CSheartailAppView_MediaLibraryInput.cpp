#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/Messages.h"

#include <QWidget>

#include <vector>

// What the view does for the library control's input: the reordering drop, the mouse over the
// library's pane splitters and the Delete key.

void CSheartailAppView::MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after)
{
    medialib::MediaFileList &items = m_mediaLibrary->Items();
    int moved = -1, target = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].GetItemId() == movedId && moved < 0)
            moved = static_cast<int>(i);
        if (items[i].GetItemId() == targetId && target < 0)
            target = static_cast<int>(i);
    }
    if (moved < 0 || target < 0 || moved == target)
        return;
    // The target's place once the moved item is out of the list.
    const int place = (moved < target ? target - 1 : target) + (after ? 1 : 0);
    items.move(static_cast<std::size_t>(moved), static_cast<std::size_t>(place));
    if (CMediaLibraryCtrlThumbnails *control = m_mediaLibrary->GetControl()) {
        std::vector<const MediaLibraryItemInfo *> order;
        for (const MediaLibraryItemInfo &item : items)
            order.push_back(&item);
        control->SyncItemOrder(order);
    }
    if (m_options.m_SyncMedialibraryAndTimeline != 0)
        DropAllMediaLibraryItemsToTimeline();
}

bool CSheartailAppView::IsOnMediaLibrarySplitter(QPoint globalPoint) const
{
    const QWidget *view = GetWidget();
    if (!view)
        return false;
    const QPoint point = view->mapFromGlobal(globalPoint);
    return HitTestMediaLibraryWidthSplitter(point) || HitTestMediaLibraryHeightSplitter(point);
}

void CSheartailAppView::ForwardLibraryMouse(UINT message, WPARAM keys, QPoint globalPoint)
{
    if (const QWidget *view = GetWidget()) {
        const QPoint point = view->mapFromGlobal(globalPoint);
        SendMessage(message, keys, MAKEPOINTLPARAM(point.x(), point.y()));
    }
}

void CSheartailAppView::RemoveSelectedLibraryItemsByKey()
{
    // The item menu's Remove, which takes the control's selected items.
    SendMessage(WM_COMMAND, shell::kCmdLibraryRemove, 0);
}
