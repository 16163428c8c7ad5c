/*
 * Supplies the main preferences window with its pages. A table of kinds and template ids fills the
 * page list at start, and the kind then selects the page class, its title and the way its settings
 * are saved and loaded. The Output Files page reads and writes its own XML, the View and Control
 * pages leave just an empty options element, and the remaining kinds fall through to the common
 * base class.
 */
#include "prefs/CPreferencesDialog.h"

#include "prefs/CAudioCurveSettingsDlg.h"
#include "prefs/CControlPreferencesDlg.h"
#include "prefs/CGifExportSettingsDlg.h"
#include "prefs/CHotKeyDialog.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "prefs/CPlaybackSettingsDialog.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "prefs/CViewPreferencesDlg.h"

#include "core/CXmlConfigFile.h"
#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"

namespace {

// One entry of the page list. The kind drives the choices in this class, while the template id is
// what GetPage looks a page up by, so both numbers must agree with the constants of the page
// class.
struct PageRow
{
    int kind;
    int templateId;
};

// The pages in list order.
constexpr PageRow kPages[] = {{1, 284}, {2, 320}, {3, 464}, {4, 404}, {5, 416}, {6, 423}, {7, 424}, {10, 508}};

} // namespace

namespace prefs {

// The returned node is not needed: the lookup, with its last argument true, is made for its effect
// of having the element in the file.
void WriteBarePageElement(CXmlConfigFile &file, const QString &pageKey)
{
    file.FindNodeByAttribute(QStringLiteral("preferences/options"), QStringLiteral("type"), pageKey, true);
}

} // namespace prefs

CPreferencesDialog::CPreferencesDialog(IPreferencesHost *host, QWidget *owner) : CCommonPreferencesDialog(host, owner)
{}

bool CPreferencesDialog::OnInitDialog()
{
    CCommonPreferencesDialog::OnInitDialog();
    // Adds entries only; the page objects come from CreatePage. The kinds are not contiguous, as
    // 10 follows 7, so a kind must not be used as an index into the table.
    for (const PageRow &row : kPages)
        AddPageEntry(row.kind, row.templateId);
    return true;
}

// Maps a kind to its page object, which the caller then owns. A new page needs a row in kPages and
// a branch here, and also a title in PageTitle; without the branch its kind goes to the base
// class.
std::unique_ptr<CDialogBGColor> CPreferencesDialog::CreatePage(int kind, int templateId)
{
    if (kind == 1)
        return std::make_unique<CAllHotKeysDialog>(host());
    if (kind == CSmartTrimmingDlg::kKind)
        return std::make_unique<CSmartTrimmingDlg>(host());
    if (kind == CPlaybackSettingsDialog::kKind)
        return std::make_unique<CPlaybackSettingsDialog>(host());
    if (kind == CAudioCurveSettingsDlg::kKind)
        return std::make_unique<CAudioCurveSettingsDlg>(host());
    if (kind == COutputFilesMaskDlg::kKind)
        return std::make_unique<COutputFilesMaskDlg>(host());
    if (kind == CViewPreferencesDlg::kKind)
        return std::make_unique<CViewPreferencesDlg>(host());
    if (kind == CControlPreferencesDlg::kKind)
        return std::make_unique<CControlPreferencesDlg>(host());
    if (kind == CGifExportSettingsDlg::kKind)
        return std::make_unique<CGifExportSettingsDlg>(host());
    return CCommonPreferencesDialog::CreatePage(kind, templateId);
}

// Saves one page according to its kind. Kinds without a case of their own, such as the hotkey
// page's kind 1, are written by the base class.
void CPreferencesDialog::SavePagesToXML(CXmlConfigFile &file, int kind, CDialogBGColor &page)
{
    switch (kind) {
    case CViewPreferencesDlg::kKind:
        prefs::WriteBarePageElement(file, QStringLiteral("VIEW_PREFERENCES"));
        break;
    case CControlPreferencesDlg::kKind:
        prefs::WriteBarePageElement(file, QStringLiteral("CONTROL_PREFERENCES"));
        break;
    case COutputFilesMaskDlg::kKind:
        // A page of another type under this kind writes nothing.
        if (auto *outputFiles = dynamic_cast<COutputFilesMaskDlg *>(&page))
            outputFiles->SaveToXML(file);
        break;
    default:
        CCommonPreferencesDialog::SavePagesToXML(file, kind, page);
        break;
    }
}

void CPreferencesDialog::LoadPagesFromXML(int kind, CDialogBGColor &page, const QList<platform::xml::Node> *nodes)
{
    // Null both for another kind and for a page that is not of the expected type; either way the
    // base class does the loading.
    auto *outputFiles = kind == COutputFilesMaskDlg::kKind ? dynamic_cast<COutputFilesMaskDlg *>(&page) : nullptr;
    if (!outputFiles) {
        CCommonPreferencesDialog::LoadPagesFromXML(kind, page, nodes);
        return;
    }
    // Without its element the page keeps its values.
    if (!nodes)
        return;
    // The first element whose type attribute equals the page key is loaded and ends the search, so
    // later duplicates are ignored. If none matches, the page is left as it was, just as with null
    // nodes.
    for (const platform::xml::Node &node : *nodes) {
        if (node.isElement() && node.attribute(QStringLiteral("type")) == COutputFilesMaskDlg::PageKey()) {
            outputFiles->LoadFromXML(node);
            return;
        }
    }
}

// True for the Output Files page alone, the one page that this class saves and loads through the
// page's own methods.
bool CPreferencesDialog::PageKeepsSettingsInWindow(int kind) const
{
    return kind == COutputFilesMaskDlg::kKind;
}

COutputFilesMaskDlg *CPreferencesDialog::GetOutputFilesPage()
{
    // The lookup goes by template id, not by kind. The cast turns a null page into null, so
    // callers must test the result.
    return dynamic_cast<COutputFilesMaskDlg *>(GetPage(COutputFilesMaskDlg::kTemplateId));
}

QString CPreferencesDialog::PageTitle(int kind) const
{
    switch (kind) {
    case CSmartTrimmingDlg::kKind:
        return GetLocalizedString("spl_smart_mode_settings", "Smart Mode Settings");
    case CPlaybackSettingsDialog::kKind:
        return GetLocalizedString("spl_playback_settings", "Playback Settings");
    case CAudioCurveSettingsDlg::kKind:
        return GetLocalizedString("spl_audio_curve", "Audio Waveform");
    case COutputFilesMaskDlg::kKind:
        return GetLocalizedString("spl_ouput_files_settings", "Output Files Settings");
    case CViewPreferencesDlg::kKind:
        return GetLocalizedString("spl_view", "View");
    case CControlPreferencesDlg::kKind:
        return GetLocalizedString("spl_control", "Control");
    case CGifExportSettingsDlg::kKind:
        return GetLocalizedString("spl_gif_export_settings", "GIF Export Settings");
    default:
        return CCommonPreferencesDialog::PageTitle(kind);
    }
}
