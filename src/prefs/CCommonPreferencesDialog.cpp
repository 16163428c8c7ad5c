/*
 * Runs the preferences window: a list of pages, the XML file that keeps their settings, and the
 * hotkeys that the pages define. Page objects exist from AddPageEntry on, but their windows are
 * made later, when the dialog is shown or a page is looked up. A load for a page that keeps its
 * values in its controls waits in the entry until the window exists. The order of m_pages is also
 * the order of the page list, and selection and visibility rely on equal indexes. Closing saves
 * and hides; the pages go when the window is destroyed.
 */
#include "prefs/CCommonPreferencesDialog.h"

#include "prefs/CHotKeyDialog.h"
#include "prefs/HotKeyTables.h"
#include "prefs/IPreferencesHost.h"
#include "prefs/PrefsIds.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "core/CSettingsStore.h"
#include "core/CXmlConfigFile.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"
#include "core/SettingsFilePath.h"
#include "core/VersionTexts.h"
#include "dialogs/CDialogSeparateInitialPath.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Document.h"

#include <QDir>
#include <QPainter>
#include <QScopedValueRollback>
#include <QWidget>

using namespace platform::ui;
using controls::CSkinButton;

namespace {

constexpr int kFrameWidth = 2;
constexpr int kBottomBarHeight = 50;
constexpr int kPageAreaHeight = 478;
constexpr COLORREF kFrameColor = RGB(128, 128, 128);
constexpr COLORREF kBackgroundColor = RGB(49, 49, 49);
constexpr COLORREF kBottomBarColor = RGB(70, 70, 70);
constexpr COLORREF kCaptionColor = RGB(242, 242, 242);
constexpr COLORREF kDisabledCaptionColor = RGB(128, 128, 128);

// Ends at 72 + 402 = 474, just above the import button at 478.
const QRect kPageListRect(5, 72, 228, 402);

QString FilterText()
{
    // Pairs of name and pattern separated by bars, with two bars at the end. Only the names are
    // replaced by localized ones; the patterns must stay as they are.
    QString filter = QStringLiteral("Preferences Files (*.xml)|*.xml|All Files (*.*)|*.*||");
    ReplaceFilterTypeName(filter, QStringLiteral("Preferences Files"),
                          GetLocalizedString("spl_preferences_files", "Preferences Files"));
    ReplaceFilterTypeName(filter, QStringLiteral("All Files"), GetLocalizedString("spl_all_files", "All Files"));
    return filter;
}

void StyleButton(CSkinButton &button, const LOGFONTW &font)
{
    button.SetFont(&font);
    button.SetTextColor(kCaptionColor);
    button.SetHoverTextColor(kCaptionColor);
    button.SetPressedTextColor(kCaptionColor);
    button.SetDisabledTextColor(kDisabledCaptionColor);
}

} // namespace

namespace prefs {

// Runs for each dialog constructed; the flag lets only the first call register anything.
void RegisterPreferencesTemplates()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    DialogTemplates::RegisterPopup(CCommonPreferencesDialog::kTemplateId,
                                   QSize(CCommonPreferencesDialog::kWidth, CCommonPreferencesDialog::kHeight));
    // The pages fill the page area; their controls are made in code.
    const QSize pageSize(CCommonPreferencesDialog::kWidth - 2 * kFrameWidth - 244, kPageAreaHeight);
    for (const int id :
         {hotKeyPage::kTemplateId, smartTrimming::kTemplateId, playbackPage::kTemplateId, audioCurve::kTemplateId,
          outputFiles::kTemplateId, viewPage::kTemplateId, controlPage::kTemplateId, gifExport::kTemplateId}) {
        // Pages are child windows, unlike the dialog's own popup template. The size is captured by
        // value because the function has returned by the time a later window asks for its
        // template.
        DialogTemplates::Register(id, [pageSize] {
            DialogTemplate t;
            t.size = pageSize;
            t.popup = false;
            return t;
        });
    }
}

} // namespace prefs

