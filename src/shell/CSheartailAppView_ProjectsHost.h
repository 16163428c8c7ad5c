/*
 * Lets the projects panel work on the view through two interfaces, one for what it asks of its
 * host and one for the steps of opening and saving. Some calls make a full circle: the panel calls
 * a step here, the host calls the view, and the view hands it back to the panel. The host holds
 * nothing but the reference to the view, which must outlive it. Pointers it returns stay the
 * property of their owners.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IProjectSteps.h"
#include "shell/panels/IProjectsPanelHost.h"
#include "shell/panels/ProjectsPanel.h"
#include "editing/JobBuilder.h"

// The view as the projects panel's host and as the steps it goes through: each call goes to the
// view, its overridable steps through their virtual methods.
class CSheartailAppView::ProjectsHost final : public shell::IProjectsPanelHost, public shell::IProjectSteps
{
public:
    explicit ProjectsHost(CSheartailAppView &view) : m_view(view) {}

    QWidget *GetWidget() const override { return m_view.GetWidget(); }
    QWidget *GetMainFrameWindow() const override;
    void ChangeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    const shell::CommandContext &CommandState() const override { return m_view.commandContext(); }
    void LoadFile(const QString &path, bool ask, bool recent) override { m_view.LoadFile(path, ask, recent); }
    void AddToRecentFileList(const QString &path) override { m_view.m_app.AddToRecentFileList(path); }
    QString GetDefaultProjectFileName() const override { return m_view.GetDefaultProjectFileName(); }

    void CloseCurrentSource() override { m_view.CloseCurrentSource(); }
    // Clearing the changes in this question only sets a mark. The old project stays modified, with
    // its backups in place, until DiscardReplacedProject() acts on the mark, so the two calls
    // belong together in that order.
    bool AskSaveBeforeReplacing() override { return m_view.AskSaveBeforeReplacing(); }
    void ForgetReplacingAnswer() override { m_view.ForgetReplacingAnswer(); }
    void DiscardReplacedProject() override { m_view.DiscardReplacedProject(); }
    void ResetForNextFile() override { m_view.ResetForNextFile(); }
    // The option is cleared before the refresh, so the command states are worked out from the new
    // value. Unlike the menu's toggle, this does not save the settings.
    void StopTimeSwitchWarnings() override
    {
        m_view.m_options.m_ShowTimeSwitchWarnings1 = 0;
        m_view.refreshCommandStates();
    }
    void SetCurrentAccuracyMode(std::int32_t mode) override { m_view.m_currentAccuracyMode = mode; }
    bool IsFrameAccuracyModeOn() const override { return m_view.IsFrameAccuracyModeOn(); }
    int LoadProjectSource(const QString &path) override { return m_view.LoadProjectSource(path); }
    // This only raises the mark; the host offers no call that takes it back.
    void SetPreviewProjectLoaded() override { m_view.m_previewProjectLoaded = true; }
    void UpdateMediaLibraryPanel() override { m_view.UpdateMediaLibraryPanel(); }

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

    // The pointer is borrowed and can be null, as the view's own checks before using it show.
    editing::IBatchManager *GetBatchManager() const override { return m_view.m_batchManager; }
    std::shared_ptr<void> RestoringStreamChoicesOf(int slot, const KVN_TimeLine &timeline) override;
    // The selection is closed before the refresh, so it is built again from nothing and keeps no
    // part of its former state.
    void RebuildStreamSelection() override
    {
        m_view.CloseStreamSelection();
        m_view.RefreshStreamSelection();
    }

    // This goes through the view and not straight back to the panel, so a view that overrides the
    // step also changes what the panel does. The same holds for the three steps that follow.
    void ApplyProjectTimeline(const KVN_TimeLine &timeline) override { m_view.ApplyProjectTimeline(timeline); }
    QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) override
    {
        return m_view.SaveProjectFile(path, ask, saved, memory);
    }
    void WriteProjectBackup() override { m_view.WriteProjectBackup(); }
    bool MeasureDroppedMediaFile(const QString &path, double &seconds) override
    {
        return m_view.MeasureDroppedMediaFile(path, seconds);
    }

private:
    CSheartailAppView &m_view;
};
