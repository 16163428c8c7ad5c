#include "shell/CMainFrame.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include "controls/CommonMenu.h"
#include "controls/MenuIcons.h"

#include <QHash>

namespace {

using platform::ui::Menu;

// Localisation keys of the top-level menus by position, and of the View menu's popups.
constexpr const char16_t *kTopLevelKeys[] = {u"spl_file",    u"spl_edit",  u"spl_view", u"spl_navigation",
                                             u"spl_control", u"spl_tools", u"spl_help"};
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
} kNestedPopupKeys[] = {{33176, u"spl_recent_file"},
                        {33081, u"spl_join_manager"},
                        {32919, u"spl_explore_folder"},
                        {33117, u"spl_logging"}};
constexpr int kViewMenu = 2;
constexpr int kLanguagesPosition = 2;

const QHash<UINT, QString> &itemKeys()
{
    static const QHash<UINT, QString> keys = [] {
        static constexpr struct
        {
            UINT id;
            const char16_t *key;
        } rows[] = {
            {1019, u"spl_move_zoom_in"},
            {1020, u"spl_move_zoom_out"},
            {32772, u"spl_save_file_as"},
            {32773, u"spl_clear_all_markers"},
            {32774, u"spl_obey_sample_times"},
            {32793, u"spl_stop"},
            {32794, u"spl_play"},
            {32795, u"spl_pause"},
            {32797, u"spl_keep_fragment"},
            {32799, u"spl_invert_time_line_fragments"},
            {32800, u"spl_start_trimming"},
            {32832, u"spl_jump_to_1_20th_forward"},
            {32833, u"spl_jump_to_1_20th_backward"},
            {32841, u"spl_show_batch_manager"},
            {32843, u"spl_start_batch_processing"},
            {32844, u"spl_add_task_to_batch_queue"},
            {32845, u"spl_load_batch_list"},
            {32846, u"spl_save_batch_list_as"},
            {32874, u"spl_update_task"},
            {32901, u"spl_time_calculator"},
            {32902, u"spl_slider_k_frame_positioning"},
            {32903, u"spl_markers_k_frame_positioning"},
            {32904, u"spl_ignore_trimming_errors"},
            {32909, u"spl_keyboard_shortcuts"},
            {32919, u"spl_input_folder"},
            {32920, u"spl_output_folder"},
            {32948, u"spl_next_frame"},
            {32950, u"spl_jump_to_2_min_forward"},
            {32951, u"spl_jump_to_2_min_backward"},
            {32954, u"spl_move_scaled_area_right"},
            {32955, u"spl_move_scaled_area_left"},
            {32968, u"spl_reset_zoom"},
            {32969, u"spl_maximize_zoom"},
            {32972, u"spl_jump_to_movie_end"},
            {32973, u"spl_jump_to_movie_start"},
            {32976, u"spl_select_next_marker"},
            {32977, u"spl_select_previous_marker"},
            {32981, u"spl_select_slider_cursor"},
            {32984, u"spl_show_preview_filters"},
            {33011, u"spl_cut_out_fragment"},
            {33018, u"spl_delete_marker"},
            {33034, u"spl_load_project"},
            {33041, u"spl_save_project_as"},
            {33042, u"spl_preferences"},
            {33045, u"spl_next_k_frame"},
            {33046, u"spl_previous_frame"},
            {33047, u"spl_previous_k_frame"},
            {33057, u"spl_history_list"},
            {33073, u"spl_show_join_manager"},
            {33081, u"spl_load_join_list"},
            {33082, u"spl_save_join_list_as"},
            {33086, u"spl_save_all_fragments_as"},
            {33087, u"spl_join_manager_toolbar"},
            {33105, u"spl_index_mpeg_files_from_playlist"},
            {33108, u"spl_frame_accuracy_smart_mode"},
            {33117, u"spl_enable_logs"},
            {33118, u"spl_browse_logs"},
            {33119, u"spl_clear_logs"},
            {33122, u"spl_add_media_file"},
            {33125, u"spl_check_for_updates"},
            {33129, u"spl_index_mpeg_files_in_a_folder"},
            {33130, u"spl_ask_for_support"},
            {33131, u"spl_online_forum"},
            {33132, u"spl_online_howto"},
            {33133, u"spl_products_comparision"},
            {33141, u"spl_automatically_set_output_file_name"},
            {33144, u"spl_time_and_frames"},
            {33146, u"spl_show_frames"},
            {33148, u"spl_show_format_switch_warnings"},
            {33149, u"spl_time_mode"},
            {33164, u"spl_show_audiocurve"},
            {33166, u"spl_act_set_audio_silence"},
            {33170, u"spl_panel_input_output_information"},
            {33171, u"spl_panel_navigation"},
            {33172, u"spl_panel_navigation_sensors"},
            {33174, u"spl_google_maps"},
            {33175, u"spl_yandex_maps"},
            {33182, u"spl_slicing"},
            {33193, u"spl_slicing"},
            {33207, u"spl_save_selected_fragment_as"},
            {33208, u"spl_save_project"},
            {33209, u"spl_save_batch_list"},
            {33214, u"spl_save_join_list"},
            {33227, u"spl_streamselection"},
            {33234, u"spl_act_add_marker_begin"},
            {33235, u"spl_add_marker_end"},
            {33237, u"spl_cut_out_prev_fragment"},
            {33120, u"spl_repair_windows_media_file"},
            {57602, u"spl_close"},
            {57643, u"spl_undo"},
            {57644, u"spl_redo"},
            {57664, u"spl_about"},
            {57665, u"spl_exit"},
            {57666, u"spl_help_topics"},
        };
        QHash<UINT, QString> t;
        for (const auto &row : rows)
            t.insert(row.id, QString::fromUtf16(row.key));
        return t;
    }();
    return keys;
}

