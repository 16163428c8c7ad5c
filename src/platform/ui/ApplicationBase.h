#pragma once

#include "platform/ui/CommandTarget.h"
#include "platform/ui/Window.h"

namespace platform::ui {

class FrameWindow;

// The application object's base: its pre-translation runs first for every posted and input
// message, and its command map is the last stop of command routing. One instance, made after the
// QApplication and destroyed before it. GUI thread.
class ApplicationBase : public CommandTarget
{
public:
    ApplicationBase();
    ~ApplicationBase() override;
    ApplicationBase(const ApplicationBase &) = delete;
    ApplicationBase &operator=(const ApplicationBase &) = delete;

    // True consumes the message before any window sees it.
    virtual bool PreTranslateMessage(Msg &msg);

    void SetMainWindow(FrameWindow *frame) { m_mainWindow = frame; }
    // The main window's command keys (with Ctrl or Alt, function keys) reach it from the modeless
    // windows it owns (FrameWindow::TranslateOwnedWindowKey), unless a field that takes text has the
    // focus; never while a modal window or a popup is up.
    bool TranslateOwnedWindowKey(Msg &msg);
    FrameWindow *GetMainWnd() const { return m_mainWindow; }
    static ApplicationBase *Instance();

private:
    int m_token = 0;
    FrameWindow *m_mainWindow = nullptr;
};

} // namespace platform::ui
