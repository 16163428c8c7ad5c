#include "AppDriver.h"

#include "about/DialogUpdates.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinASEdit.h"
#include "controls/CSkinASPopupList.h"
#include "controls/ControlIds.h"
#include "core/SettingsFilePath.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/PrefsIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "controls/CSkinListCtrl.h"
#include "controls/CSkinLogView.h"
#include "controls/CSkinStatic.h"

#include "common/LocalHttpServer.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"

#include "platform/registry/Registry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDraw.h"
#include "platform/ui/Window.h"
#include "shell/panels/ToolWindowsPanel.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The windows around the editor as a user drives them: menus chosen on the menu bar, keys given to
// the widget that has the keyboard, clicks on the controls; what the user keeps is looked at after
// each (the settings file, where the keyboard is, the boxes shown).

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::LocalHttpServer;
using clipwright::test::waitFor;

// The bound of a window's answer to a key or a click.
constexpr std::chrono::milliseconds kReaction{10'000};

// ---- the user's input ----

// The menu item of the window's menu bar, found in the menus as they fill before they show.
QAction *findItem(QMenu *menu, UINT id)
{
    emit menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu()) {
            if (QAction *found = findItem(sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

// Chooses an item of the window's menu bar as a click does: false when the bar takes no input (its
// window is disabled) or the item is missing or greyed. The command is served before it returns.
bool chooseMenuItem(QWidget *window, UINT id)
{
    auto *bar = window ? window->findChild<QMenuBar *>() : nullptr;
    if (!bar || platform::ui::Window::IsInputBlocked(bar))
        return false;
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        QAction *item = menu ? findItem(menu, id) : nullptr;
        if (!item)
            continue;
        if (!item->isEnabled() || !top->isEnabled())
            return false;
        item->trigger();
        Program::served();
        return true;
    }
    return false;
}

bool chooseMenuItem(Program &program, UINT id)
{
    return chooseMenuItem(program.frame(), id);
}

// A key as the window system gives it: to the widget that has the keyboard, else to the active
// window; nothing when no window is active. With Ctrl the hotkey tables are told it is held.
bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
        return false;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(target, &event);
    }
    Program::served();
    return true;
}

// A left click on the widget, at a point of it, as the mouse gives it.
void click(QWidget *widget, QPoint at)
{
    static quint64 stamp = 9000;
    QPointer<QWidget> target(widget);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!target)
            break;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(stamp += 1000);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(target, &event);
    }
    Program::served();
}

void click(QWidget *widget)
{
    click(widget, widget->rect().center());
}

// The user grabs a window by its body (where no control lies) and drops it `by` further, as the
// mouse gives it; false when the window shows no free place to grab.
bool drag(QWidget *window, QPoint by)
{
    static quint64 stamp = 500'000;
    QPoint at(-1, -1);
    for (int y = window->height() - 1; y >= 0 && at.x() < 0; --y)
        for (int x = window->width() / 2; x < window->width() && at.x() < 0; x += 8)
            if (!window->childAt(x, y) && x > 4 && y > 4 && y < window->height() - 4)
                at = QPoint(x, y);
    if (at.x() < 0)
        return false;
    const QPoint global = window->mapToGlobal(at);
    const struct
    {
        QEvent::Type type;
        QPoint moved;
        Qt::MouseButtons held;
    } steps[] = {{QEvent::MouseButtonPress, {}, Qt::LeftButton},
                 {QEvent::MouseMove, by, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, by, Qt::NoButton}};
    for (const auto &step : steps) {
        QMouseEvent event(step.type, QPointF(at + step.moved), QPointF(global + step.moved),
                          step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, step.held, Qt::NoModifier);
        event.setTimestamp(stamp += 1000);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(window, &event);
        Program::served();
    }
    return true;
}

// The visible control of the window with that id, or null.
QWidget *controlOf(QWidget *window, int id)
{
    // The window's own controls first: its children number theirs from 1 too.
    for (const Qt::FindChildOption depth : {Qt::FindDirectChildrenOnly, Qt::FindChildrenRecursively})
        for (QWidget *c : window->findChildren<QWidget *>(QString(), depth))
            if (platform::ui::Window::ControlIdOf(c) == id && c->isVisible())
                return c;
    return nullptr;
}

// The user clicks into the main window's view: the keyboard is there.
::testing::AssertionResult keyboardOnTheView(Program &program)
{
    program.frame()->activateWindow();
    program.view()->GetWidget()->setFocus();
    return waitFor(
        [&] { return QApplication::focusWidget() && program.frame()->isAncestorOf(QApplication::focusWidget()); },
        kWait, "the keyboard on the main window");
}

bool keyboardIn(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && window && (focus == window || window->isAncestorOf(focus)) &&
           QApplication::activeWindow() == window;
}

// The main window's hotkeys read the Ctrl key as held while `run` gives keys.
void withCtrlHeld(Program &program, const std::function<void()> &run)
{
    CPreferencesDialog *preferences = program.view()->GetPreferencesDialog();
    preferences->SetKeyStateSource(
        [](UINT vk) -> std::int16_t { return vk == platform::ui::VK_CONTROL ? std::int16_t(0x8000) : 0; });
    run();
    preferences->SetKeyStateSource(&platform::ui::GetKeyState);
}

// Ctrl+O asks for a file to open (the dialog is cancelled): the main window's shortcuts work.
bool ctrlOOpensTheFileDialog(Program &program, platform::ui::ModalScript &script)
{
    const std::size_t before = script.asked().size();
    script.answerFileDialogCancel();
    bool pressed = false;
    withCtrlHeld(program, [&] { pressed = press(Qt::Key_O, Qt::ControlModifier, QString()); });
    const bool asked = pressed && script.asked().size() == before + 1 &&
                       script.asked().back().kind == platform::ui::ModalRequest::Kind::FileDialog;
    if (!asked) // the queued answer must not answer a later request
        script.answerFileDialogCancel().persistent();
    return asked;
}

