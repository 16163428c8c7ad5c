#include "AppDriver.h"
#include "DialogInput.h"

#include "controls/CSkinASButton.h"
#include "controls/ControlIds.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "controls/CSkinListCtrl.h"
#include "controls/CSkinLogView.h"
#include "controls/CSkinStatic.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDraw.h"
#include "shell/panels/ToolWindowsPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The boxes that end a run and the questions over their owners: their message whole and centred,
// a cancelled or empty run said as such.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// ---- the boxes that end a run ----

// The lines of a box's message that are drawn outside its label, or a label outside the box: empty
// when the whole message shows.
std::string messageOverflow(CDlgSmallWnd &box)
{
    controls::CSkinStatic *label = box.GetMessageLabel();
    if (!label)
        return "no label";
    const platform::ui::FontMeasurer measurer(label->LabelFont());
    std::string out;
    for (const platform::ui::TextLine &line : label->Layout(measurer))
        if (line.topLeft.x() < 0 || line.topLeft.x() + line.width > label->width() ||
            line.topLeft.y() + measurer.lineHeight() > label->height())
            out += '"' + line.text.toStdString() + "\" at " + std::to_string(line.topLeft.x()) + ", " +
                   std::to_string(line.topLeft.y()) + " in " + std::to_string(label->width()) + " x " +
                   std::to_string(label->height()) + "\n";
    if (!box.GetWidget()->rect().contains(label->geometry()))
        out += "the label reaches past the box\n";
    return out;
}

// A question box holds its whole message within the screen, centred on its owner: one long line
// (the batch list's save question), a line wider than the box (a long path), and more lines than the
// screen holds.
TEST(EndToEndDialogRoads, QuestionBoxesHoldTheirMessageCentredOnTheirOwner)
{
    const Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    const QString path = q("/media/archive/") + QString(45, QLatin1Char('x')) + q(".mp4");
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many << q("line %1").arg(i);
    const struct
    {
        const char *name;
        QString message;
        bool whole; // every line shows; else the box fills the screen's height
    } rows[] = {
        {"batch list question", q("\n\nDo you want to save changes you made to current XTL Batch List?"), true},
        {"long path",
         q("Unable to find source media file:\r\n") + path + q("\r\n\r\nWould you like to choose it manually?"), true},
        {"more lines than the screen", many.join(u'\n'), false},
    };
    const QRect area = platform::ui::WorkArea();
    QWidget owner;
    owner.setGeometry(area.adjusted(area.width() / 10, area.height() / 10, -area.width() / 10, -area.height() / 10));
    owner.show();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CDlgYesNoCancel box(&owner);
        box.m_strMessage = row.message;
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &dialog) {
            QWidget *w = dialog.GetWidget();
            EXPECT_TRUE(area.contains(w->frameGeometry())) << "the box lies on the screen";
            EXPECT_GE(w->width(), 463);
            EXPECT_GE(w->height(), 183);
            for (const int id : {dialogs::kYesButtonId, dialogs::kNoButtonId})
                EXPECT_TRUE(w->rect().contains(dialog.GetDlgItem(id)->geometry())) << "button " << id;
            if (row.whole) {
                EXPECT_EQ(messageOverflow(box), "");
                const QPoint offset = w->frameGeometry().center() - owner.frameGeometry().center();
                EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
            } else {
                EXPECT_EQ(w->frameGeometry().height(), area.height());
            }
            return IDCANCEL;
        });
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        EXPECT_TRUE(script.unanswered().empty());
    }
}

// How far from the box's left edge its message starts: the leftmost column of the label's rows
// where the text's light colour shows; -1 when no text shows.
int textLeft(CDlgSmallWnd &box)
{
    const QImage image = box.GetWidget()->grab().toImage();
    const QRect label = box.GetMessageLabel()->geometry();
    int left = -1;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = 0; x < image.width() && (left < 0 || x < left); ++x)
            if (qGray(image.pixel(x, y)) > 180) {
                left = x;
                break;
            }
    return left;
}

