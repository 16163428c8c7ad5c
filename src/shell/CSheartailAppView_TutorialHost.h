#pragma once

#include "shell/CSheartailAppView.h"

#include "about/ITutorialHost.h"

// The tutorial's road into the view: its texts and colour, the kind of new markers, and the
// settings it shares with the View and Control preference pages, which go through the view's own
// page records exactly as the pages' fill and apply do (each change is stored at once). GUI thread.
class CSheartailAppView::TutorialHost final : public ITutorialHost
{
public:
    explicit TutorialHost(CSheartailAppView &view) : m_view(view) {}

    QString GetText(const QString &key, const QString &defaultText) override
    {
        return m_view.GetLocalizedString(key, defaultText);
    }
    COLORREF GetMainTextColor() override { return m_view.m_options.m_clrSettings[0]; }
    int GetMarkerKind() override { return m_view.m_options.m_SwitchMarkersType; }
    void SetMarkerKind(int kind) override { m_view.SetMarkerKind(kind); }
    void SaveSettings() override { m_view.SaveSettings(); }

    bool SetShowTutorial(bool show) override
    {
        prefs::ViewPreferences page = m_view.GetViewPreferences();
        page.ShowTutorial1 = show ? 1 : 0;
        m_view.SetViewPreferences(page);
        return true;
    }
    std::optional<bool> GetCollapseCutOutIntervals() override
    {
        return m_view.GetViewPreferences().CollapseCutOutIntervals != 0;
    }
    bool SetCollapseCutOutIntervals(bool collapse) override
    {
        prefs::ViewPreferences page = m_view.GetViewPreferences();
        page.CollapseCutOutIntervals = collapse ? 1 : 0;
        m_view.SetViewPreferences(page);
        return true;
    }
    std::optional<bool> GetSyncMedialibraryAndTimeline() override
    {
        return m_view.GetControlPreferences().SyncMedialibraryAndTimeline != 0;
    }
    bool SetSyncMedialibraryAndTimeline(bool sync) override
    {
        prefs::ControlPreferences page = m_view.GetControlPreferences();
        page.SyncMedialibraryAndTimeline = sync ? 1 : 0;
        m_view.SetControlPreferences(page);
        return true;
    }

private:
    CSheartailAppView &m_view;
};