std::shared_ptr<Menu> buildFrameMenu()
{
    auto popup = [] { return std::make_shared<Menu>(); };
    auto item = [](Menu &menu, UINT id, const char16_t *text, UINT flags = MF_STRING) {
        menu.AppendMenu(flags, id, QString::fromUtf16(text));
    };
    auto separator = [](Menu &menu) { menu.AppendMenu(MF_SEPARATOR); };

    auto recent = popup();
    item(*recent, 57616, u"Recent File");
    separator(*recent);
    item(*recent, 33176, u"Clear History");
    auto file = popup();
    item(*file, 33122, u"Open Media File...");
    file->AppendPopup(QStringLiteral("Recent Files"), recent);
    item(*file, 32772, u"Save Media File As...");
    item(*file, 33207, u"Save Selected Fragment As...");
    item(*file, 33086, u"Save All Fragments As...");
    item(*file, 57602, u"Close");
    separator(*file);
    item(*file, 33034, u"Load Project...");
    item(*file, 33208, u"Save Project");
    item(*file, 33041, u"Save Project As...");
    separator(*file);
    item(*file, 57665, u"Exit");

    auto edit = popup();
    item(*edit, 57643, u"Undo");
    item(*edit, 57644, u"Redo");
    separator(*edit);
    item(*edit, 32793, u"Stop");
    item(*edit, 32794, u"Play\tSpace");
    item(*edit, 32795, u"Pause\tSpace");
    separator(*edit);
    item(*edit, 33234, u"Add Begin Marker\tN");
    item(*edit, 33235, u"Add End Marker\tM");
    item(*edit, 33018, u"Remove Marker(s)\tDelete");
    item(*edit, 32797, u"Keep Selected Fragment\tS");
    item(*edit, 33011, u"Cut Out Selected Fragment\tD");
    item(*edit, 33237, u"Cut Out Previous Fragment\tCtrl + D");
    item(*edit, 32773, u"Clear All Markers\tCtrl + C");
    item(*edit, 32799, u"Invert Time Line Fragments\tI");
    item(*edit, 33166, u"Set Audio Silence");
    separator(*edit);
    item(*edit, 33182, u"Slicing...");
    separator(*edit);
    item(*edit, 32800, u"Save...\tCtrl + T");

    auto zoom = popup();
    item(*zoom, 32954, u"Move Scaled Area Right\tAlt + Right Arrow");
    item(*zoom, 32955, u"Move Scaled Area Left\tAlt + Left Arrow");
    separator(*zoom);
    item(*zoom, 1019, u"Zoom In\tNumPad +");
    item(*zoom, 1020, u"Zoom Out\tNumPad -");
    item(*zoom, 32969, u"Maximize Zoom\tNumPad *");
    item(*zoom, 32968, u"Reset Zoom\tNumPad /");
    auto timeFormat = popup();
    item(*timeFormat, 33144, u"Time and frames");
    item(*timeFormat, 33149, u"Time");
    auto view = popup();
    view->AppendPopup(QStringLiteral("Zoom"), zoom);
    view->AppendPopup(QStringLiteral("Time format"), timeFormat);
    item(*view, 33148, u"Show time format switching warning");
    item(*view, 33146, u"Frames thumbnails");
    item(*view, 33164, u"Audio Waveform");

    // Home jumps to the start and End to the end, as the keys do.
    auto navigation = popup();
    item(*navigation, 33045, u"Next K Frame\tRight Arrow");
    item(*navigation, 33047, u"Previous K Frame\tLeft Arrow");
    separator(*navigation);
    item(*navigation, 32948, u"Next Frame\tCtrl + Right Arrow");
    item(*navigation, 33046, u"Previous Frame\tCtrl + Left Arrow");
    separator(*navigation);
    item(*navigation, 32950, u"Jump to 2 min Forward\tShift + Right Arrow");
    item(*navigation, 32951, u"Jump to 2 min Backward\tShift + Left Arrow");
    separator(*navigation);
    item(*navigation, 32832, u"Jump to 1/20th Forward\tPage Up");
    item(*navigation, 32833, u"Jump to 1/20th Backward\tPage Down");
    separator(*navigation);
    item(*navigation, 32972, u"Jump to Movie End\tEnd");
    item(*navigation, 32973, u"Jump to Movie Start\tHome");
    separator(*navigation);
    item(*navigation, 32976, u"Select Next Marker\tTab");
    item(*navigation, 32977, u"Select Previous Marker\tShift + Tab");
    item(*navigation, 32981, u"Select Slider Cursor\tCtrl + Tab");

    auto control = popup();
    item(*control, 33108, u"Frame Accuracy (Smart Mode)");
    separator(*control);
    item(*control, 32774, u"Obey Sample Times");
    item(*control, 32904, u"Ignore Trimming Errors");
    separator(*control);
    item(*control, 32902, u"Slider K-Frame Positioning");
    item(*control, 32903, u"Markers K-Frame Positioning");
    separator(*control);
    item(*control, 33227, u"Stream Selection...", MF_STRING | MF_GRAYED);

    auto join = popup();
    item(*join, 33081, u"Load Join List...");
    item(*join, 33214, u"Save Join List");
    item(*join, 33082, u"Save Join List As...");
    separator(*join);
    item(*join, 33073, u"Show Join Manager");
    item(*join, 33087, u"Join Manager Toolbar");
    auto explore = popup();
    item(*explore, 32919, u"Input");
    item(*explore, 32920, u"Output");
    auto logging = popup();
    item(*logging, 33117, u"Enable Logs");
    item(*logging, 33118, u"Browse Logs");
    item(*logging, 33119, u"Clear Logs");
    auto tools = popup();
    tools->AppendPopup(QStringLiteral("Join Manager"), join);
    item(*tools, 33193, u"Slicing...");
    separator(*tools);
    item(*tools, 32901, u"Time Calculator");
    item(*tools, 33057, u"History List");
    item(*tools, 33120, u"Repair Windows Media File", MF_STRING | MF_GRAYED);
    separator(*tools);
    tools->AppendPopup(QStringLiteral("Explore Folder"), explore);
    separator(*tools);
    tools->AppendPopup(QStringLiteral("Logging"), logging);
    item(*tools, 32984, u"Show Preview Filters");
    item(*tools, 33042, u"Preferences...");

    auto help = popup();
    item(*help, 57666, u"User Guide\tF1");
    separator(*help);
    item(*help, 33125, u"Check for updates...");
    item(*help, 57664, u"About");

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

// Sets every item's icon from the shared strip, or clears them all.
void setMenuIcons(Menu &menu, bool on)
{
    if (on) {
        controls::ApplyMenuIcons(menu);
        return;
    }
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
    menu.SetMenuItemText(idOrPos, flags, GetLocalizedString(QString::fromUtf16(key), menu.GetMenuString(idOrPos, flags)));
}

// The key of a nested popup's title, or null.
const char16_t *nestedPopupKey(const Menu &popup)
{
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
    if (!globalSettingsStore().GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\ShowInfoItemSystemMenu"),
                                        &value))
        value = 1;
    return value != 0;
}

} // namespace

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
    } rows[] = {{32869, u"spl_show_program"}, {32871, u"spl_show_progress"}, {32872, u"spl_exit_program"}};
    for (const auto &row : rows)
        localizeItem(*popup, row.id, MF_BYCOMMAND, row.key);
    return menu;
}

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
        const UINT id = menu.GetMenuItemID(pos);
        const auto key = itemKeys().constFind(id);
        if (key == itemKeys().constEnd())
            continue;
        const auto position = static_cast<UINT>(pos);
        const QString current = menu.GetMenuString(position, MF_BYPOSITION);
        QString text = GetLocalizedString(*key, current);
        // A translation without a key name keeps the item's own.
        const qsizetype tab = current.indexOf(u'\t');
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
    for (int pos = 0; pos < menu->GetMenuItemCount() && pos < static_cast<int>(std::size(kTopLevelKeys)); ++pos) {
        if (Menu *popup = menu->GetSubMenu(pos))
            LocalizeMenuItems(*popup);
        localizeItem(*menu, static_cast<UINT>(pos), MF_BYPOSITION, kTopLevelKeys[pos]);
    }
    // Only the View menu's popups take these titles; plain items at those places keep theirs.
    if (Menu *view = menu->GetSubMenu(kViewMenu)) {
        for (const auto &entry : kViewPopupKeys) {
            const Menu *popup = view->GetSubMenu(entry.position);
            if (popup && popup != m_languagesPopup.get())
                localizeItem(*view, static_cast<UINT>(entry.position), MF_BYPOSITION, entry.key);
        }
    }
    redrawMenuBar();
}

