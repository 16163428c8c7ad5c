/*
 * Builds the frame's menu bar and keeps its texts, icons and Languages popup in step with the
 * interface language. The builder lays the menu out with default texts; localisation then walks it
 * and replaces each keyed text, finding items by command id and popups by position or by a command
 * they hold. Layout, key tables and position constants therefore have to change together. A
 * language switch translates the bar first, then rebuilds the Languages popup shared by the system
 * menu and the View menu. Bar redraws go through one method, which does nothing while the frame is
 * still building its menus.
 */
#include "shell/CMainFrame.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include "controls/CommonMenu.h"
#include "controls/MenuIcons.h"

#include <initializer_list>

namespace {

using platform::ui::Menu;

// Localisation keys of the top-level menus by position, and of the View menu's popups.
constexpr const char16_t *kTopLevelKeys[] = {u"spl_file",    u"spl_edit",  u"spl_view", u"spl_navigation",
                                             u"spl_control", u"spl_tools", u"spl_help"};
// Positions count the Languages popup, which BuildLanguagesMenu inserts at 2: Panels is added
// third by the builder, at 2, and stands at 3 once Languages is in. An entry whose position holds
// a plain item has no effect.
constexpr struct
{
    int position;
    const char16_t *key;
} kViewPopupKeys[] = {{0, u"spl_zoom"}, {1, u"spl_time_format"}, {3, u"spl_panels"}, {4, u"spl_maps"}};
// Keys of the nested popups' titles, each popup known by a command it holds.
constexpr struct
{
    UINT heldCommand;
    const char16_t *key;
} kNestedPopupKeys[] = {{shell::kCmdClearHistory, u"spl_recent_file"},
                        {shell::kCmdLoadJoinList, u"spl_join_manager"},
                        {shell::kCmdExploreInputFolder, u"spl_explore_folder"},
                        {shell::kCmdEnableLogs, u"spl_logging"}};
// Positions in the bar and in the View menu; they have to follow the order in which buildFrameMenu
// appends the popups.
constexpr int kFileMenu = 0;
constexpr int kViewMenu = 2;
constexpr int kLanguagesPosition = 2;

// Builds the whole bar from the inside out: each nested popup is filled, then attached to its
// parent. Item texts come from the command table, popup titles are the English defaults that
// localisation later replaces. The order of the top-level popups has to match kTopLevelKeys,
// kViewMenu and the other position constants, and a command listed in kNestedPopupKeys has to stay
// in its popup or that popup loses its translated title.
std::shared_ptr<Menu> buildFrameMenu()
{
    using namespace shell;
    auto popup = [] { return std::make_shared<Menu>(); };
    auto item = [](Menu &menu, UINT id, UINT flags = MF_STRING) {
        menu.AppendMenu(flags, id, QString::fromUtf16(shell::CommandText(id)));
    };
    auto separator = [](Menu &menu) { menu.AppendMenu(MF_SEPARATOR); };

    auto recent = popup();
    item(*recent, kCmdRecentFile);
    separator(*recent);
    item(*recent, kCmdClearHistory);
    auto file = popup();
    item(*file, kCmdOpenMediaFile);
    file->AppendPopup(QStringLiteral("Recent Files"), recent);
    item(*file, kCmdSaveMediaFileAs);
    item(*file, kCmdSaveSelectedFragmentAs);
    item(*file, kCmdSaveAllFragmentsAs);
    item(*file, kCmdClose);
    separator(*file);
    item(*file, kCmdLoadProject);
    item(*file, kCmdSaveProject);
    item(*file, kCmdSaveProjectAs);
    separator(*file);
    item(*file, kCmdExit);

    auto edit = popup();
    item(*edit, kCmdUndo);
    item(*edit, kCmdRedo);
    separator(*edit);
    item(*edit, kCmdStop);
    item(*edit, kCmdPlay);
    item(*edit, kCmdPause);
    separator(*edit);
    item(*edit, kCmdAddBeginMarker);
    item(*edit, kCmdAddEndMarker);
    item(*edit, kCmdRemoveMarkers);
    item(*edit, kCmdKeepSelectedFragment);
    item(*edit, kCmdCutOutSelectedFragment);
    item(*edit, kCmdCutOutPreviousFragment);
    item(*edit, kCmdClearAllMarkers);
    item(*edit, kCmdInvertTimeLineFragments);
    item(*edit, kCmdSetAudioSilence);
    separator(*edit);
    item(*edit, kCmdSlicing);
    separator(*edit);
    item(*edit, kCmdSave);

    auto zoom = popup();
    item(*zoom, kCmdMoveScaledAreaRight);
    item(*zoom, kCmdMoveScaledAreaLeft);
    separator(*zoom);
    item(*zoom, kCmdZoomIn);
    item(*zoom, kCmdZoomOut);
    item(*zoom, kCmdMaximizeZoom);
    item(*zoom, kCmdResetZoom);
    auto timeFormat = popup();
    item(*timeFormat, kCmdTimeAndFrames);
    item(*timeFormat, kCmdTimeOnly);
    auto view = popup();
    view->AppendPopup(QStringLiteral("Zoom"), zoom);
    view->AppendPopup(QStringLiteral("Time format"), timeFormat);
    // The information panel's switch, where the translation places the Panels popup.
    auto panels = popup();
    item(*panels, kCmdPanelInputOutput);
    view->AppendPopup(QStringLiteral("Panels"), panels);
    item(*view, kCmdShowTimeFormatWarning);
    item(*view, kCmdFramesThumbnails);
    item(*view, kCmdAudioWaveform);

    // Home jumps to the start and End to the end, as the keys do.
    auto navigation = popup();
    item(*navigation, kCmdNextKFrame);
    item(*navigation, kCmdPreviousKFrame);
    separator(*navigation);
    item(*navigation, kCmdNextFrame);
    item(*navigation, kCmdPreviousFrame);
    separator(*navigation);
    item(*navigation, kCmdJumpTwoMinForward);
    item(*navigation, kCmdJumpTwoMinBackward);
    separator(*navigation);
    item(*navigation, kCmdJumpTwentiethForward);
    item(*navigation, kCmdJumpTwentiethBackward);
    separator(*navigation);
    item(*navigation, kCmdJumpToMovieEnd);
    item(*navigation, kCmdJumpToMovieStart);
    separator(*navigation);
    item(*navigation, kCmdSelectNextMarker);
    item(*navigation, kCmdSelectPreviousMarker);
    item(*navigation, kCmdSelectSliderCursor);

    auto control = popup();
    item(*control, kCmdFrameAccuracySmartMode);
    separator(*control);
    item(*control, kCmdObeySampleTimes);
    item(*control, kCmdIgnoreTrimmingErrors);
    separator(*control);
    item(*control, kCmdSliderKFramePositioning);
    item(*control, kCmdMarkersKFramePositioning);
    separator(*control);
    item(*control, kCmdStreamSelection, MF_STRING | MF_GRAYED);

    auto join = popup();
    item(*join, kCmdLoadJoinList);
    item(*join, kCmdSaveJoinList);
    item(*join, kCmdSaveJoinListAs);
    separator(*join);
    item(*join, kCmdShowJoinManager);
    item(*join, kCmdJoinManagerToolbar);
    auto explore = popup();
    item(*explore, kCmdExploreInputFolder);
    item(*explore, kCmdExploreOutputFolder);
    auto logging = popup();
    item(*logging, kCmdEnableLogs);
    item(*logging, kCmdBrowseLogs);
    item(*logging, kCmdClearLogs);
    auto tools = popup();
    tools->AppendPopup(QStringLiteral("Join Manager"), join);
    item(*tools, kCmdShowBatchManager);
    item(*tools, kCmdToolsSlicing);
    separator(*tools);
    item(*tools, kCmdTimeCalculator);
    item(*tools, kCmdHistoryList);
    item(*tools, kCmdRepairWindowsMediaFile, MF_STRING | MF_GRAYED);
    separator(*tools);
    tools->AppendPopup(QStringLiteral("Explore Folder"), explore);
    separator(*tools);
    tools->AppendPopup(QStringLiteral("Logging"), logging);
    item(*tools, kCmdShowPreviewFilters);
    item(*tools, kCmdPreferences);

    auto help = popup();
    item(*help, kCmdUserGuide);
    item(*help, kCmdShowTutorial);
    separator(*help);
    item(*help, kCmdCheckForUpdates);
    item(*help, kCmdAbout);

    auto menu = std::make_shared<Menu>();
    menu->AppendPopup(QStringLiteral("File"), file);
    menu->AppendPopup(QStringLiteral("Edit"), edit);
    menu->AppendPopup(QStringLiteral("View"), view);
    menu->AppendPopup(QStringLiteral("Navigation"), navigation);
    menu->AppendPopup(QStringLiteral("Control"), control);
    menu->AppendPopup(QStringLiteral("Tools"), tools);
    menu->AppendPopup(QStringLiteral("Help"), help);
    return menu;
}

// Inserts the items after the one of command `after`, in order; nothing when that item is missing
// or the first of them is there already.
void insertAfter(Menu &menu, UINT after, std::initializer_list<UINT> ids)
{
    // The first id stands for the whole group, which makes a second call on the same menu
    // harmless.
    if (menu.GetMenuState(*ids.begin(), MF_BYCOMMAND) != kMenuStateMissing)
        return;
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        if (menu.GetMenuItemID(pos) != after)
            continue;
        // The position advances with each insertion, which keeps the given order. In the File menu
        // Save Project As is at 9, so the three batch list items land at 10, 11 and 12 and the
        // separator before Exit moves from 10 to 13.
        UINT at = static_cast<UINT>(pos) + 1;
        for (const UINT id : ids)
            menu.InsertMenu(at++, MF_BYPOSITION | MF_STRING, id, QString::fromUtf16(shell::CommandText(id)));
        return;
    }
}

