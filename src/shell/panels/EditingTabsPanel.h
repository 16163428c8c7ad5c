#pragma once

#include "shell/EditingTabs.h"
#include "shell/panels/ILibraryTabs.h"
#include "shell/panels/IProjectTabs.h"
#include "shell/panels/ITabHistory.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CUndoRedoManager;
struct KVN_TimeLine;

namespace shell {

class IEditTimelines;
class IEditingTabsPanelHost;
class IEditingTabsSteps;
class ILibraryFiles;
class IPreviewTabState;
class ITabSource;
class ITabStreams;
struct VideoAreaControls;

// The editing tabs over the timeline and the player tab: what a switch saves and loads, each
// tab's undo history and the temporary project every tab loads through. GUI thread.
class EditingTabsPanel final : public IProjectTabs, public ILibraryTabs, public ITabHistory
{
public:
    // video: the area whose tab strip the panel drives; the source loader, the saving panel (the
    // edit as timelines), the stream selection, the preview and the library are the panels whose
    // records a switch reads and changes.
    EditingTabsPanel(IEditingTabsPanelHost &host, IEditingTabsSteps &steps, const VideoAreaControls &video,
                     ITabSource &source, IEditTimelines &save, ITabStreams &streams, IPreviewTabState &preview,
                     ILibraryFiles &library)
        : m_host(host), m_steps(steps), m_video(video), m_source(source), m_save(save), m_streams(streams),
          m_preview(preview), m_library(library)
    {}
    EditingTabsPanel(const EditingTabsPanel &) = delete;
    EditingTabsPanel &operator=(const EditingTabsPanel &) = delete;

    const EditingTabs &tabs() const override { return m_tabs; }
    // The temporary project; empty until a tab first needs it.
    const QString &tempProjectPath() const override { return m_tempProjectPath; }
    // Names the temporary project when it has no name yet; stays empty when no name can be made.
    const QString &ensureTempProjectPath();
    // Writes a timeline text to the temporary project; false when it has no name or the write failed.
    bool writeTempProject(const QString &timelineText) override;

    // The Player tab, made when missing (and then the active tab when none is).
    void ensurePlayerTab() override;
    // Keeps the active tab's timeline text (the preview's state on the Player tab).
    void saveActiveTabState();
    void switchTab(int tab) override;
    // The tab counts as the active one, with nothing saved or loaded (switchTab does both).
    void setActiveTab(int tab) { m_tabs.SetActiveTabId(tab); }
    // Loads the tab's timeline into the editing player, or the preview on the Player tab; a
    // failure leaves no source.
    void activateTab(int tab);
    void activatePlayerTab();
    // The Player tab shown again as new: its preview, options and extra camera view go.
    void resetPlayerTab();
    // A new editing tab holding the items (the Player tab made first when missing), switched to;
    // its id, -1 when none was made.
    int addItemsToNewTab(const std::vector<std::int32_t> &ids);
    // Puts each group of library item ids into the first empty tab, or a new one, with its timeline
    // and an undo step that adds the files (none on the Player tab); the tab ids in order. A tab that
    // is active is loaded.
    std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups);
    // The first tab, by id, that holds no items; -1 when every tab holds some.
    int FindTabWithSingleFile() const;
    // Only the Player tab stays, active, under its caption.
    void resetProjectTabs();
    // The stream selection follows the tab's first file; the timeline's remembered preview streams
    // lead.
    void prepareStreamSelection(int tab, const KVN_TimeLine &timeline);

    // A tab's history (-1: the active tab's), bound to the frame's Edit menu.
    CUndoRedoManager &undoManager(int tab) override;
    // Every history made forgets its steps.
    void clearAllHistories();
    // Whom every history tells of its steps (not owned; null tells no one).
    void setUndoStepObserver(IUndoStepObserver *observer) { m_tabs.SetUndoStepObserver(observer); }

    // ---- the view's calls ----
    // The number for the next default project name, taken (the first is 1).
    int takeDefaultNameNumber() { return m_tabs.TakeDefaultNameNumber(); }
    void setTabProjectName(int tab, const QString &name) { m_tabs.SetProjectName(tab, name); }
    // The tab holds exactly these library items (its entry made when missing).
    void setTabItems(int tab, const std::vector<std::int32_t> &ids) { m_tabs.ItemIds(tab) = ids; }
    // The strip's tab that shows the preview.
    void setPlayerTabId(int tab) { m_tabs.SetPlayerTabId(tab); }
    // The active tab holds no items (its entry kept, or made) and no stored timeline.
    void emptyActiveTab();
    // Each path takes one item off the active tab: the first whose library file has that path; a
    // tab with no items stored stays without.
    void removeClipFilesFromActiveTab(const QStringList &paths);

    // ---- the library's calls ----
    void addTabItems(int tab, const std::vector<std::int32_t> &ids) override;
    void forgetLibraryItem(std::int32_t id) override;
    void forEachUndoManager(const std::function<void(CUndoRedoManager &)> &visit) override
    {
        m_tabs.ForEachUndoManager(visit);
    }

    // ---- the projects panel's calls ----
    int GetActiveTabId() const override { return m_tabs.ActiveTabId(); }
    int GetPlayerTabId() const override { return m_tabs.PlayerTabId(); }
    const std::map<int, QString> &GetTabProjectNames() const override { return m_tabs.ProjectNames(); }
    QString GetTabTimelineText(int tab) const override;
    std::map<int, QString> GetTabTimelineTexts() const override { return m_tabs.TimelineTexts(); }
    void SetTabTimelineText(int tab, const QString &text) override { m_tabs.SetTimelineText(tab, text); }
    void ForgetTabFiles(int tab, const QStringList &paths) override;
    void ResetProjectTabs() override { resetProjectTabs(); }
    void AddProjectTab(const QString &projectName, const QString &text, const KVN_TimeLine &timeline) override;
    void RenameProjectTab(int tab, const QString &path) override;
    QString GetTempProjectPath() override { return ensureTempProjectPath(); }

private:
    IEditingTabsPanelHost &m_host;
    IEditingTabsSteps &m_steps;
    const VideoAreaControls &m_video;
    ITabSource &m_source;
    IEditTimelines &m_save;
    ITabStreams &m_streams;
    IPreviewTabState &m_preview;
    ILibraryFiles &m_library;
    // GUI thread.
    EditingTabs m_tabs;
    QString m_tempProjectPath;
};

} // namespace shell
