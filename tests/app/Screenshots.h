#pragma once

#include "AppDriver.h"

#include "platform/ui/ModalHook.h"

#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

class QWidget;

// The screenshot mode (scripts/screenshots): with CLIPWRIGHT_SCREENSHOTS naming a folder, each
// window is written there as a PNG once it holds what a user sees.

namespace apptest {

// The folder of the screenshot mode; empty when the mode is off.
QString screenshotFolder();

// Writes the window once it is shown and the program has served its posted work.
::testing::AssertionResult shoot(const Program &program, QWidget *window, const char *name);

// A modal dialog written while it is up, then ended with `code`; *written tells whether it was.
platform::ui::ModalScript::DialogAction shootModal(const Program &program, const char *name, int code,
                                                   bool *written);

// Writes the first running progress window shown while a name is expected that shows a percentage
// between 0 and 100. It looks every millisecond the event loop runs, also inside a run's own loop.
class ProgressShooter
{
public:
    ProgressShooter();
    void expect(const std::string &name);
    bool taken() const { return m_taken; }

private:
    void look();

    QTimer m_timer;
    std::string m_name;
    bool m_taken = false;
};

} // namespace apptest
