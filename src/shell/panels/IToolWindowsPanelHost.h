#pragma once

#include "shell/CommandTable.h"

#include "platform/ui/WindowHandle.h"

class QWidget;
namespace editing {
class IBatchManager;
class IJoinManager;
} // namespace editing

namespace shell {

// What the tool windows panel asks of the main view: the owner window, the menu state of the join
// items, the batch manager in use and the projects panel's join list. GUI thread.
class IToolWindowsPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    virtual platform::ui::WindowHandle windowHandle() const = 0;
    // What the menus show (the join bar's item and the join-list items among it), and a change of it.
    virtual const CommandContext &commandContext() const = 0;
    virtual void changeCommandState(const CommandStateChange &change) = 0;
    // The batch manager the runs use: the panel's window, or one handed in (tests).
    virtual editing::IBatchManager *batchManager() const = 0;
    virtual void setBatchManager(editing::IBatchManager *batch) = 0;
    virtual void setJoinManager(editing::IJoinManager *join) = 0;

protected:
    ~IToolWindowsPanelHost() = default;
};

} // namespace shell