QString settingsFile()
{
    return GetSettingsFilePath(q("config.xml"));
}

// ---- preferences ----

CPreferencesDialog *openPreferences(Program &program)
{
    if (!chooseMenuItem(program, controls::kCmdPreferences))
        return nullptr;
    CPreferencesDialog *window = program.view()->GetPreferencesDialog();
    if (!waitFor([&] { return window && window->GetWidget()->isVisible(); }, kWait, "the preferences window shows"))
        return nullptr;
    window->GetWidget()->activateWindow();
    if (CHotKeyDialog *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId)))
        hotkeys->ActionList()->setFocus();
    if (!waitFor([&] { return keyboardIn(window->GetWidget()); }, kReaction, "the keyboard on the preferences window"))
        return nullptr;
    return window;
}

struct CloseRow
{
    const char *name;
    std::function<void(QWidget &window)> close;
};

// Esc, Enter, the close box and Close each save the preferences and hide the window, giving the
// keyboard back to the main window.
TEST(EndToEndDialogRoads, ThePreferencesWindowClosesAsItsCloseButtonDoes)
{
    const CloseRow rows[] = {
        {"Close", [](QWidget &w) { click(controlOf(&w, IDCANCEL)); }},
        {"Esc", [](QWidget &) { press(Qt::Key_Escape); }},
        {"Enter", [](QWidget &) { press(Qt::Key_Return, Qt::NoModifier, q("\r")); }},
        {"close box", [](QWidget &w) {
             w.close();
             Program::served();
         }},
    };
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    for (const CloseRow &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(settingsFile());
        ASSERT_TRUE(keyboardOnTheView(program));
        CPreferencesDialog *window = openPreferences(program);
        ASSERT_NE(window, nullptr);
        row.close(*window->GetWidget());
        EXPECT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
        EXPECT_TRUE(clipwright::test::readFile(settingsFile()).contains("ALL_HOTKEYS")) << "the preferences saved";
        EXPECT_TRUE(waitFor([&] { return keyboardIn(program.frame()); }, kReaction, "the keyboard back on the main window"));
        if (window->GetWidget()->isVisible())
            window->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// A file that is not a preferences file is refused by name and changes nothing; a preferences file
// without the hotkeys leaves them as they are; a settings file that cannot be read is kept as it is,
// and the user is told once that the preferences are not kept.
TEST(EndToEndDialogRoads, PreferencesFilesThatCannotBeTakenAreSaid)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-prefs-files"));
    struct Row
    {
        const char *name;
        QByteArray imported; // empty: no import
        QByteArray config;   // the settings file at start; empty: the program's own
        int closings;
        int messages;
    };
    const Row rows[] = {
        {"text imported", "just some words\n", {}, 1, 1},
        {"other XML imported", "<?xml version=\"1.0\"?><playlist><item/></playlist>\n", {}, 1, 1},
        {"preferences without sections imported", "<preferences version=\"1.0.0.0\"></preferences>\n", {}, 1, 0},
        {"the batch manager's preferences imported",
         "<preferences version=\"1.0.0.0\"><options type=\"ALL_HOTKEYS_BATCHMANAGER\" cur_profile=\"Default\"/>"
         "</preferences>\n",
         {},
         1,
         0},
        {"unreadable settings file", {}, "<preferences version=\"1\"><options type=\"ALL_HOTKEYS\"", 2, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(settingsFile());
        QByteArray before;
        if (!row.config.isEmpty()) {
            clipwright::test::writeFile(settingsFile(), row.config);
            before = row.config;
        } else {
            // A profile of the user's own, kept in the settings file.
            platform::ui::ModalScript script;
            Program program({q("clipwright")});
            ASSERT_TRUE(program.started());
            CPreferencesDialog *window = openPreferences(program);
            ASSERT_NE(window, nullptr);
            auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId));
            ASSERT_NE(hotkeys, nullptr);
            ASSERT_EQ(hotkeys->Profiles().AddProfile(q("Mine")), prefs::HotKeyProfiles::AddResult::Added);
            click(controlOf(window->GetWidget(), IDCANCEL));
            ASSERT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
            before = clipwright::test::readFile(settingsFile());
            ASSERT_TRUE(before.contains("cur_profile=\"Mine\"")) << before.toStdString();
        }

        platform::ui::ModalScript script;
        Program program({q("clipwright")});
        ASSERT_TRUE(program.started());
        int messages = 0;
        for (int i = 0; i < row.closings; ++i) {
            CPreferencesDialog *window = openPreferences(program);
            ASSERT_NE(window, nullptr);
            // What the file holds now; the other writers of the run have written theirs.
            if (i == 0)
                before = clipwright::test::readFile(settingsFile());
            const std::size_t asked = script.asked().size();
            if (!row.imported.isEmpty()) {
                const QString imported = folder + q("/imported.xml");
                clipwright::test::writeFile(imported, row.imported);
                script.answerFileDialog({imported});
                click(controlOf(window->GetWidget(), prefs::commonDialog::kImportId));
                ASSERT_GT(script.asked().size(), asked) << "the file dialog";
                auto *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId));
                EXPECT_EQ(hotkeys->Profiles().SelectedProfileName(), q("Mine")) << "the profile in force is kept";
            }
            click(controlOf(window->GetWidget(), IDCANCEL));
            ASSERT_TRUE(waitFor([&] { return !window->GetWidget()->isVisible(); }, kReaction, "the window hides"));
            for (std::size_t r = asked; r < script.asked().size(); ++r) {
                const platform::ui::ModalRequest &request = script.asked()[r];
                if (request.kind != platform::ui::ModalRequest::Kind::MessageBox)
                    continue;
                ++messages;
                const QString named = row.imported.isEmpty() ? settingsFile() : folder + q("/imported.xml");
                EXPECT_TRUE(request.text.contains(named)) << request.text.toStdString();
            }
        }
        EXPECT_EQ(messages, row.messages) << askedText(script);
        EXPECT_EQ(clipwright::test::readFile(settingsFile()), before) << "the settings file's bytes";
    }
    QFile::remove(settingsFile());
}

