#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>

#include <cstdint>

namespace shell {

// The media library control's input that the library's commands take: the mouse over the view's
// pane splitters (screen points), the Delete key's removal and the reordering drop. GUI thread.
class ILibraryControlInput
{
public:
    virtual bool isOnSplitter(QPoint globalPoint) const = 0;
    virtual void forwardMouse(UINT message, WPARAM keys, QPoint globalPoint) = 0;
    // The item menu's Remove, which takes the control's selected items.
    virtual void removeSelectedItemsByKey() = 0;
    // Before the target, after it when after is set.
    virtual void moveItem(std::int32_t targetId, std::int32_t movedId, bool after) = 0;

protected:
    ~ILibraryControlInput() = default;
};

} // namespace shell
