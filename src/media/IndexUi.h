#pragma once

#include "platform/base/ServiceSlot.h"
#include "platform/ui/Messages.h"

#include <QString>

// The questions that index handling asks the user: message boxes and the Save As dialog for an
// index file. Index checks also run on worker threads (the media library's scheduler), so every
// call may come from any thread: the default implementation asks the GUI thread and blocks until
// it answered, served by the GUI thread's event loop and its waiting loops. Tests install a double
// in the slot.
namespace media {

class IIndexUi
{
public:
    virtual ~IIndexUi() = default;
    // IDOK, IDYES... as the box answers; the cancel answer when nobody can be asked.
    virtual int MessageBox(const QString &text, const QString &caption, UINT style) = 0;
    // A Save As dialog; the chosen path, or empty when cancelled.
    virtual QString AskSaveFileName(const QString &defaultExt, const QString &initialPath, UINT flags,
                                    const QString &filter) = 0;
};

// Empty from the start; an object installed must outlive its installation.
platform::ServiceSlot<IIndexUi *> &IndexUiSlot();
// The slot's implementation; the GUI implementation while the slot is empty.
IIndexUi &GetIndexUi();

// GUI thread, once (start-up; again after the application object was replaced): makes the window
// through which workers reach the GUI thread. Without it a worker's question gets its cancel answer.
void InstallGuiRequests();

} // namespace media
