#pragma once

#include "tasks/SplitFileAdder.h"
#include "tasks/SplitJob.h"
#include "tasks/SplitRun.h"
#include "tasks/SplitSettings.h"
#include "tasks/SplitStart.h"

#include "dialogs/CDialogMovingParent.h"
#include "timeline/TimelineRecords.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDialogProgress;

namespace controls {
class CSkinASButtonBase;
class CSkinASButtonDuration;
class CSkinASButtonParts;
class CSkinASButtonSize;
class CSkinButton;
class CSkinListCtrlRecoverFiles;
class CSkinStatic;
} // namespace controls

namespace platform::ui {
class Menu;
}

namespace tasks {

// What the split window needs around it. The view fills all of it; the batch manager's task mode
// needs none of it (no run starts there).
struct SplitDialogServices
{
    ISplitRunHost *runHost = nullptr;
    ISplitOutputHost *outputHost = nullptr;
    std::function<void()> saveBackups;
    AddBatchTask addTask;
    FillTrackStreams fillStreams;
    // The list's probe; empty: the media probe (with the view's MPEG audio index option).
    ProbeSplitFile probe;
    bool indexMpegAudio = false;
    // The run's engine; empty: the component loader's.
    SplitRun::EngineFactory engineFactory;
};

// Control and command ids of the split window.
namespace split_ids {
enum : int {
    kTemplate = 466,
    kMenu = 497,
    kStart = 1257,
    kList = 1271,
    kFilesLabel = 1272,
    kDropHint = 1274,
    kAddFileLarge = 1301,
    kAddFolderLarge = 1302,
    kAddFile = 1125,
    kAddFolder = 1279,
    kRemove = 1273,
    kMoveUp = 1021,
    kMoveDown = 1230,
    kFileName = 1258,
    kDuration = 1260,
    kSize = 1259,
    kSlicingOptions = 1381,
    kByDuration = 1261,
    kBySize = 1262,
    kIntoParts = 1263,
    kSplitWholeFile = 1264,
    kSplitProject = 1265,
};
enum : unsigned {
    kCmdAddFile = 33196,
    kCmdDeleteSelected = 33197,
    kCmdClearList = 33198,
    kCmdSelectAll = 33201,
    kCmdOpenSource = 33202,
    kCmdExploreFolder = 33203,
    kCmdMoveUp = 33204,
    kCmdMoveDown = 33205,
    kCmdStartProcessing = 33206,
    kCmdAddFiles = 33070,
    kCmdAddFolder = 33072,
};
} // namespace split_ids

// The split-into-fragments window: the files to cut, the way to cut them, and the start of the
// run. Modeless from the view (Start runs the files) or modal in the batch manager's task mode (OK
// fills the task). GUI thread.
class CDialogSplitByTimeSizeParts : public CDialogMovingParent
{
public:
    explicit CDialogSplitByTimeSizeParts(SplitDialogServices services = {}, QWidget *parent = nullptr);
    ~CDialogSplitByTimeSizeParts() override;

    void SetSourceInfo(const QString &path, std::int64_t projectDuration, std::int64_t projectSize,
                       std::int64_t fileDuration, std::int64_t fileSize);
    void ClearSourceInfo();
    // The loaded file's path given by SetSourceInfo (kept only).
    const QString &SourcePath() const { return m_sourcePath; }
    // Task mode; before the window is made.
    void SetProjectTask(const KVN_TimeLine &task);
    void FillProjectTask(KVN_TimeLine &out) const;
    // The main window follows the dialog's moves while this is on.
    void SetMoveParent(bool on) { m_moveParent = on; }

    void LoadSettings(const QString &fileName);
    void SaveSettings(const QString &fileName);
    void ReadControls();
    bool ValidateValues();
    const SplitSettings &Settings() const { return m_settings; }

