#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ISavePanelHost.h"

// What the saving panel needs of the view.
class CSheartailAppView::SaveHost final : public shell::ISavePanelHost
{
public:
    explicit SaveHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *Widget() const override;
    const shell::CommandContext &CommandState() const override { return m_view.commandContext(); }
    void ChangeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    void SetBatchAutoFileNaming(bool on) override;
    const COutputFilesMaskDlg *OutputFilesPage() const override;
    void SaveBackups() override;
    ISliderControl *TimelineControl() const override;
    bool PauseBeforeRun() override;
    bool IsFrameAccuracyModeOn() const override;
    QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag) override;
    bool SetOutputFileName(QString &name) override;
    std::uint32_t GetTrackFlagsFromOptions() const override;
    void GetTimelineClips(std::vector<editing::TimelineFile> &files) override;
    void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) override;
    void AddCompanionOutputs(KVN_TimeLine &timeline) override;
    void ShowSlicingDialog() override;
    void ShowNoTimeIntervalWarning() override;
    bool IsMpegItem(const MediaLibraryItemInfo &item) const override;
    QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) override;

private:
    CSheartailAppView &m_view;
};
