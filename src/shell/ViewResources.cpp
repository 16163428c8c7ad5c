#include "shell/ViewResources.h"

#include "shell/CSheartailAppView.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <memory>

namespace {

using platform::ui::Menu;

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
    auto menu = std::make_shared<Menu>();
    menu->AppendPopup(QString::fromUtf8(title), popup);
    return menu;
}

} // namespace

void RegisterMainViewResources()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    platform::ui::DialogTemplates::Register(CSheartailAppView::kTemplateId, [] {
        platform::ui::DialogTemplate tpl;
        tpl.size = QSize(925, 520);
        tpl.popup = false;
        // Places for the bound controls; the layout gives them their rectangles.
        for (const int id : CSheartailAppView::kBoundControlIds)
            tpl.controls.push_back({id, platform::ui::ControlKind::Placeholder, QString(), QRect(0, 0, 1, 1)});
        // Statics of the template that stay unbound.
        for (const int id : {1140, 1155, 1248})
            tpl.controls.push_back({id, platform::ui::ControlKind::Placeholder, QString(), QRect(0, 0, 1, 1), false});
        return tpl;
    });

    platform::ui::MenuResources::Register(548, [] {
        return onePopup("Input File List", {{33251, "Open Media File..."},
                                            {33252, "Remove"},
                                            {33253, "Close"},
                                            {33254, "Select All"},
                                            {0, nullptr},
                                            {33257, "Browse File"},
                                            {33258, "Index"},
                                            {33261, "Copy to Clipboard"}});
    });
    platform::ui::MenuResources::Register(485, [] {
        return onePopup("Save", {{33189, "Save Selected Fragment As..."},
                                 {33190, "Save All Fragments As..."},
                                 {33192, "Slicing..."}});
    });
    platform::ui::MenuResources::Register(535, [] {
        return onePopup("Cut", {{33232, "Cut Out Selected Fragment "}, {33233, "Cut Out Previous Fragment"}});
    });
    platform::ui::MenuResources::Register(556, [] { return onePopup("Markers", {{33255, "Cut"}, {33256, "Keep"}}); });
    platform::ui::MenuResources::Register(509, [] {
        return onePopup("Video", {{33224, "Zoom In Video"},
                                  {33225, "Zoom Out Video"},
                                  {33226, "Reset Zoom"},
                                  {0, nullptr},
                                  {33244, "Stop"},
                                  {33245, "Play"},
                                  {33246, "Pause"},
                                  {0, nullptr},
                                  {33243, "Select Streams..."},
                                  {33247, "Open Media File..."},
                                  {33248, "Exit"}});
    });
}
