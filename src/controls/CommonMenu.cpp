/*
 * Registers a builder that assembles the shared menu from separately made popups for the tray, the
 * log view and the filter list. Windows pick a popup by its position, so the order of the final
 * appends matters, not the order in which the popups are built.
 */
#include "controls/CommonMenu.h"

#include "platform/ui/Menu.h"

#include <memory>

namespace controls {

void RegisterCommonMenu()
{
    // Later calls return here, so the id is registered a single time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::MenuResources::Register(IDR_COMMON_MENU, [] {
        using platform::ui::Menu;
        auto menu = std::make_shared<Menu>();
        auto log = std::make_shared<Menu>();
        log->AppendMenu(MF_STRING, ID_LOG_SAVE_AS, QStringLiteral("Save Log As..."));
        log->AppendMenu(MF_STRING, ID_LOG_WRITE_FILE, QStringLiteral("Write Log File..."));
        log->AppendMenu(MF_STRING, ID_LOG_COPY, QStringLiteral("Copy Log To Clipboard"));
        log->AppendMenu(MF_SEPARATOR);
        log->AppendMenu(MF_STRING, ID_LOG_HIDE, QStringLiteral("Hide Log"));
        log->AppendMenu(MF_SEPARATOR);
        log->AppendMenu(MF_STRING, ID_LOG_CLEAR, QStringLiteral("Clear Log"));
        auto filters = std::make_shared<Menu>();
        // The text after the tab is the shortcut shown beside the item; nothing here binds the
        // key.
        filters->AppendMenu(MF_STRING, ID_FILTERS_COPY_ALL, QStringLiteral("Copy All To Clipboard\tCtrl + C"));
        filters->AppendMenu(MF_STRING, ID_FILTERS_SAVE_ALL, QStringLiteral("Save All As...\tCtrl + S"));
        filters->AppendMenu(MF_SEPARATOR);
        filters->AppendMenu(MF_STRING, ID_FILTERS_PROPERTIES, QStringLiteral("Properties\tCtrl + P"));
        auto tray = std::make_shared<Menu>();
        tray->AppendMenu(MF_STRING, ID_TRAY_SHOW_PROGRAM, QStringLiteral("Show Program"));
        tray->AppendMenu(MF_STRING, ID_TRAY_SHOW_PROGRESS, QStringLiteral("Show Progress"));
        tray->AppendMenu(MF_SEPARATOR);
        tray->AppendMenu(MF_STRING, ID_TRAY_EXIT, QStringLiteral("Exit Program"));
        // These appends must agree with kTrayPopup (0), kLogWindowPopup (1) and kShowDialogsPopup
        // (4).
        menu->AppendPopup(QStringLiteral("Tray"), tray);
        menu->AppendPopup(QStringLiteral("Log Window Menu"), log);
        // The two empty popups fill positions 2 and 3; without them the filter list's menu would
        // move from 4 to 2.
        menu->AppendPopup(QString(), std::make_shared<Menu>());
        menu->AppendPopup(QString(), std::make_shared<Menu>());
        menu->AppendPopup(QStringLiteral("Show Dialogs Menu"), filters);
        return menu;
    });
}

} // namespace controls
