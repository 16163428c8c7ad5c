/*
 * Maps menu commands to cells of one image strip and turns those cells into icons. MenuIconCell
 * looks the command up in a table, MenuIconOfCell wraps the cell in an icon whose picture is cut
 * later, and ApplyMenuIcons walks a menu tree and joins the two. RegisterControlMenus supplies
 * builders for two menus, and only the time menu's builder applies the icons itself. The table and
 * the cut cells are function statics, shared by all the menus.
 */
#include "controls/MenuIcons.h"

#include "controls/ControlIds.h"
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
    // The lambda runs once, on the first call; later calls get a reference to the same constant
    // map.
    static const std::unordered_map<UINT, int> table = [] {
        std::unordered_map<UINT, int> t;
        // Cells 0-58, left to right; 0 marks a cell without a command.
        static constexpr UINT kMain[] = {
            kCmdAddBeginMarker,          // 0
            kCmdRemoveMarkers,           // 1
            kCmdKeepSelectedFragment,    // 2
            kCmdOpenMediaFile,           // 3
            kCmdSaveMediaFileAs,         // 4
            kCmdUserGuide,               // 5
            kCmdLoadBatchList,           // 6
            kCmdSaveBatchListAs,         // 7
            0,                           // 8
            0,                           // 9
            0,                           // 10
            0,                           // 11
            kCmdExploreInputFolder,      // 12
            kCmdExploreOutputFolder,     // 13
            kCmdCutOutSelectedFragment,  // 14
            0,                           // 15
            0,                           // 16
            0,                           // 17
            kCmdSaveJoinListAs,          // 18
            kCmdLoadJoinList,            // 19
            0,                           // 20
            0,                           // 21
            0,                           // 22
            0,                           // 23
            kCmdShowJoinManager,         // 24
            0,                           // 25
            kCmdSaveAllFragmentsAs,      // 26
            kCmdClose,                   // 27
            kCmdInvertTimeLineFragments, // 28
            kCmdAddTaskToBatchQueue,     // 29
            kCmdShowBatchManager,        // 30
            kCmdSaveSelectedFragmentAs,  // 31
            kCmdUndo,                    // 32
            kCmdRedo,                    // 33
            kCmdPlay,                    // 34
            kCmdPause,                   // 35
            0,                           // 36
            kCmdSave,                    // 37
            kCmdNextKFrame,              // 38
            kCmdPreviousKFrame,          // 39
            kCmdNextFrame,               // 40
            kCmdPreviousFrame,           // 41
            kCmdMoveScaledAreaLeft,      // 42
            kCmdMoveScaledAreaRight,     // 43
            kCmdZoomIn,                  // 44
            kCmdZoomOut,                 // 45
            kCmdMaximizeZoom,            // 46
            kCmdResetZoom,               // 47
            kCmdExit,                    // 48
            kCmdSetAudioSilence,         // 49
            kCmdSlicing,                 // 50
            0,                           // 51
            0,                           // 52
            0,                           // 53
            0,                           // 54
            kCmdCutOutPreviousFragment,  // 55
            kCmdAddEndMarker,            // 56
            0,                           // 57
            0,                           // 58
        };
        // The index in kMain is the cell number, so kCmdUndo at index 32 gets cell 32. Removing or
        // inserting an entry, even a 0, would shift the icon of every command after it. The zeros
        // are skipped and never become keys.
        for (int cell = 0; cell < static_cast<int>(std::size(kMain)); ++cell)
            if (kMain[cell] != 0)
                t.emplace(kMain[cell], cell);
        // Cells 8, 9 and 11 are 0 in kMain and get their commands here, while cell 12 is shared
        // with kCmdExploreInputFolder. Assignment replaces an existing entry, where emplace above
        // would keep the first.
        t[ID_COPY_TO_CLIPBOARD] = 8;
        t[ID_TIME_PASTE] = 9;
        t[ID_OPEN_IN_PROGRAM] = 11;
        t[ID_BROWSE_FILE] = 12;
        t[kCmdExploreOutputFolder] = 13;
        // The timeline's context menu.
        for (const auto &[command, cell] :
             std::initializer_list<std::pair<UINT, int>>{{kCmdContextSaveSelectedFragmentAs, 31},
                                                         {kCmdContextSaveAllFragmentsAs, 26},
                                                         {kCmdContextAddBeginMarker, 0},
                                                         {kCmdContextAddEndMarker, 56},
                                                         {kCmdContextRemoveMarkers, 1},
                                                         {kCmdContextKeepSelectedFragment, 2},
                                                         {kCmdContextCutOutSelectedFragment, 14},
                                                         {kCmdContextCutOutPreviousFragment, 55},
                                                         {kCmdContextInvertFragments, 28},
                                                         {kCmdContextSetAudioSilence, 49},
                                                         {kCmdContextClearAllMarkers, 59},
                                                         {kCmdContextAddTaskToBatchQueue, 29},
                                                         {kCmdContextDeleteCurrentVideo, 60},
                                                         {kCmdContextDeleteAllFiles, 60}})
            t[command] = cell;
        // Cells 59 and 60 lie past the last index of kMain, 58, so they are reached through
        // context commands; both delete commands share cell 60.
        return t;
    }();
    return table;
}

} // namespace

