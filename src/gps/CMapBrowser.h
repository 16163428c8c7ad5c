#pragma once

#include "platform/ui/Window.h"

class QWidget;

// The map panel's window: a plain child in the place of the form's placeholder. It never loads a
// page and runs no script, since no track ever reaches the store. GUI thread.
class CMapBrowser : public platform::ui::Window
{
public:
    CMapBrowser() = default;
    ~CMapBrowser() override;

    // Takes the place of parent's control id (its rectangle and id), deleting the placeholder;
    // false when parent has no such control or the browser exists already.
    bool CreateFromPlaceholder(QWidget *parent, int id);
};
