#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ISavePanelHost.h"
#include "shell/panels/ISaveSteps.h"

// What the saving panel needs of the view, and the view's steps it goes through: each call goes to
// the view, its overridable steps through their virtual methods.
class CSheartailAppView::SaveHost final : public shell::ISavePanelHost, public shell::ISaveSteps
{
public:
    explicit SaveHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *Widget() const override;
    const shell::CommandContext &CommandState() const override { return m_view.commandContext(); }
    void ChangeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    void SetBatchAutoFileNaming(bool on) override;
    const COutputFilesMaskDlg *OutputFilesPage() const override;
    void SaveBackups() override;
    bool IsEditingPlayback() const override { return m_view.IsEditingPlaybackRunning(); }

    // ---- ISaveSteps ----
    ISliderControl *TimelineControl() const override;
    bool PauseBeforeRun() override;
    QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag) override;
    bool SetOutputFileName(QString &name) override;
    void ShowNoTimeIntervalWarning() override;
    bool IsMpegItem(const MediaLibraryItemInfo &item) const override;
    QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) override;

private:
    CSheartailAppView &m_view;
};
