#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IMediaLibraryCommandsPanelHost.h"

#include "editing/EditingRun.h"

// The media library commands panel's road into the view.
class CSheartailAppView::MediaLibraryCommandsHost final : public shell::IMediaLibraryCommandsPanelHost
{
public:
    explicit MediaLibraryCommandsHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    CMediaLibraryCtrlThumbnails *libraryControl() const override { return m_view.GetMediaLibraryControl(); }
    medialib::MediaFileList &libraryItems() const override { return m_view.mediaLibraryItems(); }
    MediaLibraryItemInfo *findItemById(std::int32_t id) override { return m_view.FindMediaFileById(id); }
    shell::EditingTabs &tabs() override { return m_view.m_tabsPanel->tabs(); }
    bool isSyncWithTimelineOn() const override { return m_view.m_options.m_SyncMedialibraryAndTimeline != 0; }
    bool confirmsRemovingUsedFiles() const override { return m_view.m_options.m_ConfirmDeleteFileFromTimeline != 0; }
    void stopConfirmingRemovingUsedFiles() override
    {
        m_view.m_options.m_ConfirmDeleteFileFromTimeline = 0;
        m_view.SaveSettings();
    }
    // The view's virtuals, which test views override.
    void dropAllItemsToTimeline() override { m_view.DropAllMediaLibraryItemsToTimeline(); }
    void showFileInExplorer(const QString &path) override { m_view.ShowFileInExplorer(path); }
    void closeEditForEmptyLibrary() override;
    void removeFilesFromTimelines(const QStringList &paths) override
    {
        m_view.RemoveItemsFromTimelines(paths);
        m_view.RemoveFilesFromTabTimelines(paths);
        m_view.RemoveFilesFromEditedTimeline(paths);
    }
    void updateLibraryButtons() override { m_view.UpdateMediaLibraryButtons(); }
    void indexItems(const std::vector<int> &indices) override
    {
        (void)m_view.IndexMediaLibraryItems(indices, 3, nullptr);
    }
    void copyTextToClipboard(const QString &text) override { (void)m_view.CopyTextToClipboard(text); }
    bool isOnLibrarySplitter(QPoint viewPoint) const override
    {
        return m_view.HitTestMediaLibraryWidthSplitter(viewPoint) ||
               m_view.HitTestMediaLibraryHeightSplitter(viewPoint);
    }
    void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        (void)m_view.SendMessage(message, wParam, lParam);
    }
    QString sourcePath() const override { return m_view.m_source.path; }
    QString componentsRegistryPath() override { return m_view.GetComponentsRegistryPath(); }
    void startIndexJob(const QString &jobPath, int fileCount) override
    {
        (void)m_view.Run().StartIndexJob(jobPath, fileCount);
    }

private:
    CSheartailAppView &m_view;
};
