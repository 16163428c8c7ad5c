#pragma once

#include "shell/ProjectBackups.h"

#include "dialogs/CDialogProjectFilesRecovery.h"
#include "medialib/MediaFileEntry.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Painting.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CXmlTextBuffer;
namespace editing {
class IJoinManager;
}

namespace shell {

class IProjectLibrary;
class IProjectOutput;
class IProjectSteps;
class IProjectTabs;
class IProjectsPanelHost;
class SourceLoaderPanel;
struct ControlOptions;
struct WindowOptions;

// Projects, task and join lists and their backups: opening current, older-format and preview
// projects, applying a project's timeline to the editor, writing projects, the batch manager's
// commands, the join manager's lists, the backups and the recovery window, and asking for missing
// source files. Talks to the view through its host.
class ProjectsPanel final : private dialogs::IProjectRecoveryView
{
public:
    // steps: the view's replaceable steps; window: the view's section with the time format, its
    // switching warning and the message colours; control: the section with the automatic backups;
    // source: the loaded source; the tabs, the saving side and the library are the panels whose
    // records a project reads and changes.
    ProjectsPanel(IProjectsPanelHost &host, IProjectSteps &steps, const WindowOptions &window,
                  const ControlOptions &control, const SourceLoaderPanel &source, IProjectTabs &tabs,
                  IProjectOutput &output, IProjectLibrary &library);
    ~ProjectsPanel() override;
    ProjectsPanel(const ProjectsPanel &) = delete;
    ProjectsPanel &operator=(const ProjectsPanel &) = delete;

    // ---- projects ----
    // Opens a project into one new tab after the Player tab, its library rebuilt; the failure (after
    // its box) leaves everything as it was.
    HRESULT OpenProjectFile(const QString &path);
    // An older-format project; a failure shows its box and is below 0.
    HRESULT ReadProjectFile(const QString &path, KVN_TimeLine &timeline);
    // Loads the timeline's files as the edited source and restores what its view record stores that
    // differs from the control.
    void ApplyProjectTimeline(const KVN_TimeLine &timeline);
    // A preview project: copied into the view's own temporary project, which is played.
    HRESULT LoadPreviewProjectFile(const QString &path);
    void OpenPreviewTimeline(const QString &path, const KVN_TimeLine &timeline);
    // The project writer: the path written to (the unchanged path after a cancel, empty after an
    // empty choice); saved tells whether anything was written.
    QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory);
    void OnOpenProject();
    // 1 when written, else 0.
    int OnSaveProject();
    // Set by every edit; the project commands clear it.
    void SetProjectModified(bool modified) { m_projectModified = modified; }
    bool IsProjectModified() const { return m_projectModified; }
    int OnSaveProjectAs();
    // The library entries a view record names, silent, indexed unless every entry has an index.
    static MediaFileEntries BuildMediaFileListFromView(const KVN_TimeLineView &view);
    // Takes the files out of every editing tab's stored timeline.
    void RemoveFilesFromTabTimelines(const QStringList &paths);

    // ---- task and join lists ----
    // The batch manager's commands: operation the command, argument its argument.
    void OnTaskListCmd(WPARAM argument, LPARAM operation);
    void OnLoadTaskList();
    QString SaveTaskListFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory);
    void OnSaveTaskList();
    void OnSaveTaskListAs();
    void SetTaskListModified(bool modified) { m_taskListModified = modified; }
    bool IsTaskListModified() const { return m_taskListModified; }
    // Hands tasks read from `path` to the batch manager.
    void OpenTaskListInBatchManager(const QString &path, std::vector<KVN_TimeLine> tasks);
    void OpenJoinListInJoinManager(const QString &path);
    void EditTask(int index);
    // "Would you like to update task #N?"; true once Yes has written the edit over that row.
    bool AskUpdateTask(int row);
    void OpenSelectedTask(int clipIndex);
    bool OpenTaskForEditing(const KVN_TimeLine &task);
    void AddFilesToTaskList();
    static bool IsTaskListFile(const QString &path);
    // The length in seconds of a media file, measured by an engine of its own; false when it cannot
    // be opened or measured.
    static bool MeasureMediaFile(const QString &path, double &seconds);
    bool IsCurrentTaskUnchanged();
    void OnLoadJoinList();
    void OnSaveJoinList();
    void OnSaveJoinListAs();
    void SetJoinManager(editing::IJoinManager *join) { m_joinManager = join; }
    bool HasJoinManager() const { return m_joinManager != nullptr; }
    editing::IJoinManager *GetJoinManager() { return m_joinManager; }

    // ---- backups and recovery ----
    // Offers the backups left by earlier runs in the recovery window, once.
    void RecoverProjects();
    // Backups: written only when their bytes changed, moved when their name changes.
    void WriteProjectBackup();
    void SaveTaskListBackup();
    void SaveBackups();
    void DeleteProjectBackups() { m_backups.DeleteProjects(); }
    void DeleteTaskListBackup() { m_backups.DeleteTaskList(); }
    // The recovery window of the start-up's offer; null until something was offered.
    dialogs::CDialogProjectFilesRecovery *GetRecoveryWindow() { return m_recoveryWindow.get(); }
    // Asks for each missing file and the output folder; false only without a timeline or owner.
    bool ResolveMissingSources(KVN_TimeLine *timeline, QWidget *owner);
    // The missing files of a whole list, all named in one question.
    bool ResolveMissingSources(std::vector<KVN_TimeLine> &timelines, QWidget *owner);

private:
    // The recovery window's calls.
    bool LoadFile(const QString &path) override;
    void SetRecoveryFlag(bool on) override { m_projectRecoveryShown = on; }
    QString GetOutputFolder() const override;
    COLORREF GetMessageTextColor() const override;

    // A two-camera project's clip of camera 0 or 1 for a clip its file list names (the list names
    // the edited camera's files): the camera's file of the pair; for camera 1 a file without a
    // second camera keeps ownClip, the project's own clip, when there is one.
    KVN_TimeLineClip cameraClip(const KVN_TimeLineClip &listed, int camera, const KVN_TimeLineClip *ownClip) const;
    // Restores the view record, with `markers` standing for its markers.
    void applyProjectView(const KVN_TimeLineView &view, const std::vector<KVN_TimeLineMarker> &markers);
    // The tab Save Project writes: the active one, or from the Player tab the first editing tab
    // with a project path (-1 none); its text and its path go together.
    int projectTabForSave() const;
    int saveProject(bool alwaysAsk);

    IProjectsPanelHost &m_host;
    IProjectSteps &m_steps;
    const WindowOptions &m_window;
    const ControlOptions &m_control;
    const SourceLoaderPanel &m_source;
    IProjectTabs &m_tabs;
    IProjectOutput &m_output;
    IProjectLibrary &m_library;
    // GUI thread.
    // The join manager, none before it is made and after it is destroyed.
    editing::IJoinManager *m_joinManager = nullptr;
    bool m_projectModified = false;
    // Set by the batch manager on every change of its list; cleared by saving it.
    bool m_taskListModified = false;
    // Set by the recovery window while it opens a backup: what opens (project, task list or join
    // list) stays unnamed and changed.
    bool m_projectRecoveryShown = false;
    // Set when the batch manager takes a list; the recovery window's LoadFile reads it.
    bool m_listTaken = false;
    ProjectBackups m_backups;
    std::unique_ptr<dialogs::CDialogProjectFilesRecovery> m_recoveryWindow;
    // A task being opened whose view record holds no markers, until its timeline is applied.
    std::unique_ptr<KVN_TimeLine> m_unmarkedTask;
};

} // namespace shell
