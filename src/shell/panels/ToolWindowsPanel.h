#pragma once

#include "shell/panels/IBatchManagerWindow.h"

#include "tasks/EngineRunParts.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class AutomaticUpdateCheck;
class CPreferencesDialog;
class IPreferencesHost;
class QWidget;
namespace platform::ui {
class Menu;
}
namespace tasks {
class CDialogSplitByTimeSizeParts;
class CJointDialog;
class CJoinerBarDlg;
class CTaskListDialog;
class IJoinManagerHost;
class ITaskListHost;
struct SplitDialogServices;
} // namespace tasks

namespace shell {

class IToolWindowsPanelHost;

// The main view's tool windows: the batch manager, the join manager and its bar, the split dialog,
// the preferences window and the run's automatic update check, each made when first needed, with
// their showing and hiding and what going to the notification area hides. GUI thread.
class ToolWindowsPanel final : public IBatchManagerWindow
{
public:
    explicit ToolWindowsPanel(IToolWindowsPanelHost &host);
    ~ToolWindowsPanel();
    ToolWindowsPanel(const ToolWindowsPanel &) = delete;
    ToolWindowsPanel &operator=(const ToolWindowsPanel &) = delete;

    // ---- the batch manager: made with the view, kept until it goes ----
    // Its window is made when first needed; until then the list lives in the manager alone.
    tasks::CTaskListDialog &createBatchManager(tasks::ITaskListHost &host);
    // The batch manager window made so far, or null.
    tasks::CTaskListDialog *taskList() { return m_taskList.get(); }
    // The window, made now when the panel's batch manager is the one in use.
    QWidget *makeBatchManagerWindow();
    // The window while the panel's batch manager is the one in use; null otherwise.
    QWidget *batchManagerWindow();
    // Gives the batch manager the view's window for its requests and has it report its menu state.
    void connectBatchManager();
    void destroyBatchManager();
    // Shows the window normally and activates it.
    void showBatchManager();
    // Shown and raised where it was hidden, the main window keeping the keyboard.
    void revealBatchManager() override;

    // ---- the join manager: made once, at the first update ----
    void createJoinManager(tasks::IJoinManagerHost &host, tasks::EditEngineFactory factory);
    tasks::CJointDialog *joinManager() { return m_joinDialog.get(); }
    tasks::CJoinerBarDlg *joinBar();
    bool isJoinRunning() const;
    bool isJoinManagerVisible() const;
    // Adding files or joining: the list takes no other list meanwhile.
    bool isJoinManagerBusy() const;
    void clearJoinResultPath();
    // Closing: stops a running join, then the bar and the window go.
    void destroyJoinManager();
    void showJoinManager();
    // The Tools menu's join bar item: the bar made on first use, at its stored place, and shown or
    // hidden as the item's check says.
    void toggleJoinBar();
    // The join manager's notice: operation 1 the join-list items' state (flags), 2 the bar's buttons.
    void joinerCommand(std::uintptr_t flags, std::intptr_t operation);

    // ---- the split dialog: one object for the view's life, its window made on demand ----
    tasks::CDialogSplitByTimeSizeParts *splitDialog() { return m_splitDialog.get(); }
    // The dialog, made with the services (and the engine maker set before) when there is none.
    tasks::CDialogSplitByTimeSizeParts &makeSplitDialog(tasks::SplitDialogServices services);
    // The split runs' engine maker (tests); empty: the component loader's.
    void setSplitEngineFactory(tasks::EditEngineFactory factory) { m_splitEngineFactory = std::move(factory); }
    // Its window goes with the object, and a run it follows is only stopped.
    void releaseSplitDialog();

    // ---- the preferences window: made once, at the first update ----
    // Registers the menus that show key names, hidden, and loads the settings file; false (nothing
    // kept) when the window could not be made.
    bool createPreferencesWindow(IPreferencesHost &host, const std::vector<std::shared_ptr<platform::ui::Menu>> &menus,
                                 const QString &settingsFile);
    CPreferencesDialog *preferences() { return m_preferences.get(); }

    // ---- the automatic update check ----
    // Started once; null before and after stopping.
    void startUpdateCheck();
    const AutomaticUpdateCheck *updateCheck() const { return m_updateCheck.get(); }
    void stopUpdateCheck();

    // After a language switch: the preferences' page titles, the join manager and bar, the batch
    // manager.
    void retranslateTexts();

    // Going to the notification area hides an open join manager and batch manager; coming back
    // shows again each that was shown.
    void hideForTray();
    void restoreJoinManagerFromTray();
    void restoreBatchManagerFromTray();

private:
    void placeJoinBar();
    // A window moved wholly onto the work area of the screen it is on.
    static void keepOnScreen(QWidget &window);

    IToolWindowsPanelHost &m_host;
    // Declared in the order the windows go last to first: the preferences window goes first.
    std::unique_ptr<tasks::CTaskListDialog> m_taskList;
    bool m_batchManagerShownBeforeTray = false;
    std::unique_ptr<AutomaticUpdateCheck> m_updateCheck;
    tasks::EditEngineFactory m_splitEngineFactory;
    std::unique_ptr<tasks::CDialogSplitByTimeSizeParts> m_splitDialog;
    std::unique_ptr<tasks::CJointDialog> m_joinDialog;
    QPointer<tasks::CJoinerBarDlg> m_joinBar; // owned by the join window, its parent
    bool m_joinManagerShownBeforeTray = false;
    std::unique_ptr<CPreferencesDialog> m_preferences;
};

} // namespace shell
