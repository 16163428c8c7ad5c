/*
 * Runs confirmation dialogs through their own modal loops without a user and checks the result of
 * DoModal and the state the dialog object keeps. A test registers a handler on a ModalScript under
 * the dialog's template id and only then calls DoModal. The handler runs while the dialog is up,
 * feeds it clicks and keys, and returns a fallback result. Table rows pair such input with the
 * expected outcome, each on a fresh dialog so that no choice carries over.
 */
#include "DialogsTestSupport.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDialogApplyProjSettingsWarn.h"
#include "dialogs/CDialogAskBeforeTrim.h"
#include "dialogs/CDialogCloseAfter.h"
#include "dialogs/CDialogMediaLibraryDeleteFiles.h"
#include "dialogs/CDialogTimeModeSwitchInfo.h"
#include "platform/ui/MessageLoop.h"

#include <functional>
#include <vector>

using namespace dialogs::test;
using platform::ui::Dialog;
using platform::ui::ModalScript;
using platform::ui::Window;

namespace {

// One step a test takes while a dialog is up: a click on a control, or a key.
struct Step
{
    int id = 0;
    // When non-zero the step is a key sent to the dialog's own widget and id is ignored; zero
    // makes it a click on id.
    int qtKey = 0;
};

void pump()
{
    platform::ui::MessageLoop::WaitPumping([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, 1000);
}

// Runs the dialog and takes the steps; a step with a control id clicks the skinned control as a
// user would (press and release inside) so that check boxes and radios change their own state.
int run(Dialog &dialog, int templateId, const std::vector<Step> &steps)
{
    ModalScript script;
    script.answerDialog(templateId, [&steps](Dialog &d) {
        for (const Step &s : steps) {
            // A step may end the dialog, and the rest of the list is then dropped. The tests
            // expect DoModal to give the dialog's own result in that case, not the handler's.
            if (!d.IsModalRunning())
                break;
            if (s.qtKey) {
                key(d.GetWidget(), s.qtKey);
            } else {
                QWidget *control = d.GetDlgItem(s.id);
                EXPECT_NE(control, nullptr) << s.id;
                if (!control)
                    continue;
                mouse(control, QEvent::MouseButtonPress, QPoint(5, 5));
                mouse(control, QEvent::MouseButtonRelease, QPoint(5, 5));
                // What the click causes may be posted rather than immediate, so it is let through
                // before the next step looks at IsModalRunning.
                pump();
            }
        }
        // -5 matches no expected result in the tables, so a dialog that ignored its closing step
        // fails the comparison.
        return -5; // nothing ended it
    });
    return dialog.DoModal();
}

} // namespace

// The result tells accepted (1) from dismissed (0), and GetChoice tells the radio: 1 for 1102, the
// default, and 2 for 1103. Dismissing drops the choice: the cancel row picks 1103 first, yet
// expects 0.
TEST(AskBeforeTrim, ChoicesAndKeys)
{
    struct Row
    {
        const char *name;
        std::vector<Step> steps;
        int result;
        int choice;
    } rows[] = {
        {"start with default radio", {{1104, 0}}, 1, 1},
        {"enter", {{0, Qt::Key_Return}}, 1, 1},
        {"batch then start", {{1103, 0}, {1104, 0}}, 1, 2},
        {"batch, trimming, start", {{1103, 0}, {1102, 0}, {1104, 0}}, 1, 1},
        {"cancel", {{1103, 0}, {203, 0}}, 0, 0},
        {"escape", {{0, Qt::Key_Escape}}, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CDialogAskBeforeTrim dialog;
        dialog.SetBatchTaskCount(1);
        EXPECT_EQ(run(dialog, 248, row.steps), row.result);
        EXPECT_EQ(dialog.GetChoice(), row.choice);
    }
}

TEST(AskBeforeTrim, CountLabelAndLayout)
{
    SkinRoot skin;
    CDialogAskBeforeTrim dialog;
    dialog.SetBatchTaskCount(1);
    ModalScript script;
    script.answerDialog(248, [](Dialog &d) {
        EXPECT_EQ(controlText(d.GetDlgItem(1101)), QStringLiteral("Number of tasks in a batch queue: 1."));
        EXPECT_EQ(Window::WidgetText(d.GetDlgItem(203)), QStringLiteral("CANCEL"));
        EXPECT_EQ(Window::WidgetText(d.GetDlgItem(1104)), QStringLiteral("OK"));
        const QRect cancel = d.GetDlgItem(203)->geometry();
        // QRect::bottomRight() is the last pixel inside, so one is added to reach the outer edge:
        // the last pixel is (499, 160) and the edge (500, 161).
        EXPECT_EQ(cancel.bottomRight() + QPoint(1, 1), QPoint(509 - 9, 170 - 9));
        EXPECT_EQ(d.GetDlgItem(1104)->geometry().right() + 1 + 3, cancel.left());
        return 0;
    });
    dialog.DoModal();
}

// Each click on 1182 flips the flag, so three clicks go 1, 0, 1 and 3 % 2 is 1. Escape is sent
// before OK: if it closed the dialog, run() would drop the OK step.
TEST(ApplyProjSettingsWarn, DontShowParityAndEscapeIgnored)
{
    for (int clicks = 0; clicks <= 3; ++clicks) {
        SCOPED_TRACE(clicks);
        CDialogApplyProjSettingsWarn dialog;
        std::vector<Step> steps(static_cast<std::size_t>(clicks), Step{1182, 0});
        steps.push_back({0, Qt::Key_Escape});
        steps.push_back({IDOK, 0});
        EXPECT_EQ(run(dialog, 451, steps), IDOK);
        EXPECT_EQ(dialog.GetDontShowAgain(), clicks % 2);
    }
}

// Two paths share result 0 and differ in m_bApplyToAll: 1365 leaves it 0, while 1362 followed by
// 203 leaves it 1. Unticking 1362 clears m_bConfirm even though the dialog is then cancelled.
TEST(MediaLibraryDeleteFiles, ResultsAndFlags)
{
    struct Row
    {
        const char *name;
        std::vector<Step> steps;
        int result;
        int applyToAll;
        int confirm;
    } rows[] = {
        {"yes", {{1364, 0}}, 1, 0, 1},
        {"yes to all", {{1125, 0}}, 1, 1, 1},
        {"no", {{1365, 0}}, 0, 0, 1},
        {"untick then cancel", {{1362, 0}, {203, 0}}, 0, 1, 0},
        {"escape and enter ignored", {{0, Qt::Key_Escape}, {0, Qt::Key_Return}, {1365, 0}}, 0, 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CDialogMediaLibraryDeleteFiles dialog;
        dialog.SetFilePath(QStringLiteral("/videos/holiday clip.mp4"));
        EXPECT_EQ(run(dialog, 566, row.steps), row.result);
        EXPECT_EQ(dialog.m_bApplyToAll, row.applyToAll);
        EXPECT_EQ(dialog.m_bConfirm, row.confirm);
    }
}

// The third argument of SetTimeFormats picks the buttons: 4 shows Yes and No, 0 shows OK, 7 shows
// neither. Escape is ignored for 4 and 0; with 7 it is the way out and gives IDOK.
TEST(TimeModeSwitchInfo, ButtonSets)
{
    struct Row
    {
        const char *name;
        int buttons;
        std::vector<Step> steps;
        int result;
        bool yesNoShown;
        bool okShown;
    } rows[] = {
        {"yes", 4, {{0, Qt::Key_Escape}, {IDYES, 0}}, IDYES, true, false},
        {"no", 4, {{IDNO, 0}}, IDNO, true, false},
        {"ok", 0, {{0, Qt::Key_Escape}, {IDOK, 0}}, IDOK, false, true},
        {"no buttons: escape ends", 7, {{0, Qt::Key_Escape}}, IDOK, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CDialogTimeModeSwitchInfo dialog;
        dialog.SetTimeFormats(0, 1, row.buttons);
        // Filled in before the first step and compared after DoModal, because isVisible() is true
        // only while the dialog itself is shown.
        bool yesShown = false;
        bool okShown = false;
        QString fromTo;
        QString patterns;
        ModalScript script;
        script.answerDialog(396, [&](Dialog &d) {
            QWidget *yes = d.GetDlgItem(IDYES);
            QWidget *ok = d.GetDlgItem(IDOK);
            yesShown = yes && yes->isVisible();
            okShown = ok && ok->isVisible();
            fromTo = controlText(d.GetDlgItem(1180));
            patterns = controlText(d.GetDlgItem(1181));
            for (const Step &s : row.steps) {
                if (!d.IsModalRunning())
                    break;
                // click() sends the command straight to the dialog, which is enough here because
                // the steps are push buttons with no checked state to change.
                if (s.qtKey)
                    key(d.GetWidget(), s.qtKey);
                else
                    click(d, s.id);
            }
            return -5;
        });
        EXPECT_EQ(dialog.DoModal(), row.result);
        EXPECT_EQ(yesShown, row.yesNoShown);
        EXPECT_EQ(okShown, row.okShown);
        EXPECT_EQ(fromTo, QStringLiteral("from \"Time\" to \"Time and frames\""));
        EXPECT_EQ(patterns, QStringLiteral("(h:min:s,ms) > (h:min:s;frame)"));
    }
}

TEST(TimeModeSwitchInfo, DontShowParity)
{
    for (int clicks : {0, 1, 2}) {
        SCOPED_TRACE(clicks);
        CDialogTimeModeSwitchInfo dialog;
        dialog.SetTimeFormats(2, 0, 0);
        std::vector<Step> steps(static_cast<std::size_t>(clicks), Step{1182, 0});
        steps.push_back({IDOK, 0});
        EXPECT_EQ(run(dialog, 396, steps), IDOK);
        EXPECT_EQ(dialog.GetDontShowAgain(), clicks % 2);
    }
}

// WM_TIMER messages are sent by hand, so the count-down needs no real seconds. The opening caption
// and four ticks give 5 down to 1; the fifth tick reaches zero and closes the dialog with result
// 1, adding no caption.
TEST(CloseAfter, CountDownAndAnswers)
{
    {
        SCOPED_TRACE("count-down");
        CDialogCloseAfter dialog;
        dialog.SetMessage(QStringLiteral("Operation was completed successfully"));
        QStringList captions;
        ModalScript script;
        script.answerDialog(421, [&](Dialog &d) {
            captions << Window::WidgetText(d.GetDlgItem(203));
            for (int tick = 0; tick < 5 && d.IsModalRunning(); ++tick) {
                // If timer 2 were counted as well, the first pass would go from 5 to 3 and the
                // captions would skip numbers.
                d.SendMessage(WM_TIMER, 2, 0); // not its timer
                d.SendMessage(WM_TIMER, 1, 0);
                if (static_cast<CDialogCloseAfter &>(d).GetSecondsLeft() > 0)
                    captions << Window::WidgetText(d.GetDlgItem(203));
            }
            return -5;
        });
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(captions, QStringList({QStringLiteral("CANCEL (5)"), QStringLiteral("CANCEL (4)"),
                                         QStringLiteral("CANCEL (3)"), QStringLiteral("CANCEL (2)"),
                                         QStringLiteral("CANCEL (1)")}));
    }
    struct Row
    {
        const char *name;
        Step step;
        int result;
    } rows[] = {
        {"close", {1125, 0}, 1},
        {"cancel", {203, 0}, 0},
        {"escape", {0, Qt::Key_Escape}, 0},
        {"enter", {0, Qt::Key_Return}, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CDialogCloseAfter dialog;
        EXPECT_EQ(run(dialog, 421, {row.step}), row.result);
    }
}

TEST(Confirmations, ReviewImages)
{
    SkinRoot skin;
    FakeMainView view;
    view.colors[0] = RGB(230, 230, 230);
    view.colors[1] = RGB(251, 164, 50);
    ModalScript script;
    const auto shoot = [](const char *name) {
        // The pointer is captured by value because the handler runs after shoot() has returned;
        // the names are string literals, so the characters are still there.
        return [name](Dialog &d) {
            saveReview(d.GetWidget(), QString::fromLatin1(name));
            expectLaidOut(d.GetWidget(), QString::fromLatin1(name));
            return 0;
        };
    };
    script.answerDialog(248, shoot("ask_before_trim"));
    script.answerDialog(451, shoot("apply_project_settings"));
    script.answerDialog(566, shoot("media_library_delete"));
    script.answerDialog(396, shoot("time_mode_switch"));
    script.answerDialog(421, shoot("close_after"));
    CDialogAskBeforeTrim trim;
    trim.SetBatchTaskCount(3);
    trim.DoModal();
    CDialogApplyProjSettingsWarn apply;
    apply.DoModal();
    CDialogMediaLibraryDeleteFiles del;
    del.SetFilePath(QStringLiteral("/home/user/Videos/holiday at the lake.mp4"));
    del.DoModal();
    CDialogTimeModeSwitchInfo mode;
    mode.SetTimeFormats(0, 1, 4);
    mode.DoModal();
    CDialogCloseAfter close;
    close.SetMessage(QStringLiteral("Operation was completed successfully"));
    close.DoModal();
}
