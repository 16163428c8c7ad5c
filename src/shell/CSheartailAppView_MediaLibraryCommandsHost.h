#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IMediaLibraryCommandsPanelHost.h"
#include "shell/MediaLibIndexationRecord.h"

#include "editing/EditingRun.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The media library commands panel's road into the view.
class CSheartailAppView::MediaLibraryCommandsHost final : public shell::IMediaLibraryCommandsPanelHost
{
public:
    explicit MediaLibraryCommandsHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    CMediaLibraryCtrlThumbnails *libraryControl() const override { return m_view.GetMediaLibraryControl(); }
    MediaLibraryItemInfo *findItemById(std::int32_t id) override { return m_view.FindMediaFileById(id); }
    void stopConfirmingRemovingUsedFiles() override
    {
        m_view.m_options.m_ConfirmDeleteFileFromTimeline = 0;
        m_view.SaveSettings();
    }
    // The view's own steps (those a test view overrides among them).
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
        (void)m_view.IndexMediaLibraryItems(indices, IndexingMode::MatchTimelines, nullptr);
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
    QString sourcePath() const override { return m_view.source().path; }
    QString componentsRegistryPath() override { return m_view.GetComponentsRegistryPath(); }
    void startIndexJob(const QString &jobPath, int fileCount) override
    {
        (void)m_view.Run().StartIndexJob(jobPath, fileCount);
    }
    MediaLibraryItemInfo *findItemByPath(const QString &path) override { return m_view.FindMediaFileByPath(path); }
    // The view's own steps (those a test view overrides among them).
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    QWidget *timelineWidget() const override { return m_view.m_slider.GetWidget(); }
    CMainFrame *mainFrame() const override { return m_view.GetMainFrame(); }
    bool isSourceLoaded() const override { return m_view.source().loaded; }
    bool isEditingPlaybackRunning() const override { return m_view.IsEditingPlaybackRunning(); }
    std::int32_t previewStreamIndex(int kind) const override { return m_view.GetPreviewStreamIndex(kind); }
    bool timelineHasAllIndexes(const KVN_TimeLine &timeline) override { return m_view.TimelineHasAllIndexes(timeline); }
    int projectTabsWidth() const override
    {
        return m_view.m_controls.m_projectTabs ? m_view.m_controls.m_projectTabs->GetTotalWidth() : 0;
    }
    void groupItemsByTab(const std::vector<std::int32_t> &items, std::map<int, std::vector<std::int32_t>> &toTabs,
                         std::vector<std::vector<std::int32_t>> &newGroups) override
    {
        m_view.GroupItemsByTab(items, toTabs, newGroups);
    }
    std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) override
    {
        return m_view.AddItemsToTimelineTabs(groups);
    }
    void switchEditingTab(int tab) override { m_view.SwitchEditingTab(tab); }
    void recalcLayout() override { m_view.RecalcLayout(); }
    void highlightActiveTabItems() override { m_view.highlightActiveTabItems(); }
    void startEmptyTimelineForCurrentTab() override { m_view.StartEmptyTimelineForCurrentTab(); }
    bool loadDroppedProject(const QString &path, const KVN_TimeLineView &markers, std::int64_t position) override
    {
        return m_view.LoadDroppedProject(path, markers, position);
    }
    void loadFile(const QString &path) override { m_view.LoadFile(path, true, true); }
    bool askSaveBeforeReplacing() override { return m_view.AskSaveBeforeReplacing(); }
    void forgetReplacingAnswer() override { m_view.ForgetReplacingAnswer(); }
    std::vector<std::int32_t> appendFilesToLibrary(const MediaFileEntries &entries) override
    {
        return m_view.AppendFilesToMediaLibrary(entries, true);
    }
    void indexLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) override
    {
        (void)m_view.IndexMediaLibraryItems(indices, mode, std::move(payload));
    }
    void librarySelectionChanged() override { m_view.OnMediaLibrarySelChanged(); }

private:
    CSheartailAppView &m_view;
};