void CMainFrame::BuildLanguagesMenu()
{
    // 1: a new Languages popup, the language in use checked.
    const std::shared_ptr<Menu> previous = m_languagesPopup;
    m_languagesPopup = std::make_shared<Menu>();
    InterfaceLanguage *language = GetApplicationLanguage();
    const QList<LanguageFileEntry> list = language ? language->GetLanguageList() : QList<LanguageFileEntry>();
    const QString inUse = language ? language->GetLanguageFilePath() : QString();
    const int count = qMin(static_cast<int>(list.size()), static_cast<int>(kLastLanguageCommand - kFirstLanguageCommand + 1));
    for (int i = 0; i < count; ++i) {
        const bool current = !inUse.isEmpty() && list.at(i).filePath.compare(inUse, Qt::CaseInsensitive) == 0;
        m_languagesPopup->AppendMenu(MF_STRING | MF_OWNERDRAW | (current ? MF_CHECKED : 0),
                                     kFirstLanguageCommand + static_cast<UINT>(i), list.at(i).languageName);
    }
    const QString title = GetLocalizedString(QStringLiteral("spl_languages"), QStringLiteral("Languages"));

    // 2: the system menu's own entries, made afresh.
    Menu *systemMenu = GetSystemMenu();
    for (int pos = m_systemMenuBase + 3; pos >= m_systemMenuBase; --pos)
        systemMenu->RemoveMenu(static_cast<UINT>(pos), MF_BYPOSITION);
    systemMenu->AppendMenu(MF_SEPARATOR);
    if (showInfoItem())
        systemMenu->AppendMenu(MF_STRING, kInfoCommand,
                               GetLocalizedString(QStringLiteral("spl_info"), QStringLiteral("Info...")));

    // 3: the Languages popup in the system menu and in the View menu.
    Menu *menu = GetMenu();
    Menu *view = menu ? menu->GetSubMenu(kViewMenu) : nullptr;
    const Menu::Item *held = view ? view->FindItem(kLanguagesPosition, MF_BYPOSITION) : nullptr;
    const bool viewHoldsLanguages = held && held->popup && held->popup == previous;
    if (count > 0) {
        systemMenu->InsertMenu(static_cast<UINT>(m_systemMenuBase + 2), MF_BYPOSITION | MF_POPUP, 0, title,
                               m_languagesPopup);
        // The View menu gains the popup at its third place; its own items move down, none is lost.
        if (view && viewHoldsLanguages)
            view->ModifyMenu(kLanguagesPosition, MF_BYPOSITION | MF_POPUP, 0, title, m_languagesPopup);
        else if (view)
            view->InsertMenu(kLanguagesPosition, MF_BYPOSITION | MF_POPUP, 0, title, m_languagesPopup);
    } else if (view && viewHoldsLanguages) {
        view->RemoveMenu(kLanguagesPosition, MF_BYPOSITION);
    }
    redrawMenuBar();
}

