/*
 * Joins the view to the projects panel, which does the work on projects, task lists, join lists
 * and backups. Most methods only hand their arguments on, so createProjectsPanel() has to run
 * before they are used. The view adds a few things of its own: the busy check before a join list
 * is loaded, the timer that leads to SaveBackups(), and the step that moves slider, time field and
 * editing player to one position. The last part holds the ProjectsHost bodies that need the full
 * types of the main frame, the marker editor and the stream selection panel.
 */
#include "shell/CSheartailAppView_ProjectsHost.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/StartupChecks.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "editing/StreamEntries.h"
#include "timelineedit/CUndoRedoManager.h"
#include "shell/EditingTabs.h"

#include <QWidget>

#include <cstddef>
#include <memory>

// The view's side of projects, task and join lists and backups: the forwarders to the projects
// panel, the commands, the auto-backup timer, the cursor a project or task sets, and the view as
// the panel's host.

void CSheartailAppView::createProjectsPanel()
{
    // The host comes first because the panel is built on a reference to it. The same object fills
    // two parameters, once as the panel's host and once as the steps it goes through. The source
    // loader, tabs, save and media library panels are dereferenced here, so they must exist
    // already.
    m_projectsHost = std::make_unique<ProjectsHost>(*this);
    m_projects = std::make_unique<shell::ProjectsPanel>(*m_projectsHost, *m_projectsHost, m_options, m_options,
                                                        *m_sourceLoader, *m_tabsPanel, *m_save, *m_mediaLibrary);
}

// ---- forwarders ----

HRESULT CSheartailAppView::OpenProjectFile(const QString &path) { return m_projects->OpenProjectFile(path); }
void CSheartailAppView::ApplyProjectTimeline(const KVN_TimeLine &timeline) { m_projects->ApplyProjectTimeline(timeline); }
HRESULT CSheartailAppView::LoadPreviewProjectFile(const QString &path) { return m_projects->LoadPreviewProjectFile(path); }
QString CSheartailAppView::SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    // The name used is returned and the outcome comes back in saved, so callers have to test saved
    // and not the returned string.
    return m_projects->SaveProjectFile(path, ask, saved, memory);
}
void CSheartailAppView::OnOpenProject() { m_projects->OnOpenProject(); }
int CSheartailAppView::OnSaveProject() { return m_projects->OnSaveProject(); }
int CSheartailAppView::OnSaveProjectAs() { return m_projects->OnSaveProjectAs(); }
bool CSheartailAppView::IsProjectModified() const { return m_projects->IsProjectModified(); }
void CSheartailAppView::setProjectModified(bool modified) { m_projects->SetProjectModified(modified); }
void CSheartailAppView::OnLoadJoinList()
{
    // A busy join manager makes the command do nothing, without a message. Only loading is held
    // back this way; the two save commands below go through.
    if (!m_toolWindows->isJoinManagerBusy())
        m_projects->OnLoadJoinList();
}
void CSheartailAppView::OnSaveJoinList() { m_projects->OnSaveJoinList(); }
void CSheartailAppView::OnSaveJoinListAs() { m_projects->OnSaveJoinListAs(); }
void CSheartailAppView::RemoveFilesFromTabTimelines(const QStringList &paths)
{
    m_projects->RemoveFilesFromTabTimelines(paths);
}
void CSheartailAppView::OnTaskListCmd(WPARAM wParam, LPARAM lParam) { m_projects->OnTaskListCmd(wParam, lParam); }
void CSheartailAppView::OnLoadTaskList() { m_projects->OnLoadTaskList(); }
QString CSheartailAppView::SaveTaskListFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    return m_projects->SaveTaskListFile(path, ask, saved, memory);
}
void CSheartailAppView::OnSaveTaskList() { m_projects->OnSaveTaskList(); }
void CSheartailAppView::OnSaveTaskListAs() { m_projects->OnSaveTaskListAs(); }
void CSheartailAppView::SetTaskListModified(bool modified) { m_projects->SetTaskListModified(modified); }
bool CSheartailAppView::IsTaskListModified() const { return m_projects->IsTaskListModified(); }
void CSheartailAppView::OpenTaskListInBatchManager(const QString &path, std::vector<KVN_TimeLine> tasks)
{
    // The task list is taken by value and moved on, so a caller that moves its vector in pays for
    // no copy of the timelines.
    m_projects->OpenTaskListInBatchManager(path, std::move(tasks));
}
void CSheartailAppView::OpenJoinListInJoinManager(const QString &path) { m_projects->OpenJoinListInJoinManager(path); }
bool CSheartailAppView::MeasureDroppedMediaFile(const QString &path, double &seconds)
{
    // Measuring is a static function of the panel class, so this also works before
    // createProjectsPanel() has run.
    return shell::ProjectsPanel::MeasureMediaFile(path, seconds);
}
bool CSheartailAppView::IsCurrentTaskUnchanged() { return m_projects->IsCurrentTaskUnchanged(); }
void CSheartailAppView::SetJoinManager(editing::IJoinManager *join) { m_projects->SetJoinManager(join); }
void CSheartailAppView::RecoverProjects() { m_projects->RecoverProjects(); }
void CSheartailAppView::WriteProjectBackup() { m_projects->WriteProjectBackup(); }
void CSheartailAppView::SaveTaskListBackup() { m_projects->SaveTaskListBackup(); }
void CSheartailAppView::SaveBackups() { m_projects->SaveBackups(); }
void CSheartailAppView::DeleteProjectBackups() { m_projects->DeleteProjectBackups(); }
void CSheartailAppView::DeleteTaskListBackup() { m_projects->DeleteTaskListBackup(); }
bool CSheartailAppView::ResolveMissingSources(std::vector<KVN_TimeLine> &timelines, QWidget *owner)
{
    return m_projects->ResolveMissingSources(timelines, owner);
}