// The project's save question on File > Close opens centred over the main window's view, as the
// other questions do, and its text keeps a margin from the box's edge.
TEST(EndToEndDialogRoads, TheProjectsSaveQuestionOpensOverItsOwner)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    (void)keepTwoFragments(program, script);
    ASSERT_TRUE(program.view()->IsProjectModified());
    // Off the screen's centre, so that a box centred on the screen is told apart.
    const QRect area = program.frame()->screen()->availableGeometry();
    program.frame()->move(area.topLeft() + QPoint(0, 100));
    Program::served();
    QWidget *view = program.view()->GetWidget();
    bool asked = false;
    script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &dialog) {
        asked = true;
        QWidget *w = dialog.GetWidget();
        const QPoint offset =
            w->frameGeometry().center() - QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        auto *box = dynamic_cast<CDlgSmallWnd *>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box) {
            EXPECT_GE(textLeft(*box), 8) << "the text keeps a margin from the edge";
        }
        return IDCANCEL;
    });
    ASSERT_TRUE(choose(program, kFileMenu, controls::kCmdClose));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_TRUE(asked) << askedText(script);
    EXPECT_TRUE(program.view()->IsProjectModified()) << "Cancel keeps the edit";
}

// A split that gives other parts than asked says so in its finish box, whose text shows whole.
TEST(EndToEndDialogRoads, TheSplitFinishBoxSaysWhenThePartsDifferFromTheAsked)
{
    struct Row
    {
        const char *name;
        int type;           // 1 by size, 2 into parts
        std::int64_t value; // bytes, or parts
        const char *said;   // in the box; null: nothing more than the finish
    };
    const Row rows[] = {
        {"twenty parts of five key frames", 2, 20, " / 20 (a part can only start at a key frame)."},
        {"two parts of five key frames", 2, 2, nullptr},
        {"parts of 16 KB", 1, 16 * 1024, " / 16.0 KB (a part can only start at a key frame)."},
    };
    const QString source = TestEnv::fixture(q("split_h264_aac_gop2s.mkv"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::Argument, source));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
        ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
        tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
        ASSERT_TRUE(waitFor([&] { return dialog->IsWindowVisible(); }, kWait, "the split window"));
        script.answerFileDialog({source});
        click(controlOf(dialog->GetWidget(), tasks::split_ids::kAddFileLarge));
        ASSERT_TRUE(waitFor([&] { return dialog->List()->GetItemCount() == 1; }, kWait, "the file listed"))
            << askedText(script);
        if (row.type == 2) {
            auto *parts =
                dynamic_cast<controls::CSkinASButtonParts *>(dialog->GetDlgItem(tasks::split_ids::kIntoParts));
            parts->SetParts(static_cast<int>(row.value));
            click(parts, QPoint(8, 8));
        } else {
            auto *size = dynamic_cast<controls::CSkinASButtonSize *>(dialog->GetDlgItem(tasks::split_ids::kBySize));
            size->SetUnit(controls::kUnitKB);
            size->SetSize(row.value);
            click(size, QPoint(8, 8));
        }
        const QString folder = TestEnv::makeTempDir(q("e2e-split-note"));
        script.answerFileDialog({folder + q("/part.mkv")});
        QString message;
        std::string overflow;
        script.answerDialog(dialogs::kYesNoTemplate, [&](platform::ui::Dialog &shown) {
            auto &box = dynamic_cast<CDlgSmallWnd &>(shown);
            overflow = messageOverflow(box);
            message = box.m_strMessage;
            return IDNO;
        });
        click(controlOf(dialog->GetWidget(), tasks::split_ids::kStart));
        ASSERT_TRUE(dialog->Run()) << askedText(script);
        ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning() && !message.isEmpty(); }, kWait,
                            "the split run to end with its box"))
            << askedText(script);
        const QStringList lines = message.split(u'\n');
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], q("Slicing process has been finished.")) << message.toStdString();
        if (row.said) {
            ASSERT_GE(lines.size(), 2);
            EXPECT_TRUE(lines[1].contains(QLatin1String(row.said))) << message.toStdString();
        } else {
            EXPECT_TRUE(lines.size() < 2 || lines[1].startsWith(q("Total processing time"))) << message.toStdString();
        }
        EXPECT_EQ(overflow, "");
        click(controlOf(dialog->GetWidget(), IDCANCEL));
    }
}

QString logText(tasks::CTaskListDialog &batch)
{
    return batch.GetLogPane() ? batch.GetLogPane()->GetLines().join(u'\n') : QString();
}

