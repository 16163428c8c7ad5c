#pragma once

#include "platform/ui/Messages.h"

#include <cstdint>

class QWidget;
namespace platform::ui {
class Menu;
struct Msg;
} // namespace platform::ui

namespace shell {

struct CommandContext;

// What the keys panel asks of the main view: the hotkey lookup and the players' state it decides
// by, and the few actions its own keys take; the view's window and controls and the panels whose
// state it reads it is given when made. GUI thread.
class IKeysPanelHost
{
public:
    // The timeline control's window, which takes the focus from a field being left.
    virtual QWidget *timelineWidget() const = 0;
    // A submenu of the frame's menu bar by position; null while there is none.
    virtual platform::ui::Menu *frameSubMenu(int position) const = 0;
    // What the command rules read.
    virtual const CommandContext &commandContext() const = 0;

    // The view's seams (virtual there, so that tests see them).
    virtual int translateHotKey(const platform::ui::Msg &msg) = 0;
    virtual WPARAM heldKeyModifiers() const = 0;
    virtual std::int32_t queryCurrentPlayerState() = 0;
    virtual bool areEditingControlsShown() const = 0;

    // The actions of the view's own keys.
    virtual bool isFullScreen() const = 0;
    virtual void leaveFullScreen() = 0;
    virtual void userGuide() = 0;
    // Adds the task and gives the view the focus back.
    virtual void addTaskToBatchList() = 0;

protected:
    ~IKeysPanelHost() = default;
};

} // namespace shell