bool CSheartailAppView::ResolveMissingSources(KVN_TimeLine *timeline, QWidget *owner)
{
    return m_projects->ResolveMissingSources(timeline, owner);
}

// ---- the view's own ----

QString CSheartailAppView::GetBackupFolder() const
{
    // The leading :: picks the global function. Without it the method would call itself without
    // end.
    return ::GetBackupFolder();
}

void CSheartailAppView::StartAutoBackupTimer()
{
    // Each tick arrives in OnTimer() under this id, which calls OnTimerAutoBackup() and through it
    // SaveBackups().
    SetTimer(shell::kTimerAutoBackup, shell::kAutoBackupPeriodMs);
}

void CSheartailAppView::OnTimerAutoBackup()
{
    SaveBackups();
}

// Moves everything that shows the current position to one time, given on the timeline control's
// own scale. Without a timeline control nothing is changed, not even the time field.
void CSheartailAppView::SetCurrentPosition(std::int64_t time)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    control->SetPosition(time);
    SetPositionTimeField(time, true);
    // The player runs on source time, so the slider's time is converted first; the slider and the
    // time field take it as it is.
    SeekEditingPlayer(control->ToSourceTime(time));
    // The marker pair and the marker editor follow after the slider has its new position, since
    // both go by the cursor.
    rememberCurrentMarkerPair(*control);
    m_markerEditor->FollowCursor();
    if (QWidget *widget = GetWidget())
        widget->setFocus();
}

// ---- the panel's host ----

QWidget *CSheartailAppView::ProjectsHost::GetMainFrameWindow() const
{
    // The conversion to QWidget needs the complete type of the main frame, which the host's header
    // does not include. A view without a frame answers null.
    return m_view.m_pMainFrame ? static_cast<QWidget *>(m_view.m_pMainFrame) : nullptr;
}

std::int32_t CSheartailAppView::ProjectsHost::GetMarkerKind()
{
    return m_view.m_markerEditor->GetMarkerKind();
}

std::shared_ptr<void> CSheartailAppView::ProjectsHost::RestoringStreamChoicesOf(int slot, const KVN_TimeLine &timeline)
{
    // The caller gets the object as an untyped handle, but the shared pointer remembers the real
    // type and runs its destructor when the last copy goes. The handle has to be kept for as long
    // as the restoring should last; dropping the result ends it at once.
    return std::make_shared<shell::StreamSelectionPanel::RestoringChoices>(*m_view.m_streamSelectionPanel, slot,
                                                                           timeline);
}
