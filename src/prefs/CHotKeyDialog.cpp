/*
 * Shows a page of hotkey profiles and lets the user add, remove, select and edit them. The state
 * lives in m_profiles; the selector and the action list are copies of it that FillSelector and
 * RebuildActionList refill after a change. A captured key travels from the key editor as
 * WM_COMMAND to WindowProc, then through OnKeyCaptured to AssignKey, which may ask questions
 * before it stores the key. Each rebuild of the list also tells the preferences window, if there
 * is one, to push its action key names. Two subclasses supply the built-in key tables.
 */
#include "prefs/CHotKeyDialog.h"

#include "prefs/IHotKeyPageHost.h"
#include "prefs/CHotKeyListCtrl.h"
#include "prefs/CHotKeyWnd.h"
#include "prefs/CProfileNameDialog.h"
#include "prefs/HotKeyTables.h"
#include "prefs/IPreferencesHost.h"
#include "prefs/PrefsIds.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinComboButton.h"
#include "controls/CSkinScrollBar.h"
#include "controls/CSkinStatic.h"
#include "core/FileNameUtils.h"
#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

#include <QPalette>
#include <QScrollArea>

#include <map>

using namespace platform::ui;

namespace {

constexpr COLORREF kButtonCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kButtonDisabledCaptionColor = RGB(128, 128, 128);

QString ProductName()
{
    return QString::fromUtf16(kProductName);
}

// Normal, hover and pressed share one colour, so the caption changes only when the button is
// disabled.
void CaptionColours(controls::CSkinButton &button)
{
    button.SetTextColor(kButtonCaptionColor);
    button.SetHoverTextColor(kButtonCaptionColor);
    button.SetPressedTextColor(kButtonCaptionColor);
    button.SetDisabledTextColor(kButtonDisabledCaptionColor);
}

} // namespace

// The profiles are ready from construction on, so they can be initialised and loaded before
// OnInitDialog creates a control. The refill methods check for missing controls for that reason.
CHotKeyDialog::CHotKeyDialog(const QString &pageKey, IPreferencesHost *host, QWidget *parent)
    : CDialogBGColor(prefs::hotKeyPage::kTemplateId, 1, host, parent), m_profiles(pageKey)
{}

