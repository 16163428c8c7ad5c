#pragma once

#include "AppDriver.h"

#include "platform/ui/ModalHook.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

class CDialogProgress;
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

// The whole offscreen screen. The platform's grab leaves undefined what no window covers (the
// windows' frame margins among it): that is painted in one plain desktop colour.
QImage grabScreen();

// The percentage the progress window's label shows now (0 when it shows none).
int shownPercent(const CDialogProgress &progress);

// Writes the first running progress window shown while a name is expected that shows a percentage
// between 0 and 100. It looks every millisecond the event loop runs, also inside a run's own loop.
class ProgressShooter
{
public:
    ProgressShooter();
    void expect(const std::string &name);
    bool taken() const { return m_taken; }
    // Runs `run` (which calls expect() when its window is due) until the shot is taken, at most
    // `attempts` times: a quick run can end between two looks. `run` is told its attempt, from 0,
    // and answers whether the run ended as it should.
    ::testing::AssertionResult shootRun(const std::function<::testing::AssertionResult(int attempt)> &run,
                                        int attempts = 5);

private:
    void look();

    QTimer m_timer;
    std::string m_name;
    bool m_taken = false;
};

} // namespace apptest