// The key state function is held as a pointer and handed on by TranslateHotKey. The templates are
// registered here so that they are known before the window or a page is created.
CCommonPreferencesDialog::CCommonPreferencesDialog(IPreferencesHost *host, QWidget *owner)
    : CDialogMovingParent(kTemplateId, owner), m_host(host), m_keyState(&platform::ui::GetKeyState)
{
    setOwnerFollows(false);
    prefs::RegisterPreferencesTemplates();
}

CCommonPreferencesDialog::~CCommonPreferencesDialog()
{
    // Does nothing more when WM_DESTROY has already emptied the page list.
    DestroyPages();
}

bool CCommonPreferencesDialog::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->resize(kWidth, kHeight);
    w->setMinimumSize(100, 100);

    const COLORREF textColor = m_host ? m_host->GetMainTextColor() : kCaptionColor;
    m_title = new controls::CSkinStatic(w);
    m_title->Create(QString(), QRect(kFrameWidth, 26, kWidth - 2 * kFrameWidth, 20), 0);
    const LOGFONTW titleFont = MakeLogFont(QStringLiteral("Arial"), -15, FW_BOLD);
    m_title->SetFont(&titleFont);
    m_title->SetCenter(true);
    m_title->SetBkColor(kBackgroundColor, true);
    m_title->SetTextColor(textColor);

    m_pageList = new controls::CPreferenceTree(w);
    m_pageList->Create(kPageListRect, prefs::commonDialog::kPageListId);
    m_pageList->SetBkColor(kBackgroundColor);
    // A hidden widget that marks the page area: MakePageWindow copies its geometry, and
    // CanMakePageWindow refuses pages until it exists. Its size uses the same expression as the
    // page templates and must change together with it.
    m_placeholder = new QWidget(w);
    m_placeholder->setGeometry(239, 72, kWidth - 2 * kFrameWidth - 244, kPageAreaHeight);
    m_placeholder->hide();

    const LOGFONTW font = MakeLogFont(QStringLiteral("Arial"), -12);
    auto makeButton = [&](int id, int bitmapId) {
        auto *button = new CSkinButton(w);
        // The 100 x 30 size is only a start, since setting the bitmap can change it.
        button->Create(QString(), QRect(0, 0, 100, 30), id);
        button->SetBitmap(bitmapId, true);
        StyleButton(*button, font);
        return button;
    };
    m_import = makeButton(prefs::commonDialog::kImportId, 407);
    m_import->move(7, 478);
    m_export = makeButton(prefs::commonDialog::kExportId, 407);
    m_export->move(7, 514);
    // Close carries IDCANCEL, so a click takes the dialog's cancel path, which saves the settings.
    m_close = makeButton(IDCANCEL, 580);
    // Placed last, from the button's real size: centred, with its lower edge 10 pixels above the
    // bottom of the window.
    m_close->move((kWidth - m_close->width()) / 2, kHeight - 10 - m_close->height());
    SetButtonTexts();
    return true;
}

// Each control is tested because UpdatePageTitles can call this before the controls are made.
void CCommonPreferencesDialog::SetButtonTexts()
{
    if (m_title) {
        // The label shows an ampersand as it is.
        m_title->SetText(GetLocalizedString("spl_preferences_dlg_title", "Preferences"));
    }
    if (m_import)
        m_import->SetWindowText(GetLocalizedString("spl_import_settings_from_file", "Import Settings From File"));
    if (m_export)
        m_export->SetWindowText(GetLocalizedString("spl_export_settings_to_file", "Export Settings To File"));
    if (m_close)
        m_close->SetWindowText(GetLocalizedString("spl_ok", "Close"));
}

QString CCommonPreferencesDialog::GetTitleText() const
{
    return m_title ? m_title->GetText() : QString();
}

QString CCommonPreferencesDialog::PageTitle(int kind) const
{
    // Kind 1 is the hotkey page. Other kinds get an empty title here.
    if (kind == 1)
        return GetLocalizedString(QStringLiteral("spl_hot_key_settings"), LoadResourceString(168));
    return QString();
}

