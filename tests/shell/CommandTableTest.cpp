/*
 * Builds menus, applies a CommandContext to them with shell::ApplyCommandStates, then reads the
 * grey and check flags back from the items. Context fields left unset stand for "not reported
 * yet", and items ruled by them are expected to stay as built. The last argument says whether the
 * menu is the window's bar, which decides if blocking greys its top-level entries. The enabled and
 * checked helpers turn raw menu flags into the two answers compared here.
 */
#include "shell/CommandTable.h"

#include "shell/CommandIds.h"

#include "platform/ui/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using platform::ui::Menu;
using shell::CommandContext;

// A bar of two menus that both hold Save Batch List, as File and Tools do.
std::shared_ptr<Menu> makeBar()
{
    // Every item starts enabled and unchecked except About, so a grey or checked item found later
    // was set by a rule.
    auto file = std::make_shared<Menu>();
    for (const UINT id : {shell::kCmdPlay, shell::kCmdSaveBatchList, shell::kCmdClose, shell::kCmdRecentFile,
                          shell::kCmdUndo, shell::kCmdRedo})
        file->AppendMenu(MF_STRING, id, QStringLiteral("item"));
    auto tools = std::make_shared<Menu>();
    for (const UINT id :
         {shell::kCmdSaveBatchList, shell::kCmdTimeAndFrames, shell::kCmdTimeOnly, shell::kCmdFrameAccuracySmartMode,
          shell::kCmdGoogleMaps, shell::kCmdYandexMaps, shell::kCmdStreamSelection, shell::kCmdAbout})
        tools->AppendMenu(MF_STRING, id, QStringLiteral("item"));
    // About starts greyed, the opposite of its neighbours. Only then can the row without rules
    // tell "left as built" from "enabled by default".
    tools->EnableMenuItem(shell::kCmdAbout, MF_BYCOMMAND | MF_GRAYED);
    auto bar = std::make_shared<Menu>();
    bar->AppendPopup(QStringLiteral("File"), file);
    bar->AppendPopup(QStringLiteral("Tools"), tools);
    return bar;
}

// Either flag, MF_GRAYED or MF_DISABLED, counts as not enabled. With MF_BYPOSITION the first
// number is a zero-based place in the menu, which is how the popups on the bar are reached, since
// they were appended without a command id.
bool enabled(const Menu &menu, UINT idOrPos, UINT how = MF_BYCOMMAND)
{
    return (menu.GetMenuState(idOrPos, how) & (MF_GRAYED | MF_DISABLED)) == 0;
}

