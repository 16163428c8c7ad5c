/*
 * Joins two interfaces in one object, so the editing tabs panel can both ask the view for what it
 * needs and run the steps of a tab switch. Calls go on to the view, which does the work; the
 * adapter keeps no state beyond its view reference. The teardown of the extra camera window is
 * defined with the view's tab code.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IEditingTabsPanelHost.h"
#include "shell/panels/IEditingTabsSteps.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "editing/MarkerEditor.h"

// The editing tabs panel's road into the view, and the view's steps a tab switch takes.
class CSheartailAppView::TabsHost final : public shell::IEditingTabsPanelHost, public shell::IEditingTabsSteps
{
public:
    // The view is held by reference and not owned, so it must outlive this object.
    explicit TabsHost(CSheartailAppView &view) : m_view(view) {}
    void activateEditingTab(int tab) override { m_view.ActivateEditingTab(tab); }
    void closeStreamSelection() override { m_view.CloseStreamSelection(); }
    void recalcLayout() override { m_view.RecalcLayout(); }
    platform::ui::Menu *editMenu() const override { return m_view.frameSubMenu(1); }
    void showActiveTabHistory() override { m_view.RefreshHistoryList(); }
    void closeCurrentSource() override { m_view.CloseCurrentSource(); }
    void resetTimeline() override { m_view.ResetTimeline(); }
    int loadMediaFile(const QString &path) override { return m_view.LoadMediaFile(path, QString()); }
    void followLoadedTimeline() override
    {
        // The control supplies the position to follow from, so nothing happens while there is no
        // timeline control.
        if (const ISliderControl *control = m_view.TimelineControl())
            m_view.followChangedFiles(control->GetPosition());
    }
    QString defaultTabName() override { return m_view.GetDefaultTabName(); }
    QString timelineTextForItems(const std::vector<std::int32_t> &ids) override
    {
        return m_view.BuildTimelineXmlForItems(ids);
    }
    void invalidate() override { m_view.Invalidate(); }
    void createPreviewPlayer(const std::vector<const MediaLibraryItemInfo *> &items) override
    {
        m_view.CreatePreviewPlayer(items);
    }
    void destroyPreviewPlayer() override { m_view.DestroyPreviewPlayer(); }
    void updateCameraSwitchButtons() override { m_view.UpdateCameraSwitchButtons(); }
    void destroyCameraExtraView() override;
    void eraseAllSettings() override { m_view.EraseAllSettings(); }

private:
    CSheartailAppView &m_view;
};
