/*
 * Prepares the time fields' context menu before it is shown: one function replaces the item texts
 * with localised ones, another copies check and grey states from the owner's menu. MenuOfWindow
 * finds that owner menu from a window. Nothing is kept between calls, so both preparations are
 * repeated whenever the menu must be current.
 */
#include "controls/TimeEditMenu.h"

#include "controls/MenuIcons.h"
#include "core/InterfaceLanguage.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"

namespace controls {

namespace {

struct Localized
{
    UINT id;
    const char *key;
};
constexpr Localized kItems[] = {
    {ID_TIME_COPY, "spl_copy_to_clipboard"},
    {ID_TIME_PASTE, "spl_past_from_clipboard"},
    {ID_TIME_AND_FRAMES, "spl_time_and_frames"},
    {ID_TIME_MODE, "spl_time_mode"},
    {ID_SLIDER_KFRAME_POSITIONING, "spl_slider_k_frame_positioning"},
    {ID_MARKERS_KFRAME_POSITIONING, "spl_markers_k_frame_positioning"},
};

void copyState(platform::ui::Menu &menu, const platform::ui::Menu *from, UINT id)
{
    if (!from)
        return;
    // An item the owner does not have leaves the target item as it was. Otherwise the check and
    // enable bits are applied separately, since each has its own call.
    const UINT state = from->GetMenuState(id, MF_BYCOMMAND);
    if (state == kMenuStateMissing)
        return;
    menu.CheckMenuItem(id, MF_BYCOMMAND | (state & MF_CHECKED));
    menu.EnableMenuItem(id, MF_BYCOMMAND | (state & (MF_GRAYED | MF_DISABLED)));
}

} // namespace

void LocalizeTimeEditMenu(platform::ui::Menu &menu)
{
    for (const Localized &item : kItems) {
        const QString text = menu.GetMenuString(item.id, MF_BYCOMMAND);
        if (text.isEmpty())
            continue;
        // Only the part before the tab is translated, and it doubles as the default:
        // "Copy\tCtrl+C" looks up "Copy", then gets "\tCtrl+C" appended again.
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        QString localized = GetLocalizedString(QLatin1String(item.key), tab < 0 ? text : text.left(tab));
        if (tab >= 0)
            localized += text.mid(tab);
        menu.SetMenuItemText(item.id, MF_BYCOMMAND, localized);
    }
}

void CopyOwnerMenuStates(platform::ui::Menu &menu, const platform::ui::Menu &owner, bool timeModes)
{
    // Submenus are found by position, so reordering the owner's menu changes what is mirrored.
    const platform::ui::Menu *positioning = owner.GetSubMenu(4);
    copyState(menu, positioning, ID_SLIDER_KFRAME_POSITIONING);
    copyState(menu, positioning, ID_MARKERS_KFRAME_POSITIONING);
    if (timeModes) {
        const platform::ui::Menu *modes = owner.GetSubMenu(2);
        copyState(menu, modes, ID_TIME_AND_FRAMES);
        copyState(menu, modes, ID_TIME_MODE);
    }
}

platform::ui::Menu *MenuOfWindow(platform::ui::Window *window)
{
    auto *frame = dynamic_cast<platform::ui::FrameWindow *>(window);
    return frame ? frame->GetMenu() : nullptr;
}

} // namespace controls