bool CHotKeyDialog::OnInitDialog()
{
    CDialogBGColor::OnInitDialog();
    QWidget *w = GetWidget();
    const COLORREF textColor = host() ? host()->GetMainTextColor() : kButtonCaptionColor;

    m_selector = new controls::CSkinComboButton(w);
    // QRect built from two corners includes both, so the button is 263 - 16 + 1 = 248 wide and 55
    // - 26 + 1 = 30 high.
    m_selector->Create(QString(), QRect(QPoint(16, 26), QPoint(263, 55)), prefs::hotKeyPage::kSelectorId);
    m_selector->SetBitmap(582);
    const LOGFONTW font12 = MakeLogFont(QStringLiteral("Arial"), -12);
    m_selector->SetListColors(textColor, textColor, RGB(52, 94, 190), RGB(26, 26, 26), RGB(46, 46, 46));
    m_selector->SetListItemBorder(false);
    m_selector->SetListItemHeight(30);
    m_selector->SetListFont(font12);
    m_selector->SetFont(&font12);
    // A top margin would push the caption out of the 30-pixel button: the right one clears the arrow.
    m_selector->SetTextMargins(33, -1, 33, -1);
    m_selector->SetTextAlign(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CaptionColours(*m_selector);

    m_label = new controls::CSkinStatic(w);
    m_label->Create(QString(), QRect(16, 5, 504, 16), prefs::hotKeyPage::kProfileLabelId);
    const LOGFONTW bold12 = MakeLogFont(QStringLiteral("Arial"), -12, FW_BOLD);
    m_label->SetFont(&bold12);
    m_label->SetTextColor(textColor);
    m_label->SetBkColor(RGB(49, 49, 49), false);

    m_scroll = new QScrollArea(w);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setGeometry(16, 72, 504, 403);
    // The list takes the viewport's width, and its minimum height, which grows with each row, is
    // what makes the area scroll instead of squeezing the rows.
    m_scroll->setWidgetResizable(true);
    // Below the last row the list shows the page's colour.
    QPalette palette = m_scroll->viewport()->palette();
    palette.setColor(QPalette::Window, ColorFromRef(RGB(49, 49, 49)));
    m_scroll->viewport()->setPalette(palette);
    m_scroll->viewport()->setAutoFillBackground(true);
    // Created without a parent because setWidget below makes the scroll area its owner. That also
    // places the list inside the viewport, so this page is not its direct parent.
    m_list = new CHotKeyListCtrl;
    m_list->SetClearButtonBitmap(412);
    m_list->SetTextColor(textColor);
    SetControlIdOf(m_list, prefs::hotKeyPage::kActionListId);
    m_scroll->setWidget(m_list);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls::AttachSkinScrollBars(m_scroll, LoadBitmap(555));
    m_scroll->show();

    const LOGFONTW font11 = MakeLogFont(QStringLiteral("Arial"), -11);
    // The tuples hold the addresses of the member pointers, so the loop can store each new button
    // in its member. Remove starts at 399, 7 pixels after Save As ends at 272 + 120 = 392.
    for (auto [button, id, x] : {std::tuple{&m_saveAs, prefs::hotKeyPage::kSaveAsId, 272},
                                 std::tuple{&m_remove, prefs::hotKeyPage::kRemoveId, 399}}) {
        *button = new controls::CSkinButton(w);
        (*button)->Create(QString(), QRect(x, 24, 120, 34), id);
        (*button)->SetBitmap(579, true);
        (*button)->SetFont(&font11);
        CaptionColours(**button);
        (*button)->move(x, 24);
    }
    // The profiles exist before the page's controls (the owner set them up); the texts fill the
    // controls from them.
    SetTexts();
    return true;
}

// Gives the window around this page, or null when the page has no widget or parent, or the parent
// doesn't implement the interface. Callers have to check, since the page also works without such a
// window.
IHotKeyPageHost *CHotKeyDialog::PreferencesWindow() const
{
    QWidget *w = GetWidget();
    return w && w->parentWidget() ? dynamic_cast<IHotKeyPageHost *>(Window::FromWidget(w->parentWidget()))
                                  : nullptr;
}

void CHotKeyDialog::SetTexts()
{
    if (m_label)
        m_label->SetText(GetLocalizedString("spl_current_profile", "Current Profile:"));
    if (m_saveAs)
        m_saveAs->SetWindowText(
            ToUpperCase(GetLocalizedString(QStringLiteral("spl_save_as"), QStringLiteral("Save As"))));
    if (m_remove)
        m_remove->SetWindowText(
            ToUpperCase(GetLocalizedString(QStringLiteral("spl_remove"), QStringLiteral("Remove"))));
    // Action names are translated texts, and the list takes its groups and captions from them, so
    // they are renewed before the rebuild. Likewise FillProfileList comes before FillSelector,
    // which copies that list.
    m_profiles.RefreshActionNames(BuildDefaultHotKeys());
    RebuildActionList();
    m_profiles.FillProfileList();
    FillSelector();
    if (QWidget *w = GetWidget())
        w->update();
}

void CHotKeyDialog::FillSelector()
{
    if (!m_selector)
        return;
    m_selector->ResetContent();
    for (const QString &name : m_profiles.ProfileList())
        m_selector->AddString(name);
    // SelectedIndex is a position in ProfileList, so the names must be added above in exactly that
    // order, without sorting or skipping.
    m_selector->SetCurSel(m_profiles.SelectedIndex());
}

// Discards the rows and builds them anew from the current profile, one header per group followed
// by its actions. The selection and an open key editor are lost, as ResetContent clears both.
// Without a list it returns early and pushes no key names either.
void CHotKeyDialog::RebuildActionList()
{
    if (!m_list)
        return;
    m_list->ResetContent();
    // Groups in the order of their texts, actions of a group in table order.
    std::map<QString, std::vector<std::size_t>, prefs::ProfileNameLess> groups;
    const auto &actions = m_profiles.CurrentActions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Names have the form "Group : Action", with a blank on both sides of the colon. In "Zoom
        // : In" the colon is at 5, so left(4) gives the group "Zoom" and, further down, mid(7)
        // gives "In". A name without a colon goes into the group with the empty title and is shown
        // whole.
        const qsizetype colon = actions[i].name.indexOf(QLatin1Char(':'));
        groups[colon > 0 ? actions[i].name.left(colon - 1) : QString()].push_back(i);
    }
    for (const auto &[group, indices] : groups) {
        m_list->AddRow({true, group, QString(), 0});
        for (const std::size_t i : indices) {
            const QString &name = actions[i].name;
            const qsizetype colon = name.indexOf(QLatin1Char(':'));
            // The row keeps the action's index in the profile plus one, since grouping changes the
            // order and 0 marks a header. OnKeyCaptured subtracts the one again.
            m_list->AddRow({false, colon >= 0 ? name.mid(colon + 2) : name,
                            prefs::FormatHotKeyName(actions[i].virtualKey, actions[i].modifiers),
                            static_cast<int>(i) + 1});
        }
    }
    if (IHotKeyPageHost *window = PreferencesWindow())
        window->PushAllActionKeyNames();
}

// The controls are refilled even when loading reports false, so they show whatever the profiles
// hold afterwards.
bool CHotKeyDialog::LoadFromXML(const platform::xml::Node &options)
{
    const bool loaded = m_profiles.LoadFromXML(options);
    FillSelector();
    RebuildActionList();
    return loaded;
}

// Asks again after each name that isn't accepted, with a fresh dialog; the way out without a new
// profile is to cancel. The selector is updated here but the action list isn't, so callers rebuild
// it.
bool CHotKeyDialog::AddProfile()
{
    for (;;) {
        CProfileNameDialog dlg(GetWidget());
        if (dlg.DoModal() != IDOK)
            return false;
        if (m_profiles.AddProfile(dlg.GetName()) == prefs::HotKeyProfiles::AddResult::Added) {
            FillSelector();
            return true;
        }
        MessageBox(GetWidget(),
                   GetLocalizedString(QStringLiteral("spl_err_profile_name_exists"), LoadResourceString(177)),
                   ProductName(), MB_OK);
    }
}