// ---- the keyboard after each window ----

struct WindowRow
{
    const char *name;
    // Opens and closes the window as the user does; the script answers what it asks.
    std::function<void(Program &, platform::ui::ModalScript &)> road;
};

// After each window closes, the main window has the keyboard again and Ctrl+O opens a file.
TEST(EndToEndDialogRoads, EveryWindowGivesTheKeyboardBack)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const WindowRow rows[] = {
        {"File > Close of a marked edit, not saved",
         [](Program &program, platform::ui::ModalScript &script) {
             (void)keepTwoFragments(program, script);
             ASSERT_TRUE(keyboardOnTheView(program));
             script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdClose));
             ASSERT_TRUE(waitFor([&] { return !program.view()->IsSourceLoaded(); }, kWait, "the file closed"));
         }},
        {"Preferences",
         [](Program &program, platform::ui::ModalScript &) {
             CPreferencesDialog *window = openPreferences(program);
             ASSERT_NE(window, nullptr);
             click(controlOf(window->GetWidget(), IDCANCEL));
         }},
        {"About",
         [](Program &program, platform::ui::ModalScript &script) {
             script.answerDialog(0, IDCANCEL);
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdAbout));
         }},
        {"Split into fragments",
         [](Program &program, platform::ui::ModalScript &) {
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
             tasks::CDialogSplitByTimeSizeParts *split = program.view()->GetSlicingDialog();
             ASSERT_TRUE(waitFor([&] { return split->IsWindowVisible(); }, kWait, "the split window"));
             split->GetWidget()->activateWindow();
             click(controlOf(split->GetWidget(), IDCANCEL));
         }},
        {"Batch manager",
         [](Program &program, platform::ui::ModalScript &) {
             program.command(controls::kCmdShowBatchManager); // the editor's batch button
             tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
             ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible(); }, kWait, "the batch manager"));
             batch->GetWidget()->activateWindow();
             batch->GetGrid()->setFocus();
             ASSERT_TRUE(waitFor([&] { return keyboardIn(batch->GetWidget()); }, kWait, "the keyboard on it"));
             batch->GetWidget()->close();
             Program::served();
         }},
    };
    for (const WindowRow &row : rows) {
        SCOPED_TRACE(row.name);
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::Argument, source));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
        ASSERT_TRUE(keyboardOnTheView(program));
        row.road(program, script);
        EXPECT_TRUE(waitFor([&] { return keyboardIn(program.frame()); }, kReaction, "the keyboard back on the main window"));
        EXPECT_TRUE(ctrlOOpensTheFileDialog(program, script)) << askedText(script);
    }
}

// A letter typed into the batch grid's in-place list picks an entry of the list; it is no one-key
// command of the batch manager (A would add a task).
TEST(EndToEndDialogRoads, LettersTypedIntoTheBatchGridsListAreNoCommands)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-typing"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    script.answerFileDialog({folder + q("/out.mp4")});
    program.command(controls::kCmdAddTaskToBatchQueue); // the editor's batch button
    ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == 1; }, kWait, "the task added")) << askedText(script);
    program.command(controls::kCmdShowBatchManager);
    ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible(); }, kWait, "the batch manager"));
    batch->GetWidget()->activateWindow();

    // Widened to show the sound column; two clicks on its cell open its list, whose drop-down is
    // closed again; the list keeps the keyboard.
    batch->GetWidget()->resize(1600, 600);
    Program::served();
    tasks::CTaskListCtrl *grid = batch->GetGrid();
    const QPoint cell = grid->GetCellRect(tasks::column::Audio, 0).center();
    click(grid, cell);
    click(grid, cell);
    QComboBox *list = grid->GetInPlaceList();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, kReaction, "the cell's list"));
    list->hidePopup();
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }, kReaction, "the keyboard on the list"));
    press(Qt::Key_A, Qt::NoModifier, q("a"));
    EXPECT_EQ(batch->GetTaskCount(), 1) << "no task added";
    EXPECT_EQ(list->currentText(), q("ALL")) << "the letter picks the entry";
}

// ---- the boxes that end a run ----

// The finish box's message, kept when the box is answered.
platform::ui::ModalScript::DialogAction keepMessage(QString *message, int code)
{
    return [message, code](platform::ui::Dialog &dialog) {
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&dialog))
            *message = box->m_strMessage;
        return code;
    };
}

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
        const QPoint offset = w->frameGeometry().center() - QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).center();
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
        int type;            // 1 by size, 2 into parts
        std::int64_t value;  // bytes, or parts
        const char *said;    // in the box; null: nothing more than the finish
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
            auto *parts = dynamic_cast<controls::CSkinASButtonParts *>(dialog->GetDlgItem(tasks::split_ids::kIntoParts));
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

