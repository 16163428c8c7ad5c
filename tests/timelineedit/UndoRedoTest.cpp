/*
 * Checks the undo history, its menu texts and its observer, then runs real timeline actions
 * directly on a slider control. Scripts of pushes, undos, redos and truncations drive a
 * CUndoRedoManager, and a log shared by the actions and the observer shows the order of what
 * happened. For the action tests a Timeline holds four fixed markers, and its markers and interval
 * pattern are compared before Do, after it, after Undo and after Redo. Push stores an action
 * without running it, so a test calls Do itself once, and the manager calls it again only on Redo.
 */
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CURActionClearAllMarkers.h"
#include "timelineedit/CURActionIntervalAudioSilence.h"
#include "timelineedit/CURActionIntervalKeepCut.h"
#include "timelineedit/CURActionIntervalsInvert.h"
#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CURActionMarkerAdd.h"
#include "timelineedit/CURActionMarkerMove.h"
#include "timelineedit/CURActionMarkersRemove.h"
#include "timelineedit/CUndoRedoManager.h"

#include "components/slider/SliderWidget.h"

#include "common/QStringPrinter.h"
#include "common/SliderMarks.h"

#include "platform/ui/Menu.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// An action that writes what happens to it into a shared log.
class RecordingAction : public IActionBase
{
public:
    RecordingAction(int id, QStringList &log) : m_id(id), m_log(log) {}
    // Logging the deletion makes ownership visible: the log shows when the manager drops an
    // action. It also means the log has to be destroyed after the manager.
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
    // The manager puts this name into the menu text, as in "Undo (Step 0)".
    void GetName(QString &name) const override { name = QStringLiteral("Step %1").arg(m_id); }

    // Runs inside Do and Undo, after the log entry, while the manager is still busy with the step.
    // A test sets it to try changes at that moment.
    std::function<void()> onRun;

private:
    int m_id;
    QStringList &m_log;
};

struct Script
{
    const char *steps; // P push, U undo, R redo, C clear, Tn truncate from n
    int count;
    // Counts the applied actions, so it is also the position of the next one to redo. Anything
    // from here up to count has been undone.
    int index;
    const char *log; // what the actions saw, in order
};

// Runs a script on a manager, numbering the pushed actions from 0.
void run(CUndoRedoManager &manager, const QString &steps, QStringList &log)
{
    // Local to the call, so a later script on the same manager starts again with "Step 0".
    int next = 0;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        switch (step[0].toLatin1()) {
        case 'P':
            // Scripts run between steps, when a push has to be accepted. The action is not run, so
            // a lone "P" leaves the log empty.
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
    // Steps past either end are ignored: the third R in "P P U U R R R" finds the index already at
    // 2, the count, and logs nothing. "T4" on four actions starts past the last one and deletes
    // none. "P P U C" shows that Clear deletes applied and undone actions alike, lowest number
    // first, and brings count and index to 0.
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
        QStringList log;
        {
            // The inner block ends the manager's life before the log is checked, and the log was
            // emptied just before that. Its size is then the number of actions the destructor
            // deleted.
            CUndoRedoManager manager;
            run(manager, QString::fromLatin1(script.steps), log);
            EXPECT_EQ(manager.GetCount(), script.count);
            EXPECT_EQ(manager.GetIndex(), script.index);
            EXPECT_EQ(log.join(QLatin1Char(' ')), QString::fromLatin1(script.log));
            // Looking up position count must give null, since the valid ones end at count - 1.
            EXPECT_EQ(manager.GetAction(static_cast<std::uint32_t>(script.count)), nullptr);
            EXPECT_EQ(manager.GetCurrentAction() == nullptr, script.index == 0);
            log.clear();
        }
        // The manager deletes what is left when it goes.
        EXPECT_EQ(log.size(), script.count);
    }
}

