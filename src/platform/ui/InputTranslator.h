#pragma once

class QWidget;

namespace platform::ui {

// Turns Qt's input events into the window messages (mouse messages with client coordinates and
// MK_* flags, key messages with VK codes and Windows-style lParam, WM_CONTEXTMENU), runs them
// through the pre-translation chain and the target window's procedure, drops input aimed at
// windows disabled by EnableWindow, and drags a window whose hit test answers HTCAPTION.
// Installed once on the application object, GUI thread.
class InputTranslator
{
public:
    static void ensureInstalled();
};

// The mouse capture of the program (SetCapture/ReleaseCapture/GetCapture). GUI thread.
void SetCapture(QWidget *widget);
void ReleaseCapture();
QWidget *GetCapture();

} // namespace platform::ui
