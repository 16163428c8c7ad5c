#include "shell/CommandTable.h"

#include "platform/ui/Menu.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

namespace shell {

const CommandRow *FindCommand(UINT id)
{
    const std::span<const CommandRow> rows = CommandTable();
    const auto row = std::lower_bound(rows.begin(), rows.end(), id,
                                      [](const CommandRow &r, UINT value) { return r.id < value; });
    return row != rows.end() && row->id == id ? &*row : nullptr;
}

std::optional<bool> CommandEnabled(UINT id, const CommandContext &context)
{
    const CommandRow *row = FindCommand(id);
    return row && row->enabledWhen ? row->enabledWhen(context) : std::nullopt;
}

const char16_t *CommandText(UINT id)
{
    const CommandRow *row = FindCommand(id);
    return row && row->text ? row->text : u"";
}

namespace {

using State = std::optional<bool>;

// Sets the items of owner, held in the bar's menu at position barMenu (-1 outside a bar); the first
// time an id is met it is set through the whole menu by command, so that the bound bar's action
// follows too. A list command held in two menus (File and Tools) is met twice.
void applyRows(platform::ui::Menu &menu, platform::ui::Menu &owner, int barMenu, const CommandContext &context,
               std::set<UINT> &met)
{
    for (int index = 0; index < owner.GetMenuItemCount(); ++index) {
        if (platform::ui::Menu *popup = owner.GetSubMenu(index)) {
            applyRows(menu, *popup, barMenu, context, met);
            continue;
        }
        const UINT id = owner.GetMenuItemID(index);
        const CommandRow *row = id != 0 ? FindCommand(id) : nullptr;
        if (!row)
            continue;
        const bool first = met.insert(id).second;
        if ((!row->enabledWhen && !row->checkedWhen) || (row->onlyIn >= 0 && row->onlyIn != barMenu))
            continue;
        platform::ui::Menu &target = first ? menu : owner;
        const UINT how = first ? MF_BYCOMMAND : MF_BYPOSITION;
        const UINT at = first ? id : static_cast<UINT>(index);
        if (const State on = row->enabledWhen ? row->enabledWhen(context) : State())
            target.EnableMenuItem(at, how | (*on ? MF_ENABLED : MF_GRAYED));
        if (const State on = row->checkedWhen ? row->checkedWhen(context) : State())
            target.CheckMenuItem(at, how | (*on ? MF_CHECKED : MF_UNCHECKED));
    }
}

} // namespace

void ApplyCommandStates(platform::ui::Menu &menu, const CommandContext &context, bool menuBar)
{
    // The menu bar's actions follow once, after the whole table.
    const platform::ui::Menu::EnableBatch batch(menu);
    if (menuBar) {
        for (UINT position = 0; position < 7 && position < static_cast<UINT>(menu.GetMenuItemCount()); ++position)
            menu.EnableMenuItem(position, MF_BYPOSITION | (context.menusBlocked ? MF_GRAYED : MF_ENABLED));
    }
    std::set<UINT> met;
    if (!menuBar) {
        applyRows(menu, menu, -1, context, met);
        return;
    }
    // The bar holds the menus, each known by its position.
    for (int index = 0; index < menu.GetMenuItemCount(); ++index) {
        if (platform::ui::Menu *popup = menu.GetSubMenu(index))
            applyRows(menu, *popup, index, context, met);
    }
}

} // namespace shell
