#pragma once

#include "prefs/CDialogBGColor.h"
#include "prefs/HotKeyProfiles.h"

#include <vector>

class CXmlConfigFile;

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

    prefs::HotKeyProfiles &Profiles() { return m_profiles; }
    const prefs::HotKeyProfiles &Profiles() const { return m_profiles; }

protected:
    bool OnInitDialog() override;
    virtual std::vector<HotKeyAction> BuildDefaultHotKeys() const = 0;

    prefs::HotKeyProfiles m_profiles;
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
