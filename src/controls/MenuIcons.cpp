#include "controls/MenuIcons.h"

#include "controls/CSkinStatic.h"
#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"

#include <QPixmap>

#include <unordered_map>
#include <vector>

namespace controls {

namespace {

// Command -> cell. Main menu commands, the label and edit menus' commands, and the timeline
// menu's commands (which share cells with the main menu's equivalents).
const std::unordered_map<UINT, int> &cells()
{
    static const std::unordered_map<UINT, int> table = [] {
        std::unordered_map<UINT, int> t;
        // Cells 0-58, left to right; 0 marks a cell without a command.
        static constexpr UINT kMain[] = {
            33234, 33018, 32797, 33122, 32772, 57666, 32845, 32846, 0,     0,     0,     0,     32919, 32920, 33011,
            0,     0,     0,     33082, 33081, 0,     0,     0,     0,     33073, 0,     33086, 57602, 32799, 32844,
            32841, 33207, 57643, 57644, 32794, 32795, 0,     32800, 33045, 33047, 32948, 33046, 32955, 32954, 1019,
            1020,  32969, 32968, 57665, 33166, 33182, 0,     0,     0,     0,     33237, 33235, 0,     0};
        for (int cell = 0; cell < static_cast<int>(std::size(kMain)); ++cell)
            if (kMain[cell] != 0)
                t.emplace(kMain[cell], cell);
        t[ID_COPY_TO_CLIPBOARD] = 8;
        t[32816] = 9; // paste
        t[ID_OPEN_IN_PROGRAM] = 11;
        t[ID_BROWSE_FILE] = 12;
        t[32920] = 13;
        // The timeline's context menu.
        for (const auto &[command, cell] : std::initializer_list<std::pair<UINT, int>>{
                 {32907, 31}, {33085, 26}, {33048, 0}, {33239, 56}, {32783, 1}, {33012, 2}, {33010, 14},
                 {33241, 55}, {32784, 28}, {33168, 49}, {32790, 59}, {33084, 29}, {33260, 60}, {33265, 60}})
            t[command] = cell;
        return t;
    }();
    return table;
}

} // namespace

int MenuIconCell(UINT command)
{
    const auto it = cells().find(command);
    return it == cells().end() ? -1 : it->second;
}

namespace {

// The icon of a cell as it is cut from the strip. GUI thread only.
QIcon cutMenuIcon(const QImage &strip, int cell)
{
    // The strip is cut once for all the menus' icons (again when the art changes).
    static qint64 cutKey = 0;
    static std::vector<QImage> all;
    if (all.empty() || strip.cacheKey() != cutKey) {
        all = platform::ui::CutStripByWidth(strip, kMenuIconCellWidth);
        cutKey = strip.cacheKey();
    }
    if (cell >= static_cast<int>(all.size()))
        return {};
    const QImage icon = platform::ui::CutBitmapColumns(all[static_cast<std::size_t>(cell)], 0, kMenuIconSize);
    QImage keyed = platform::ui::ApplyColorKey(icon, RGB(255, 0, 255));
    keyed.setDevicePixelRatio(icon.devicePixelRatio());
    return QIcon(QPixmap::fromImage(keyed));
}

} // namespace

QIcon MenuIconOfCell(int cell)
{
    if (cell < 0)
        return {};
    // Cut when first drawn, from the art of the mode it was made in.
    const platform::ui::SkinMode mode = platform::ui::Resources::Mode();
    return platform::ui::DeferredIcon(
        [mode, cell] { return cutMenuIcon(platform::ui::Resources::LoadBitmap(IDB_MENU_ICONS, mode), cell); });
}

QIcon MenuIconFor(UINT command)
{
    return MenuIconOfCell(MenuIconCell(command));
}

void ApplyMenuIcons(platform::ui::Menu &menu)
{
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        if (platform::ui::Menu *popup = menu.GetSubMenu(pos)) {
            ApplyMenuIcons(*popup);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        if (MenuIconCell(id) >= 0)
            menu.SetMenuItemIcon(static_cast<UINT>(pos), MF_BYPOSITION, MenuIconFor(id));
    }
}

void RegisterControlMenus()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::MenuResources::Register(IDR_LABEL_MENU, [] {
        using platform::ui::Menu;
        auto menu = std::make_shared<Menu>();
        auto copyOnly = std::make_shared<Menu>();
        copyOnly->AppendMenu(MF_STRING, ID_COPY_TO_CLIPBOARD, QStringLiteral("Copy To Clipboard"));
        auto file = std::make_shared<Menu>();
        file->AppendMenu(MF_STRING, ID_COPY_TO_CLIPBOARD, QStringLiteral("Copy To Clipboard"));
        file->AppendMenu(MF_STRING, ID_OPEN_IN_PROGRAM, QStringLiteral("Open In Clipwright"));
        file->AppendMenu(MF_STRING, ID_BROWSE_FILE, QStringLiteral("Browse File"));
        menu->AppendPopup(QStringLiteral("Label"), copyOnly);
        menu->AppendPopup(QStringLiteral("File"), file);
        return menu;
    });
    platform::ui::MenuResources::Register(IDR_TIME_EDIT_MENU, [] {
        using platform::ui::Menu;
        auto popup = std::make_shared<Menu>();
        popup->AppendMenu(MF_STRING, ID_TIME_COPY, QStringLiteral("Copy To Clipboard\tCtrl + C"));
        popup->AppendMenu(MF_STRING, ID_TIME_PASTE, QStringLiteral("Past From Clipboard\tCtrl + V"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, ID_TIME_AND_FRAMES, QStringLiteral("Time and frames"));
        popup->AppendMenu(MF_STRING, ID_TIME_MODE, QStringLiteral("Time"));
        popup->AppendMenu(MF_SEPARATOR);
        popup->AppendMenu(MF_STRING, ID_SLIDER_KFRAME_POSITIONING, QStringLiteral("Slider K-Frame Positioning"));
        popup->AppendMenu(MF_STRING, ID_MARKERS_KFRAME_POSITIONING, QStringLiteral("Markers K-Frame Positioning"));
        auto menu = std::make_shared<Menu>();
        menu->AppendPopup(QStringLiteral("Time"), popup);
        ApplyMenuIcons(*menu);
        return menu;
    });
}

} // namespace controls
