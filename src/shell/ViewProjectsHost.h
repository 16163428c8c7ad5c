/*
 * Gives the projects panel its access to the main view through an interface, so the panel does not
 * depend on the view's class. The adapter keeps one reference and no state of its own: queries
 * read the view's options, source, tabs and media library at the moment of the call, and commands
 * act on them directly. As a class nested in the view it may use the view's private members, so
 * several calls go past the view's methods to the save panel, the tabs or a plain flag. Results
 * beyond the return value come back through reference parameters.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IProjectsPanelHost.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/SavePanel.h"
#include "editing/JobBuilder.h"
#include "shell/EditingTabs.h"

// The view as the projects panel's host: each call goes to the view, its overridable steps through
// their virtual methods.
class CSheartailAppView::ProjectsHost final : public shell::IProjectsPanelHost
{
public:
    // Keeps a reference without owning the view, so the view must outlive this object.
    explicit ProjectsHost(CSheartailAppView &view) : m_view(view) {}

    QWidget *GetWidget() const override { return m_view.GetWidget(); }
    QWidget *GetMainFrameWindow() const override;
    void ChangeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    platform::ui::Menu *GetFrameSubMenu(int position) const override { return m_view.frameSubMenu(position); }
    void LoadFile(const QString &path, bool ask, bool recent) override { m_view.LoadFile(path, ask, recent); }
    // The list belongs to the application object, not to the view.
    void AddToRecentFileList(const QString &path) override { m_view.m_app.AddToRecentFileList(path); }
    bool IsAutoBackupEnabled() override { return m_view.IsAutoBackupEnabled(); }
    COLORREF GetTextColor(int index) const override { return m_view.GetTextColor(index); }

    bool IsSourceLoaded() const override { return m_view.source().loaded; }
    void CloseCurrentSource() override { m_view.CloseCurrentSource(); }
    void DiscardReplacedProject() override { m_view.DiscardReplacedProject(); }
    void ResetForNextFile() override { m_view.ResetForNextFile(); }
    // Only assigns the flag; unlike StopTimeSwitchWarnings, it refreshes no command states.
    void SetProjectModified(bool modified) override { m_view.m_projectModified = modified; }
    int GetTimeMode() const override { return m_view.m_options.m_timeMode; }
    // The option is a 32-bit stored number; any value but 0 counts as on.
    bool ShowsTimeSwitchWarnings() const override { return m_view.m_options.m_ShowTimeSwitchWarnings1 != 0; }
    void StopTimeSwitchWarnings() override
    {
        // The option is cleared before the refresh: a check mark of the frame's menu shows it, and
        // the other order would refresh from the old value.
        m_view.m_options.m_ShowTimeSwitchWarnings1 = 0;
        m_view.refreshCommandStates();
    }
    // The mode is stored as given, with no range check, and nothing is refreshed here.
    void SetCurrentAccuracyMode(std::int32_t mode) override { m_view.m_currentAccuracyMode = mode; }
    bool IsFrameAccuracyModeOn() const override { return m_view.IsFrameAccuracyModeOn(); }
    int LoadProjectSource(const QString &path) override { return m_view.LoadProjectSource(path); }
    QString GetTempProjectPath() override;
    // One-way: the panel can set this flag through the host but has no call to clear it.
    void SetPreviewProjectLoaded() override { m_view.m_previewProjectLoaded = true; }
    void UpdateMediaLibraryPanel() override { m_view.UpdateMediaLibraryPanel(); }
    QString GetSourceTitle() const override { return m_view.GetSourceTitle(); }
    QString GetMediaSourceFolder() const override { return m_view.mediaSourceFolder(); }
    // Works from the path of the media source itself, while GetMediaSourceFolder above hands out
    // its folder.
    QString GetRecoveryOutputFolder() const override { return m_view.GetOutputFolder(m_view.mediaSourcePath()); }
    // Goes straight to the save panel without a null check, so that panel must exist before the
    // projects panel makes this call.
    void SetOutputFileNameText(const QString &name) override { m_view.m_save->SetOutputFileNameText(name); }
    void ShowOutputDestination(const QString &path) override { m_view.ShowOutputDestination(path); }
    void ShowOutputFileLabel(const QString &path) override;

    ISliderControl *TimelineControl() const override { return m_view.TimelineControl(); }
    std::int32_t GetMarkerKind() override;
    void SetMarkerKind(std::int32_t kind) override { m_view.SetMarkerKind(kind); }
    void RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &markers) override
    {
        m_view.RestoreProjectMarkers(markers);
    }
    void SetCurrentPosition(std::int64_t time) override { m_view.SetCurrentPosition(time); }
    void ShowFrameThumbnails(bool on) override { m_view.ShowFrameThumbnails(on); }
    void ShowAudioWaveform(bool on) override { m_view.ShowAudioWaveform(on); }
    bool BuildTimelinesFromEditor(KVN_TimeLines &root) override { return m_view.BuildTimelinesFromEditor(root); }
    void GetTimelineClips(std::vector<editing::TimelineFile> &files) override { m_view.GetTimelineClips(files); }
    void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) override
    {
        m_view.ExpandClipsOfTasks(root, files);
    }
    // The task is handed over by reference for the view to fill in; the return value reports the
    // outcome separately.
    bool BuildBatchTask(KVN_TimeLine &task, bool askName, bool showMessages) override
    {
        return m_view.BuildBatchTask(task, askName, showMessages);
    }

    // Asks the item list itself, so the answer cannot lag behind a separate count.
    bool IsMediaLibraryEmpty() const override { return m_view.mediaLibraryItems().empty(); }
    void ClearMediaFiles() override { m_view.ClearMediaFiles(); }
    std::vector<std::int32_t> AppendFilesToMediaLibrary(const MediaFileEntries &entries, bool recent) override
    {
        return m_view.AppendFilesToMediaLibrary(entries, recent);
    }
    std::vector<int> GetRequiredIndexationItems() override;
    bool IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) override
    {
        // The payload is type-erased but still shared: moving it passes this call's share on to
        // the view, and the last owner destroys it with the deleter it was created with.
        return m_view.IndexMediaLibraryItems(indices, mode, std::move(payload));
    }
    // The clips are passed as a mutable reference, so the view may change them during the check;
    // the file pairs are read only.
    bool AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                const std::vector<std::pair<QString, QString>> &files) override
    {
        return m_view.AreFilesInMediaLibrary(clips, files);
    }

    // This and the other calls on the tabs need the view's tabs panel to exist already; the
    // pointer is not checked.
    int GetActiveTabId() const override { return m_view.m_tabsPanel->tabs().ActiveTabId(); }
    int GetPlayerTabId() const override { return m_view.m_tabsPanel->tabs().PlayerTabId(); }
    // Returns a reference to the tabs' own map, so later changes to the tabs show through it. Copy
    // it before a step that may add, rename or remove tabs. GetTabTimelineTexts, in contrast,
    // returns a map of the caller's own.
    const std::map<int, QString> &GetTabProjectNames() const override
    {
        return m_view.m_tabsPanel->tabs().ProjectNames();
    }
    QString GetDefaultProjectFileName() const override { return m_view.GetDefaultProjectFileName(); }
    QString GetTabTimelineText(int tab) const override { return m_view.GetTabTimelineText(tab); }
    std::map<int, QString> GetTabTimelineTexts() const override { return m_view.m_tabsPanel->tabs().TimelineTexts(); }
    // Writes straight into the tabs' store, while GetTabTimelineText reads through a method of the
    // view; a change to how the texts are kept has to cover both paths.
    void SetTabTimelineText(int tab, const QString &text) override
    {
        m_view.m_tabsPanel->tabs().SetTimelineText(tab, text);
    }
    void ForgetTabFiles(int tab, const QStringList &paths) override;
    void ResetProjectTabs() override { m_view.ResetProjectTabs(); }
    void AddProjectTab(const QString &projectName, const QString &text, const KVN_TimeLine &timeline) override;
    void RenameProjectTab(int tab, const QString &path) override;

    // Handed out as a plain pointer; the caller does not become its owner.
    editing::IBatchManager *GetBatchManager() const override { return m_view.m_batchManager; }
    bool AddTaskToBatchList() override { return m_view.AddTaskToBatchList(); }
    int UpdateSelectedBatchTask() override { return m_view.UpdateSelectedBatchTask(); }

    void ApplyProjectTimeline(const KVN_TimeLine &timeline) override { m_view.ApplyProjectTimeline(timeline); }
    // Gives two results: the returned text and, through the reference, whether the project was
    // saved. Callers should test the flag and not the text.
    QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) override
    {
        return m_view.SaveProjectFile(path, ask, saved, memory);
    }
    void WriteProjectBackup() override { m_view.WriteProjectBackup(); }
    // The length comes back through seconds; use it only when the call returns true.
    bool MeasureDroppedMediaFile(const QString &path, double &seconds) override
    {
        return m_view.MeasureDroppedMediaFile(path, seconds);
    }

private:
    // Not owned; every method above works through it.
    CSheartailAppView &m_view;
};
