/*
 * Takes the view's mouse messages and the hotkey message, and builds and shows the popup menus
 * that the mouse opens. The message switch hands buttons, movement and wheel to the host and
 * hotkeys to the key panel. Both menu routes translate labels just before showing; the video menu
 * is loaded anew for each showing, while the drop-downs reuse menus the view keeps. Playback and
 * exit choices are posted to the main window as commands, and the other video menu choices call
 * the host directly.
 */
#include "shell/panels/InputPanel.h"

#include "shell/panels/IInputPanelHost.h"
#include "shell/ViewOptions.h"
#include "shell/panels/IHotkeys.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/CommandIds.h"
#include "shell/ViewControls.h"

#include "core/InterfaceLanguage.h"
#include "prefs/HotKeyAction.h"

#include "player/CMpegPlayerAdv.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <map>

namespace shell {

namespace {

using namespace platform::ui;

using prefs::kHotKeyMessage;

// The menus' keys by command id; the item's label is its default.
const std::map<UINT, const char *> &menuKeys()
{
    // Built once, on the first call. The translation leaves an item whose id is not listed here
    // with the text it has.
    static const std::map<UINT, const char *> keys = {
        {kCmdSaveMenuCalcFileSize, "spl_hk_calc_dest_file_size"},
        {kCmdSaveMenuSelectedFragmentAs, "spl_save_selected_fragment_as"},
        {kCmdSaveMenuAllFragmentsAs, "spl_save_all_fragments_as"},
        {kCmdSaveMenuAddTaskToBatchQueue, "spl_add_task_to_batch_queue"},
        {kCmdSaveMenuSlicing, "spl_slicing"},
        {kCmdCutMenuSelectedFragment, "spl_cut_out_fragment"},
        {kCmdCutMenuPreviousFragment, "spl_cut_out_prev_fragment"},
        {kCmdMarkerKindCut, "spl_marker_cut"},
        {kCmdMarkerKindKeep, "spl_marker_keep"},
        {kCmdVideoZoomIn, "spl_zoom_video_in"},
        {kCmdVideoZoomOut, "spl_zoom_video_out"},
        {kCmdVideoResetZoom, "spl_zoom_video_reset"},
        {kCmdVideoSelectStreams, "spl_streamselection"},
        {kCmdVideoStop, "spl_stop"},
        {kCmdVideoPlay, "spl_play"},
        {kCmdVideoPause, "spl_pause"},
        {kCmdVideoOpenMediaFile, "spl_add_media_file"},
        {kCmdVideoExit, "spl_exit"},
    };
    return keys;
}

} // namespace

// True comes back just for the hotkey and the context menu. The other messages return false even
// after the host's handler has run, and result stays untouched, so the caller must go on with its
// own processing.
bool InputPanel::routeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    // By the Win32 convention the wheel and context menu messages carry screen coordinates here,
    // the button and move messages client coordinates. The point has no meaning for a hotkey.
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case kHotKeyMessage:
        result = m_keys.hotKey(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return true;
    case WM_LBUTTONDOWN:
        m_host.leftButtonDown(point);
        break;
    case WM_LBUTTONUP:
        m_host.leftButtonUp();
        break;
    case WM_LBUTTONDBLCLK:
        m_host.leftButtonDoubleClick(point);
        break;
    case WM_MOUSEMOVE:
        m_host.mouseMove(point);
        break;
    case WM_MOUSEWHEEL:
        m_host.mouseWheel(wParam, point);
        break;
    // A press on the window's frame does not move the focus by itself, so a focused field gives it
    // up to the timeline here. False is still returned, which leaves the press to its usual
    // handling.
    case WM_NCLBUTTONDOWN:
        if ((m_keys.isTimeFieldFocused() || m_keys.isSearchBoxFocused()) && m_host.timelineWidget())
            m_host.timelineWidget()->setFocus(Qt::MouseFocusReason);
        break;
    case WM_CONTEXTMENU:
        m_host.contextMenu(point);
        result = 0;
        return true;
    default:
        break;
    }
    return false;
}

void InputPanel::translateMenuKeepingHotkeys(Menu &menu)
{
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        // An item that opens a submenu is only descended into; its own label is not translated.
        if (Menu *sub = menu.GetSubMenu(pos)) {
            translateMenuKeepingHotkeys(*sub);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        const auto key = menuKeys().find(id);
        if (key == menuKeys().end())
            continue;
        const QString current = menu.GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION);
        // The text before the tab is the label, the rest the hotkey. "Play\tSpace" has its tab at
        // 4: "Play" is the default for the lookup and "\tSpace" is put back after the translated
        // word. On a menu translated before, the default is the label from the last pass.
        const qsizetype tab = current.indexOf(QLatin1Char('\t'));
        QString label = ::GetLocalizedString(QString::fromLatin1(key->second), tab >= 0 ? current.left(tab) : current);
        if (tab >= 0)
            label += QLatin1Char('\t') + current.mid(tab + 1);
        menu.SetMenuItemText(static_cast<UINT>(pos), MF_BYPOSITION, label);
    }
}

