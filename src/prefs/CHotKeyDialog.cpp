#include "prefs/CHotKeyDialog.h"

#include "prefs/HotKeyTables.h"

namespace {
constexpr int kHotKeyPageTemplate = 284;
} // namespace

CHotKeyDialog::CHotKeyDialog(const QString &pageKey, IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(kHotKeyPageTemplate, 1, host, parent), m_profiles(pageKey)
{}

bool CHotKeyDialog::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    InitDefaultProfile();
    m_profiles.FillProfileList();
    return true;
}

bool CHotKeyDialog::LoadFromXML(const platform::xml::Node &options)
{
    return m_profiles.LoadFromXML(options);
}

void CHotKeyDialog::SaveToXML(CXmlConfigFile &file)
{
    m_profiles.SaveToXML(file);
}

void CHotKeyDialog::ResetToDefaultProfile()
{
    m_profiles.ResetToDefaultProfile();
}

void CHotKeyDialog::OnLanguageChanged()
{
    m_profiles.RefreshActionNames(BuildDefaultHotKeys());
    m_profiles.FillProfileList();
    if (QWidget *w = GetWidget())
        w->update();
}

CAllHotKeysDialog::CAllHotKeysDialog(IPreferencesHost *host, QWidget *parent)
    : CHotKeyDialog(prefs::kAllHotKeysKey, host, parent)
{}

void CAllHotKeysDialog::InitDefaultProfile()
{
    m_profiles.InitDefaultProfile(BuildDefaultHotKeys());
}

std::vector<HotKeyAction> CAllHotKeysDialog::BuildDefaultHotKeys() const
{
    return prefs::BuildMainDefaultHotKeys();
}

CBatchManagerHotKeysDialog::CBatchManagerHotKeysDialog(IPreferencesHost *host, QWidget *parent)
    : CHotKeyDialog(prefs::kBatchManagerHotKeysKey, host, parent)
{}

void CBatchManagerHotKeysDialog::InitDefaultProfile()
{
    m_profiles.InitDefaultProfile(BuildDefaultHotKeys());
}

std::vector<HotKeyAction> CBatchManagerHotKeysDialog::BuildDefaultHotKeys() const
{
    return prefs::BuildBatchManagerDefaultHotKeys();
}
