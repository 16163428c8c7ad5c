/*
 * Builds the main view's dialog template and its popup menus in code and registers each under a
 * numeric id. RegisterMainViewResources hands the registries one building function per resource,
 * and the menu builders share onePopup, which turns a list of ids and texts into a menu. The ids
 * are what other code uses to ask for a resource, so they must stay in step with it.
 */
#include "shell/ViewResources.h"

#include "shell/CommandIds.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <memory>

namespace {

using platform::ui::Menu;

// One entry of a popup. The text is a UTF-8 literal that is not owned here, and it may be null
// when the id is 0, because it is not read then.
struct MenuItem
{
    UINT id;
    const char *text;
};

// A menu resource of one popup holding the items (0 is a separator).
std::shared_ptr<Menu> onePopup(const char *title, std::initializer_list<MenuItem> items)
{
    auto popup = std::make_shared<Menu>();
    for (const MenuItem &item : items) {
        if (item.id == 0)
            popup->AppendMenu(MF_SEPARATOR);
        else
            popup->AppendMenu(MF_STRING, item.id, QString::fromUtf8(item.text));
    }
    // The outer menu has a single entry, the titled popup, so the items lie one level down, in the
    // submenu at position 0.
    auto menu = std::make_shared<Menu>();
    menu->AppendPopup(QString::fromUtf8(title), popup);
    return menu;
}

} // namespace

void RegisterMainViewResources()
{
    // Set before the registrations, so a nested call would return as well. It is a plain flag
    // without a lock and relies on calls coming from one thread.
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    platform::ui::DialogTemplates::Register(shell::kMainViewTemplateId, [] {
        // Both loops below add 1 by 1 placeholders; the trailing false on the second loop's three
        // entries is what marks them as unbound.
        platform::ui::DialogTemplate tpl;
        tpl.size = QSize(925, 520);
        tpl.popup = false;
        // Places for the bound controls; the layout gives them their rectangles.
        for (const int id : shell::kMainViewBoundControlIds)
            tpl.controls.push_back({id, platform::ui::ControlKind::Placeholder, QString(), QRect(0, 0, 1, 1)});
        // Statics of the template that stay unbound.
        for (const int id : {shell::kCtlProductPage, shell::kCtlUnboundStatic, shell::kCtlCameraSwitch})
            tpl.controls.push_back({id, platform::ui::ControlKind::Placeholder, QString(), QRect(0, 0, 1, 1), false});
        return tpl;
    });

    // The separator parts the four items that open, remove, close and select from the three that
    // act on files already listed.
    platform::ui::MenuResources::Register(548, [] {
        return onePopup("Input File List", {{shell::kCmdLibraryOpenMediaFile, "Open Media File..."},
                                            {shell::kCmdLibraryRemove, "Remove"},
                                            {shell::kCmdLibraryClose, "Close"},
                                            {shell::kCmdLibrarySelectAll, "Select All"},
                                            {0, nullptr},
                                            {shell::kCmdLibraryBrowseFile, "Browse File"},
                                            {shell::kCmdLibraryIndex, "Index"},
                                            {shell::kCmdLibraryCopyToClipboard, "Copy to Clipboard"}});
    });
    platform::ui::MenuResources::Register(485, [] {
        return onePopup("Save", {{shell::kCmdSaveMenuSelectedFragmentAs, "Save Selected Fragment As..."},
                                 {shell::kCmdSaveMenuAllFragmentsAs, "Save All Fragments As..."},
                                 {shell::kCmdSaveMenuSlicing, "Slicing..."}});
    });
    platform::ui::MenuResources::Register(535, [] {
        return onePopup("Cut", {{shell::kCmdCutMenuSelectedFragment, "Cut Out Selected Fragment "},
                                {shell::kCmdCutMenuPreviousFragment, "Cut Out Previous Fragment"}});
    });
    // Neither kind is checked here; a mark for the current kind has to be set on the menu when it
    // is shown.
    platform::ui::MenuResources::Register(556, [] {
        return onePopup("Markers", {{shell::kCmdMarkerKindCut, "Cut"}, {shell::kCmdMarkerKindKeep, "Keep"}});
    });
    // Three groups of three items with two separators, eleven entries in all. Separators count as
    // positions, so Stop is at position 4 and not 3; inserting an item shifts those after it,
    // while the command ids stay valid.
    platform::ui::MenuResources::Register(509, [] {
        return onePopup("Video", {{shell::kCmdVideoZoomIn, "Zoom In Video"},
                                  {shell::kCmdVideoZoomOut, "Zoom Out Video"},
                                  {shell::kCmdVideoResetZoom, "Reset Zoom"},
                                  {0, nullptr},
                                  {shell::kCmdVideoStop, "Stop"},
                                  {shell::kCmdVideoPlay, "Play"},
                                  {shell::kCmdVideoPause, "Pause"},
                                  {0, nullptr},
                                  {shell::kCmdVideoSelectStreams, "Select Streams..."},
                                  {shell::kCmdVideoOpenMediaFile, "Open Media File..."},
                                  {shell::kCmdVideoExit, "Exit"}});
    });
}
