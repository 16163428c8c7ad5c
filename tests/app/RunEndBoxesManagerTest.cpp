#include "AppDriver.h"
#include "DialogInput.h"

#include "dialogs/DialogIds.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

// The boxes that end a batch run under a real window manager (the test runs on a display of its own
// with openbox, see with-window-manager.sh), which decides which window has the keyboard.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A batch run started from the batch manager ends with its box: the manager has the keyboard after
// it, and the main window does not come in front of it.
TEST(RunEndBoxesUnderWindowManager, TheBatchManagerStaysInFrontAfterTheRunsEndBox)
{
    ASSERT_EQ(QGuiApplication::platformName(), q("xcb")) << "run through tests/app/with-window-manager.sh";
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-front-manager"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    QString manager;
    ASSERT_NO_FATAL_FAILURE(oneTaskWithTheManagerInFront(program, script, source, folder + q("/out.mp4"), manager));
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    bool answered = false;
    script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &) {
        answered = true;
        return IDOK;
    });
    ASSERT_TRUE(chooseMenuItem(batch->GetWidget(), tasks::cmd::StartAll));
    ASSERT_TRUE(waitFor([&] { return !batch->IsProcessing() && answered && program.idle(); }, kWait,
                        "the run's end box"))
        << askedText(script);
    EXPECT_TRUE(waitFor([&] { return activeWindowTitle() == manager && program.idle(); }, kWait,
                        "the batch manager active after the box"))
        << activeWindowTitle().toStdString();
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
