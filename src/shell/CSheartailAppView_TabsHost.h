#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IEditingTabsPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "editing/MarkerEditor.h"

// The editing tabs panel's road into the view.
class CSheartailAppView::TabsHost final : public shell::IEditingTabsPanelHost
{
public:
    explicit TabsHost(CSheartailAppView &view) : m_view(view) {}
    controls::CSkinProjectTab *projectTabs() const override { return m_view.m_controls.m_projectTabs.get(); }
    const shell::LoadedSource &source() const override { return m_view.source(); }
    void markSourceUnloaded() override { m_view.m_sourceLoader->SetLoaded(false); }
    bool refuseWhileSourceChanges(const char *operation) const override
    {
        return m_view.refuseWhileSourceChanges(operation);
    }
    void activateEditingTab(int tab) override { m_view.ActivateEditingTab(tab); }
    void closeStreamSelection() override { m_view.CloseStreamSelection(); }
    void recalcLayout() override { m_view.RecalcLayout(); }
    platform::ui::Menu *editMenu() const override { return m_view.frameSubMenu(1); }
    bool buildTimelinesFromEditor(KVN_TimeLines &root) override { return m_view.BuildTimelinesFromEditor(root); }
    QString tabTimelineText(int tab) const override { return m_view.GetTabTimelineText(tab); }
    void closeCurrentSource() override { m_view.CloseCurrentSource(); }
    void resetTimeline() override { m_view.ResetTimeline(); }
    int loadMediaFile(const QString &path) override { return m_view.LoadMediaFile(path, QString()); }
    std::vector<int> addItemsToTimelineTabs(const std::vector<std::vector<std::int32_t>> &groups) override
    {
        return m_view.AddItemsToTimelineTabs(groups);
    }
    void invalidate() override { m_view.Invalidate(); }
    std::int32_t previewItemId() const override;
    void createPreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items) override
    {
        m_view.CreatePreviewPlayer(items);
    }
    void destroyPreviewPlayer() override { m_view.DestroyPreviewPlayer(); }
    void savePreviewTabState() override { m_view.SavePreviewTabState(); }
    std::int32_t previewStreamIndex(int kind) const override { return m_view.GetPreviewStreamIndex(kind); }
    void updateVideoPanelButtons() override { m_view.UpdateVideoPanelButtons(); }
    void updateCameraSwitchButtons() override { m_view.UpdateCameraSwitchButtons(); }
    void destroyCameraExtraView() override;
    void eraseAllSettings() override { m_view.EraseAllSettings(); }
    const MediaLibraryItemInfo *findMediaFile(std::int32_t id) override { return m_view.FindMediaFileById(id); }
    const medialib::MediaFileList &mediaFiles() const override { return m_view.mediaLibraryItems(); }
    void highlightActiveTabItems() override { m_view.highlightActiveTabItems(); }
    void forgetStreamChoices() override { m_view.m_streamChoices.reset(); }
    void buildStreamSelection(const MediaLibraryItemInfo &item) override { m_view.BuildStreamSelection(item, false); }
    CDialogStreamSelection *streamSelection() const override { return m_view.GetStreamSelection(); }
    void updatePreviewStreamCache() override { m_view.updatePreviewStreamCache(); }

private:
    CSheartailAppView &m_view;
};
