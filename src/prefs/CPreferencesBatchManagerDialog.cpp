/*
 * Gives the batch manager's preferences window a single page entry, kind 1 with template 284, and
 * builds the hotkey page for it. Stored XML nodes for that page go on to the shared hotkey loader,
 * while kinds not handled here are left to the base class on creation and ignored on loading.
 */
#include "prefs/CPreferencesBatchManagerDialog.h"

#include "prefs/CHotKeyDialog.h"

#include "core/Globals.h"

CPreferencesBatchManagerDialog::CPreferencesBatchManagerDialog(IPreferencesHost *host, QWidget *owner)
    : CCommonPreferencesDialog(host, owner)
{}

bool CPreferencesBatchManagerDialog::OnInitDialog()
{
    CCommonPreferencesDialog::OnInitDialog();
    AddPageEntry(1, 284);
    return true;
}

std::unique_ptr<CDialogBGColor> CPreferencesBatchManagerDialog::CreatePage(int kind, int templateId)
{
    if (kind == 1)
        return std::make_unique<CBatchManagerHotKeysDialog>(host());
    return CCommonPreferencesDialog::CreatePage(kind, templateId);
}

void CPreferencesBatchManagerDialog::LoadPagesFromXML(int kind, CDialogBGColor &page,
                                                      const QList<platform::xml::Node> *nodes)
{
    if (kind != 1)
        return;
    auto *hotKeys = dynamic_cast<CHotKeyDialog *>(&page);
    g_Logger << u"\tXML: LoaddialogFromXML HKdialog =" << (hotKeys ? 1 : 0) << u"\r\n";
    g_Logger << u"\tXML: LoaddialogFromXML OptList =" << (nodes ? 1 : 0) << u"\r\n";
    // Tested after the two log lines, so a page of another type still leaves a trace in the log.
    if (!hotKeys)
        return;
    if (!nodes)
        g_Logger << u"\tXML: LoaddialogFromXML DefaultHK Loaded\r\n";
    // A null nodes pointer is passed on as well; that is the case logged above as loading the
    // default hotkeys.
    LoadHotKeyPage(*hotKeys, nodes);
}
