#pragma once

#include "platform/ui/Messages.h"

#include <QPoint>

#include <memory>

class CSkinStaticVideoWindow;
namespace platform::ui {
class Dialog;
class Menu;
} // namespace platform::ui

namespace shell {

class IHotkeys;
class IInputPanelHost;
struct ControlOptions;
struct ViewMenus;

// How the mouse reaches the view: the dispatch of its messages to the view's handlers, the video
// window's context menu and the drop-down buttons' menus, and panning a zoomed video. GUI thread.
class InputPanel
{
public:
    // The options are the view's section of the kind new markers get; keys is the panel whose
    // hotkeys and focused fields the mouse and the menus defer to; form is the view, for which the
    // menus are shown and whose buttons are found by id, and menus its drop-down menus.
    InputPanel(IInputPanelHost &host, const ControlOptions &controls, IHotkeys &keys, const platform::ui::Dialog &form,
               const ViewMenus &menus)
        : m_host(host), m_controls(controls), m_keys(keys), m_form(form), m_menus(menus)
    {}
    InputPanel(const InputPanel &) = delete;
    InputPanel &operator=(const InputPanel &) = delete;

    // The view's mouse messages (0x401 too); true with result set when handled completely.
    bool routeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // The video window's context menu (509) at a screen point.
    void showVideoWindowMenu(CSkinStaticVideoWindow &window, QPoint screen);
    // The drop-down buttons' menus (save 1266, cut 1329, marker kind 1357).
    void showDropDownMenu(UINT buttonId);
    // Pans the current player's zoomed video; false when it is not zoomed.
    bool panZoomedVideo(QPoint delta);

    // Menu 509 translated, without its zoom items, and without the playback items and Select Streams
    // when the video window is hidden.
    static std::shared_ptr<platform::ui::Menu> buildVideoWindowMenu(bool windowVisible);
    // Each item with a key gets its translated label, keeping the hotkey text after its tab.
    static void translateMenuKeepingHotkeys(platform::ui::Menu &menu);

private:
    // GUI thread; the panel holds no state of its own.
    IInputPanelHost &m_host;
    const ControlOptions &m_controls;
    IHotkeys &m_keys;
    const platform::ui::Dialog &m_form;
    const ViewMenus &m_menus;
};

} // namespace shell