// Sets every item's icon from the shared strip, or clears them all.
void setMenuIcons(Menu &menu, bool on)
{
    if (on) {
        controls::ApplyMenuIcons(menu);
        return;
    }
    // Clearing descends into nested popups itself; only plain items have their icon reset, a
    // popup's own title is left as it is.
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        if (Menu *popup = menu.GetSubMenu(pos))
            setMenuIcons(*popup, false);
        else
            menu.SetMenuItemIcon(static_cast<UINT>(pos), MF_BYPOSITION, QIcon());
    }
}

// An item's text through its key, its current text as the default.
void localizeItem(Menu &menu, UINT idOrPos, UINT flags, const char16_t *key)
{
    // Because the current text is the default, a key the language lacks leaves the item as it
    // reads now, which after an earlier switch may be the previous language's text.
    menu.SetMenuItemText(idOrPos, flags, GetLocalizedString(QString::fromUtf16(key), menu.GetMenuString(idOrPos, flags)));
}

// The key of a nested popup's title, or null.
const char16_t *nestedPopupKey(const Menu &popup)
{
    // Matching by command id rather than by title works in whatever language the popup currently
    // shows. Only the popup's direct items are looked at, and the first one found in the table
    // decides.
    for (int pos = 0; pos < popup.GetMenuItemCount(); ++pos) {
        const UINT id = popup.GetMenuItemID(pos);
        for (const auto &entry : kNestedPopupKeys) {
            if (entry.heldCommand == id)
                return entry.key;
        }
    }
    return nullptr;
}

