#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>

class CMpegPlayerAdv;
class QWidget;
namespace platform::ui {
class Dialog;
class Menu;
} // namespace platform::ui

namespace shell {

struct ViewControls;

// What the input panel asks of the main view: its window and controls, the mouse
// handlers the view keeps, and the actions its menus run. GUI thread.
class IInputPanelHost
{
public:
    virtual QWidget *widget() const = 0;
    // The view as a form: menus are shown for it and its buttons found by id.
    virtual platform::ui::Dialog &form() = 0;
    virtual ViewControls &controls() = 0;
    // The timeline control's window, which takes the focus from a field being left.
    virtual QWidget *timelineWidget() const = 0;
    // The items of a popup of the view as it shows, by the command table.
    virtual void showCommandStates(platform::ui::Menu &popup) = 0;
    // The player whose video the user sees now; null while there is none.
    virtual CMpegPlayerAdv *currentPlayer() const = 0;

    // The view's mouse handlers.
    virtual void leftButtonDown(QPoint point) = 0;
    virtual void leftButtonUp() = 0;
    virtual void leftButtonDoubleClick(QPoint point) = 0;
    virtual void mouseMove(QPoint point) = 0;
    virtual void mouseWheel(WPARAM wParam, QPoint screen) = 0;
    virtual void contextMenu(QPoint screen) = 0;

    // The video window menu's own actions.
    virtual void selectStreams() = 0;
    virtual void openFilesIntoMediaLibrary() = 0;

protected:
    ~IInputPanelHost() = default;
};

} // namespace shell
