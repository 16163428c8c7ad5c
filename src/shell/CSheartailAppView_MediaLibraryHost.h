#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IMediaLibraryPanelHost.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/EditingTabs.h"

#include <set>

// The media library panel's road into the view.
class CSheartailAppView::MediaLibraryPanelHost final : public shell::IMediaLibraryPanelHost
{
public:
    explicit MediaLibraryPanelHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetWidget() const override { return m_view.GetWidget(); }
    platform::ui::WindowHandle GetWindowHandle() const override { return m_view.GetSafeHwnd(); }
    bool IsTabletMode() const override { return m_view.layoutState()->tablet; }
    int GetPlayingPlayer() const override { return m_view.GetPlayingPlayer(); }
    std::int32_t GetPreviewItemId() const override { return m_view.m_preview->ItemId(); }
    QString GetLocalizedString(const QString &key, const QString &defaultText) override
    {
        return m_view.GetLocalizedString(key, defaultText);
    }
    platform::ui::Menu *GetLibraryMenu() const override { return m_view.m_controls.m_mediaLibraryMenu.get(); }
    void ShowCommandStates(platform::ui::Menu &popup, const shell::CommandStateChange &change) override
    {
        m_view.showCommandStates(popup, change);
    }
    QString GetSourcePath() const override { return m_view.source().path; }
    bool IsSourceLoaded() const override { return m_view.source().loaded; }
    bool AskSaveBeforeReplacing() override { return m_view.AskSaveBeforeReplacing(); }
    void ForgetReplacingAnswer() override { m_view.ForgetReplacingAnswer(); }
    void DiscardReplacedProject() override { m_view.DiscardReplacedProject(); }
    bool IsHistoryOn() const override
    {
        return (m_view.m_app.GetCommandLineOptions().actionFlags & CommandLineOptions::kNoHistory) == 0;
    }
    // The editing road's steps are the view's virtuals, which test views override.
    void CloseFileBeforeAdding() override { m_view.CloseFileBeforeAdding(); }
    bool PrepareAsfForLibrary(QString &path, bool &changed) override
    {
        return m_view.PrepareAsfForLibrary(path, changed);
    }
    void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item) override { m_view.CreateLibraryPreviewPlayer(item); }
    void PausePreviewForSelection() override { m_view.PausePreviewForSelection(); }
    void ShowPreviewTab(const QString &path) override { m_view.ShowPreviewTab(path); }
    void AddLibraryFileToRecentFiles(const QString &path) override { m_view.AddLibraryFileToRecentFiles(path); }
    void RefreshStreamSelectionAfterIndexing() override { m_view.RefreshStreamSelectionAfterIndexing(); }
    int GetCameraTabIndex() const override { return m_view.GetCameraTabIndex(); }
    void SelectCameraTab(int index) override
    {
        if (m_view.m_controls.m_cameraSwitch)
            m_view.m_controls.m_cameraSwitch->SetCurSel(index);
    }
    std::set<std::int32_t> GetActiveTabItemIds() const override
    {
        std::set<std::int32_t> ids;
        if (const std::vector<std::int32_t> *tab =
                m_view.m_tabsPanel->tabs().FindItemIds(m_view.m_tabsPanel->tabs().ActiveTabId()))
            ids.insert(tab->begin(), tab->end());
        return ids;
    }
    void EnableIndexMpegItem(bool enable) override { m_view.EnableIndexMPEG2Item(enable); }
    void BlockUiForIndexing() override
    {
        // Once: a second greying would record the already greyed states as the ones to give back.
        if (m_view.m_windowsBlockedByIndexing.empty())
            m_view.DisableChildWindowsForIndexing();
    }
    void UpdateMediaLibraryPanel() override { m_view.UpdateMediaLibraryPanel(); }
    bool IsOnPaneSplitter(QPoint globalPoint) const override
    {
        return m_view.m_libraryCommands->isOnSplitter(globalPoint);
    }
    void ForwardMouseToView(UINT message, WPARAM keys, QPoint globalPoint) override
    {
        m_view.m_libraryCommands->forwardMouse(message, keys, globalPoint);
    }
    void RemoveMediaLibraryItems(const std::vector<int> &) override
    {
        m_view.m_libraryCommands->removeSelectedItemsByKey();
    }
    void MoveMediaLibraryItem(std::int32_t targetId, std::int32_t movedId, bool after) override
    {
        m_view.MoveMediaLibraryItem(targetId, movedId, after);
    }

private:
    CSheartailAppView &m_view;
};