bool showInfoItem()
{
    std::uint32_t value = 1;
    // A failed read counts as 1, so the entry is shown unless the stored value is 0.
    if (!globalSettingsStore().GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\ShowInfoItemSystemMenu"),
                                        &value))
        value = 1;
    return value != 0;
}

} // namespace

// The frame's constructor and LoadTrayMenu both call this, so either may come first; the static
// flag makes later calls do nothing.
void RegisterMainFrameMenus()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::MenuResources::Register(CMainFrame::kMenuId, buildFrameMenu);
    // The tray popup is position 0 of the menu that the log view and the filter list share.
    controls::RegisterCommonMenu();
}

void AddRunTimeMenuItems(Menu &menu)
{
    using namespace shell;
    // The anchor command is searched for only among the direct items of this popup, so it has to
    // stay at the top level of File, and likewise of Tools below.
    if (Menu *file = menu.GetSubMenu(kFileMenu))
        insertAfter(*file, kCmdSaveProjectAs, {kCmdLoadBatchList, kCmdSaveBatchList, kCmdSaveBatchListAs});
    if (Menu *tools = menu.GetSubMenu(shell::kToolsMenu))
        insertAfter(*tools, kCmdRepairWindowsMediaFile,
                    {kCmdIndexMpegFilesFromPlaylist, kCmdAutomaticallySetOutputFileName});
}

