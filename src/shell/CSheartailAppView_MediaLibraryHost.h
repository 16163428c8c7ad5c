/*
 * Gives the media library panel its access to the view: questions about the player, the source and
 * the active tab go out through it, and the panel's requests to close, preview, index or refresh
 * come in as calls on the view. The panel thus depends on the interface alone. Most overrides
 * forward directly; the history test, the active tab's ids and the blocking of the windows work
 * something out first.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IMediaLibraryPanelHost.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/EditingTabs.h"

#include <set>
#include <vector>

// The media library panel's road into the view.
class CSheartailAppView::MediaLibraryPanelHost final : public shell::IMediaLibraryPanelHost
{
public:
    explicit MediaLibraryPanelHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetWidget() const override { return m_view.GetWidget(); }
    bool IsTabletMode() const override { return m_view.layoutState()->tablet; }
    int GetPlayingPlayer() const override { return m_view.GetPlayingPlayer(); }
    std::int32_t GetPreviewItemId() const override { return m_view.m_preview->ItemId(); }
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
        // kNoHistory is one bit of actionFlags, and history is on while that bit is clear.
        // LoadFile clears it after the first file it opens, so the answer can turn from false to
        // true within a session.
        return (m_view.m_app.GetCommandLineOptions().actionFlags & CommandLineOptions::kNoHistory) == 0;
    }
    // The editing road's steps are the view's virtuals, which test views override.
    void CloseFileBeforeAdding() override { m_view.CloseFileBeforeAdding(); }
    void ReopenLibraryItem(std::int32_t id) override { m_view.reopenLibraryItem(id); }
    bool PrepareAsfForLibrary(QString &path, bool &changed) override
    {
        return m_view.PrepareAsfForLibrary(path, changed);
    }
    void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &item) override { m_view.CreateLibraryPreviewPlayer(item); }
    void PausePreviewForSelection() override { m_view.PausePreviewForSelection(); }
    void ShowPreviewTab(const QString &path) override { m_view.ShowPreviewTab(path); }
    void AddLibraryFileToRecentFiles(const QString &path) override { m_view.AddLibraryFileToRecentFiles(path); }
    void RefreshStreamSelectionAfterIndexing() override { m_view.RefreshStreamSelectionAfterIndexing(); }
    std::set<std::int32_t> GetActiveTabItemIds() const override
    {
        // A set, so an item used twice on the active tab counts once: ids 4, 7, 4 give {4, 7}. If
        // no id list is found for the active tab, the result is empty.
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

private:
    // Not owned; the view must live longer than this host.
    CSheartailAppView &m_view;
};
