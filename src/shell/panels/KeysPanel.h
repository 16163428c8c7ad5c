#pragma once

#include "shell/panels/IHotkeys.h"

#include "platform/ui/Messages.h"

namespace platform::ui {
class Window;
struct Msg;
} // namespace platform::ui

namespace shell {

class EditingTabsPanel;
class IKeysPanelHost;
class ILibraryTileInput;
class MediaLibraryPanel;
class SourceLoaderPanel;
struct ViewControls;

// How keys reach the view: the key filter before the hotkey lookup, the hotkeys' actions, the keys
// the view handles itself, and the focus and wheel routing of the mouse in the pre-translation.
// GUI thread.
class KeysPanel : public IHotkeys
{
public:
    // window is the view, to which the commands of keys are sent; controls are its fields, search
    // box and tabs whose focus and selection keys defer to; the panels are those whose state Play
    // decides by (the Player tab, the loaded source, the library's items) and whose control's focus
    // keys defer to; tiles takes the keys typed while the library's tiles have the keyboard.
    KeysPanel(IKeysPanelHost &host, platform::ui::Window &window, const ViewControls &controls,
              const EditingTabsPanel &tabs, const SourceLoaderPanel &source, const MediaLibraryPanel &library,
              ILibraryTileInput &tiles)
        : m_host(host), m_window(window), m_controls(controls), m_tabs(tabs), m_source(source), m_library(library),
          m_tiles(tiles)
    {}
    KeysPanel(const KeysPanel &) = delete;
    KeysPanel &operator=(const KeysPanel &) = delete;

    bool isTimeFieldFocused() const override;
    bool isSearchBoxFocused() const override;
    bool isMediaLibraryFocused() const;
    // The key filter: true when the key was a hotkey (the lookup has then sent 0x401).
    bool translateHotkeys(platform::ui::Msg &msg);
    // The view's own keys; true when taken.
    bool keyDown(platform::ui::Msg &msg);
    // Leaving a field by a click commits it; the wheel goes to the view. True when taken.
    bool routeMouse(platform::ui::Msg &msg);
    // 0x401: runs a hotkey's action; 1 when the key belongs to another window.
    LRESULT hotKey(UINT action, UINT virtualKey) override;
    // A wheel message being handed on to a child: the pre-translation lets it through.
    bool isForwardingWheel() const { return m_forwardingWheel; }
    void setForwardingWheel(bool on) { m_forwardingWheel = on; }

private:
    // GUI thread.
    IKeysPanelHost &m_host;
    platform::ui::Window &m_window;
    const ViewControls &m_controls;
    const EditingTabsPanel &m_tabs;
    const SourceLoaderPanel &m_source;
    const MediaLibraryPanel &m_library;
    ILibraryTileInput &m_tiles;
    // The key filter held the current key back for the focused field.
    bool m_keysHeldBack = false;
    bool m_forwardingWheel = false;
};

} // namespace shell