// Returns the whole common menu, not just the tray popup, which the caller finds at
// controls::kTrayPopup. The result is null when the menu cannot be loaded, and is returned with
// its texts unchanged when it has no tray popup.
std::shared_ptr<Menu> LoadTrayMenu()
{
    RegisterMainFrameMenus();
    std::shared_ptr<Menu> menu = platform::ui::MenuResources::LoadMenu(controls::IDR_COMMON_MENU);
    Menu *popup = menu ? menu->GetSubMenu(controls::kTrayPopup) : nullptr;
    if (!popup)
        return menu;
    static constexpr struct
    {
        UINT id;
        const char16_t *key;
    } rows[] = {{shell::kCmdShowProgram, u"spl_show_program"},
                {shell::kCmdShowProgress, u"spl_show_progress"},
                {shell::kCmdExitProgram, u"spl_exit_program"}};
    for (const auto &row : rows)
        localizeItem(*popup, row.id, MF_BYCOMMAND, row.key);
    return menu;
}

// Translates one menu level and calls itself for each popup. An item whose command has no row or
// no key, a separator for instance, keeps its text. The titles of the top-level menus and of the
// View menu's popups are not set here but in LocalizeMenuBar, since those are known by position.
void CMainFrame::LocalizeMenuItems(Menu &menu)
{
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        // Nested popups (recent files, join manager, folders, logging) hold keyed items too.
        if (Menu *popup = menu.GetSubMenu(pos)) {
            LocalizeMenuItems(*popup);
            if (const char16_t *key = nestedPopupKey(*popup))
                localizeItem(menu, static_cast<UINT>(pos), MF_BYPOSITION, key);
            continue;
        }
        const shell::CommandRow *row = shell::FindCommand(menu.GetMenuItemID(pos));
        if (!row || !row->key)
            continue;
        const auto position = static_cast<UINT>(pos);
        const QString current = menu.GetMenuString(position, MF_BYPOSITION);
        QString text = GetLocalizedString(QString::fromUtf16(row->key), current);
        // A translation without a key name keeps the item's own.
        const qsizetype tab = current.indexOf(u'\t');
        // The part from the tab on is the key name: with "Open\tCtrl+O" as the current text and
        // "Abrir" as the translation, the item becomes "Abrir\tCtrl+O".
        if (tab >= 0 && !text.contains(u'\t'))
            text += current.mid(tab);
        menu.SetMenuItemText(position, MF_BYPOSITION, text); // keeps the item's check and grey state
    }
}

void CMainFrame::LocalizeMenuBar()
{
    Menu *menu = GetMenu();
    if (!menu)
        return;
    // Bounded by both the menu and the key table, so a popup added after Help would be neither
    // translated nor read past the table's end.
    for (int pos = 0; pos < menu->GetMenuItemCount() && pos < static_cast<int>(std::size(kTopLevelKeys)); ++pos) {
        if (Menu *popup = menu->GetSubMenu(pos))
            LocalizeMenuItems(*popup);
        localizeItem(*menu, static_cast<UINT>(pos), MF_BYPOSITION, kTopLevelKeys[pos]);
    }
    // Only the View menu's popups take these titles; plain items at those places keep theirs.
    if (Menu *view = menu->GetSubMenu(kViewMenu)) {
        for (const auto &entry : kViewPopupKeys) {
            const Menu *popup = view->GetSubMenu(entry.position);
            // The Languages popup is skipped because BuildLanguagesMenu gives it its title; it
            // must not take the name of another popup should it stand at one of these places.
            if (popup && popup != m_languagesPopup.get())
                localizeItem(*view, static_cast<UINT>(entry.position), MF_BYPOSITION, entry.key);
        }
    }
    redrawMenuBar();
}

