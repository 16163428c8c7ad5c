/*
 * Checks the undo history by itself and then the timeline actions that pass through it. The
 * history tests drive a CUndoRedoManager with short scripts and RecordingAction objects, whose
 * shared log shows which actions ran or were deleted and in what order, and then read the
 * resulting Edit menu items. The action tests push real timeline actions at a RecordingView, which
 * notes the snapshots and Apply calls it receives and changes no timeline. Push only stores an
 * action, so the caller applies it the first time and the manager calls Do only for a Redo.
 */
#include "timeline/CURActionAddFileToSlider.h"
#include "timeline/CURActionClearAllMarkers.h"
#include "timeline/CURActionIntervalAudioSilence.h"
#include "timeline/CURActionIntervalKeepCut.h"
#include "timeline/CURActionIntervalsInvert.h"
#include "timeline/CURActionKeyFrameCheckBox.h"
#include "timeline/CURActionMarkerAdd.h"
#include "timeline/CURActionMarkerMove.h"
#include "timeline/CURActionMarkersRemove.h"
#include "timeline/CUndoRedoManager.h"
#include "timeline/IEditingView.h"

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <QStringList>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace platform::ui;

// GoogleTest finds this printer by argument-dependent lookup through QString, so the declaration
// stays in the global namespace, outside the anonymous one below. It lets a failed comparison show
// the text itself.
void PrintTo(const QString &text, std::ostream *os);

namespace {

// An action that writes what happens to it into a shared log.
class RecordingAction : public IActionBase
{
public:
    // The log is kept by reference and even the destructor writes to it, so it must outlive the
    // action and the manager that owns the action. The tests therefore declare the log before the
    // manager.
    RecordingAction(int id, QStringList &log) : m_id(id), m_log(log) {}
    ~RecordingAction() override { m_log << QStringLiteral("del%1").arg(m_id); }
    void Do() override
    {
        m_log << QStringLiteral("do%1").arg(m_id);
        if (onRun)
            onRun();
    }
    void Undo() override
    {
        m_log << QStringLiteral("undo%1").arg(m_id);
        if (onRun)
            onRun();
    }
    void GetName(QString &name) const override { name = QStringLiteral("Step %1").arg(m_id); }

    // Called by both Do and Undo once the log entry is written, which lets a test call back into
    // the manager in the middle of a step. Left empty, it is skipped.
    std::function<void()> onRun;

private:
    int m_id;
    QStringList &m_log;
};

struct Script
{
    const char *steps; // P push, U undo, R redo, C clear, Tn truncate from n
    int count;
    // Number of actions now applied, from 0 to count. The action at index - 1 is the next to undo
    // and the one at index is the next to redo.
    int index;
    const char *log; // what the actions saw, in order
};

// Runs a script on a manager, numbering the pushed actions from 0.
void run(CUndoRedoManager &manager, const QString &steps, QStringList &log)
{
    // Numbering restarts at 0 with each call, so a second script on the same manager pushes
    // another "Step 0".
    int next = 0;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first character picks the operation. For T the rest is the argument, so "T1" calls
        // TruncateFrom(1).
        switch (step[0].toLatin1()) {
        case 'P':
            EXPECT_TRUE(manager.Push(std::make_unique<RecordingAction>(next++, log)));
            break;
        case 'U':
            manager.Undo();
            break;
        case 'R':
            manager.Redo();
            break;
        case 'C':
            manager.Clear();
            break;
        case 'T':
            manager.TruncateFrom(step.mid(1).toUInt());
            break;
        }
    }
}