int MenuIconCell(UINT command)
{
    const auto it = cells().find(command);
    // Cell 0 is a real icon, so callers must test for a negative result and not for zero.
    return it == cells().end() ? -1 : it->second;
}

namespace {

// The icon of a cell as it is cut from the strip. GUI thread only.
QIcon cutMenuIcon(const QImage &strip, int cell)
{
    // The strip is cut once for all the menus' icons (again when the art changes).
    static qint64 cutKey = 0;
    static std::vector<QImage> all;
    // Copies of a QImage share its cacheKey, so the same strip reuses the cells and a different
    // one forces a new cut. The empty test covers the first call and tries again after a cut that
    // gave no cells. Only one strip's cells are kept, so icons drawn by turns from two strips cut
    // again each time.
    if (all.empty() || strip.cacheKey() != cutKey) {
        all = platform::ui::CutStripByWidth(strip, kMenuIconCellWidth);
        cutKey = strip.cacheKey();
    }
    // A strip with too few cells gives a null icon instead of an index past the end. Cell 60, the
    // highest in the table, needs 61 cells. Negative cells are turned away earlier, in
    // MenuIconOfCell.
    if (cell >= static_cast<int>(all.size()))
        return {};
    // Keeps the first 20 of the cell's 21 columns and so leaves out the gap.
    const QImage icon = platform::ui::CutBitmapColumns(all[static_cast<std::size_t>(cell)], 0, kMenuIconSize);
    QImage keyed = platform::ui::ApplyColorKey(icon, RGB(255, 0, 255));
    // Carries the device pixel ratio over to the keyed image, so the pixmap has the same logical
    // size as the icon it was cut from.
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
    // Mode and cell are captured by value, so the icon can be drawn long after this call returns.
    // A change of skin mode does not reach an icon already made; to follow it, the icon must be
    // made again, for instance by another ApplyMenuIcons.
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
        // An item that opens a popup gets no icon itself; the recursion handles the items inside
        // it, to any depth.
        if (platform::ui::Menu *popup = menu.GetSubMenu(pos)) {
            ApplyMenuIcons(*popup);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        // Items whose command has no cell are left untouched. The item is addressed by position
        // because pos is its index in this menu, while the same command may appear in several
        // popups.
        if (MenuIconCell(id) >= 0)
            menu.SetMenuItemIcon(static_cast<UINT>(pos), MF_BYPOSITION, MenuIconFor(id));
    }
}

void RegisterControlMenus()
{
    static bool registered = false;
    if (registered)
        return;
    // The flag is a plain bool without a lock, so calls must not overlap on different threads.
    registered = true;
    // Each run of the builder makes new menus, so one result can be changed without affecting
    // another. The order of the AppendPopup calls puts "Label" at position 0 and "File" at
    // position 1.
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
        // The part after the tab is shortcut text inside the label; it binds no key here.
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
        // Must follow AppendPopup, because the walk starts at the top menu and finds the popup's
        // items through it. ID_TIME_PASTE, for one, gets cell 9. The icons take the skin mode in
        // force when this builder runs.
        ApplyMenuIcons(*menu);
        return menu;
    });
}

} // namespace controls
