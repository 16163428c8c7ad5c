#pragma once

#include "shell/CSheartailAppView.h"

#include "about/ITutorialHost.h"

// The tutorial's road into the view: its texts and colour, the kind of new markers, and the
// settings it shares with the View and Control preference pages, which it hands back through the
// view's page records exactly as the pages do (each change is stored at once). GUI thread.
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

    std::optional<bool> GetShowTutorial() override { return m_view.m_options.m_ShowTutorial1 != 0; }
    bool SetShowTutorial(bool show) override
    {
        return change(&prefs::ViewPreferences::m_ShowTutorial1, show, &CSheartailAppView::SetViewPreferences);
    }
    std::optional<bool> GetCollapseCutOutIntervals() override
    {
        return m_view.m_options.m_CollapseCutOutIntervals != 0;
    }
    bool SetCollapseCutOutIntervals(bool collapse) override
    {
        return change(&prefs::ViewPreferences::m_CollapseCutOutIntervals, collapse,
                      &CSheartailAppView::SetViewPreferences);
    }
    std::optional<bool> GetSyncMedialibraryAndTimeline() override
    {
        return m_view.m_options.m_SyncMedialibraryAndTimeline != 0;
    }
    bool SetSyncMedialibraryAndTimeline(bool sync) override
    {
        return change(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, sync,
                      &CSheartailAppView::SetControlPreferences);
    }

private:
    // The section's page record with the one option changed, handed back as its page hands it.
    template <class Record>
    bool change(std::int32_t Record::*option, bool on, void (CSheartailAppView::*take)(const Record &))
    {
        Record edited = m_view.m_options;
        edited.*option = on ? 1 : 0;
        (m_view.*take)(edited);
        return true;
    }

    CSheartailAppView &m_view;
};
