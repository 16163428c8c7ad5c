#pragma once

#include "prefs/CCommonPreferencesDialog.h"

class COutputFilesMaskDlg;

// The main view's preferences window: eight pages, settings file "config.xml". GUI thread only.
class CPreferencesDialog : public CCommonPreferencesDialog
{
public:
    CPreferencesDialog(IPreferencesHost *host, QWidget *owner);

    // The Output Files page, or null before the window is made.
    COutputFilesMaskDlg *GetOutputFilesPage();

protected:
    bool OnInitDialog() override;
    std::unique_ptr<CDialogBGColor> CreatePage(int kind, int templateId) override;
    void SavePagesToXML(CXmlConfigFile &file, int kind, CDialogBGColor &page) override;
    void LoadPagesFromXML(int kind, CDialogBGColor &page, const QList<platform::xml::Node> *nodes) override;
    QString PageTitle(int kind) const override;
    bool PageKeepsSettingsInWindow(int kind) const override;
};

namespace prefs {
// Makes sure the options element of a page key exists under preferences; writes nothing else.
void WriteBarePageElement(CXmlConfigFile &file, const QString &pageKey);
} // namespace prefs