// Replaces the Languages popup with a new one made from the language table and puts it into both
// menus that show it. It can be called repeatedly: the entries of the previous call are removed or
// replaced, not added to. With no languages the popup stays empty and is shown in neither menu.
void CMainFrame::BuildLanguagesMenu()
{
    // A new Languages popup, the language in use checked.
    const std::shared_ptr<Menu> previous = m_languagesPopup;
    // The old popup is held in previous until the end, since it is needed below to recognise the
    // View menu's Languages item by identity.
    m_languagesPopup = std::make_shared<Menu>();
    InterfaceLanguage *language = GetApplicationLanguage();
    const QList<LanguageFileEntry> list = language ? language->GetLanguageList() : QList<LanguageFileEntry>();
    const QString inUse = language ? language->GetLanguageFilePath() : QString();
    // The command ids 41027 to 41283 leave room for 257 languages; further ones are not listed.
    const int count = qMin(static_cast<int>(list.size()), static_cast<int>(kLastLanguageCommand - kFirstLanguageCommand + 1));
    for (int i = 0; i < count; ++i) {
        const bool current = !inUse.isEmpty() && list.at(i).filePath.compare(inUse, Qt::CaseInsensitive) == 0;
        // The id is the first language command plus the index in the table. PreTranslateMessage
        // subtracts it again and looks the index up in GetLanguageList, so entries must be
        // appended in table order with none left out.
        m_languagesPopup->AppendMenu(MF_STRING | MF_OWNERDRAW | (current ? MF_CHECKED : 0),
                                     kFirstLanguageCommand + static_cast<UINT>(i), list.at(i).languageName);
    }
    const QString title = GetLocalizedString(QStringLiteral("spl_languages"), QStringLiteral("Languages"));

    // The system menu's own entries, made afresh.
    Menu *systemMenu = GetSystemMenu();
    // Removed from the highest position down, so that a removal does not shift the ones still to
    // come. This also takes away the separator and "Info..." that OnCreate appended before its
    // first call here.
    for (int pos = m_systemMenuBase + 3; pos >= m_systemMenuBase; --pos)
        systemMenu->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
    systemMenu->AppendMenu(MF_SEPARATOR);
    if (showInfoItem())
        systemMenu->AppendMenu(MF_STRING, kInfoCommand,
                               GetLocalizedString(QStringLiteral("spl_info"), QStringLiteral("Info...")));

    // The Languages popup in the system menu and in the View menu.
    Menu *menu = GetMenu();
    Menu *view = menu ? menu->GetSubMenu(kViewMenu) : nullptr;
    const Menu::Item *held = view ? view->FindItem(kLanguagesPosition, MF_BYPOSITION) : nullptr;
    // False on the first build, when the popup made by the constructor is not in the View menu;
    // the new one is then inserted. On later builds it is true and the item is modified in place,
    // otherwise each language switch would add another Languages item.
    const bool viewHoldsLanguages = held && held->popup && held->popup == previous;
    if (count > 0) {
        // With a base of 0 the separator is at 0, "Info..." at 1 and Languages at 2.
        systemMenu->InsertMenu(static_cast<UINT>(m_systemMenuBase + 2), MF_BYPOSITION | MF_POPUP, 0, title,
                               m_languagesPopup);
        // The View menu gains the popup at its third place; its own items move down, none is lost.
        if (view && viewHoldsLanguages)
            view->ModifyMenu(kLanguagesPosition, MF_BYPOSITION | MF_POPUP, 0, title, m_languagesPopup);
        else if (view)
            view->InsertMenu(kLanguagesPosition, MF_BYPOSITION | MF_POPUP, 0, title, m_languagesPopup);
    } else if (view && viewHoldsLanguages) {
        // The table has become empty, so the item that still holds the old popup goes.
        view->RemoveMenu(kLanguagesPosition, MF_BYPOSITION);
    }
    redrawMenuBar();
}

void CMainFrame::OnLanguageChanged(int flag)
{
    if (flag == 0)
        return;
    // Menus come before the view's own texts. The bar's pass leaves out the Languages title, which
    // the rebuild that follows sets in the new language.
    LocalizeMenuBar();
    BuildLanguagesMenu();
    if (m_view)
        m_view->RetranslateTexts();
    update();
    g_Logger << u"CMainFrame::OnLanguageChanged\r\n";
}

void CMainFrame::EnableMenuDrawing(bool on)
{
    // The flag is stored even when the frame has no menu yet.
    m_menuDrawing = on;
    if (Menu *menu = GetMenu())
        setMenuIcons(*menu, on);
    redrawMenuBar();
}

void CMainFrame::redrawMenuBar()
{
    // OnCreate translates the bar and builds Languages while this is set, then clears it just
    // before EnableMenuDrawing, so the finished bar is drawn once.
    if (m_menuBarHeld)
        return;
    DrawMenuBar();
    if (controls::CNewMenuBarEx *bar = GetMenuBar())
        bar->Layout();
}

void CMainFrame::trackSystemMenu(QPoint screenPos)
{
    // An empty system menu is not opened. A choice comes back to the frame as WM_SYSCOMMAND, where
    // PreTranslateMessage handles "Info..." and the language items.
    Menu *systemMenu = GetSystemMenu();
    if (systemMenu->GetMenuItemCount() > 0)
        platform::ui::TrackPopupMenu(*systemMenu, screenPos, GetSafeHwnd(), false);
}
