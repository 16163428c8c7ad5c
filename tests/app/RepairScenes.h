#pragma once

#include "AppDriver.h"

#include "platform/ui/ModalHook.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

class CDialogProgress;
class QEvent;
class QWidget;

// What the tests of the Windows Media repair's windows share: the file to repair, the program
// started on it, the repair chosen, and the scene played while the repair's window shows.

namespace apptest {

// A copy of the Windows Media fixture in a folder of the test's own (the repair writes beside it);
// empty when it cannot be made.
QString windowsMediaCopy(const char *folderName);

// Runs `scene` once, once `window` is next shown and on the screen (the window system maps it only
// after the show returns; the program's run serves the scene next, before it looks whether its work
// is done).
class OnFirstShow : public QObject
{
public:
    OnFirstShow(QWidget *window, std::function<void()> scene);
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_scene;
    bool m_ran = false;
};

// The program started on a Windows Media copy named on its command line, with the script that
// answers its questions: where each repair scene starts.
struct RepairProgram
{
    explicit RepairProgram(const char *folderName);

    // The copy made, the program started and the copy on its timeline.
    ::testing::AssertionResult opened();
    // The progress window the file's check showed, which the repair shows again; null without one.
    CDialogProgress *progressWindow() const;
    // Tools > Repair chosen, the repair's folder taken as offered and the repaired file not opened:
    // the program idle afterwards, `scene` played and every answer taken.
    ::testing::AssertionResult repair(const OnFirstShow &scene);

    const QString copy;
    platform::ui::ModalScript script;
    Program program;
};

} // namespace apptest