TEST(UndoRedoManager, ScriptsMoveIndexRunAndDeleteActions)
{
    // In "P P P U U P" three pushes bring the index to 3 and two undos take it to 1. The fourth
    // push then deletes actions 1 and 2, which could still have been redone, and leaves count and
    // index at 2. Truncation lowers the index only when it lies beyond the cut: "P P P P U T1"
    // goes from 3 to 1, while "P P U U T1" stays at 0.
    static const Script kScripts[] = {
        {"P", 1, 1, ""},
        {"P P P U U P", 2, 2, "undo2 undo1 del1 del2"},
        {"U R", 0, 0, ""},
        {"P R", 1, 1, ""},
        {"P U U", 1, 0, "undo0"},
        {"P U R", 1, 1, "undo0 do0"},
        {"P P U U R R R", 2, 2, "undo1 undo0 do0 do1"},
        {"P P P P U T1", 1, 1, "undo3 del1 del2 del3"},
        {"P P P P T4", 4, 4, ""},
        {"P P P T0", 0, 0, "del0 del1 del2"},
        {"P P U C", 0, 0, "undo1 del0 del1"},
        {"P P U U T1", 1, 0, "undo1 undo0 del1"},
    };
    for (const Script &script : kScripts) {
        SCOPED_TRACE(script.steps);
        // Declared outside the inner block so that it can still be read after the manager has been
        // destroyed.
        QStringList log;
        {
            CUndoRedoManager manager;
            run(manager, QString::fromLatin1(script.steps), log);
            EXPECT_EQ(manager.GetCount(), script.count);
            EXPECT_EQ(manager.GetIndex(), script.index);
            EXPECT_EQ(log.join(QLatin1Char(' ')), QString::fromLatin1(script.log));
            // The count is one past the last action, so nothing may be found there. The current
            // action is the last applied one, which makes it null exactly when the index is 0.
            EXPECT_EQ(manager.GetAction(static_cast<std::uint32_t>(script.count)), nullptr);
            EXPECT_EQ(manager.GetCurrentAction() == nullptr, script.index == 0);
            // Emptied here so that the size checked below counts only the deletions made by the
            // manager's destructor, one for each action still held.
            log.clear();
        }
        // The manager deletes what is left when it goes.
        EXPECT_EQ(log.size(), script.count);
    }
}

// Action 1 calls back into the manager during its own Undo. If the truncation or the clear went
// through, the manager would delete the action whose function is still running, and a nested Undo
// would move the index a second time.
TEST(UndoRedoManager, RefusesChangesWhileItsActionRuns)
{
    QStringList log;
    CUndoRedoManager manager;
    run(manager, QStringLiteral("P P"), log);
    // The cast holds because run pushes nothing but RecordingAction objects. Index 1 is the second
    // push, the one the next Undo runs.
    auto running = static_cast<RecordingAction *>(manager.GetAction(1));
    bool pushed = true;
    running->onRun = [&] {
        pushed = manager.Push(std::make_unique<RecordingAction>(9, log));
        manager.TruncateFrom(0);
        manager.Clear();
        manager.Undo();
    };
    manager.Undo();
    EXPECT_FALSE(pushed);
    // The refused action 9 is destroyed by the Push that turned it away, hence "del9". The other
    // three calls leave no trace: no "undo0" and no deletion of action 0 or 1.
    EXPECT_EQ(log.join(QLatin1Char(' ')), QStringLiteral("undo1 del9"));
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetIndex(), 1);
    // Do calls onRun as well, so the same four calls are attempted and refused again, and the
    // index moves just from 1 to 2.
    manager.Redo(); // the running action is still there to redo
    EXPECT_EQ(manager.GetIndex(), 2);
    EXPECT_FALSE(manager.Push(nullptr));
}

// The Edit menu with the two items as the hotkey settings leave them.
struct EditMenu
{
    Menu menu;
    // Both items start greyed, so an enabled Undo seen later comes from the manager. The tab
    // divides the label from the shortcut, and the manager puts the step name in front of it.
    EditMenu(const QString &undoText = QStringLiteral("Undo\tCtrl+Z"))
    {
        menu.AppendMenu(MF_STRING | MF_GRAYED, CUndoRedoManager::kUndoCommand, undoText);
        menu.AppendMenu(MF_STRING | MF_GRAYED, CUndoRedoManager::kRedoCommand, QStringLiteral("Redo\tCtrl+Y"));
    }
    QString text(UINT id) const { return menu.GetMenuString(id, MF_BYCOMMAND); }
    bool enabled(UINT id) const { return !(menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED); }
};