void CHotKeyDialog::RemoveProfile()
{
    // The default profile can't be deleted. This check comes first, so the confirmation never
    // appears for it.
    if (m_profiles.IsDefaultProfileSelected()) {
        MessageBox(GetWidget(),
                   GetLocalizedString(QStringLiteral("spl_err_delete_default_profile"), LoadResourceString(178)),
                   ProductName(), MB_OK);
        return;
    }
    const QString text = GetLocalizedString(QStringLiteral("spl_wr_delete_frofile"), LoadResourceString(179)) +
                         QStringLiteral(" \"") + m_profiles.SelectedProfileName() + QStringLiteral("\"");
    if (MessageBox(GetWidget(), text, GetLocalizedString(QStringLiteral("spl_delete_frofile"), LoadResourceString(180)),
                   MB_YESNO) != IDYES)
        return;
    m_profiles.RemoveSelectedProfile();
    FillSelector();
    RebuildActionList();
}

// Takes the position chosen in the selector as the profile index, which holds because FillSelector
// adds the names in profile order.
void CHotKeyDialog::ApplySelectedProfile()
{
    if (m_selector)
        m_profiles.SelectProfile(m_selector->GetCurSel());
    RebuildActionList();
}

void CHotKeyDialog::OnKeyCaptured()
{
    // The key belongs to the row still selected when the editor reports, so nothing may move the
    // selection between opening the editor and this call.
    const int row = m_list ? m_list->GetCurSel() : -1;
    if (row < 0 || m_list->GetRow(row).isHeader)
        return;
    AssignKey(static_cast<std::size_t>(m_list->GetRow(row).actionIndexPlusOne - 1));
}

// Stores the editor's key for action i, or leaves the profile unchanged if the user declines a
// question or the window's conflict check refuses. A cleared key arrives as 0 with modifiers 0 and
// takes the same path.
void CHotKeyDialog::AssignKey(std::size_t i)
{
    if (i >= m_profiles.CurrentActions().size() || !m_list)
        return;
    const std::uint16_t vk = m_list->KeyEditor()->GetVirtualKey();
    const std::uint16_t modifiers = m_list->KeyEditor()->GetModifiers();
    const HotKeyAction &action = m_profiles.CurrentActions()[i];
    if (m_profiles.IsDefaultProfileSelected()) {
        // Entering the key the action already has raises no question and creates no profile.
        if (action.virtualKey == vk && action.modifiers == modifiers)
            return;
        const QString question =
            GetLocalizedString(QStringLiteral("spl_wr_change_default_profile"), LoadResourceString(181));
        if (MessageBox(GetWidget(), question, ProductName(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The default profile isn't edited in place: a new profile has to be added first, and
        // cancelling its name dialog drops the key.
        if (!AddProfile())
            return;
    }
    IHotKeyPageHost *window = PreferencesWindow();
    // The action is looked up again by index instead of through the reference above, because
    // AddProfile may have changed the table it pointed into. Without a preferences window there is
    // no conflict check.
    if (window && !window->CheckHotKeyConflict(vk, modifiers, m_profiles.CurrentActions()[i].actionId))
        return;
    m_profiles.SetActionKey(i, vk, modifiers);
    RebuildActionList();
}

LRESULT CHotKeyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        if (id == prefs::hotKeyPage::kSaveAsId && code == BN_CLICKED) {
            AddProfile();
            RebuildActionList();
            return 0;
        }
        if (id == prefs::hotKeyPage::kRemoveId && code == BN_CLICKED) {
            RemoveProfile();
            return 0;
        }
        if (id == prefs::hotKeyPage::kSelectorId && code == prefs::hotKeyPage::kSelectionChanged) {
            ApplySelectedProfile();
            return 0;
        }
        // Code 0 is what CHotKeyWnd::Commit sends under the list's id, both for a typed key and
        // for the clear button.
        if (id == prefs::hotKeyPage::kActionListId && code == 0) {
            OnKeyCaptured();
            return 0;
        }
    }
    return CDialogBGColor::WindowProc(message, wParam, lParam);
}

void CHotKeyDialog::SaveToXML(CXmlConfigFile &file)
{
    m_profiles.SaveToXML(file);
}

void CHotKeyDialog::ResetToDefaultProfile()
{
    m_profiles.ResetToDefaultProfile();
    FillSelector();
    RebuildActionList();
}

void CHotKeyDialog::OnLanguageChanged()
{
    SetTexts();
}

CAllHotKeysDialog::CAllHotKeysDialog(IPreferencesHost *host, QWidget *parent)
    : CHotKeyDialog(prefs::kAllHotKeysKey, host, parent)
{}

// A separate step after construction, because the table comes from a virtual method that the base
// constructor couldn't reach in the subclass.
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

// Used for the initial default profile and again by SetTexts, which takes the action names from a
// newly built table.
std::vector<HotKeyAction> CBatchManagerHotKeysDialog::BuildDefaultHotKeys() const
{
    return prefs::BuildBatchManagerDefaultHotKeys();
}