    // The ways of adding; each ends with the file information and the buttons refreshed.
    void AddFiles();
    void AddFolder();
    void AddDroppedFiles(const QStringList &paths);
    void AddFilesThreaded(const QStringList &paths);
    // Validates one path and lists it; false when it was left out.
    bool ValidateFile(const QString &path, bool select);

    void RemoveSelected();
    void ClearList();
    void SelectAll();
    void MoveSelection(bool up);
    void ExploreSourceFolder();
    void OpenSourceFile();
    void SelectType(int type);
    void OnStart();

    controls::CSkinListCtrlRecoverFiles *List() const { return m_list; }
    // The listed files in row order.
    std::vector<SplitFileItem> ListedItems() const;
    std::vector<int> SelectedRows() const;
    platform::ui::Menu *ListMenu() const;
    SplitRun *Run() const { return m_run.get(); }
    // What the starts keep: the remembered output choice the save dialog starts from.
    SplitStartMemory &StartMemory() { return m_memory; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnPaint(QPainter &painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class KeyWatch;
    void createControls();
    void layoutFixed();
    void layoutFileListPanel();
    void localizeMenus();
    void loadTask();
    void refreshButtons();
    void refreshFileInfo();
    void showDropHint(bool show);
    void fitColumn();
    bool onCommand(unsigned id);
    void onListReport(WPARAM code, LPARAM lParam);
    void runContextMenu();
    void appendRow(const SplitFileItem &item, bool select);
    SplitFileItem *itemOfRow(int row) const;
    // Frees the record a removed row pointed to.
    void dropRecord(std::uintptr_t data);
    ProbeSplitFile probe() const;
    void closeWindow();
    void releaseRunState();
    void forgetControls();

    SplitDialogServices m_services;
    SplitSettings m_settings;
    bool m_taskMode = false;
    KVN_TimeLine m_task;
    QString m_sourcePath;
    std::int64_t m_projectDuration = 0;
    std::int64_t m_projectSize = 0;
    std::int64_t m_fileDuration = 0;
    std::int64_t m_fileSize = 0;
    bool m_ctrlDown = false;
    bool m_moveParent = false;
    // The main window, disabled while the modeless window is open (a modal run blocks it anyway).
    QPointer<QWidget> m_disabledMain;

    // Records of the rows, kept until the dialog goes (a removed row's record stays).
    std::vector<std::unique_ptr<SplitFileItem>> m_records;
    bool m_adding = false; // a threaded adding waits in its progress window
    std::shared_ptr<platform::ui::Menu> m_menu;
    std::unique_ptr<CDialogProgress> m_addProgress;
    std::unique_ptr<SplitRun> m_run;
    SplitStartMemory m_memory;
    std::unique_ptr<KeyWatch> m_keyWatch;

    controls::CSkinListCtrlRecoverFiles *m_list = nullptr;
    controls::CSkinStatic *m_filesLabel = nullptr;
    controls::CSkinStatic *m_dropHint = nullptr;
    controls::CSkinStatic *m_fileName = nullptr;
    controls::CSkinStatic *m_duration = nullptr;
    controls::CSkinStatic *m_size = nullptr;
    controls::CSkinStatic *m_slicing = nullptr;
    controls::CSkinButton *m_start = nullptr;
    controls::CSkinButton *m_cancel = nullptr;
    controls::CSkinButton *m_addFileLarge = nullptr;
    controls::CSkinButton *m_addFolderLarge = nullptr;
    controls::CSkinButton *m_addFile = nullptr;
    controls::CSkinButton *m_addFolder = nullptr;
    controls::CSkinButton *m_remove = nullptr;
    controls::CSkinButton *m_moveUp = nullptr;
    controls::CSkinButton *m_moveDown = nullptr;
    controls::CSkinASButtonDuration *m_byDuration = nullptr;
    controls::CSkinASButtonSize *m_bySize = nullptr;
    controls::CSkinASButtonParts *m_intoParts = nullptr;
};

} // namespace tasks