TEST(UndoRedoManager, MenuTextsFollowTheIndexAndKeepStates)
{
    const UINT undoId = CUndoRedoManager::kUndoCommand;
    const UINT redoId = CUndoRedoManager::kRedoCommand;
    QStringList log;
    EditMenu edit;
    CUndoRedoManager manager;
    manager.SetMenu(&edit.menu);

    run(manager, QStringLiteral("P"), log);
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo (Step 0)\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_TRUE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));

    // Undo and Redo rewrite the texts but leave the states to the owner.
    manager.Undo();
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo (Step 0)\tCtrl+Y"));
    EXPECT_TRUE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));

    // Truncating the redo tail refreshes texts and states.
    run(manager, QStringLiteral("R P"), log);
    manager.Undo();
    // Enabled by hand because the preceding Undo does not touch the states. Without this the item
    // would already be grey, and the check after TruncateFrom could not show that truncating greys
    // it.
    edit.menu.EnableMenuItem(redoId, MF_BYCOMMAND | MF_ENABLED);
    manager.TruncateFrom(1);
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo (Step 0)\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_TRUE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));

    // With no actions left both items must go grey, including Undo, which has been enabled since
    // the first push.
    manager.Clear();
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_FALSE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));
}

// With no tab in the item's text there is no shortcut to carry over, so the step name simply ends
// the text.
TEST(UndoRedoManager, ItemWithoutShortcutGetsNoTab)
{
    QStringList log;
    EditMenu edit(QStringLiteral("Undo"));
    CUndoRedoManager manager;
    manager.SetMenu(&edit.menu);
    run(manager, QStringLiteral("P"), log);
    EXPECT_EQ(edit.text(CUndoRedoManager::kUndoCommand), QStringLiteral("Undo (Step 0)"));
}

// The editing view's side, recording each call with the action's direction.
class RecordingView : public Window, public IEditingView
{
public:
    QStringList calls;
    // Counts the snapshots and is also written into each as its position, so a state tells which
    // snapshot it came from: 1 for the first Do, 2 for the Redo after it.
    int saves = 0;

    void SaveTimelineState(TimelineState *state) override
    {
        calls << QStringLiteral("save");
        state->Clear();
        state->position = ++saves;
    }
    void ApplyAddFileToSlider(CURActionAddFileToSlider &a) override { record("AddFile", a.m_direction); }
    void ApplyClearAllMarkers(CURActionClearAllMarkers &a) override { record("ClearAll", a.m_direction); }
    void ApplyIntervalAudioSilence(CURActionIntervalAudioSilence &a) override { record("Silence", a.m_direction); }
    void ApplyIntervalKeepCut(CURActionIntervalKeepCut &a) override { record("KeepCut", a.m_direction); }
    void ApplyIntervalsInvert(CURActionIntervalsInvert &a) override { record("Invert", a.m_direction); }
    void ApplyKeyFrameCheckBox(CURActionKeyFrameCheckBox &a) override { record("KeyFrame", a.m_direction); }
    void ApplyMarkerAdd(CURActionMarkerAdd &a) override
    {
        // An identifier is handed out only while the action still holds -1. It is built from the
        // snapshot count, so the first Do gives 71, while a second assignment during Redo would
        // give 72 and be noticed.
        if (a.m_direction == 0 && a.m_markerId == -1)
            a.m_markerId = 70 + saves;
        record("MarkerAdd", a.m_direction);
    }
    void ApplyMarkerMove(CURActionMarkerMove &a) override { record("MarkerMove", a.m_direction); }
    void ApplyMarkersRemove(CURActionMarkersRemove &a) override { record("Remove", a.m_direction); }

private:
    void record(const char *name, std::uint8_t direction)
    {
        // Direction 0 stands for Do and 1 for Undo, so undoing a keep or cut is recorded as
        // "KeepCut:1".
        calls << QStringLiteral("%1:%2").arg(QLatin1String(name)).arg(direction);
    }
};

