#include "AppDriver.h"
#include "DialogInput.h"

#include "controls/CSkinASButton.h"
#include "controls/CSkinASEdit.h"
#include "controls/CSkinASPopupList.h"
#include "controls/ControlIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"

#include "controls/CSkinListCtrl.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// The split window's fields: its preset list and drop-down lists taking the mouse and the keys.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// ---- the split window's fields ----

// Tools > Slicing chosen on the menu bar: the split window, shown and active; null when it does not
// show.
tasks::CDialogSplitByTimeSizeParts *openSplitWindow(Program &program)
{
    if (!chooseMenuItem(program, controls::kCmdToolsSlicing))
        return nullptr;
    tasks::CDialogSplitByTimeSizeParts *dialog = program.view()->GetSlicingDialog();
    if (!waitFor([&] { return dialog->IsWindowVisible(); }, kWait, "the split window"))
        return nullptr;
    dialog->GetWidget()->activateWindow();
    return dialog;
}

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
    tasks::CDialogSplitByTimeSizeParts *dialog = openSplitWindow(program);
    ASSERT_NE(dialog, nullptr) << "the split window";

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
    EXPECT_TRUE(script.unanswered().empty() ||
                script.unanswered().back().kind == platform::ui::ModalRequest::Kind::FileDialog)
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
    tasks::CDialogSplitByTimeSizeParts *dialog = openSplitWindow(program);
    ASSERT_NE(dialog, nullptr) << "the split window";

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
    tasks::CDialogSplitByTimeSizeParts *dialog = openSplitWindow(program);
    ASSERT_NE(dialog, nullptr) << "the split window";
    auto *duration = dynamic_cast<controls::CSkinASButtonDuration *>(dialog->GetDlgItem(tasks::split_ids::kByDuration));
    auto *size = dynamic_cast<controls::CSkinASButtonSize *>(dialog->GetDlgItem(tasks::split_ids::kBySize));
    ASSERT_NE(duration, nullptr);
    ASSERT_NE(size, nullptr);
    controls::CSkinASEditDuration &field = duration->Field();

    constexpr std::int64_t kMinute = 60 * 10'000'000LL;
    struct Row
    {
        const char *name;
        bool units;            // the size's unit list, else the duration presets
        std::vector<int> keys; // pressed while the list shows
        bool stillOpen;        // the list shows after the keys
        std::int64_t duration; // the duration field's value after them
        int unit;              // the size's unit after them
    };
    const std::int64_t start = 90 * 10'000'000LL; // 00:01:30, no preset: nothing highlighted
    const Row rows[] = {
        {"presets: Down moves, the field stays", false, {Qt::Key_Down}, true, start, controls::kUnitMB},
        {"presets: Down, Enter", false, {Qt::Key_Down, Qt::Key_Return}, false, kMinute, controls::kUnitMB},
        {"presets: Down, Down, Up, Down, Enter",
         false,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Enter},
         false,
         5 * kMinute,
         controls::kUnitMB},
        {"presets: Up from none, Enter", false, {Qt::Key_Up, Qt::Key_Return}, false, 60 * kMinute, controls::kUnitMB},
        {"presets: Down stops at the last", false, std::vector<int>(7, Qt::Key_Down), true, start, controls::kUnitMB},
        {"presets: Down, Esc", false, {Qt::Key_Down, Qt::Key_Escape}, false, start, controls::kUnitMB},
        {"presets: Enter with nothing highlighted", false, {Qt::Key_Return}, false, start, controls::kUnitMB},
        {"units: Up, Enter", true, {Qt::Key_Up, Qt::Key_Return}, false, start, controls::kUnitGB},
        {"units: Down, Down, Enter",
         true,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         false,
         start,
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
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == &size->Field().InnerEdit(); }, kReaction,
                                "the keyboard on the size"));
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
        QMouseEvent move(QEvent::MouseMove, QPointF(third.center()),
                         QPointF(box.viewport()->mapToGlobal(third.center())), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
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

} // namespace