std::unique_ptr<CDialogBGColor> CCommonPreferencesDialog::CreatePage(int kind, int templateId)
{
    return std::make_unique<CDialogBGColor>(templateId, kind, m_host);
}

// False means that a page object can load and save without a window. For a kind that answers true,
// loads wait until the window is made, and saving makes the window first.
bool CCommonPreferencesDialog::PageKeepsSettingsInWindow(int /*kind*/) const
{
    return false;
}

// Needs the dialog's own window first, since the placeholder and the page list are made in
// OnInitDialog. An entry whose page cannot be created, or could never get a window, is dropped
// here and does not appear in the list.
void CCommonPreferencesDialog::AddPageEntry(int kind, int templateId)
{
    auto entry = std::make_unique<PreferencesPageEntry>();
    entry->kind = kind;
    entry->templateId = templateId;
    entry->title = PageTitle(kind);
    entry->page = CreatePage(kind, templateId);
    if (!entry->page || !CanMakePageWindow(*entry))
        return;
    // The hotkeys are in force from the start; the page's controls wait for the page to be needed.
    if (auto *hotKeys = dynamic_cast<CHotKeyDialog *>(entry->page.get())) {
        hotKeys->InitDefaultProfile();
        hotKeys->OnLanguageChanged();
    }
    // The record's page pointer stays null until MakePageWindow fills it in.
    entry->record = controls::PreferencePageRecord{entry->bitmapId, nullptr, entry->title};
    // Taken before the entry is moved into the vector. The entry lives on the heap, so the record
    // address given to the page list stays valid when m_pages grows.
    PreferencesPageEntry *added = entry.get();
    m_pages.push_back(std::move(entry));
    m_pageList->AddItem(&added->record);
    // The first page added becomes the selected one.
    if (!m_current) {
        m_current = added;
        m_pageList->SetCurSel(0);
    }
}

// Tests beforehand what MakePageWindow will need, because the window itself is made much later. An
// entry without a template id uses that of its page; if that is 0 too, no registered template is
// required.
bool CCommonPreferencesDialog::CanMakePageWindow(const PreferencesPageEntry &entry) const
{
    const int templateId = entry.templateId != 0 ? entry.templateId : entry.page->GetTemplateId();
    return GetWidget() && m_placeholder && !entry.page->IsWindow() &&
           (templateId == 0 || platform::ui::DialogTemplates::Has(templateId));
}

bool CCommonPreferencesDialog::MakePageWindow(PreferencesPageEntry &entry)
{
    // Makes repeated calls harmless: lookups, saving and showing all come through here.
    if (entry.page->IsWindow())
        return true;
    if (!m_placeholder || !entry.page->CreateChild(GetWidget(), entry.templateId))
        return false;
    QWidget *pageWindow = entry.page->GetWidget();
    pageWindow->setGeometry(m_placeholder->geometry());
    pageWindow->setEnabled(true);
    entry.record.page = pageWindow;
    // Only the selected page is shown.
    int index = 0;
    for (const auto &other : m_pages) {
        if (other.get() == &entry)
            break;
        ++index;
    }
    // The position in m_pages is compared with the list's selection, so a window made while
    // another page is selected starts hidden.
    pageWindow->setVisible(m_pageList && index == m_pageList->GetCurSel());
    // The waiting loads are taken out of the entry and then replayed in the order they came, so a
    // later file has the last word. An empty optional is passed as null, which stands for a file
    // that gave no nodes.
    const auto loads = std::move(entry.pendingLoads);
    entry.pendingLoads.clear();
    for (const auto &nodes : loads)
        LoadPagesFromXML(entry.kind, *entry.page, nodes ? &*nodes : nullptr);
    return true;
}

// A page whose window cannot be made is passed over, and the others still get theirs.
void CCommonPreferencesDialog::MakePageWindows()
{
    for (const auto &entry : m_pages)
        (void)MakePageWindow(*entry);
}

// Finds an entry without making its window, which FindPageEntry adds on top. The first match
// counts.
PreferencesPageEntry *CCommonPreferencesDialog::FindEntry(int templateId) const
{
    for (const auto &entry : m_pages) {
        if (entry->templateId == templateId)
            return entry.get();
    }
    return nullptr;
}

