#pragma once

#include "shell/CSheartailAppView.h"

#include "prefs/IPreferencesHost.h"

// The preferences window's road into the view: the pages of the view's settings are filled from
// and handed back to the view's records, Import and Export go through its settings, and key names
// reach its buttons and context menu. GUI thread.
class CSheartailAppView::PreferencesHost final : public IPreferencesHost
{
public:
    explicit PreferencesHost(CSheartailAppView &view) : m_view(view) {}

    COLORREF GetMainTextColor() const override { return m_view.m_options.m_clrSettings[0]; }
    void FillPreferencesPage(int kind, CDialogBGColor &page) override;
    void ApplyPreferencesPage(int kind, CDialogBGColor &page) override;
    void LoadSettings(CSettingsStore &store, bool imported) override { m_view.LoadSettings(store, imported); }
    void SaveSettings(CSettingsStore &store) override { (void)m_view.SaveSettings(store); }
    void SetButtonHotKey(int buttonId, const QString &keyName) override;
    void OnHotKeyNamesPushed() override;
    void OnPreferredCodecsChanged() override;

private:
    CSheartailAppView &m_view;
};
