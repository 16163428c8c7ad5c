#pragma once

#include "platform/ui/WindowHandle.h"

class QWidget;
namespace editing {
class IBatchManager;
class IJoinManager;
} // namespace editing
namespace platform::ui {
class Menu;
}

namespace shell {

// What the tool windows panel asks of the main view: the owner window, the frame's popups the join
// items sit in, the batch manager in use and the projects panel's join list. GUI thread.
class IToolWindowsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    virtual platform::ui::WindowHandle windowHandle() const = 0;
    // The frame's popup at position (0 File, 5 Tools); null without the frame.
    virtual platform::ui::Menu *frameSubMenu(int position) const = 0;
    // The batch manager the runs use: the panel's window, or one handed in (tests).
    virtual editing::IBatchManager *batchManager() const = 0;
    virtual void setBatchManager(editing::IBatchManager *batch) = 0;
    // The batch manager's window while the panel's own batch manager is the one in use.
    virtual QWidget *batchManagerWindow() const = 0;
    virtual void setJoinManager(editing::IJoinManager *join) = 0;

protected:
    ~IToolWindowsPanelHost() = default;
};

} // namespace shell