// One task a path added by the editor's batch button, then the batch manager shown.
void addTasksFromTheEditor(Program &program, platform::ui::ModalScript &script, tasks::CTaskListDialog &batch,
                           const QStringList &outputs)
{
    for (int i = 0; i < outputs.size(); ++i) {
        script.answerFileDialog({outputs[i]});
        program.command(controls::kCmdAddTaskToBatchQueue); // the editor's batch button
        ASSERT_TRUE(waitFor([&] { return batch.GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }
    program.command(controls::kCmdShowBatchManager);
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
    CDialogProgress *progress = program.view()->GetProgressWindow();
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
    EXPECT_TRUE(message.startsWith(q("Batch processing has been cancelled. Tasks finished: %1 / %2\n")
                                       .arg(started - 1)
                                       .arg(kTasks)))
        << message.toStdString() << "\n" << log.toStdString();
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

// ---- the repair of a Windows Media file ----

// A copy of the Windows Media fixture in a folder of the test's own (the repair writes beside it).
QString windowsMediaCopy(const char *folderName)
{
    const QString copy = TestEnv::makeTempDir(q(folderName)) + q("/clip.wmv");
    if (!QFile::copy(TestEnv::fixture(q("wmv_wmv2_wmav2.wmv")), copy))
        return QString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// Runs `scene` once, when the window is first shown.
class OnFirstShow : public QObject
{
public:
    OnFirstShow(QWidget *window, std::function<void()> scene) : m_scene(std::move(scene))
    {
        window->installEventFilter(this);
    }
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_ran) {
            m_ran = true;
            m_scene();
        }
        return false;
    }

private:
    std::function<void()> m_scene;
    bool m_ran = false;
};

// Counts a window's moves.
class MoveCounter : public QObject
{
public:
    explicit MoveCounter(QWidget *window) { window->installEventFilter(this); }
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            ++moves;
        return false;
    }
};

// A window manager that puts the client area where the program asked for the frame: each move the
// program makes of the window, once switched on, ends a decoration further, a moment later.
class DecorationOffsetManager : public QObject
{
public:
    static constexpr QPoint kDecoration{4, 26};

    explicit DecorationOffsetManager(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    bool on = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Move || !on || m_placing || event->spontaneous())
            return false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_placing = true;
                m_window->move(m_window->frameGeometry().topLeft() + kDecoration);
                m_placing = false;
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget *m_window;
    bool m_placing = false;
};

// While a repair runs, the user moves the main window, then the progress window under a window
// manager that places the main window a decoration away from where it is asked to go: the two
// travel together, each move followed once by the other window and never handed back, and the view
// stays where it is inside the main window.
TEST(EndToEndDialogRoads, TheRepairsProgressWindowAndTheMainWindowMoveTogether)
{
    const QString copy = windowsMediaCopy("e2e-repair-moves");
    ASSERT_FALSE(copy.isEmpty());
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, copy));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(copy).duration)) << askedText(script);
    QWidget *frame = program.frame();
    QWidget *view = program.view()->GetWidget();
    CDialogProgress *progress = program.view()->GetProgressWindow();
    ASSERT_TRUE(progress && progress->GetWidget()) << "the file's check showed the progress window";
    QWidget *window = progress->GetWidget();
    frame->move(100, 80); // on the screen, where the platform leaves it as asked
    Program::served();
    const QPoint viewPlace = view->pos();
    const QPoint byUserToFrame(-40, 30);
    const QPoint byUserToProgress(-30, 40);
    QPoint frameEnd;
    QPoint progressEnd;
    MoveCounter frameMoves(frame);
    MoveCounter progressMoves(window);
    DecorationOffsetManager manager(frame);
    const OnFirstShow scene(window, [&] {
        const QPoint frameStart = frame->frameGeometry().topLeft();
        const QPoint offset = window->frameGeometry().topLeft() - frameStart;
        frameMoves.moves = progressMoves.moves = 0;
        frame->move(frameStart + byUserToFrame);
        Program::served();
        EXPECT_EQ(window->frameGeometry().topLeft(), frameStart + byUserToFrame + offset)
            << "the progress window follows";
        manager.on = true;
        progressEnd = window->frameGeometry().topLeft() + byUserToProgress;
        ASSERT_TRUE(drag(window, byUserToProgress));
        frameEnd = progressEnd - offset + DecorationOffsetManager::kDecoration;
        EXPECT_EQ(frame->frameGeometry().topLeft(), frameEnd) << "the main window follows";
        EXPECT_EQ(window->frameGeometry().topLeft(), progressEnd) << "the window manager's place is not handed back";
        EXPECT_EQ(frameMoves.moves, 3) << "by the user, after the progress window, by the window manager";
        EXPECT_EQ(progressMoves.moves, 2) << "after the main window, by the user";
    });
    script.answerDialog(dialogs::kBrowseRepairTemplate, IDOK);
    script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the repaired file is not opened
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdRepairWindowsMediaFile));
    ASSERT_TRUE(waitIdle(program));
    ASSERT_TRUE(scene.ran()) << askedText(script);
    manager.on = false;
    EXPECT_EQ(frame->frameGeometry().topLeft(), frameEnd);
    EXPECT_EQ(window->frameGeometry().topLeft(), progressEnd);
    EXPECT_EQ(view->pos(), viewPlace) << "the view keeps its place in the main window";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// A window manager as the program meets it under a desktop: a window it shows is first reported at
// the screen's origin, and placed where the program asked only a moment later; with `frame`, the
// main window lands a decoration further than the program asks, also a moment later. The moves the
// user makes go through it as asked.
class PlacingWindowManager : public QObject
{
public:
    static constexpr QPoint kDecoration{4, 26};

    PlacingWindowManager(QWidget *mainWindow, QWidget *progress, bool frame)
        : m_main(mainWindow), m_progress(progress), m_frame(frame)
    {
        mainWindow->installEventFilter(this);
        progress->installEventFilter(this);
    }
    QPoint decoration() const { return m_frame ? kDecoration : QPoint(); }