struct ActionCase
{
    // Must equal the name RecordingView passes to record for this action, since the expected calls
    // are built from it.
    const char *applied;
    bool savesBefore; // Do snapshots the timeline first
    // Makes the action on the view, or on `other` (a window that is not the view, or null).
    std::function<std::unique_ptr<IActionBase>(RecordingView *view, Window *other)> make;
};

// Gives the snapshot of the four action types that take one and null for the rest. The caller
// dereferences the result whenever savesBefore is set, so a new case with that flag needs a branch
// here.
const TimelineState *beforeState(IActionBase &action)
{
    if (auto a = dynamic_cast<CURActionAddFileToSlider *>(&action))
        return a->m_pBefore.get();
    if (auto a = dynamic_cast<CURActionIntervalKeepCut *>(&action))
        return a->m_pBefore.get();
    if (auto a = dynamic_cast<CURActionMarkerAdd *>(&action))
        return a->m_pBefore.get();
    if (auto a = dynamic_cast<CURActionMarkersRemove *>(&action))
        return a->m_pBefore.get();
    return nullptr;
}

// Actions that accept any window are given `other` itself, and the remaining ones get null in its
// place. Either way, a non-null `other` yields an action with no view to work on.
const ActionCase kActions[] = {
    {"AddFile", true,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionAddFileToSlider>(o ? nullptr : v, 0); }},
    {"ClearAll", false,
     [](RecordingView *v, Window *o) {
         return std::make_unique<CURActionClearAllMarkers>(o ? o : v, std::vector<SliderMarkerInfo>(2));
     }},
    {"Silence", false,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionIntervalAudioSilence>(o ? o : v); }},
    {"KeepCut", true,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionIntervalKeepCut>(o ? nullptr : v, 1, 1, 0); }},
    {"Invert", false,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionIntervalsInvert>(o ? o : v); }},
    {"KeyFrame", false,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionKeyFrameCheckBox>(o ? o : v); }},
    {"MarkerAdd", true,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionMarkerAdd>(o ? nullptr : v, 5, 0, 0); }},
    {"MarkerMove", false,
     [](RecordingView *v, Window *o) { return std::make_unique<CURActionMarkerMove>(o ? o : v, 3, 10, 20); }},
    {"Remove", true,
     [](RecordingView *v, Window *o) {
         return std::make_unique<CURActionMarkersRemove>(o ? nullptr : v, std::vector<SliderMarkerInfo>(1));
     }},
};

TEST(UndoActions, DoUndoRedoCallTheViewWithTheDirection)
{
    for (const ActionCase &c : kActions) {
        SCOPED_TRACE(c.applied);
        RecordingView view;
        CUndoRedoManager manager;
        std::unique_ptr<IActionBase> owned = c.make(&view, nullptr);
        IActionBase *action = owned.get();
        // Ownership moves to the manager, but the object stays alive there, so the raw pointer
        // taken before the move serves for the first Do and for the snapshot check.
        ASSERT_TRUE(manager.Push(std::move(owned)));
        action->Do(); // the view's first application
        manager.Undo();
        manager.Redo();
        const QString a = QLatin1String(c.applied);
        // A snapshot comes before each Do and none before Undo. For "KeepCut" that makes save,
        // KeepCut:0, KeepCut:1, save, KeepCut:0; actions without a snapshot give the same list
        // with the saves left out.
        const QStringList expected =
            c.savesBefore ? QStringList{QStringLiteral("save"), a + QStringLiteral(":0"), a + QStringLiteral(":1"),
                                        QStringLiteral("save"), a + QStringLiteral(":0")}
                          : QStringList{a + QStringLiteral(":0"), a + QStringLiteral(":1"), a + QStringLiteral(":0")};
        EXPECT_EQ(view.calls, expected);
        // Every Redo starts from a fresh snapshot.
        if (c.savesBefore) {
            EXPECT_EQ(beforeState(*action)->position, 2);
        }
    }
}

