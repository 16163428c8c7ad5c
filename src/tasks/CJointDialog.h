#pragma once

#include "tasks/CJoinListCtrl.h"
#include "tasks/IJoinManagerHost.h"
#include "tasks/JoinRun.h"

#include "editing/IJoinManager.h"
#include "timeline/CXmlTextBuffer.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CDialogProgress;
class QAction;
class QIcon;
class QLabel;
class QMenuBar;
class QToolBar;
class QToolButton;

namespace tasks {

// Commands of the join manager's menu bar and toolbar.
namespace joint_ids {
enum : unsigned {
    kCmdAddMediaFiles = 33070,
    kCmdAddFolder = 33072,
    kCmdSetOutputName = 33088,
    kCmdSaveList = 33218,
    kCmdSaveListAs = 33058,
    kCmdLoadList = 33061,
    kCmdStartJoining = 33059,
    kCmdMoveUp = 40001,
    kCmdMoveDown = 33078,
    kCmdSelectAll = 33102,
    kCmdDeleteSelected = 33080,
    kCmdClearList = 33079,
    kCmdInputFolder = 33099,
    kCmdOutputFolder = 33100,
};
} // namespace joint_ids

// The image `index` of the join toolbars' strips (art 308, hot art 311), 21 x 20.
QIcon JoinToolbarIcon(int index);

// The join manager window: the join list, the compatibility of its files, the joined file's name,
// the join run, and the join-list files with their backup. The view makes it once and hides it
// when closed; its menus, tool bar, list and status pane are made when it is first shown or a
// road needs them (the list is empty until then). GUI thread.
class CJointDialog : public QWidget, public editing::IJoinManager
{
    Q_OBJECT

public:
    explicit CJointDialog(IJoinManagerHost &host, QWidget *parent = nullptr, JoinRun::EngineFactory factory = {});
    ~CJointDialog() override;

    // These three make the controls.
    CJoinListCtrl *List() { return list(); }
    QAction *Action(unsigned id);
    QString StatusText();
    bool HasControls() const { return m_list != nullptr; }
    int RowCount() const;
    void setVisible(bool visible) override;
    int StatusLevel() const { return m_statusLevel; }
    // How many times the status pane flashed.
    int StatusFlashes() const { return m_flashes; }
    int CompatibilityResult() const { return m_compatibility; }
    // Idle: neither adding several files nor joining.
    bool IsStopped() const { return !m_adding && !m_run->IsRunning(); }
    bool IsJoinRunning() const override { return m_run->IsRunning(); }
    JoinRun *Run() const { return m_run.get(); }
    CDialogProgress *AddingProgress() const { return m_addProgress.get(); }
    QString GetOutputName() const { return m_outputName; }
    QString GetJoinListPath() const { return m_listPath; }
    QString GetBackupPath() const { return m_backupPath; }

    // Adding. Paths are sorted by code units; one path is selected; several go through a worker
    // with the progress window. Returns the rows added.
    int AddFiles(QStringList paths);
    void OnAddMediaFiles(QWidget *owner = nullptr);
    void OnAddFolder(QWidget *owner = nullptr);
    // A drop: folders give every file below them.
    void AddDroppedPaths(const QStringList &paths);

    void UpdateCompatibilityStatus();
    void SetStatusText(int level, const QString &text);
    void UpdateMenuState() override;
    void RunCommand(unsigned id);

    // 1 a name was chosen, 2 cancelled or refused.
    int SetOutputFileName();
    void OnStartJoining();
    bool PrepareJoinJob();
    // Stops a running join, waiting for the engine with a bound; no partial output is left.
    void StopRun() override;
    // The toolbar's Cancel while busy.
    void CancelBusy();

    // Join-list files.
    void LoadJoinList(const QString &path) override;
    void SetJoinListFileName(const QString &name) override;
    void SetModified(bool modified) override;
    bool IsModified() const override { return m_modified; }
    QString AskJoinListFileName() override { return AskJoinListFileName(nullptr); }
    QString AskJoinListFileName(QWidget *owner);
    void OnSaveJoinList() override;
    void OnSaveJoinListAs() override;
    void OnLoadJoinList(QWidget *owner = nullptr);
    // "Invalid project file.", naming the file.
    void showInvalidList(const QString &path);
    void BackupJoinList() override;
    void DeleteBackupFile() override;
    void AdoptBackupFile(const QString &path) override { m_adoptedBackups.push_back(path); }
    void SetJoinListPath(const QString &path) override { m_listPath = path; }
    // The finished join asks nothing more (the program is closing).
    void ClearJoinResultPath() { m_run->ClearResultPath(); }
    void RetranslateTexts() override;

signals:
    // Busy or idle, rows or none: the toolbar refreshes.
    void stateChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeControls();
    CJoinListCtrl *list();
    QAction *findAction(unsigned id) const;
    void enableActions(const JoinMenuState &state);
    void createMenus();
    void createToolBar();
    void layoutControls();
    void onListReport(int code, int wParam);
    void onListEdited();
    void edited();
    bool addOne(const QString &path, bool select);
    int addSeveral(const QStringList &paths);
    bool saveJoinListFile(bool ask, QString &path);
    bool writeJoinList(const QString &path);
    void buildTimeline(KVN_TimeLine &timeline) const;
    bool outputIsASource() const;
    void exploreFolder(bool input);
    void openInEditor(bool destination);
    bool busy() const { return !IsStopped(); }
    void blockContent(bool block);

    IJoinManagerHost &m_host;
    CJoinListCtrl *m_list = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_status = nullptr;
    std::map<unsigned, QAction *> m_actions;
    std::unique_ptr<JoinRun> m_run;
    std::unique_ptr<CDialogProgress> m_addProgress;

    QString m_outputName;
    QString m_listPath;
    QString m_backupPath;
    CXmlTextBuffer m_lastBackup;
    std::vector<QString> m_adoptedBackups;
    bool m_modified = false;
    bool m_adding = false;
    int m_compatibility = 0;
    int m_statusLevel = 0;
    int m_flashes = 0;
    int m_statusGeneration = 0;
    QString m_lastFolder;
};

} // namespace tasks