void CMainFrame::OnLanguageChanged(int flag)
{
    if (flag == 0)
        return;
    LocalizeMenuBar();
    BuildLanguagesMenu();
    if (m_view)
        m_view->RetranslateTexts();
    update();
    g_Logger << u"CMainFrame::OnLanguageChanged\r\n";
}

void CMainFrame::EnableMenuDrawing(bool on)
{
    m_menuDrawing = on;
    if (Menu *menu = GetMenu())
        setMenuIcons(*menu, on);
    redrawMenuBar();
}

void CMainFrame::redrawMenuBar()
{
    DrawMenuBar();
    if (controls::CNewMenuBarEx *bar = GetMenuBar())
        bar->Layout();
}

void CMainFrame::trackSystemMenu(QPoint screenPos)
{
    Menu *systemMenu = GetSystemMenu();
    if (systemMenu->GetMenuItemCount() > 0)
        platform::ui::TrackPopupMenu(*systemMenu, screenPos, GetSafeHwnd(), false);
}

void CMainFrame::CheckTimeFormatMenu(int mode)
{
    Menu *menu = GetMenu();
    Menu *view = menu ? menu->GetSubMenu(kViewMenu) : nullptr;
    if (!view)
        return;
    view->CheckMenuItem(33144, MF_BYCOMMAND | MF_UNCHECKED);
    view->CheckMenuItem(33149, MF_BYCOMMAND | MF_UNCHECKED);
    if (mode == 1)
        view->CheckMenuItem(33144, MF_BYCOMMAND | MF_CHECKED);
    else if (mode == 0)
        view->CheckMenuItem(33149, MF_BYCOMMAND | MF_CHECKED);
}