    // The user moves a window by its title bar.
    void userMoves(QWidget *window, QPoint by)
    {
        m_placing = true;
        window->move(window->pos() + by);
        m_placing = false;
        Program::served();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_placing || event->spontaneous())
            return false;
        if (watched == m_progress && event->type() == QEvent::Show) {
            const QPoint asked = m_progress->pos();
            place(m_progress, QPoint(0, 0));
            place(m_progress, asked);
        } else if (watched == m_main && event->type() == QEvent::Move && m_frame) {
            place(m_main, m_main->pos() + kDecoration);
        }
        return false;
    }

private:
    void place(QWidget *window, QPoint at)
    {
        QMetaObject::invokeMethod(
            this,
            [this, window, at] {
                m_placing = true;
                window->move(at);
                m_placing = false;
            },
            Qt::QueuedConnection);
    }

    QWidget *m_main;
    QWidget *m_progress;
    bool m_frame;
    bool m_placing = false;
};

// Whether a window's frame lies on the work area: wholly where it fits, else from its top-left
// corner (where its title bar and menus start) on.
::testing::AssertionResult onWorkArea(const QWidget *window, const char *name)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const bool across = frame.left() >= area.left() &&
                        (frame.width() <= area.width() ? frame.right() <= area.right() : frame.left() <= area.right());
    const bool down = frame.top() >= area.top() &&
                      (frame.height() <= area.height() ? frame.bottom() <= area.bottom() : frame.top() <= area.bottom());
    if (across && down)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " at " << frame.x() << "," << frame.y() << " " << frame.width()
                                         << "x" << frame.height() << " off the work area " << area.x() << ","
                                         << area.y() << " " << area.width() << "x" << area.height();
}

// During a repair the user moves the main window and the progress window in every order, under a
// window manager that places the windows as asked and under one that offsets the main window by its
// decoration: both windows stay on the work area, the window the user moved goes where it was put,
// and the other follows it (the main window within the decoration its window manager adds).
TEST(EndToEndDialogRoads, TheRepairsWindowsFollowEachOtherInEveryOrder)
{
    enum Which { Main, Progress };
    struct Move
    {
        Which window;
        QPoint by;
    };
    const struct Row
    {
        const char *name;
        std::vector<Move> moves;
    } rows[] = {
        {"none", {}},
        {"the progress window up and left", {{Progress, {-40, -30}}}},
        {"the main window", {{Main, {-40, -30}}}},
        {"the main window, then the progress window", {{Main, {-40, -30}}, {Progress, {-30, 40}}}},
        {"the progress window, then the main window", {{Progress, {-30, -40}}, {Main, {20, 20}}}},
        {"the progress window, the main window, the progress window up and left",
         {{Progress, {-20, 30}}, {Main, {-30, -20}}, {Progress, {-50, -40}}}},
    };
    for (const bool frame : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (frame ? " (decorating window manager)" : ""));
            const QString copy = windowsMediaCopy("e2e-repair-orders");
            ASSERT_FALSE(copy.isEmpty());
            platform::ui::ModalScript script;
            Program program(commandLine(Opening::Argument, copy));
            ASSERT_TRUE(program.started());
            ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(copy).duration)) << askedText(script);
            QWidget *mainWindow = program.frame();
            CDialogProgress *progress = program.view()->GetProgressWindow();
            ASSERT_TRUE(progress && progress->GetWidget()) << "the file's check showed the progress window";
            QWidget *window = progress->GetWidget();
            const QRect area = mainWindow->screen()->availableGeometry();
            mainWindow->move(area.topLeft() + QPoint(100, 80));
            Program::served();
            std::unique_ptr<PlacingWindowManager> manager;
            const OnFirstShow scene(window, [&] {
                Program::served(); // the window manager places the window
                EXPECT_TRUE(onWorkArea(mainWindow, "the main window")) << "after the window manager's placing";
                EXPECT_TRUE(onWorkArea(window, "the progress window")) << "after the window manager's placing";
                for (const Move &move : row.moves) {
                    QWidget *moved = move.window == Main ? mainWindow : window;
                    QWidget *other = move.window == Main ? window : mainWindow;
                    const QPoint movedFrom = moved->frameGeometry().topLeft();
                    const QPoint otherFrom = other->frameGeometry().topLeft();
                    if (move.window == Main)
                        manager->userMoves(mainWindow, move.by);
                    else
                        ASSERT_TRUE(drag(window, move.by));
                    Program::served();
                    const QPoint followed = other->frameGeometry().topLeft() - otherFrom;
                    const QPoint slack = move.window == Progress ? manager->decoration() : QPoint();
                    EXPECT_EQ(moved->frameGeometry().topLeft(), movedFrom + move.by) << "the window as the user put it";
                    EXPECT_TRUE(followed == move.by || followed == move.by + slack)
                        << "followed by " << followed.x() << "," << followed.y() << " the move by " << move.by.x()
                        << "," << move.by.y();
                    EXPECT_TRUE(onWorkArea(mainWindow, "the main window"));
                    EXPECT_TRUE(onWorkArea(window, "the progress window"));
                }
            });
            manager = std::make_unique<PlacingWindowManager>(mainWindow, window, frame);
            script.answerDialog(dialogs::kBrowseRepairTemplate, IDOK);
            script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the repaired file is not opened
            ASSERT_TRUE(chooseMenuItem(program, controls::kCmdRepairWindowsMediaFile));
            ASSERT_TRUE(waitIdle(program));
            ASSERT_TRUE(scene.ran()) << askedText(script);
            EXPECT_TRUE(onWorkArea(mainWindow, "the main window")) << "after the repair";
            EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
            manager.reset();
        }
    }
}