bool checked(const Menu &menu, UINT id)
{
    return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// Each item follows its row's rules over the context; a row without rules leaves its item as built.
TEST(CommandTableTest, ItemsFollowTheirRulesOverTheContext)
{
    // Each row gives one change to a fresh context, the item to look at and its two expected
    // flags. Rows come in groups over one field: unset, false and true for sourceLoaded, for
    // instance, give Play enabled, greyed and enabled. The unset rows matter because an unset
    // field must not be read as false.
    const struct
    {
        const char *name;
        // An empty change tests the context exactly as constructed.
        std::function<void(CommandContext &)> change;
        UINT id;
        bool enabled, checked;
    } rows[] = {
        {"before any source", [](CommandContext &) {}, shell::kCmdPlay, true, false},
        {"no source", [](CommandContext &c) { c.sourceLoaded = false; }, shell::kCmdPlay, false, false},
        {"a source", [](CommandContext &c) { c.sourceLoaded = true; }, shell::kCmdPlay, true, false},
        {"nothing to save", [](CommandContext &c) { c.projectSaves = false; }, shell::kCmdClose, false, false},
        {"the library's items", [](CommandContext &c) { c.projectSaves = true; }, shell::kCmdClose, true, false},
        {"time and frames", [](CommandContext &c) { c.timeMode = 1; }, shell::kCmdTimeAndFrames, true, true},
        {"time and frames, other item", [](CommandContext &c) { c.timeMode = 1; }, shell::kCmdTimeOnly, true, false},
        {"time", [](CommandContext &c) { c.timeMode = 0; }, shell::kCmdTimeOnly, true, true},
        {"another mode", [](CommandContext &c) { c.timeMode = 2; }, shell::kCmdTimeAndFrames, true, false},
        {"time items off",
         [](CommandContext &c) {
             // The two flags are independent: mode 0 checks the Time item while timeFormatItems
             // set to false greys it, so the item ends up greyed and still checked.
             c.timeMode = 0;
             c.timeFormatItems = false;
         },
         shell::kCmdTimeOnly, false, true},
        {"frame accuracy on", [](CommandContext &c) { c.frameAccuracyOn = true; }, shell::kCmdFrameAccuracySmartMode,
         true, true},
        {"frame accuracy not offered",
         [](CommandContext &c) {
             // Here both flags go off together: not being available greys the item and not being
             // on leaves it unchecked.
             c.frameAccuracyAvailable = false;
             c.frameAccuracyOn = false;
         },
         shell::kCmdFrameAccuracySmartMode, false, false},
        {"map provider", [](CommandContext &c) { c.mapProvider = 445; }, shell::kCmdYandexMaps, true, true},
        {"map provider, other item", [](CommandContext &c) { c.mapProvider = 445; }, shell::kCmdGoogleMaps, true,
         false},
        {"stream selection", [](CommandContext &c) { c.streamSelection = true; }, shell::kCmdStreamSelection, true,
         false},
        {"a row without rules", [](CommandContext &c) { c.sourceLoaded = true; }, shell::kCmdAbout, false, false},
        {"no history yet", [](CommandContext &) {}, shell::kCmdUndo, true, false},
        {"a history at its start", [](CommandContext &c) { c.canUndo = false; }, shell::kCmdUndo, false, false},
        {"a history with a step done", [](CommandContext &c) { c.canUndo = true; }, shell::kCmdUndo, true, false},
        {"a history at its end", [](CommandContext &c) { c.canRedo = false; }, shell::kCmdRedo, false, false},
        {"a history with a step undone", [](CommandContext &c) { c.canRedo = true; }, shell::kCmdRedo, true, false},
        {"recent files before the first rebuild", [](CommandContext &) {}, shell::kCmdRecentFile, true, false},
        {"no recent file", [](CommandContext &c) { c.recentFiles = false; }, shell::kCmdRecentFile, false, false},
        {"recent files", [](CommandContext &c) { c.recentFiles = true; }, shell::kCmdRecentFile, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new bar and context for each row keep one row's greying or check mark from reaching
        // the next, since ApplyCommandStates changes the menu in place.
        const std::shared_ptr<Menu> bar = makeBar();
        CommandContext context;
        row.change(context);
        // The items sit in the submenus, yet the call and both lookups below take the bar, so
        // states must be applied to nested menus and found through them by command id.
        shell::ApplyCommandStates(*bar, context, true);
        EXPECT_EQ(enabled(*bar, row.id), row.enabled);
        EXPECT_EQ(checked(*bar, row.id), row.checked);
    }
}

// The view's own popups take their items' states from the same rules, filled as they show.
TEST(CommandTableTest, PopupsFollowTheRulesFilledAsTheyShow)
{
    // One flat popup holds items of several different popups. That works because the rules go by
    // command id and not by the menu an item sits in.
    Menu popup;
    for (const UINT id :
         {shell::kCmdMarkerKindCut, shell::kCmdMarkerKindKeep, shell::kCmdLibraryRemove, shell::kCmdLibraryClose,
          shell::kCmdContextNoInterval, shell::kCmdContextKeepSelectedFragment})
        popup.AppendMenu(MF_STRING, id, QStringLiteral("item"));
    CommandContext context;
    // Kind 1 puts the check mark on Keep and leaves Cut without one.
    context.markerKind = 1;
    // Having items is enough for Close, but Remove also depends on a selection, which this context
    // does not report. That makes Remove an item greyed without its field being set, unlike the
    // unset rows of the table above.
    context.libraryHasItems = true;
    // A selected interval drives two items in opposite directions: the "no interval" item is
    // greyed and the one keeping the selected fragment is enabled.
    context.intervalSelected = true;
    shell::ApplyCommandStates(popup, context, false);
    EXPECT_FALSE(checked(popup, shell::kCmdMarkerKindCut));
    EXPECT_TRUE(checked(popup, shell::kCmdMarkerKindKeep));
    EXPECT_FALSE(enabled(popup, shell::kCmdLibraryRemove)) << "nothing selected";
    EXPECT_TRUE(enabled(popup, shell::kCmdLibraryClose));
    EXPECT_FALSE(enabled(popup, shell::kCmdContextNoInterval));
    EXPECT_TRUE(enabled(popup, shell::kCmdContextKeepSelectedFragment));
}

// A list window's report reaches every menu holding its items; before the first, they stay as built.
TEST(CommandTableTest, ListItemsFollowTheirWindowInEveryMenu)
{
    const std::shared_ptr<Menu> bar = makeBar();
    // Positions follow the order of the AppendPopup calls in makeBar, so 0 is File and 1 is Tools.
    // Each menu is asked directly, because a lookup by id through the bar could not show that both
    // copies of the item changed.
    Menu &file = *bar->GetSubMenu(0);
    Menu &tools = *bar->GetSubMenu(1);
    CommandContext context;
    // batchSave is still unset here, so both copies must keep the enabled state they were built
    // with.
    shell::ApplyCommandStates(*bar, context, true);
    EXPECT_TRUE(enabled(file, shell::kCmdSaveBatchList));
    EXPECT_TRUE(enabled(tools, shell::kCmdSaveBatchList));
    // False comes first, so the second pass also proves that an item greyed by an earlier call on
    // the same bar is enabled again.
    for (const bool save : {false, true}) {
        context.batchSave = save;
        shell::ApplyCommandStates(*bar, context, true);
        EXPECT_EQ(enabled(file, shell::kCmdSaveBatchList), save);
        EXPECT_EQ(enabled(tools, shell::kCmdSaveBatchList), save);
    }
}

// While indexing blocks the window the bar's menus are greyed, and given back afterwards.
TEST(CommandTableTest, BlockedMenusAreGreyedOnlyOnTheBar)
{
    const std::shared_ptr<Menu> bar = makeBar();
    CommandContext context;
    context.menusBlocked = true;
    // With the last argument false the blocked flag leaves the top-level entries alone, even
    // though this menu does hold popups.
    shell::ApplyCommandStates(*bar, context, false);
    EXPECT_TRUE(enabled(*bar, 0, MF_BYPOSITION)) << "a popup of its own has no bar";
    shell::ApplyCommandStates(*bar, context, true);
    EXPECT_FALSE(enabled(*bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(enabled(*bar, 1, MF_BYPOSITION));
    // Unblocking needs another call: changing the context alone does not touch the menu. The same
    // bar is used throughout, so this shows the greying being taken back.
    context.menusBlocked = false;
    shell::ApplyCommandStates(*bar, context, true);
    EXPECT_TRUE(enabled(*bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(enabled(*bar, 1, MF_BYPOSITION));
}

} // namespace
