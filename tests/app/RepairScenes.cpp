/*
 * Prepares a writable copy of a media fixture, starts the program on it and drives one repair
 * through its menu and scripted answers. Construction makes the copy and the program, opened()
 * must succeed before repair() is called, and the caller installs its scene on the progress window
 * in between. Failures come back as assertion results, most carrying the questions asked so far.
 */
#include "RepairScenes.h"

#include "controls/ControlIds.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/DialogIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"

#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

namespace apptest {

using clipwright::test::q;
using clipwright::test::TestEnv;

QString windowsMediaCopy(const char *folderName)
{
    const QString copy = TestEnv::makeTempDir(q(folderName)) + q("/clip.wmv");
    if (!QFile::copy(TestEnv::fixture(q("wmv_wmv2_wmav2.wmv")), copy))
        return QString();
    // QFile::copy carries the source's permissions over, so a read-only fixture would otherwise
    // give a read-only copy.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

OnFirstShow::OnFirstShow(QWidget *window, std::function<void()> scene) : m_window(window), m_scene(std::move(scene))
{
    window->installEventFilter(this);
}

bool OnFirstShow::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_ran) {
        // Set before the call is queued, so a second Show arriving meanwhile cannot queue the
        // scene again.
        m_ran = true;
        // Queued with this object as context: Qt drops the call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ASSERT_TRUE(clipwright::test::waitFor(
                    [this] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); },
                    clipwright::test::kWaitBound, "the window on the screen"));
                m_scene();
            },
            Qt::QueuedConnection);
    }
    // The event is only observed; returning true would keep it from the window.
    return false;
}

// The program's command line is built from the copy, so that member must stay declared before the
// program. An empty copy starts without a file, and opened() reports it.
RepairProgram::RepairProgram(const char *folderName)
    : copy(windowsMediaCopy(folderName)),
      program(commandLine(copy.isEmpty() ? Opening::FileMenu : Opening::Argument, copy))
{
}

::testing::AssertionResult RepairProgram::opened()
{
    if (copy.isEmpty())
        return ::testing::AssertionFailure() << "no copy of the Windows Media fixture";
    if (!program.started())
        return ::testing::AssertionFailure() << "the program did not start";
    return onTimeline(program, mediatest::decodeFile(copy).duration) << askedText(script);
}

CDialogProgress *RepairProgram::progressWindow() const
{
    return apptest::progressWindow(*program.view());
}

::testing::AssertionResult RepairProgram::repair(const OnFirstShow &scene)
{
    // Both answers must be in the script before the command that raises their dialogs.
    script.answerDialog(dialogs::kBrowseRepairTemplate, IDOK);
    script.answerDialog(dialogs::kYesNoTemplate, IDNO);
    if (auto chosen = choose(program, kToolsMenu, controls::kCmdRepairWindowsMediaFile); !chosen)
        return chosen;
    if (auto idle = waitIdle(program); !idle)
        return idle;
    if (!scene.ran())
        return ::testing::AssertionFailure() << "the scene did not play\n" << askedText(script);
    // An answer still here means its dialog was never asked.
    if (!script.unanswered().empty())
        return ::testing::AssertionFailure() << "answers left\n" << askedText(script);
    return ::testing::AssertionSuccess();
}

} // namespace apptest