// A repair that fails because the disk is full says so.
TEST(EndToEndDialogRoads, ARepairThatFillsTheDiskSaysSo)
{
    ASSERT_TRUE(QFileInfo::exists(q("/dev/full")));
    const QString copy = windowsMediaCopy("e2e-repair-full");
    ASSERT_FALSE(copy.isEmpty());
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, copy));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(copy).duration)) << askedText(script);
    script.answerDialog(dialogs::kBrowseRepairTemplate, [](platform::ui::Dialog &dialog) {
        auto *path = qobject_cast<QLineEdit *>(dialog.GetDlgItem(dialogs::kBrowseRepairPathId));
        if (!path)
            return IDCANCEL;
        path->setText(q("/dev/full"));
        return IDOK;
    });
    script.answerMessageBox(IDOK, q("Unable to repair file"));
    const std::size_t asked = script.asked().size();
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdRepairWindowsMediaFile));
    ASSERT_TRUE(askedThenIdle(program, script, asked + 2));
    const platform::ui::ModalRequest &box = script.asked().back();
    ASSERT_EQ(box.kind, platform::ui::ModalRequest::Kind::MessageBox) << askedText(script);
    EXPECT_EQ(box.text, q("Unable to repair file\nThere is not enough space on the disk!"));
}

// ---- the split window's fields ----

// The duration presets close on Esc, on a click elsewhere and on their arrow; digits typed while
// they show go to the field; the main window takes no input while the window is open.
TEST(EndToEndDialogRoads, TheSplitWindowsPresetListAndTheMainWindow)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    ASSERT_TRUE(keyboardOnTheView(program));
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    ASSERT_TRUE(waitFor([&] { return dialog->IsWindowVisible(); }, kWait, "the split window"));
    dialog->GetWidget()->activateWindow();

    const std::size_t asked = script.asked().size();
    EXPECT_FALSE(chooseMenuItem(program, controls::kCmdOpenMediaFile)) << "the main window takes no input";
    EXPECT_EQ(script.asked().size(), asked) << askedText(script);

    auto *duration = dynamic_cast<controls::CSkinASButtonDuration *>(dialog->GetDlgItem(tasks::split_ids::kByDuration));
    ASSERT_NE(duration, nullptr);
    click(duration, QPoint(8, 8)); // the kind chosen
    controls::CSkinASEditDuration &field = duration->Field();
    QWidget *other = controlOf(dialog->GetWidget(), tasks::split_ids::kSlicingOptions);
    ASSERT_NE(other, nullptr);
    struct Row
    {
        const char *name;
        std::function<void()> close;
    };
    const Row rows[] = {
        {"Esc", [] { press(Qt::Key_Escape); }},
        {"a click elsewhere", [&] { click(other, QPoint(8, 8)); }},
        {"the arrow", [&] { click(&field.DropDown()); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        click(&field.DropDown());
        ASSERT_TRUE(field.PopupList() && field.PopupList()->isVisible()) << "the presets show";
        row.close();
        EXPECT_FALSE(field.PopupList()->isVisible()) << "the presets close";
        EXPECT_TRUE(waitFor([&] { return keyboardIn(dialog->GetWidget()); }, kReaction, "the keyboard on the window"));
    }

    // Digits typed over the selected minutes while the presets show.
    field.Edit().SetValue(90 * 10'000'000LL, true); // 00:01:30
    field.Edit().setFocus();
    field.Edit().setSelection(3, 2);
    click(&field.DropDown());
    ASSERT_TRUE(field.PopupList()->isVisible());
    press(Qt::Key_1, Qt::NoModifier, q("1"));
    press(Qt::Key_5, Qt::NoModifier, q("5"));
    EXPECT_FALSE(field.PopupList()->isVisible());
    EXPECT_EQ(field.Edit().GetValue(), (15 * 60 + 30) * 10'000'000LL) << field.Edit().text().toStdString();

    click(controlOf(dialog->GetWidget(), IDCANCEL));
    EXPECT_TRUE(chooseMenuItem(program, controls::kCmdOpenMediaFile)) << "the main window takes input again";
    EXPECT_TRUE(script.unanswered().empty() || script.unanswered().back().kind ==
                                                   platform::ui::ModalRequest::Kind::FileDialog)
        << askedText(script);
}

// The split window takes the choices of its lists: a click on KB in the unit list splits the file
// into parts of the KB asked, and Enter on a highlighted preset fills the duration field.
TEST(EndToEndDialogRoads, TheSplitWindowsListsTakeTheChoice)
{
    const QString source = TestEnv::fixture(q("split_audio.mp3"));
    const QString folder = TestEnv::makeTempDir(q("e2e-split-lists"));
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    ASSERT_TRUE(waitFor([&] { return dialog->IsWindowVisible(); }, kWait, "the split window"));
    dialog->GetWidget()->activateWindow();

    // A preset highlighted with the arrow keys and taken with Enter.
    auto *duration = dynamic_cast<controls::CSkinASButtonDuration *>(dialog->GetDlgItem(tasks::split_ids::kByDuration));
    ASSERT_NE(duration, nullptr);
    click(duration, QPoint(8, 8));
    controls::CSkinASEditDuration &field = duration->Field();
    field.Edit().SetValue(5 * 60 * 10'000'000LL, true);
    click(&field.DropDown());
    ASSERT_TRUE(field.PopupList() && field.PopupList()->isVisible());
    EXPECT_EQ(field.PopupList()->ListBox().GetCurSel(), 1) << "5 min.";
    press(Qt::Key_Down);
    press(Qt::Key_Return, Qt::NoModifier, q("\r"));
    EXPECT_FALSE(field.PopupList()->isVisible()) << "Enter closes the presets";
    EXPECT_EQ(field.Edit().text(), q("00:10:00"));
    EXPECT_EQ(duration->GetDuration(), 10 * 60 * 10'000'000LL);

    // 15 typed over the selected size, KB clicked in the unit list.
    auto *size = dynamic_cast<controls::CSkinASButtonSize *>(dialog->GetDlgItem(tasks::split_ids::kBySize));
    ASSERT_NE(size, nullptr);
    click(size, QPoint(8, 8)); // the kind chosen: its number selected, the keyboard on it
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == &size->Field().InnerEdit(); }, kReaction,
                        "the keyboard on the size"));
    press(Qt::Key_1, Qt::NoModifier, q("1"));
    press(Qt::Key_5, Qt::NoModifier, q("5"));
    ASSERT_EQ(size->Field().InnerEdit().text(), q("15"));
    size->Field().InnerEdit().setCursorPosition(2);
    press(Qt::Key_A, Qt::ControlModifier, q("\x01"));
    EXPECT_EQ(size->Field().InnerEdit().selectedText(), q("15")) << "Ctrl+A selects the number";
    // An earlier run may have left KB stored: the list opens on another unit.
    size->SetUnit(controls::kUnitMB);
    click(&size->UnitButton());
    ASSERT_TRUE(size->UnitList() && size->UnitList()->isVisible());
    controls::CSkinASPopupListBox &units = size->UnitList()->ListBox();
    click(units.viewport(), units.visualItemRect(units.item(controls::kUnitKB)).center());
    EXPECT_FALSE(size->UnitList()->isVisible()) << "a click on an entry closes the list";
    EXPECT_EQ(size->GetUnit(), controls::kUnitKB);
    EXPECT_EQ(size->UnitButton().GetWindowText(), q("KB"));

    script.answerFileDialog({source});
    click(controlOf(dialog->GetWidget(), tasks::split_ids::kAddFileLarge));
    ASSERT_TRUE(waitFor([&] { return dialog->List()->GetItemCount() == 1; }, kWait, "the file listed"))
        << askedText(script);
    script.answerFileDialog({folder + q("/part.mp3")});
    QString message;
    script.answerDialog(dialogs::kYesNoTemplate, keepMessage(&message, IDNO));
    click(controlOf(dialog->GetWidget(), tasks::split_ids::kStart));
    ASSERT_TRUE(dialog->Run()) << askedText(script);
    ASSERT_TRUE(waitFor([&] { return !dialog->Run()->IsRunning() && !message.isEmpty(); }, kWait,
                        "the split run to end with its box"))
        << askedText(script);
    const QFileInfoList parts = QDir(folder).entryInfoList(QDir::Files);
    std::string sizes;
    for (const QFileInfo &part : parts)
        sizes += part.fileName().toStdString() + " " + std::to_string(part.size()) + "\n";
    const qint64 whole = QFileInfo(source).size();
    EXPECT_GE(parts.size(), whole / (15 * 1024)) << sizes;
    for (const QFileInfo &part : parts)
        EXPECT_LE(part.size(), 15 * 1024) << sizes;
    click(controlOf(dialog->GetWidget(), IDCANCEL));
}