// The empty call list covers snapshots too, because SaveTimelineState also writes to it. An action
// must therefore find out that it has no view before it tries to save anything.
TEST(UndoActions, OtherWindowOrNoViewDoesNothing)
{
    for (const ActionCase &c : kActions) {
        SCOPED_TRACE(c.applied);
        RecordingView view;
        Window plainWindow;
        std::unique_ptr<IActionBase> action = c.make(&view, &plainWindow);
        action->Do();
        action->Undo();
        EXPECT_TRUE(view.calls.isEmpty());
    }
}

TEST(UndoActions, MarkerAddKeepsItsFirstIdentifier)
{
    RecordingView view;
    CUndoRedoManager manager;
    auto owned = std::make_unique<CURActionMarkerAdd>(&view, 5, 1, 1);
    CURActionMarkerAdd *action = owned.get();
    ASSERT_TRUE(manager.Push(std::move(owned)));
    action->Do();
    const std::int64_t first = action->m_markerId;
    manager.Undo();
    manager.Redo();
    EXPECT_EQ(action->m_markerId, first);
    EXPECT_EQ(action->m_markersMode, 1);
}

TEST(UndoActions, NamesComeFromLookupAndStringTable)
{
    // The command chooses between the slider and the markers texts, and the previous state names
    // the change away from it: 0 gives a "Check" name, 1 an "Uncheck" name. Names need no view, so
    // null is passed throughout.
    auto keyFrame = [](std::uint32_t id, std::uint8_t previous) {
        auto a = std::make_unique<CURActionKeyFrameCheckBox>(nullptr);
        a->m_commandId = id;
        a->m_previousState = previous;
        return a;
    };
    auto silence = [](std::uint32_t flags) {
        auto a = std::make_unique<CURActionIntervalAudioSilence>(nullptr);
        a->m_intervalFlags = flags;
        return a;
    };
    struct Row
    {
        std::unique_ptr<IActionBase> action;
        const char *name;
    };
    // A plain array, because Row holds a unique_ptr and a std::vector would have to copy the rows
    // out of its initializer list.
    Row rows[] = {
        {std::make_unique<CURActionAddFileToSlider>(nullptr, 0), "Add Media File(s)"},
        {std::make_unique<CURActionAddFileToSlider>(nullptr, 1), "Delete Current Video"},
        {std::make_unique<CURActionClearAllMarkers>(nullptr, std::vector<SliderMarkerInfo>()), "Clear All Markers"},
        {silence(0), "Set audio silence"},
        {silence(3), "Set audio silence off"},
        {std::make_unique<CURActionIntervalKeepCut>(nullptr, 0, 1, 0), "Keep Selected Fragment"},
        {std::make_unique<CURActionIntervalKeepCut>(nullptr, 0, 0, 0), "Cut Out Selected Fragment"},
        {std::make_unique<CURActionIntervalsInvert>(nullptr), "Invert Time Line Fragments"},
        {keyFrame(32902, 0), "Slider K-Frame Postioning Check"},
        {keyFrame(32902, 1), "Slider K-Frame Positioning Uncheck"},
        {keyFrame(32903, 0), "Markers K-Frame Positioning Check"},
        {keyFrame(32903, 1), "Markers K-Frame Positioning Uncheck"},
        {keyFrame(0, 1), ""},
        {std::make_unique<CURActionMarkerAdd>(nullptr, 0, 0, 0), "Add Begin Marker"},
        {std::make_unique<CURActionMarkerAdd>(nullptr, 0, 0, 1), "Add End Marker"},
        {std::make_unique<CURActionMarkerMove>(nullptr, 0, 0, 0), "Marker Move"},
        {std::make_unique<CURActionMarkersRemove>(nullptr, std::vector<SliderMarkerInfo>()), "Remove Marker(s)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with text so that a GetName that leaves its argument untouched is caught, above
        // all for command 0, whose expected name is empty.
        QString name = QStringLiteral("old");
        row.action->GetName(name);
        EXPECT_EQ(name, QString::fromLatin1(row.name));
    }
}

} // namespace
