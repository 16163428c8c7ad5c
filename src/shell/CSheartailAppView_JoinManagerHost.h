#pragma once

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppView.h"
#include "shell/EngineErrorStore.h"
#include "shell/IMainFrameView.h"

#include "editing/EditingRun.h"
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "tasks/IJoinManagerHost.h"

#include <QString>

// The join manager's road into the view. The error-store calls come from the engine's threads and
// stay in the host's own store; the view's run tells the error on the GUI thread.
class CSheartailAppView::JoinManagerHost final : public tasks::IJoinManagerHost
{
public:
    explicit JoinManagerHost(CSheartailAppView &view) : m_view(view) {}

    void ClearEngineError() override { m_error.Clear(); }
    void StoreEngineError(std::int32_t code, const QString &text) override { m_error.Store(code, text); }
    std::int32_t GetLastEngineError() override { return m_error.Code(); }
    void ReportEngineError(QWidget *owner) override { m_error.Report(m_view.Run(), owner ? owner : m_view.GetWidget()); }
    // A join never closes the program after it: the flag only asks for the log line.
    void OnFinishOperation(QWidget *owner, int flags) override { m_view.Run().OnFinishOperation(owner, flags != 0); }
    void SaveBackups() override { m_view.SaveBackups(); }
    bool ResolveMissingSources(KVN_TimeLine &timeline, QWidget *owner) override
    {
        return m_view.ResolveMissingSources(&timeline, owner);
    }
    QString GetOutputFolder(const QString &sourcePath) override
    {
        QString folder = m_view.GetOutputFolder(sourcePath);
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        return folder;
    }
    tasks::JoinRunOptions GetJoinOptions() override
    {
        tasks::JoinRunOptions options;
        options.paddingOnMpegTs = m_view.m_options.m_PaddingOnMpegTS != 0;
        options.hintRtp = m_view.m_options.m_HintRTPOption1;
        options.keepMpegTsInfo = m_view.m_options.m_KeepMPEGTSInfo != 0;
        options.keepMpegClosedCaptions = m_view.m_options.m_KeepMPEGClosedCaptions != 0;
        return options;
    }
    QString GetLanguageFilePath() override { return m_view.m_app.GetLanguageFilePath(); }
    bool IsAutoBackupEnabled() override { return m_view.IsAutoBackupEnabled(); }
    QString GetBackupFolder() override { return m_view.GetBackupFolder(); }
    void AddToRecentFileList(const QString &path) override { m_view.m_app.AddToRecentFileList(path); }
    bool AskSaveJoinListChanges() override { return m_view.AskSaveJoinListChanges(); }
    // As a file dropped on the main window.
    void OpenInEditor(const QString &path) override
    {
        CMainFrame *frame = m_view.GetMainFrame();
        if (!frame)
            return;
        frame->ClearDroppedFiles();
        frame->AddDroppedFile(path);
        m_view.PostMessage(WM_APPVIEW_FILES_DROPPED, 0, 0);
    }
    void OnJoinerCmd(int wParam, int lParam) override
    {
        m_view.OnJoinerCmd(static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }

private:
    CSheartailAppView &m_view;
    shell::EngineErrorStore m_error;
};
