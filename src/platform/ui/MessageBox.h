#pragma once

#include "platform/ui/Messages.h"

#include <QString>

class QWidget;

namespace platform::ui {

// The system-style message box: the button set, icon and default button of the MB_* style, owned
// by owner (may be null); answers IDOK, IDCANCEL, IDYES, IDNO... Escape gives the cancel answer.
// Scripted in tests through ModalScript. Any thread: a worker's box is shown by the GUI thread
// (served by its event loop and by waits that serve everything) while the worker waits.
int MessageBox(QWidget *owner, const QString &text, const QString &caption, UINT style);

// The answer a box of this style gives to Escape or when nobody may answer it.
int CancelAnswerOf(UINT style);

} // namespace platform::ui