// While a step runs, the manager refuses pushes, truncation, clearing and nested steps. Letting
// them through could delete the action that is still executing or move the index twice for one
// step.
TEST(UndoRedoManager, RefusesChangesWhileItsActionRuns)
{
    QStringList log;
    CUndoRedoManager manager;
    run(manager, QStringLiteral("P P"), log);
    auto running = static_cast<RecordingAction *>(manager.GetAction(1));
    bool pushed = true;
    running->onRun = [&] {
        // The manager takes the new action over even when it refuses it, so the action is
        // destroyed at once. That is the "del9" expected after "undo1".
        pushed = manager.Push(std::make_unique<RecordingAction>(9, log));
        manager.TruncateFrom(0);
        manager.Clear();
        manager.Undo();
    };
    manager.Undo();
    EXPECT_FALSE(pushed);
    EXPECT_EQ(log.join(QLatin1Char(' ')), QStringLiteral("undo1 del9"));
    // Both actions survive the attempted Clear, and the index went from 2 to 1 only once, so the
    // nested Undo had no effect.
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetIndex(), 1);
    manager.Redo(); // the running action is still there to redo
    EXPECT_EQ(manager.GetIndex(), 2);
    EXPECT_FALSE(manager.Push(nullptr));
}

// The Edit menu with the two items as the hotkey settings leave them.
struct EditMenu
{
    Menu menu;
    // The part after the tab is the shortcut, which has to survive when the manager rewrites the
    // label. The greyed start state lets a later test show that the manager never enables an item.
    EditMenu(const QString &undoText = QStringLiteral("Undo\tCtrl+Z"))
    {
        menu.AppendMenu(MF_STRING | MF_GRAYED, CUndoRedoManager::kUndoCommand, undoText);
        menu.AppendMenu(MF_STRING | MF_GRAYED, CUndoRedoManager::kRedoCommand, QStringLiteral("Redo\tCtrl+Y"));
    }
    QString text(UINT id) const { return menu.GetMenuString(id, MF_BYCOMMAND); }
    bool enabled(UINT id) const { return !(menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED); }
};

// The history's owner, writing what it is told into the actions' log.
class RecordingObserver : public IUndoStepObserver
{
public:
    RecordingObserver(CUndoRedoManager &manager, QStringList &log) : m_manager(manager), m_log(log) {}
    void OnStepStarting(IActionBase &action, bool undo) override { record(QStringLiteral("before"), action, undo); }
    // The push is tried after the step's own work is finished, to show that the manager still
    // counts as busy until its observer returns. The refused action 9 adds "del9" to the log.
    void OnStepDone(IActionBase &action, bool undo) override
    {
        record(QStringLiteral("after"), action, undo);
        // Push stands on the left so that it is called on every report. The flag starts true and
        // turns false for good as soon as one push is accepted.
        pushRefused = !m_manager.Push(std::make_unique<RecordingAction>(9, m_log)) && pushRefused;
    }
    // What Undo and Redo can do, as the command table reads it: "index/count" at each report.
    void OnHistoryChanged(const CUndoRedoManager &history) override
    {
        changes << QStringLiteral("%1/%2").arg(history.GetIndex()).arg(history.GetCount());
    }
    bool pushRefused = true;
    QStringList changes;

private:
    void record(const QString &when, IActionBase &action, bool undo)
    {
        QString name;
        action.GetName(name);
        m_log << QStringLiteral("%1 %2 %3").arg(when, undo ? QStringLiteral("undo") : QStringLiteral("redo"), name);
    }
    CUndoRedoManager &m_manager;
    QStringList &m_log;
};

// The two pushes bring the index to 2, two undos take it to 0, and the third undo finds nothing,
// so the observer hears nothing of it. The redo then runs action 0 and leaves the index at 1. Each
// completed step logs four entries: before, the action itself, after, and the deletion of the
// refused push.
TEST(UndoRedoManager, ObserverIsToldAroundEachStepWithItsDirection)
{
    QStringList log;
    CUndoRedoManager manager;
    // Observer and actions write to the same log, so one comparison proves the order of the calls
    // between them.
    RecordingObserver observer(manager, log);
    manager.SetObserver(&observer);
    run(manager, QStringLiteral("P P U U U R"), log);
    const QStringList expected = {
        QStringLiteral("before undo Step 1"), QStringLiteral("undo1"), QStringLiteral("after undo Step 1"),
        QStringLiteral("del9"),
        QStringLiteral("before undo Step 0"), QStringLiteral("undo0"), QStringLiteral("after undo Step 0"),
        QStringLiteral("del9"),
        QStringLiteral("before redo Step 0"), QStringLiteral("do0"), QStringLiteral("after redo Step 0"),
        QStringLiteral("del9"),
    };
    EXPECT_EQ(log, expected) << "pushes and refused steps tell nothing";
    EXPECT_TRUE(observer.pushRefused) << "the history is busy while its owner follows a step";
    EXPECT_EQ(observer.changes, QStringList({QStringLiteral("1/1"), QStringLiteral("2/2")}))
        << "the pushes report the history, the steps and the refused pushes do not";
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetIndex(), 1);
}

