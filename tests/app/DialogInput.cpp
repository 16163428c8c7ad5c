/*
 * Turns key, mouse and menu input into Qt events and action triggers on live widgets, and drains
 * the posted messages after each one so that a caller can look at the result at once. The helpers
 * for preferences and batch tasks are built from these inputs plus waits on what the windows then
 * show. Where a command asks for a file, its answer is queued in the modal script before the input
 * is sent, because the request comes up while that input is being handled. Focus and activation
 * are waited for rather than read straight after asking.
 */
#include "DialogInput.h"

#include "core/SettingsFilePath.h"
#include "dialogs/CDlgSmallWnd.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CPreferencesDialog.h"
#include "prefs/PrefsIds.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListDialog.h"
#include "controls/ControlIds.h"

#include "common/MediaDecode.h"
#include "common/Text.h"
#include "common/Wait.h"

#include "platform/ui/Window.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QtTest/qtestspontaneevent.h>

#include <cstddef>

namespace dialoginput {

using namespace apptest;
using clipwright::test::waitFor;

// Searches depth first. An action that opens a submenu is only descended into, never returned,
// even if its own data equals the id. An action without data reads as 0, so the id looked for
// should not be 0.
QAction *findItem(QMenu *menu, UINT id)
{
    // The menu is never popped up here, so the signal is sent by hand; items added or greyed by
    // its handlers would otherwise be absent or stale.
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
        // The first match settles the result: a greyed item ends the search even if a later menu
        // holds the same id.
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

bool press(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
        return false;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        // The event goes through notify() because sendEvent() would clear the spontaneous flag,
        // and handlers could then tell it from real keyboard input.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(target, &event);
    }
    Program::served();
    return true;
}

void click(QWidget *widget, QPoint at)
{
    // Shared by all clicks and raised by 1000 ms for each event: the first click is stamped 10000
    // and 11000, the next press 12000. Two clicks in a row therefore lie 2000 ms apart for code
    // that compares timestamps.
    static quint64 stamp = 9000;
    // Handling the press may destroy the widget; the guarded pointer then turns null and the
    // release is left out.
    QPointer<QWidget> target(widget);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!target)
            break;
        // Qt reports the buttons still down after the event, so the release names the left button
        // as its cause but holds none.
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

bool drag(QWidget *window, QPoint by)
{
    static quint64 stamp = 500'000;
    QPoint at(-1, -1);
    // Scans upwards from the bottom edge, over the right half in steps of 8 pixels, leaving out a
    // margin at the edges. In a 400 x 300 window the first point tried that can pass is (200,
    // 295).
    for (int y = window->height() - 1; y >= 0 && at.x() < 0; --y)
        for (int x = window->width() / 2; x < window->width() && at.x() < 0; x += 8)
            if (!window->childAt(x, y) && x > 4 && y > 4 && y < window->height() - 4)
                at = QPoint(x, y);
    if (at.x() < 0)
        return false;
    // Taken once, before the press: the window moves during the drag, and mapping again would
    // count that movement twice. From (500, 400) with a drag by (-30, 40), both the move and the
    // release are at (470, 440).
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
        // A move is caused by no button, while the held buttons still show the left one down; this
        // is how Qt tells a drag from hovering.
        QMouseEvent event(step.type, QPointF(at + step.moved), QPointF(global + step.moved),
                          step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, step.held, Qt::NoModifier);
        event.setTimestamp(stamp += 1000);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(window, &event);
        Program::served();
    }
    return true;
}

// Visibility includes the ancestors, so nothing is found while the window itself is hidden.
QWidget *controlOf(QWidget *window, int id)
{
    // The window's own controls first: its children number theirs from 1 too.
    for (const Qt::FindChildOption depth : {Qt::FindDirectChildrenOnly, Qt::FindChildrenRecursively})
        for (QWidget *c : window->findChildren<QWidget *>(QString(), depth))
            if (platform::ui::Window::ControlIdOf(c) == id && c->isVisible())
                return c;
    return nullptr;
}

::testing::AssertionResult keyboardOnTheView(Program &program)
{
    // Activation comes first because focus set in an inactive window takes effect only once that
    // window becomes active.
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

bool ctrlOOpensTheFileDialog(platform::ui::ModalScript &script)
{
    const std::size_t before = script.asked().size();
    script.answerFileDialogCancel();
    const bool pressed = press(Qt::Key_O, Qt::ControlModifier, QString());
    // Exactly one new request must have come, and it must be a file dialog: with 3 asked before,
    // the count has to be 4.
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

CPreferencesDialog *openPreferences(Program &program)
{
    if (!chooseMenuItem(program, controls::kCmdPreferences))
        return nullptr;
    CPreferencesDialog *window = program.view()->GetPreferencesDialog();
    if (!waitFor([&] { return window && window->GetWidget()->isVisible(); }, kWait, "the preferences window shows"))
        return nullptr;
    window->GetWidget()->activateWindow();
    // Without a hotkey page the focus is left where the window put it, and the wait below still
    // decides.
    if (CHotKeyDialog *hotkeys = dynamic_cast<CHotKeyDialog *>(window->GetPage(prefs::hotKeyPage::kTemplateId)))
        hotkeys->ActionList()->setFocus();
    if (!waitFor([&] { return keyboardIn(window->GetWidget()); }, kReaction, "the keyboard on the preferences window"))
        return nullptr;
    return window;
}

// The pointer is kept until the box is answered, so the string must outlive the script's use of
// this action. A dialog of another type leaves the string as it was but is still answered with the
// code.
platform::ui::ModalScript::DialogAction keepMessage(QString *message, int code)
{
    return [message, code](platform::ui::Dialog &dialog) {
        if (auto *box = dynamic_cast<CDlgSmallWnd *>(&dialog))
            *message = box->m_strMessage;
        return code;
    };
}

// The list must start empty, since the count is compared with the outputs handled so far: 1 after
// the first, 2 after the second. A failed assertion leaves only this function, so callers check
// for fatal failures.
void addTasksFromTheEditor(Program &program, platform::ui::ModalScript &script, tasks::CTaskListDialog &batch,
                           const QStringList &outputs)
{
    for (int i = 0; i < outputs.size(); ++i) {
        script.answerFileDialog({outputs[i]});
        ASSERT_TRUE(chooseFromTimelineMenu(program, script, controls::kCmdContextAddTaskToBatchQueue))
            << askedText(script);
        ASSERT_TRUE(waitFor([&] { return batch.GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }
    ASSERT_TRUE(choose(program, kToolsMenu, controls::kCmdShowBatchManager));
}

QString activeWindowTitle()
{
    const QWidget *active = QApplication::activeWindow();
    return active ? active->windowTitle() : QStringLiteral("(none)");
}

void oneTaskWithTheManagerInFront(Program &program, platform::ui::ModalScript &script, const QString &source,
                                  const QString &output, QString &manager)
{
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration))
        << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_NO_FATAL_FAILURE(addTasksFromTheEditor(program, script, *batch, {output}));
    manager = batch->GetWidget()->windowTitle();
    // The wait below recognises the front window by its title alone, so equal titles would let the
    // main window pass for the manager.
    ASSERT_NE(manager, program.frame()->GetWidget()->windowTitle()) << "the windows are told apart by title";
    ASSERT_TRUE(waitFor([&] { return activeWindowTitle() == manager && program.idle(); }, kWait, "the manager in front"))
        << activeWindowTitle().toStdString();
}

} // namespace dialoginput
