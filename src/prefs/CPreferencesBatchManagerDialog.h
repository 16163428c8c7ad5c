#pragma once

#include "prefs/CCommonPreferencesDialog.h"

// The batch manager's preferences window: its hotkey page only, settings file
// "config_batchManager.xml". GUI thread only.
class CPreferencesBatchManagerDialog : public CCommonPreferencesDialog
{
public:
    CPreferencesBatchManagerDialog(IPreferencesHost *host, QWidget *owner);

protected:
    bool OnInitDialog() override;
    std::unique_ptr<CDialogBGColor> CreatePage(int kind, int templateId) override;
    void LoadPagesFromXML(int kind, CDialogBGColor &page, const QList<platform::xml::Node> *nodes) override;
};