// Null when the resource or its first submenu is missing. The whole menu is returned, not the
// popup, because the popup belongs to it. The leading items are removed at position 0 each time,
// since the rest move up after a removal.
std::shared_ptr<Menu> InputPanel::buildVideoWindowMenu(bool windowVisible)
{
    std::shared_ptr<Menu> menu = MenuResources::LoadMenu(509);
    Menu *popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return nullptr;
    translateMenuKeepingHotkeys(*popup);
    // The zoom items and their separator.
    for (int i = 0; i < 4; ++i)
        popup->RemoveMenu(0, MF_BYPOSITION);
    if (!windowVisible) {
        for (const UINT id : {kCmdVideoStop, kCmdVideoPlay, kCmdVideoPause})
            popup->RemoveMenu(id, MF_BYCOMMAND);
        // Id 0 marks a separator. With the playback items gone one can be left at the top, where
        // it would divide nothing.
        if (popup->GetMenuItemID(0) == 0)
            popup->RemoveMenu(0, MF_BYPOSITION);
        popup->RemoveMenu(kCmdVideoSelectStreams, MF_BYCOMMAND);
    }
    return menu;
}

void InputPanel::showVideoWindowMenu(CSkinStaticVideoWindow &window, QPoint screen)
{
    std::shared_ptr<Menu> menu = buildVideoWindowMenu(window.isVisible());
    if (!menu)
        return;
    // The chosen command comes back as the return value and is handled below; a value that matches
    // no case does nothing.
    const UINT command = TrackPopupMenu(*menu->GetSubMenu(0), screen, m_form.GetSafeHwnd(), true);
    QWidget *view = m_form.GetWidget();
    Window *mainWindow = view ? Window::FromWidget(view->window()) : nullptr;
    switch (command) {
    case kCmdVideoSelectStreams:
        m_host.selectStreams();
        break;
    case kCmdVideoStop:
    case kCmdVideoPlay:
    case kCmdVideoPause:
        // The sum maps one range onto the other, so Stop, Play and Pause must have consecutive ids
        // in the same order in both sets: kCmdVideoStop + 1 becomes kCmdStop + 1. Posting lets
        // this function finish before the command runs.
        if (mainWindow)
            mainWindow->PostMessage(WM_COMMAND, kCmdStop + (command - kCmdVideoStop));
        break;
    case kCmdVideoOpenMediaFile:
        m_host.openFilesIntoMediaLibrary();
        break;
    case kCmdVideoExit:
        // Exit: the File menu's command, which closes the program as the window's close box does.
        if (mainWindow)
            mainWindow->PostMessage(WM_COMMAND, kCmdExit);
        break;
    default:
        break;
    }
}

void InputPanel::showDropDownMenu(UINT buttonId)
{
    // An id that is neither the save nor the cut button selects the marker kind menu.
    const std::shared_ptr<Menu> &menu =
        buttonId == shell::kCtlSaveDropDown
            ? m_menus.m_saveMenu
            : (buttonId == shell::kCtlCutDropDown ? m_menus.m_cutMenu : m_menus.m_markerKindMenu);
    QWidget *button = m_form.GetDlgItem(static_cast<int>(buttonId));
    Menu *popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup || !button)
        return;
    translateMenuKeepingHotkeys(*popup);
    if (buttonId != shell::kCtlCutDropDown) {
        // The current kind of new markers is the checked one; a save greys without its fragment.
        m_host.showCommandStates(*popup);
    }
    // Right- and bottom-aligned at the button's top-right corner, 3 pixels below its top edge.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), 3));
    TrackPopupMenu(*popup, corner, m_form.GetSafeHwnd(), false);
}

bool InputPanel::panZoomedVideo(QPoint delta)
{
    CMpegPlayerAdv *player = m_host.currentPlayer();
    // Zoom is compared with a margin of 0.01 so that rounding does not count as zoomed: 1.005 is
    // refused, 1.05 pans. A zoom below 1 is refused too.
    if (!player || player->GetZoom() - 1.0 < 0.01)
        return false;
    player->Pan(delta.x(), delta.y());
    return true;
}

} // namespace shell
