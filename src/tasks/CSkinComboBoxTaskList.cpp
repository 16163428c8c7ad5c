/*
 * Makes the grid's in-place list a pick-only drop-down with its own control id, hidden from the
 * start.
 */
#include "tasks/CSkinComboBoxTaskList.h"

#include "tasks/TaskListIds.h"

#include "platform/ui/Window.h"

namespace tasks {

CSkinComboBoxTaskList::CSkinComboBoxTaskList(QWidget *parent) : controls::CSkinComboBox(parent)
{
    platform::ui::Window::SetControlIdOf(this, kInPlaceListId);
    setEditable(false);
    hide();
}

} // namespace tasks
