#pragma once

#include "AppDriver.h"

#include "platform/ui/ModalHook.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

class CPreferencesDialog;
class QAction;
class QMenu;

namespace tasks {
class CTaskListDialog;
}

// The user's input to the windows around the editor, as the window system gives it: menu items
// chosen on a window's menu bar, keys to the widget that has the keyboard, clicks and drags.
namespace dialoginput {

// The bound of a window's answer to a key or a click.
inline constexpr std::chrono::milliseconds kReaction{10'000};

// The menu item of the window's menu bar, found in the menus as they fill before they show.
QAction *findItem(QMenu *menu, UINT id);
// Chooses an item of the window's menu bar as a click does: false when the bar takes no input (its
// window is disabled) or the item is missing or greyed. The command is served before it returns.
bool chooseMenuItem(QWidget *window, UINT id);
bool chooseMenuItem(apptest::Program &program, UINT id);
// A key as the window system gives it: to the widget that has the keyboard, else to the active
// window; nothing when no window is active. With Ctrl the hotkey tables are told it is held.
bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString());
// A left click on the widget, at a point of it (its centre), as the mouse gives it.
void click(QWidget *widget, QPoint at);
void click(QWidget *widget);
// The user grabs a window by its body (where no control lies) and drops it `by` further, as the
// mouse gives it; false when the window shows no free place to grab.
bool drag(QWidget *window, QPoint by);
// The visible control of the window with that id, or null.
QWidget *controlOf(QWidget *window, int id);
// The user clicks into the main window's view: the keyboard is there.
::testing::AssertionResult keyboardOnTheView(apptest::Program &program);
// Whether the keyboard is in the window and the window is the active one.
bool keyboardIn(QWidget *window);
// Ctrl+O asks for a file to open (the dialog is cancelled): the main window's shortcuts work.
bool ctrlOOpensTheFileDialog(platform::ui::ModalScript &script);
// The settings file the program writes.
QString settingsFile();

// Preferences chosen on the menu bar: its window, shown with the keyboard in its hotkey list; null
// when it does not come.
CPreferencesDialog *openPreferences(apptest::Program &program);
// The finish box's message, kept when the box is answered.
platform::ui::ModalScript::DialogAction keepMessage(QString *message, int code);
// One task an output path added from the timeline's context menu, then the batch manager shown
// from the Tools menu; a fatal failure when a task does not come.
void addTasksFromTheEditor(apptest::Program &program, platform::ui::ModalScript &script,
                           tasks::CTaskListDialog &batch, const QStringList &outputs);
// The active window's title; "(none)" without one.
QString activeWindowTitle();
// The program's file (source) on the timeline, one task for output added from the editor and the batch
// manager in front; its title, told apart from the main window's, in manager.
void oneTaskWithTheManagerInFront(apptest::Program &program, platform::ui::ModalScript &script,
                                  const QString &source, const QString &output, QString &manager);

} // namespace dialoginput