TEST(UndoRedoManager, MenuTextsFollowTheIndexAndTheStatesAreReported)
{
    const UINT undoId = CUndoRedoManager::kUndoCommand;
    const UINT redoId = CUndoRedoManager::kRedoCommand;
    QStringList log;
    EditMenu edit;
    CUndoRedoManager manager;
    RecordingObserver owner(manager, log);
    manager.SetMenu(&edit.menu);
    manager.SetObserver(&owner);

    run(manager, QStringLiteral("P"), log);
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo (Step 0)\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_EQ(owner.changes.join(QLatin1Char(' ')), QStringLiteral("1/1"));

    // Undo and Redo rewrite the texts and report nothing: the owner follows the step.
    manager.Undo();
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo (Step 0)\tCtrl+Y"));
    EXPECT_EQ(owner.changes.join(QLatin1Char(' ')), QStringLiteral("1/1"));

    // Truncating the redo tail refreshes the texts and reports.
    run(manager, QStringLiteral("R P"), log);
    // The redo and the new push made the index 2, and only the push was reported, as "2/2". This
    // undo takes the index to 1 without a report, and the truncation that follows removes the
    // undone action and reports "1/1".
    manager.Undo();
    manager.TruncateFrom(1);
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo (Step 0)\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_EQ(owner.changes.join(QLatin1Char(' ')), QStringLiteral("1/1 2/2 1/1"));

    manager.Clear();
    EXPECT_EQ(edit.text(undoId), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(edit.text(redoId), QStringLiteral("Redo\tCtrl+Y"));
    EXPECT_EQ(owner.changes.join(QLatin1Char(' ')), QStringLiteral("1/1 2/2 1/1 0/0"));

    // The enabled states are the command table's: the history never writes them.
    EXPECT_FALSE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));
    // Sets the two items to different states before more changes run. Were the manager to write
    // states, its final Clear would disturb Undo, so finding Undo enabled and Redo grey shows that
    // neither was touched.
    edit.menu.EnableMenuItem(undoId, MF_BYCOMMAND | MF_ENABLED);
    run(manager, QStringLiteral("P P U"), log);
    manager.TruncateFrom(1);
    manager.Clear();
    EXPECT_TRUE(edit.enabled(undoId));
    EXPECT_FALSE(edit.enabled(redoId));
}

// An item without a tab has no shortcut part, so the new text must end with the step name and not
// with a stray tab.
TEST(UndoRedoManager, ItemWithoutShortcutGetsNoTab)
{
    QStringList log;
    EditMenu edit(QStringLiteral("Undo"));
    CUndoRedoManager manager;
    manager.SetMenu(&edit.menu);
    run(manager, QStringLiteral("P"), log);
    EXPECT_EQ(edit.text(CUndoRedoManager::kUndoCommand), QStringLiteral("Undo (Step 0)"));
}

// Marker times count ten million units to the second.
constexpr std::int64_t kSecond = 10'000'000;

using clipwright::test::Mark;

// Kept 0-3 s and 6-10 s, cut 3-6 s; the marker at 3 s is selected.
const std::vector<Mark> kStart = {{0, 0x2, 1}, {3 * kSecond, 0, 0}, {6 * kSecond, 0x2, 1}, {10 * kSecond, 0, 0}};

// The timeline control alone, with no view and no editor: the actions change it themselves.
struct Timeline
{
    slider::SliderWidget control;