// The split window's open lists take the keys while the keyboard stays on the field the user
// clicked: the arrows move the highlight, Enter chooses the highlighted entry and closes the list,
// Esc closes it as it was; the field behind it keeps its value until then.
TEST(EndToEndDialogRoads, TheSplitWindowsOpenListsTakeTheKeys)
{
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    ASSERT_TRUE(waitFor([&] { return dialog->IsWindowVisible(); }, kWait, "the split window"));
    dialog->GetWidget()->activateWindow();
    auto *duration = dynamic_cast<controls::CSkinASButtonDuration *>(dialog->GetDlgItem(tasks::split_ids::kByDuration));
    auto *size = dynamic_cast<controls::CSkinASButtonSize *>(dialog->GetDlgItem(tasks::split_ids::kBySize));
    ASSERT_NE(duration, nullptr);
    ASSERT_NE(size, nullptr);
    controls::CSkinASEditDuration &field = duration->Field();

    constexpr std::int64_t kMinute = 60 * 10'000'000LL;
    struct Row
    {
        const char *name;
        bool units;              // the size's unit list, else the duration presets
        std::vector<int> keys;   // pressed while the list shows
        bool stillOpen;          // the list shows after the keys
        std::int64_t duration;   // the duration field's value after them
        int unit;                // the size's unit after them
    };
    const std::int64_t start = 90 * 10'000'000LL; // 00:01:30, no preset: nothing highlighted
    const Row rows[] = {
        {"presets: Down moves, the field stays", false, {Qt::Key_Down}, true, start, controls::kUnitMB},
        {"presets: Down, Enter", false, {Qt::Key_Down, Qt::Key_Return}, false, kMinute, controls::kUnitMB},
        {"presets: Down, Down, Up, Down, Enter", false,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Enter}, false, 5 * kMinute, controls::kUnitMB},
        {"presets: Up from none, Enter", false, {Qt::Key_Up, Qt::Key_Return}, false, 60 * kMinute, controls::kUnitMB},
        {"presets: Down stops at the last", false, std::vector<int>(7, Qt::Key_Down), true, start, controls::kUnitMB},
        {"presets: Down, Esc", false, {Qt::Key_Down, Qt::Key_Escape}, false, start, controls::kUnitMB},
        {"presets: Enter with nothing highlighted", false, {Qt::Key_Return}, false, start, controls::kUnitMB},
        {"units: Up, Enter", true, {Qt::Key_Up, Qt::Key_Return}, false, start, controls::kUnitGB},
        {"units: Down, Down, Enter", true, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, false, start,
         controls::kUnitBytes},
        {"units: Down, Esc", true, {Qt::Key_Down, Qt::Key_Escape}, false, start, controls::kUnitMB},
        {"units: Up past the start", true, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}, true, start, controls::kUnitMB},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        field.Edit().SetValue(start, true);
        size->SetUnit(controls::kUnitMB);
        controls::CSkinASPopupList *list = nullptr;
        if (row.units) {
            click(size, QPoint(8, 8)); // the kind chosen, the keyboard on its number
            click(&size->Field().InnerEdit());
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == &size->Field().InnerEdit(); },
                                kReaction, "the keyboard on the size"));
            click(&size->UnitButton());
            list = size->UnitList();
        } else {
            click(duration, QPoint(8, 8));
            click(&field.Edit());
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == &field.Edit(); }, kReaction,
                                "the keyboard on the duration"));
            click(&field.DropDown());
            list = field.PopupList();
        }
        ASSERT_TRUE(list && list->isVisible()) << "the list shows";
        for (int key : row.keys)
            press(key, Qt::NoModifier, key == Qt::Key_Return || key == Qt::Key_Enter ? q("\r") : QString());
        EXPECT_EQ(list->isVisible(), row.stillOpen);
        EXPECT_EQ(field.Edit().GetValue(), row.duration) << field.Edit().text().toStdString();
        EXPECT_EQ(size->GetUnit(), row.unit);
        if (list->isVisible())
            press(Qt::Key_Escape);
        ASSERT_FALSE(list->isVisible());
    }

    // The mouse over an entry highlights it, alone; a click there chooses it.
    click(duration, QPoint(8, 8));
    field.Edit().SetValue(5 * kMinute, true);
    click(&field.DropDown());
    controls::CSkinASPopupList *presets = field.PopupList();
    ASSERT_TRUE(presets && presets->isVisible());
    controls::CSkinASPopupListBox &box = presets->ListBox();
    const QRect third = box.visualItemRect(box.item(2));
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(third.center()), QPointF(box.viewport()->mapToGlobal(third.center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&move);
        QApplication::instance()->notify(box.viewport(), &move);
        Program::served();
    }
    const QImage shown = box.viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        const QRect r = box.visualItemRect(box.item(row));
        return shown.pixelColor(r.right() - 4, r.center().y());
    };
    const QColor highlighted(52, 94, 190);
    EXPECT_EQ(colourAt(2), highlighted) << "the entry under the mouse";
    EXPECT_NE(colourAt(1), highlighted) << "the selected entry no longer";
    click(box.viewport(), third.center());
    EXPECT_FALSE(presets->isVisible());
    EXPECT_EQ(field.Edit().GetValue(), 10 * kMinute);
    click(controlOf(dialog->GetWidget(), IDCANCEL));
}