PreferencesPageEntry *CCommonPreferencesDialog::FindPageEntry(int templateId)
{
    PreferencesPageEntry *entry = FindEntry(templateId);
    // Whoever looks a page up reads its controls: the lookup makes them.
    if (!entry || !MakePageWindow(*entry))
        return nullptr;
    return entry;
}

// Asks without side effects, unlike GetPage, which would make the window.
bool CCommonPreferencesDialog::IsPageWindowMade(int templateId) const
{
    const PreferencesPageEntry *entry = FindEntry(templateId);
    return entry && entry->page->IsWindow();
}

// Null when there is no such page or its window cannot be made. The page stays owned by its entry,
// so the pointer is good only until DestroyPages.
CDialogBGColor *CCommonPreferencesDialog::GetPage(int templateId)
{
    const PreferencesPageEntry *entry = FindPageEntry(templateId);
    return entry ? entry->page.get() : nullptr;
}

QWidget *CCommonPreferencesDialog::GetPageWindowHandle(int templateId)
{
    const CDialogBGColor *page = GetPage(templateId);
    return page ? page->GetWidget() : nullptr;
}

// The index counted here is used as the list's index. An unknown id leaves the selection alone and
// returns the page count, which is one past the last valid index.
int CCommonPreferencesDialog::SelectPage(int templateId)
{
    int index = 0;
    for (const auto &entry : m_pages) {
        if (entry->templateId == templateId) {
            m_current = entry.get();
            return m_pageList->SetCurSel(index);
        }
        ++index;
    }
    return GetPageCount();
}

// Holds a share of the menu, so it lives at least as long as this dialog refers to it. Later key
// name changes reach every menu registered here.
void CCommonPreferencesDialog::RegisterMenu(std::shared_ptr<Menu> menu)
{
    if (menu)
        m_menus.push_back(std::move(menu));
}

void CCommonPreferencesDialog::UpdatePageTitles()
{
    SetButtonTexts();
    int index = 0;
    for (const auto &entry : m_pages) {
        // The title is kept in three places: the entry, its record and the list item. All three
        // must change together.
        entry->title = PageTitle(entry->kind);
        entry->record.caption = entry->title;
        m_pageList->SetItemText(index++, entry->title);
        // A page made later takes its texts in the language of that moment; the hotkey page's
        // action names are read without its window.
        if (entry->page->IsWindow() || dynamic_cast<CHotKeyDialog *>(entry->page.get()))
            entry->page->OnLanguageChanged();
    }
    // Comes after the pages have taken the new language, so menus and buttons get their key names
    // afresh.
    PushAllActionKeyNames();
    if (QWidget *w = GetWidget())
        w->update();
}

// ---- settings files ----

void CCommonPreferencesDialog::LoadSettings(const QString &bareName)
{
    LoadFromFile(GetSettingsFilePath(bareName));
}

void CCommonPreferencesDialog::SaveSettings(const QString &bareName)
{
    const QString path = GetSettingsFilePath(bareName);
    // Silent when the save worked, when there is no path to save to, and when the user has already
    // been told.
    if (SaveToFile(path) || path.isEmpty() || m_unsavedTold)
        return;
    // The file is left as it is (it may be the user's to mend), so the changes last only for this
    // run; said once, not at every close.
    m_unsavedTold = true;
    platform::ui::MessageBox(GetWidget(),
                             GetLocalizedString("spl_preferences_cannot_be_kept",
                                                "The preferences cannot be kept after the program ends: their "
                                                "file cannot be read or written:") +
                                 u'\n' + QDir::toNativeSeparators(path),
                             QString::fromUtf16(kProductName), MB_ICONWARNING);
}

