#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/HotKeyProfiles.h"

#include <vector>

class IHotKeyPageHost;
class CHotKeyListCtrl;
class CXmlConfigFile;
class QScrollArea;

namespace controls {
class CSkinButton;
class CSkinComboButton;
class CSkinStatic;
} // namespace controls

// The hotkey page of a preferences window: its built-in table, the user's profiles and the
// current keys that the window's key lookup reads. GUI thread only.
class CHotKeyDialog : public CDialogBGColor
{
public:
    CHotKeyDialog(const QString &pageKey, IPreferencesHost *host, QWidget *parent = nullptr);

    virtual bool LoadFromXML(const platform::xml::Node &options);
    virtual void SaveToXML(CXmlConfigFile &file);
    virtual void InitDefaultProfile() = 0;

    void ResetToDefaultProfile();
    void OnLanguageChanged() override;

    // Save As: a new profile of the current keys under a name asked for; false when none was made.
    bool AddProfile();
    void RemoveProfile();
    void ApplySelectedProfile();
    // Gives action i the key stored in the key editor, asking as needed.
    void AssignKey(std::size_t i);
    void OnKeyCaptured();
    void RebuildActionList();

    prefs::HotKeyProfiles &Profiles() { return m_profiles; }
    const prefs::HotKeyProfiles &Profiles() const { return m_profiles; }
    CHotKeyListCtrl *ActionList() const { return m_list; }
    controls::CSkinComboButton *ProfileSelector() const { return m_selector; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    virtual std::vector<HotKeyAction> BuildDefaultHotKeys() const = 0;

    prefs::HotKeyProfiles m_profiles;

private:
    IHotKeyPageHost *PreferencesWindow() const;
    void FillSelector();
    void SetTexts();

    controls::CSkinStatic *m_label = nullptr;
    controls::CSkinComboButton *m_selector = nullptr;
    controls::CSkinButton *m_saveAs = nullptr;
    controls::CSkinButton *m_remove = nullptr;
    QScrollArea *m_scroll = nullptr;
    CHotKeyListCtrl *m_list = nullptr;
};

// The main window's hotkey page (34 actions, key "ALL_HOTKEYS").
class CAllHotKeysDialog : public CHotKeyDialog
{
public:
    explicit CAllHotKeysDialog(IPreferencesHost *host, QWidget *parent = nullptr);
    void InitDefaultProfile() override;

protected:
    std::vector<HotKeyAction> BuildDefaultHotKeys() const override;
};

// The batch manager's hotkey page (9 actions, key "ALL_HOTKEYS_BATCHMANAGER").
class CBatchManagerHotKeysDialog : public CHotKeyDialog
{
public:
    explicit CBatchManagerHotKeysDialog(IPreferencesHost *host, QWidget *parent = nullptr);
    void InitDefaultProfile() override;

protected:
    std::vector<HotKeyAction> BuildDefaultHotKeys() const override;
};