// ---- the update check ----

// The version query's answer.
QByteArray versionAnswer(const QString &version)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><params><param><value><struct>"
           "<member><name>Version</name><value><string>" +
           version.toUtf8() +
           "</string></value></member><member><name>Url</name><value><string>https://example.invalid/get</string>"
           "</value></member></struct></value></param></params></methodResponse>\n";
}

// The machine's settings name the local server as the update address while the object lives.
class UpdateAddress
{
public:
    explicit UpdateAddress(const QString &url)
        : m_user(platform::registry::userHiveFile()), m_machine(platform::registry::machineHiveFile())
    {
        QByteArray hive = clipwright::test::readFile(m_machine);
        const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n";
        m_ok = hive.contains(key);
        hive.replace(key, key + "\"UpdateURL\"=\"" + url.toUtf8() + "\"\n");
        const QString served = TestEnv::makeTempDir(q("e2e-updates")) + q("/machine.reg");
        clipwright::test::writeFile(served, hive);
        platform::registry::setHiveFiles(m_user, served);
    }
    ~UpdateAddress() { platform::registry::setHiveFiles(m_user, m_machine); }
    bool ok() const { return m_ok; }

private:
    QString m_user, m_machine;
    bool m_ok = false;
};

// One check at a time: while one waits, Help > Check for updates... is greyed; closing the main
// window meanwhile ends the wait and shows nothing.
TEST(EndToEndUpdateCheck, OneCheckAtATime)
{
    struct Row
    {
        const char *name;
        bool closeMainWindow;
    };
    const Row rows[] = {{"chosen again", false}, {"main window closed", true}};
    // One server for the run: the first check's address is the one every later check asks.
    clipwright::test::LocalHttpServer server;
    UpdateAddress address(server.url(q("/version")));
    ASSERT_TRUE(address.ok());
    qsizetype connections = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LocalHttpServer::Answer held = LocalHttpServer::ok(versionAnswer(q("99.0")));
        held.hold = true;
        server.enqueue(held);

        platform::ui::ModalScript script;
        script.answerDialog(DialogUpdates::kTemplateId, IDCANCEL).persistent();
        auto program = std::make_unique<Program>(QStringList{q("clipwright")});
        ASSERT_TRUE(program->started());
        bool greyed = false;
        bool waited = false;
        QPointer<QWidget> frame(program->frame());
        // What the user does while the check waits (the wait serves these).
        QTimer::singleShot(0, [&] {
            waited = waitFor([&] { return server.requests().size() == connections + 1; }, kWait, "the query asked");
            greyed = !chooseMenuItem(frame, controls::kCmdCheckForUpdates);
            if (row.closeMainWindow)
                frame->close();
            server.release();
        });
        ASSERT_TRUE(chooseMenuItem(*program, controls::kCmdCheckForUpdates));
        EXPECT_TRUE(waited);
        EXPECT_TRUE(greyed) << "the item is greyed while the check waits";
        EXPECT_TRUE(waitFor([&] { return program->idle(); }, kWait, "the program idle"));
        EXPECT_EQ(server.requests().size(), connections + 1) << "one query";
        connections = server.requests().size();
        const auto updates = std::count_if(script.asked().begin(), script.asked().end(), [](const auto &r) {
            return r.kind == platform::ui::ModalRequest::Kind::Dialog && r.dialogId == DialogUpdates::kTemplateId;
        });
        EXPECT_EQ(updates, row.closeMainWindow ? 0 : 1) << askedText(script);
        program.reset();
    }
}

} // namespace