// A file that cannot be loaded is not an error here: the pages are still called, with null nodes,
// and decide for themselves what that means. The hotkey page then takes its defaults, except
// during an import.
void CCommonPreferencesDialog::LoadFromFile(const QString &path)
{
    g_Logger << u"\r\nCCommonPreferencesDialog::LoadFromFile-IN\r\n{\r\n";
    platform::xml::Document doc;
    g_Logger << u"\tXML: CreateInstance Doc Succeeded\r\n";
    const bool loaded = !path.isEmpty() && doc.load(path) == platform::xml::LoadResult::Loaded;
    // The document object's answer: S_OK for a loaded file, S_FALSE otherwise.
    g_Logger << u"\tXML: LoadXML hr =" << (loaded ? 0 : 1) << u"\r\n";
    // Empty means no document or no preferences element. A list without nodes means the element
    // was there but had no children.
    std::optional<QList<platform::xml::Node>> nodes;
    if (loaded) {
        const platform::xml::Node root = doc.selectSingleNode(QStringLiteral("preferences"));
        g_Logger << u"\tXML: Select Node hr =" << (root ? 0 : 1) << u"\r\n";
        if (root) {
            // Without a preferences element the version read earlier is kept.
            m_fileVersion = root.attribute(QStringLiteral("version")).value_or(QString());
            g_Logger << u"\tXML: GetValue Succeeded\r\n";
            nodes = root.childNodes();
            g_Logger << u"\tXML: GetChildNodes hr =" << 0 << u"\r\n";
        }
    }
    // Pages that can take the values now get them; the others queue them, and the nodes are kept
    // in the entry after this document object is gone.
    for (const auto &entry : m_pages) {
        if (entry->page->IsWindow() || !PageKeepsSettingsInWindow(entry->kind))
            LoadPagesFromXML(entry->kind, *entry->page, nodes ? &*nodes : nullptr);
        else
            entry->pendingLoads.push_back(nodes);
    }
    // Loading may have changed the keys, so the menus and the host are told once all pages have
    // been handled.
    PushAllActionKeyNames();
    g_Logger << u"}\r\nCCommonPreferencesDialog::LoadFromFile-OUT#regular\r\n\r\n";
}

// Picks the hotkey section out of the file's nodes by its type attribute. Outside an import, a
// missing section means the default profile, so no keys from an earlier load stay behind.
void CCommonPreferencesDialog::LoadHotKeyPage(CHotKeyDialog &page, const QList<platform::xml::Node> *nodes)
{
    // An imported file changes only the sections it holds.
    if (!nodes || nodes->isEmpty()) {
        if (!m_importing)
            page.ResetToDefaultProfile();
        return;
    }
    bool found = false;
    for (const platform::xml::Node &node : *nodes) {
        if (!node.isElement() || node.attribute(QStringLiteral("type")) != page.Profiles().PageKey())
            continue;
        found = true;
        // A section that is present but cannot be read gives the defaults, in an import as well.
        // The loop goes on, so with two matching sections the later one counts.
        if (!page.LoadFromXML(node))
            page.ResetToDefaultProfile();
    }
    if (!found && !m_importing)
        page.ResetToDefaultProfile();
}

// Both the kind and the actual class must fit; a page of another kind is left untouched.
// SavePagesToXML makes the same test, so what is saved can be loaded again.
void CCommonPreferencesDialog::LoadPagesFromXML(int kind, CDialogBGColor &page, const QList<platform::xml::Node> *nodes)
{
    if (kind == 1)
        if (auto *hotKeys = dynamic_cast<CHotKeyDialog *>(&page))
            LoadHotKeyPage(*hotKeys, nodes);
}

void CCommonPreferencesDialog::SavePagesToXML(CXmlConfigFile &file, int kind, CDialogBGColor &page)
{
    if (kind == 1)
        if (auto *hotKeys = dynamic_cast<CHotKeyDialog *>(&page))
            hotKeys->SaveToXML(file);
}