// The box that ends a batch run started from the batch manager stands over the manager (that the
// manager keeps the front after it needs a window manager: RunEndBoxesManagerTest.cpp).
TEST(EndToEndDialogRoads, TheBatchRunsEndBoxStandsOverTheBatchManager)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-front"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    QString manager;
    ASSERT_NO_FATAL_FAILURE(oneTaskWithTheManagerInFront(program, script, source, folder + q("/out.mp4"), manager));
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    QString boxOwner;
    script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &box) {
        const QWidget *owner = box.GetWidget()->parentWidget();
        boxOwner = owner ? owner->window()->windowTitle() : q("(none)");
        return IDOK;
    });
    ASSERT_TRUE(chooseMenuItem(batch->GetWidget(), tasks::cmd::StartAll));
    ASSERT_TRUE(waitFor([&] { return !batch->IsProcessing() && !boxOwner.isEmpty() && program.idle(); }, kWait,
                        "the run's end box"))
        << askedText(script);
    EXPECT_EQ(boxOwner, manager) << "the end box stands over the batch manager";
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// A batch run cancelled from its progress window says so, with the tasks that were finished.
TEST(EndToEndDialogRoads, ACancelledBatchRunSaysSo)
{
    const QString source = TestEnv::fixture(q("mkv_h264_aac_long.mkv"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-cancel"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    constexpr int kTasks = 4;
    QStringList outputs;
    for (int i = 0; i < kTasks; ++i)
        outputs << folder + q("/out%1.mkv").arg(i);
    ASSERT_NO_FATAL_FAILURE(addTasksFromTheEditor(program, script, *batch, outputs));
    QString message;
    script.answerDialog(dialogs::kOkBoxTemplate, keepMessage(&message, IDOK));
    ASSERT_TRUE(chooseMenuItem(batch->GetWidget(), tasks::cmd::StartAll));
    CDialogProgress *progress = progressWindow(*program.view());
    ASSERT_NE(progress, nullptr);
    if (QWidget *cancel =
            progress->GetWidget() ? controlOf(progress->GetWidget(), dialogs::progress::kCancel) : nullptr)
        click(cancel);
    ASSERT_TRUE(waitFor([&] { return !batch->IsProcessing() && !message.isEmpty(); }, kWait, "the run's end"))
        << askedText(script);
    const QString log = logText(*batch);
    if (!log.contains(q("Canceled by user.")))
        GTEST_SKIP() << "the run ended before the Cancel";
    const int started = static_cast<int>(log.count(q("Started task #")));
    EXPECT_TRUE(message.startsWith(
        q("Batch processing has been cancelled. Tasks finished: %1 / %2\n").arg(started - 1).arg(kTasks)))
        << message.toStdString() << "\n"
        << log.toStdString();
}

// A batch task whose output folder cannot be written writes nothing: it is logged as failed and
// the end box counts only the task that wrote its file.
TEST(EndToEndDialogRoads, ABatchTaskThatWritesNothingIsCountedAsFailed)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-failed"));
    // A file where the output's folder should be: no user, root included, can write into it.
    const QString blocker = folder + q("/blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString outputs[] = {folder + q("/written.mp4"), blocker + q("/lost.mp4")};
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NO_FATAL_FAILURE(addTasksFromTheEditor(program, script, *batch, {outputs[0], outputs[1]}));
    QString message;
    script.answerDialog(dialogs::kOkBoxTemplate, keepMessage(&message, IDOK));
    script.answerMessageBox(IDOK).persistent(); // the engine's error
    ASSERT_TRUE(chooseMenuItem(batch->GetWidget(), tasks::cmd::StartAll));
    ASSERT_TRUE(
        waitFor([&] { return !batch->IsProcessing() && !message.isEmpty() && program.idle(); }, kWait, "the run's end"))
        << askedText(script);
    const QString log = logText(*batch);
    EXPECT_TRUE(message.startsWith(q("Batch processing has been finished. Tasks finished: 1 / 2\n")))
        << message.toStdString() << "\n"
        << log.toStdString();
    EXPECT_EQ(log.count(q("Trim finished.")), 1) << log.toStdString();
    EXPECT_EQ(log.count(q("Task failed:")), 1) << log.toStdString();
    EXPECT_GT(QFileInfo(outputs[0]).size(), 0);
}

} // namespace
