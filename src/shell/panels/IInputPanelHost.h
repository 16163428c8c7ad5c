#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>

class CMpegPlayerAdv;
class QWidget;
namespace platform::ui {
class Menu;
} // namespace platform::ui

namespace shell {

// What the input panel asks of the main view: the timeline's window, the mouse handlers the view
// keeps, and the actions its menus run; the view as a form and its menus the panel is given when
// made. GUI thread.
class IInputPanelHost
{
public:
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