    // Three intervals result, with the pattern "KCK". The last argument picks the marker at 3 s as
    // the selected one, which the removal cases rely on.
    Timeline()
    {
        control.SetLength(10 * kSecond);
        clipwright::test::addMarks(control, kStart, 3 * kSecond);
    }
    std::vector<Mark> marks() const
    {
        std::vector<Mark> out;
        for (std::int32_t i = 0; i < control.GetMarkerCount(); ++i) {
            SliderMarkerInfo m;
            EXPECT_EQ(control.GetMarker(i, m), S_OK);
            // Only the Document bit of the flags is kept, so a change in other bits does not make
            // two states differ. Selection is not compared either.
            out.push_back({m.timelineTime, m.flags & slider::MarkerBit::Document, m.state});
        }
        return out;
    }
    // Full marker records, in the form in which several actions take their input.
    std::vector<SliderMarkerInfo> records() const
    {
        std::vector<SliderMarkerInfo> out(static_cast<std::size_t>(control.GetMarkerCount()));
        for (std::int32_t i = 0; i < control.GetMarkerCount(); ++i)
            EXPECT_EQ(control.GetMarker(i, out[static_cast<std::size_t>(i)]), S_OK);
        return out;
    }
    // Per interval: "K" kept or "C" cut, lower case when silenced.
    std::string pattern() const
    {
        std::string out;
        for (std::int32_t i = 0; i < control.GetIntervalCount(); ++i) {
            SliderIntervalInfo info;
            EXPECT_EQ(control.GetInterval(i, info), S_OK);
            const char c = info.kept ? 'K' : 'C';
            // The shift from upper to lower case keeps the letter, so a silenced kept interval
            // reads "k" and a silenced cut one "c".
            out += (info.flags & slider::IntervalBit::Silence) ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    }
};

struct ActionCase
{
    const char *name;
    // Makes the action on the control given (the timeline's, or null), from the timeline's state.
    std::function<std::unique_ptr<IActionBase>(Timeline &t, ISliderControl *control)> make;
    // Times of all the markers after Do, including those at the start and end of the timeline.
    std::vector<std::int64_t> timesAfterDo; // seconds
    const char *patternAfterDo;
};

// Integer division turns the control's units into whole seconds, so 4 * kSecond becomes 4 and the
// table can be written in small numbers.
std::vector<std::int64_t> seconds(const std::vector<Mark> &marks)
{
    std::vector<std::int64_t> out;
    for (const Mark &m : marks)
        out.push_back(m.time / kSecond);
    return out;
}

// Every case starts from "KCK" with markers at 0, 3, 6 and 10 s. Keeping interval 1 gives "KKK",
// cutting interval 2 gives "KCC", and clearing all leaves the two end markers around one kept
// interval. Adding at 8 s splits the last interval: 6 to 8 s stays kept and 8 to 10 s reads as
// cut, hence "KCKC".
const ActionCase kActions[] = {
    {"keep",
     [](Timeline &, ISliderControl *c) { return std::make_unique<CURActionIntervalKeepCut>(c, 1, 1, 0); },
     {0, 3, 6, 10},
     "KKK"},
    {"cut",
     [](Timeline &, ISliderControl *c) { return std::make_unique<CURActionIntervalKeepCut>(c, 2, 0, 0); },
     {0, 3, 6, 10},
     "KCC"},
    {"silence",
     [](Timeline &, ISliderControl *c) {
         // The interval is described through fields set before Do. Only interval 0 is silenced, so
         // only the first letter becomes lower case.
         auto a = std::make_unique<CURActionIntervalAudioSilence>(c);
         a->m_intervalIndex = 0;
         a->m_kept = 1;
         return a;
     },
     {0, 3, 6, 10},
     "kCK"},
    {"invert",
     [](Timeline &t, ISliderControl *c) {
         // The action gets the marker records as they are before the inversion. The markers stay
         // where they are and only the kept and cut states swap.
         auto a = std::make_unique<CURActionIntervalsInvert>(c);
         a->m_markers = t.records();
         return a;
     },
     {0, 3, 6, 10},
     "CKC"},
    {"clear all",
     [](Timeline &t, ISliderControl *c) { return std::make_unique<CURActionClearAllMarkers>(c, nullptr, t.records()); },
     {0, 10},
     "K"},
    {"remove selected",
     [](Timeline &t, ISliderControl *c) {
         // Only the marker at 3 s is selected. Without it the first interval runs on from 0 to 6 s
         // and keeps the state of the marker at 0, so two kept intervals remain.
         std::vector<SliderMarkerInfo> selected;
         for (const SliderMarkerInfo &m : t.records())
             if (m.selected == 1)
                 selected.push_back(m);
         return std::make_unique<CURActionMarkersRemove>(c, nullptr, selected);
     },
     {0, 6, 10},
     "KK"},
    {"move",
     [](Timeline &, ISliderControl *c) {
         // Moving the marker from 3 s to 4 s lengthens the first kept interval and shortens the
         // cut one. The order of the markers does not change, so the pattern stays "KCK".
         return std::make_unique<CURActionMarkerMove>(c, 3 * kSecond, 3 * kSecond, 4 * kSecond);
     },
     {0, 4, 6, 10},
     "KCK"},
    {"add begin in a kept fragment",
     [](Timeline &, ISliderControl *c) { return std::make_unique<CURActionMarkerAdd>(c, nullptr, 8 * kSecond, 0, 0); },
     {0, 3, 6, 8, 10},
     "KCKC"},
};

TEST(UndoActions, DoUndoRedoChangeTheTimelineControlWithoutAView)
{
    for (const ActionCase &c : kActions) {
        SCOPED_TRACE(c.name);
        Timeline t;
        // Read back from the control and not taken from kStart, so Undo is measured against what
        // the control really held before Do.
        const std::vector<Mark> start = t.marks();
        const std::string startPattern = t.pattern();
        CUndoRedoManager manager;
        std::unique_ptr<IActionBase> owned = c.make(t, &t.control);
        IActionBase *action = owned.get();
        ASSERT_TRUE(manager.Push(std::move(owned)));
        action->Do();
        // The state after the first Do is kept because Redo must reproduce it exactly, flags and
        // states included, and not just the times in the table.
        const std::vector<Mark> done = t.marks();
        EXPECT_EQ(seconds(done), c.timesAfterDo);
        EXPECT_EQ(t.pattern(), c.patternAfterDo);
        manager.Undo();
        EXPECT_EQ(t.marks(), start) << "undo";
        EXPECT_EQ(t.pattern(), startPattern) << "undo";
        manager.Redo();
        EXPECT_EQ(t.marks(), done) << "redo";
        EXPECT_EQ(t.pattern(), c.patternAfterDo) << "redo";
    }
}

TEST(UndoActions, EveryDoStartsFromAFreshSnapshot)
{
    Timeline t;
    CUndoRedoManager manager;
    auto owned = std::make_unique<CURActionIntervalKeepCut>(&t.control, 1, 1, 0);
    CURActionIntervalKeepCut *action = owned.get();
    ASSERT_TRUE(manager.Push(std::move(owned)));
    action->Do();
    manager.Undo();
    // Moves the position between Undo and Redo, so the two snapshots differ. A snapshot left over
    // from the first Do would not hold the 5 s expected below.
    t.control.SetPosition(5 * kSecond);
    manager.Redo();
    EXPECT_EQ(action->m_pBefore->position, 5 * kSecond);
    EXPECT_EQ(action->m_pBefore->markers.size(), kStart.size());
    // Redo goes through Do, so the direction is back at 0 after the Undo.
    EXPECT_EQ(action->m_direction, 0);
}

TEST(UndoActions, EveryRedoOfAMarkerStepStartsFromAFreshSnapshot)
{
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<IActionBase>(Timeline &)> make;
        // The lambdas below spell out their reference return type. A deduced one would return the
        // state by value, and the reference handed on by the std::function would then point to a
        // dead temporary.
        std::function<const TimelineState &(const IActionBase &)> before;
    } rows[] = {
        {"add",
         [](Timeline &t) { return std::make_unique<CURActionMarkerAdd>(&t.control, nullptr, 8 * kSecond, 0, 0); },
         [](const IActionBase &a) -> const TimelineState & {
             // The static cast relies on make in the same row creating this type, so the two have
             // to be changed together.
             return *static_cast<const CURActionMarkerAdd &>(a).m_pBefore;
         }},
        {"remove",
         [](Timeline &t) {
             std::vector<SliderMarkerInfo> selected;
             for (const SliderMarkerInfo &m : t.records())
                 if (m.selected == 1)
                     selected.push_back(m);
             return std::make_unique<CURActionMarkersRemove>(&t.control, nullptr, selected);
         },
         [](const IActionBase &a) -> const TimelineState & {
             return *static_cast<const CURActionMarkersRemove &>(a).m_pBefore;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Timeline t;
        CUndoRedoManager manager;
        std::unique_ptr<IActionBase> owned = row.make(t);
        IActionBase *action = owned.get();
        ASSERT_TRUE(manager.Push(std::move(owned)));
        action->Do();
        manager.Undo();
        t.control.SetPosition(5 * kSecond);
        manager.Redo();
        EXPECT_EQ(row.before(*action).position, 5 * kSecond);
        // The snapshot is taken before the action changes anything, so it holds the four starting
        // markers in both rows. Taken afterwards it would hold five for the add and three for the
        // removal.
        EXPECT_EQ(row.before(*action).markers.size(), kStart.size());
    }
}

TEST(UndoActions, NoControlDoesNothing)
{
    for (const ActionCase &c : kActions) {
        SCOPED_TRACE(c.name);
        Timeline t;
        const std::vector<Mark> start = t.marks();
        // The timeline still supplies the marker records, but the action gets no control. Do and
        // Undo must both cope with null, and the untouched markers show that nothing reached the
        // control another way.
        std::unique_ptr<IActionBase> action = c.make(t, nullptr);
        action->Do();
        action->Undo();
        EXPECT_EQ(t.marks(), start);
    }
}

TEST(UndoActions, MarkerAddKeepsItsFirstIdentifier)
{
    Timeline t;
    CUndoRedoManager manager;
    auto owned = std::make_unique<CURActionMarkerAdd>(&t.control, nullptr, 5 * kSecond, 1, 1);
    CURActionMarkerAdd *action = owned.get();
    ASSERT_TRUE(manager.Push(std::move(owned)));
    action->Do();
    const std::int64_t first = action->m_markerId;
    // An identifier of -1 means that none has been assigned, so the first Do must have replaced
    // it.
    EXPECT_NE(first, -1);
    manager.Undo();
    manager.Redo();
    EXPECT_EQ(action->m_markerId, first);
    // Comparing the field alone would not show that the control agrees. Redo must create the
    // marker again under the same identifier, so the lookup has to find it, with an index of 0 or
    // more.
    EXPECT_GE(t.control.FindMarker(first), 0);
    EXPECT_EQ(action->m_markersMode, 1);
}

// This action is given no control and changes none. It only works out m_checked for its owner to
// apply: with a previous state of 1, Do and Redo give the opposite, unchecked, and Undo gives
// checked again.
TEST(UndoActions, KeyFrameSwitchGivesTheStateForItsOwner)
{
    CUndoRedoManager manager;
    auto owned = std::make_unique<CURActionKeyFrameCheckBox>();
    CURActionKeyFrameCheckBox *action = owned.get();
    action->m_commandId = CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning;
    action->m_previousState = 1;
    ASSERT_TRUE(manager.Push(std::move(owned)));
    action->Do();
    EXPECT_FALSE(action->m_checked);
    manager.Undo();
    EXPECT_TRUE(action->m_checked);
    manager.Redo();
    EXPECT_FALSE(action->m_checked);
}

TEST(UndoActions, NamesComeFromLookupAndStringTable)
{
    // Previous state 0 leads to a "Check" name and 1 to an "Uncheck" name, since the name
    // describes the change and not the old state.
    auto keyFrame = [](std::uint32_t id, std::uint8_t previous) {
        auto a = std::make_unique<CURActionKeyFrameCheckBox>();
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
    const std::vector<SliderMarkerInfo> none;
    // An array can build its rows in place. Row holds a unique_ptr, so it could not be copied from
    // the initializer list of a std::vector.
    Row rows[] = {
        {std::make_unique<CURActionAddFileToSlider>(0), "Add Media File(s)"},
        {std::make_unique<CURActionAddFileToSlider>(1), "Delete Current Video"},
        {std::make_unique<CURActionClearAllMarkers>(nullptr, nullptr, none), "Clear All Markers"},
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
        {std::make_unique<CURActionMarkerAdd>(nullptr, nullptr, 0, 0, 0), "Add Begin Marker"},
        {std::make_unique<CURActionMarkerAdd>(nullptr, nullptr, 0, 0, 1), "Add End Marker"},
        {std::make_unique<CURActionMarkerMove>(nullptr, 0, 0, 0), "Marker Move"},
        {std::make_unique<CURActionMarkersRemove>(nullptr, nullptr, none), "Remove Marker(s)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The old text must be replaced even where the name is empty, as for command 0.
        QString name = QStringLiteral("old");
        row.action->GetName(name);
        EXPECT_EQ(name, QString::fromLatin1(row.name));
    }
}

} // namespace
