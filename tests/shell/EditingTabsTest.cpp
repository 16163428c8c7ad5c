/*
 * Checks that one observer given to EditingTabs hears the undo and redo steps of every tab's
 * history, whether the history was made before or after the observer was set. Each history gets a
 * pushed step, an undo and a redo, and the log shows which tab reported what. Clearing the
 * observer must silence histories that already exist.
 */
#include "shell/EditingTabs.h"

#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/IActionBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Does nothing when run, so only the reporting of the histories is under test.
class NoStep final : public IActionBase
{
public:
    void Do() override {}
    void Undo() override {}
    void GetName(QString &name) const override { name.clear(); }
};

// Writes "<tab>:undo" or "<tab>:redo" for each step it is told has been taken, and counts the
// other changes of the histories.
class StepLog final : public IUndoStepObserver
{
public:
    std::vector<std::string> steps;
    std::string tab;
    int changes = 0;

    void OnStepStarting(IActionBase &, bool) override {}
    void OnStepDone(IActionBase &, bool undo) override { steps.push_back(tab + (undo ? ":undo" : ":redo")); }
    void OnHistoryChanged(const CUndoRedoManager &) override { ++changes; }
};

TEST(EditingTabs, EveryHistoryReportsItsStepsFromWhenItIsMadeUntilTheObserverGoes)
{
    shell::EditingTabs tabs;
    tabs.SetActiveTabId(1);
    CUndoRedoManager &before = tabs.UndoManager(1);
    StepLog log;
    tabs.SetUndoStepObserver(&log);
    // Called just to create the second history while the observer is already set.
    tabs.UndoManager(2);
    const struct
    {
        int tab;
        const char *name;
    } rows[] = {{1, "made before"}, {2, "made after"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Reached the way the view's commands and drops reach it.
        CUndoRedoManager *history = tabs.FindUndoManager(row.tab);
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(history->Push(std::make_unique<NoStep>()));
        // The observer is not told which tab a step belongs to, so the tab is noted before the
        // history moves.
        log.tab = std::to_string(row.tab);
        history->Undo();
        history->Redo();
    }
    EXPECT_EQ(log.steps, (std::vector<std::string>{"1:undo", "1:redo", "2:undo", "2:redo"}));
    // Two pushes give two changes; the undo and redo calls arrive as steps and add none.
    EXPECT_EQ(log.changes, 2) << "each history reports its push";

    // The log is destroyed before the tabs, being declared after them, so the pointer must be
    // cleared first.
    tabs.SetUndoStepObserver(nullptr);
    // The redo left a step to undo, so a history still reporting would add a fifth entry.
    before.Undo();
    EXPECT_EQ(log.steps.size(), 4u) << "no history reports to an observer that is gone";
}

} // namespace