bool CCommonPreferencesDialog::SaveToFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    CXmlConfigFile file;
    // The existing file is read first and then changed, so parts that no page here writes are
    // carried over.
    if (!file.Load(path, true)) {
        // A file that exists but cannot be read keeps its contents; the values stay for the run.
        g_Logger << u"\tXML: SaveToFile skipped, the file cannot be read: " << path << u"\r\n";
        return false;
    }
    const platform::xml::Node root = file.SelectNode(QStringLiteral("preferences"), true);
    file.SetAttribute(root, QStringLiteral("version"), GetFileVersionString());
    for (const auto &entry : m_pages) {
        // Making the window also replays the waiting loads, so the controls hold the loaded values
        // before they are saved. If it cannot be made, the page is skipped and its part of the
        // file stays as it was read.
        if (PageKeepsSettingsInWindow(entry->kind) && !MakePageWindow(*entry))
            continue;
        SavePagesToXML(file, entry->kind, *entry->page);
    }
    return file.Save();
}

// The import runs in two steps: the pages of this window take their sections first, then the host
// reads its own values from the same file.
void CCommonPreferencesDialog::OnImportSettings()
{
    CDialogSeparateInitialPath dlg(true, QString(), QString(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                                   FilterText(), GetWidget(), dialogs::kProductSection, dialogs::kImportPreferencesKey);
    if (dlg.DoModal() != IDOK)
        return;
    const QString path = dlg.GetPathName();
    // Only a preferences file is taken: anything else would reset the pages to their defaults.
    platform::xml::Document doc;
    if (doc.load(path) != platform::xml::LoadResult::Loaded || !doc.selectSingleNode(QStringLiteral("preferences"))) {
        platform::ui::MessageBox(GetWidget(),
                                 QDir::toNativeSeparators(path) + u'\n' +
                                     GetLocalizedString("spl_not_preferences_file",
                                                        "is not a preferences file. Nothing was imported."),
                                 QString::fromUtf16(kProductName), MB_ICONWARNING);
        return;
    }
    {
        // Tells LoadHotKeyPage to leave keys alone when the file has no section for them. The old
        // value comes back at the end of the block, also when an exception leaves it.
        const QScopedValueRollback importing(m_importing, true);
        LoadFromFile(path);
    }
    CSettingsStore store;
    // If the store cannot open the file, what the pages have already taken stays in force.
    if (m_host && store.Open(path))
        m_host->LoadSettings(store, true);
}

// Writes the pages first and the host's values second, into the same file.
void CCommonPreferencesDialog::OnExportSettings()
{
    CDialogSeparateInitialPath dlg(false, QString(), QString(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                                   FilterText(), GetWidget(), dialogs::kProductSection, dialogs::kExportPreferencesKey);
    if (dlg.DoModal() != IDOK)
        return;
    QString path = dlg.GetPathName();
    if (!path.contains(QStringLiteral(".xml")))
        path += QStringLiteral(".xml");
    // An export that wrote nothing is said, so that nobody counts on a file that is not there.
    if (!SaveToFile(path)) {
        platform::ui::MessageBox(
            GetWidget(),
            GetLocalizedString("spl_cantcreatefile", "Korvane Clipwright cannot create file:") + u'\n' + path + u'\n' +
                GetLocalizedString("spl_diskfull", "May be the disk is full, write-protected, or damaged."),
            QString::fromUtf16(kProductName), MB_ICONINFORMATION);
        return;
    }
    CSettingsStore store;
    // The store opens the file that SaveToFile has just written, so the two steps cannot change
    // places.
    if (m_host && store.Open(path))
        m_host->SaveSettings(store);
}

// ---- hotkeys ----

CHotKeyDialog *CCommonPreferencesDialog::GetHotKeyPage() const
{
    // The page is found by its class, not by kind or template id. Null when no hotkey page was
    // added; the callers test for that.
    for (const auto &entry : m_pages) {
        if (auto *page = dynamic_cast<CHotKeyDialog *>(entry->page.get()))
            return page;
    }
    return nullptr;
}

int CCommonPreferencesDialog::TranslateHotKey(Window *owner, UINT message, WPARAM wParam, LPARAM lParam)
{
    const CHotKeyDialog *page = GetHotKeyPage();
    // Without a hotkey page the profiles are passed as null.
    return prefs::TranslateHotKey(owner, page ? &page->Profiles() : nullptr, message, wParam, lParam, m_keyState);
}

std::uint16_t CCommonPreferencesDialog::FindHotKeyAction(std::uint16_t virtualKey, std::uint16_t modifiers) const
{
    const CHotKeyDialog *page = GetHotKeyPage();
    // 0 stands for no action, and is also the answer when there is no hotkey page.
    return page ? page->Profiles().FindHotKeyAction(virtualKey, modifiers) : 0;
}

// Returns true when the key may be given to the action: it is free, or the user agreed to take it
// from its present owner. The action's own entry is skipped, so setting the same key again asks
// nothing. Key code 0 means no key and cannot conflict.
bool CCommonPreferencesDialog::CheckHotKeyConflict(std::uint16_t virtualKey, std::uint16_t modifiers,
                                                   std::uint16_t actionId)
{
    CHotKeyDialog *page = GetHotKeyPage();
    if (virtualKey == 0 || !page)
        return true;
    prefs::HotKeyProfiles &profiles = page->Profiles();
    for (std::size_t i = 0; i < profiles.CurrentActions().size(); ++i) {
        const HotKeyAction &action = profiles.CurrentActions()[i];
        if (action.virtualKey != virtualKey || action.modifiers != modifiers || action.actionId == actionId)
            continue;
        // The question names the present owner, so the text is built before its key is cleared.
        const QString text = GetLocalizedString(QStringLiteral("spl_hotkey_attached_to"), LoadResourceString(172)) +
                             QStringLiteral("\n\"") + action.name + QStringLiteral("\"\n\n") +
                             GetLocalizedString(QStringLiteral("spl_clear_old_horkey"), LoadResourceString(136));
        // No ends the search at once. Keys already cleared for earlier matches in this call stay
        // cleared.
        if (MessageBox(GetWidget(), text, GetLocalizedString("spl_hotkey", "Hotkey"), MB_YESNO) != IDYES)
            return false;
        profiles.ClearActionKey(i);
        // The displaced action must lose its key name in the menus too. The loop then goes on,
        // since another action may hold the same key.
        PushActionKeyName(i);
    }
    return true;
}

void CCommonPreferencesDialog::PushKeyName(std::uint16_t commandId, const QString &keyName)
{
    prefs::PushKeyName(m_menus, commandId, keyName);
    // The host is told after each name, not once per batch.
    if (m_host)
        m_host->OnHotKeyNamesPushed();
}

// Carries one action's key to all places that show it: the command of the action, its further
// commands and its buttons. An index past the current actions is ignored.
void CCommonPreferencesDialog::PushActionKeyName(std::size_t i)
{
    const CHotKeyDialog *page = GetHotKeyPage();
    if (!page || i >= page->Profiles().CurrentActions().size())
        return;
    const HotKeyAction &action = page->Profiles().CurrentActions()[i];
    const QString keyName = prefs::FormatHotKeyName(action.virtualKey, action.modifiers);
    PushKeyName(action.actionId, keyName);
    for (const std::uint16_t id : action.moreCommandIds)
        PushKeyName(id, keyName);
    if (m_host && !keyName.isEmpty()) {
        for (const int button : action.buttonIds)
            m_host->SetButtonHotKey(button, keyName);
    }
}

void CCommonPreferencesDialog::PushAllActionKeyNames()
{
    if (const CHotKeyDialog *page = GetHotKeyPage()) {
        // The size is read afresh on each pass, and PushActionKeyName checks the index again.
        for (std::size_t i = 0; i < page->Profiles().CurrentActions().size(); ++i)
            PushActionKeyName(i);
    }
}

// ---- window ----

void CCommonPreferencesDialog::OnOK()
{
    // Both answers close the window the same way, so OK saves as well.
    OnCancel();
}

void CCommonPreferencesDialog::OnCancel()
{
    // Saving comes before the pages are hidden and the dialog ends, while the page windows and
    // their controls still exist.
    SaveSettings(m_settingsFileName);
    for (const auto &entry : m_pages) {
        // Hidden, not destroyed: the page objects, their windows and the hotkeys live on for the
        // next showing.
        if (entry->page->GetWidget())
            entry->page->GetWidget()->hide();
    }
    EndDialog(IDCANCEL);
}

void CCommonPreferencesDialog::ShowSelectedPage()
{
    // Closing hid every page; the selection of the page list is unchanged, so its page is shown
    // again here.
    const int selected = m_pageList ? m_pageList->GetCurSel() : -1;
    int index = 0;
    for (const auto &entry : m_pages) {
        // A page without a window is passed over but still counted, which keeps the index in step
        // with the list. With no list, the selection is -1 and all pages are hidden.
        if (QWidget *pageWindow = entry->page->GetWidget())
            pageWindow->setVisible(index == selected);
        ++index;
    }
}

// The windows are destroyed while their page objects still exist, and the entries are freed
// afterwards. m_current is cleared first, because it points into one of them.
void CCommonPreferencesDialog::DestroyPages()
{
    m_current = nullptr;
    for (auto &entry : m_pages)
        entry->page->DestroyWindow();
    m_pages.clear();
}

void CCommonPreferencesDialog::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    QPen pen(ColorFromRef(kFrameColor), kFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(ColorFromRef(kBackgroundColor));
    // A pen draws centred on its path. Moving the rectangle in by 2 / 2 = 1 pixel keeps the whole
    // 2-pixel frame inside the client area.
    const int half = kFrameWidth / 2;
    painter.drawRect(client.adjusted(half, half, -half, -half));
    // The bar lies inside the frame: 50 pixels high, ending 2 pixels above the lower edge.
    painter.fillRect(QRect(kFrameWidth, client.height() - kFrameWidth - kBottomBarHeight,
                           client.width() - 2 * kFrameWidth, kBottomBarHeight),
                     ColorFromRef(kBottomBarColor));
    painter.setPen(QPen(ColorFromRef(RGB(26, 26, 26)), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline takes the height of the page area, not of the list: it runs to 72 + 478 = 550
    // and so encloses the import and export buttons as well.
    const QRect list(kPageListRect.topLeft(), QSize(kPageListRect.width(), kPageAreaHeight));
    // A one-pixel outline is drawn one pixel wider and higher than its rectangle, so this shift
    // puts it just outside the area on all four sides: at 4 and 233 across, for a list from 5 to
    // 232.
    painter.drawRect(list.adjusted(-1, -1, 0, 0));
}

bool CCommonPreferencesDialog::PreTranslateMessage(Msg &msg)
{
    // Enter and Esc close the window as Close does, wherever the keyboard is in it.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        OnOK();
        // Returning true ends the key here, so the control with the focus does not see it.
        return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

// Handles the two file buttons, showing and destruction. Showing and destruction go on to the base
// afterwards, while the handled commands end here.
LRESULT CCommonPreferencesDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == prefs::commonDialog::kImportId) {
            OnImportSettings();
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == prefs::commonDialog::kExportId) {
            OnExportSettings();
            return 0;
        }
        // Commands with these ids are taken without any action and do not reach the base.
        if (LOWORD(wParam) == prefs::commonDialog::kPageListId || LOWORD(wParam) == prefs::commonDialog::kResetId ||
            LOWORD(wParam) == prefs::commonDialog::kSaveId)
            return 0;
        break;
    case WM_SHOWWINDOW:
        // Centres over the parent when there is one, on hiding as well as on showing.
        if (QWidget *w = GetWidget(); w && w->parentWidget())
            CenterWindow(w->parentWidget());
        // The windows must exist before the selected one can be shown. This is where pages that
        // nobody looked up earlier get their controls and their waiting loads.
        if (wParam != 0) {
            MakePageWindows();
            ShowSelectedPage();
        }
        break;
    case WM_DESTROY:
        // The pages go before the base handles the message, so their windows are taken down
        // through their own objects.
        DestroyPages();
        break;
    default:
        break;
    }
    return CDialogMovingParent::WindowProc(message, wParam, lParam);
}
