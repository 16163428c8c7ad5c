/*
 * Decides whether a key or mouse press belongs to the focused field, the library tiles, a hotkey
 * or the view. A key-down must pass translateHotkeys before keyDown, because the first sets
 * m_keysHeldBack and the second reads it to leave a field's keys alone. Hotkeys arrive in hotKey
 * as command ids, are checked against focus and menu rules, and go out as WM_COMMAND to the view
 * and then the frame. The mouse routing takes the focus out of the fields and sends the wheel to
 * the view.
 */
#include "shell/panels/KeysPanel.h"

#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IKeysPanelHost.h"
#include "shell/panels/ILibraryTileInput.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/EditingTabs.h"
#include "shell/ViewControls.h"

#include "controls/CSkinEditFramesEx.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace shell {

namespace {

using namespace platform::ui;

// Descendants count as well, so the focus on an inner editor of a compound field is found. A null
// on either side gives false, which lets callers pass controls that do not exist yet.
bool isInside(const QWidget *container, const QWidget *widget)
{
    return container && widget && (widget == container || container->isAncestorOf(widget));
}

bool isEditField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

} // namespace

bool KeysPanel::isTimeFieldFocused() const
{
    const QWidget *focus = QApplication::focusWidget();
    return isInside(m_controls.m_editPosition.get(), focus) || isInside(m_controls.m_editBegin.get(), focus) ||
           isInside(m_controls.m_editEnd.get(), focus);
}

bool KeysPanel::isSearchBoxFocused() const
{
    return isInside(m_controls.m_searchBox.get(), QApplication::focusWidget());
}

bool KeysPanel::isMediaLibraryFocused() const
{
    return isInside(m_library.GetControl(), QApplication::focusWidget());
}

// True means the key is used up and must go no further. Messages other than key-downs are shown to
// the host too, but its answer is dropped and m_keysHeldBack keeps its value.
bool KeysPanel::translateHotkeys(Msg &msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        (void)m_host.translateHotKey(msg);
        return false;
    }
    // Cleared before the tiles get the key, so a key they take does not leave the previous key's
    // answer behind.
    m_keysHeldBack = false;
    if (isMediaLibraryFocused() && m_tiles.HandleTileKey(msg))
        return true;
    const auto vk = static_cast<UINT>(msg.wParam);
    const WPARAM held = m_host.heldKeyModifiers();
    const bool ctrl = (held & MK_CONTROL) != 0;
    // Bit 29 of a key message's lParam is the Win32 context code, set while Alt is down.
    const bool alt = (msg.lParam & (LPARAM{1} << 29)) != 0;
    // A menu bar walked by keyboard has an active action without any popup open, so the bars are
    // looked at as well. Without this, keys meant for the menu would run hotkeys.
    bool menuActive = QApplication::activePopupWidget() != nullptr;
    if (!menuActive && m_window.GetWidget()) {
        for (const QMenuBar *bar : m_window.GetWidget()->window()->findChildren<QMenuBar *>())
            menuActive = menuActive || bar->activeAction() != nullptr;
    }
    // The search box and an open menu hold back every key, modifiers or not; a time field holds
    // back just the keys it uses.
    bool heldBack = isSearchBoxFocused() || menuActive;
    if (!heldBack && isTimeFieldFocused()) {
        const bool copyPaste = ctrl && !alt && (vk == 'C' || vk == 'V');
        const bool fieldKey = vk == VK_RIGHT || vk == VK_LEFT || vk == VK_UP || vk == VK_DOWN || vk == VK_RETURN ||
                              vk == VK_DELETE || vk == VK_BACK || vk == VK_HOME || vk == VK_END ||
                              (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9);
        // In a time field a plain 5 or Left stays with the field, and so do Ctrl+C and Ctrl+V.
        // Ctrl+Left fails both tests and goes on as a possible hotkey.
        heldBack = copyPaste || (fieldKey && !ctrl && !alt);
    }
    if (heldBack) {
        m_keysHeldBack = true;
        return false;
    }
    // Only an answer of 1 from the host counts as a key used up.
    return m_host.translateHotKey(msg) == 1;
}

// The order matters: Escape in full screen and F1 work even for a key that was held back, while
// the zoom keys come after the field check. False leaves the key to its normal handling.
bool KeysPanel::keyDown(Msg &msg)
{
    const auto vk = static_cast<UINT>(msg.wParam);
    if (vk == VK_ESCAPE && m_host.isFullScreen()) {
        m_host.leaveFullScreen();
        return true;
    }
    if (vk == VK_F1) {
        m_host.userGuide();
        return true;
    }
    // Once here the key is used up, even when the command is missing or disabled. A held back A,
    // as when typing in the search box, skips this and ends in the false below.
    if (vk == 'A' && !m_keysHeldBack) {
        // Only while the Tools menu offers the command, and its rule allows it.
        platform::ui::Menu *tools = m_host.frameSubMenu(5);
        const bool offered = tools && tools->GetMenuState(kCmdAddTaskToBatchQueue, MF_BYCOMMAND) != kMenuStateMissing;
        // A command without a rule of its own counts as enabled.
        if (offered && CommandEnabled(kCmdAddTaskToBatchQueue, m_host.commandContext()).value_or(true))
            m_host.addTaskToBatchList();
        return true;
    }
    const QWidget *target = msg.hwnd.widget();
    // The message's target is tested rather than the focus, so that Up and Down sent to a time
    // field reach it instead of zooming the timeline.
    const bool aimedAtField = isInside(m_controls.m_editPosition.get(), target) ||
                              isInside(m_controls.m_editBegin.get(), target) ||
                              isInside(m_controls.m_editEnd.get(), target);
    if (aimedAtField || m_keysHeldBack)
        return false;
    if (vk == VK_ADD || vk == VK_UP) {
        m_window.SendMessage(WM_COMMAND, kCmdZoomIn);
        return true;
    }
    if (vk == VK_SUBTRACT || vk == VK_DOWN) {
        m_window.SendMessage(WM_COMMAND, kCmdZoomOut);
        return true;
    }
    return false;
}

// Returns 1 to refuse the key and 0 otherwise, also when the command is disabled or unknown. The
// virtual key is needed just for the key-frame commands, which may pass it on to a field.
LRESULT KeysPanel::hotKey(UINT action, UINT virtualKey)
{
    QWidget *view = m_window.GetWidget();
    const bool timeField = isTimeFieldFocused();
    // Keys of other windows go back to them.
    if (!timeField && !isSearchBoxFocused() && !isMediaLibraryFocused() && view) {
        if (QWidget *focus = QApplication::focusWidget()) {
            if (isEditField(focus))
                return 1;
            // Accepted are a focus widget with no parent, one directly in the view or the main
            // window, and one whose grandparent is the view. A button in a group on the view
            // passes; one nested a level deeper, or in a dialog, makes the key be refused.
            const QWidget *parent = focus->parentWidget();
            if (parent && parent != view && parent != view->window() && parent->parentWidget() != view)
                return 1;
        }
    }
    // Commands that change markers or fragments are dropped while the editing controls are hidden.
    // The key still counts as taken, so it does not act elsewhere.
    switch (action) {
    case kCmdAddBeginMarker:
    case kCmdAddEndMarker:
    case kCmdRemoveMarkers:
    case kCmdKeepSelectedFragment:
    case kCmdCutOutSelectedFragment:
    case kCmdCutOutPreviousFragment:
    case kCmdClearAllMarkers:
    case kCmdInvertTimeLineFragments:
        if (!m_host.areEditingControlsShown())
            return 0;
        break;
    default:
        break;
    }
    Window &self = m_window;
    // A zero answer means the view has handled the command. Otherwise the frame gets it, unless
    // the view is itself that window, which would be asked twice.
    const auto run = [&self, view](UINT id) {
        // The view's command map, then the frame's routing (frame, application).
        if (self.SendMessage(WM_COMMAND, id) == 0)
            return;
        if (Window *frame = view ? Window::FromWidget(view->window()) : nullptr; frame && frame != &self)
            frame->SendMessage(WM_COMMAND, id);
    };
    // The Edit menu's commands, as their rules allow them.
    const auto editItemEnabled = [this](UINT id) { return CommandEnabled(id, m_host.commandContext()).value_or(true); };
    // This second switch runs what the first let through. Cases differ in what they ask first: the
    // focus, the menu rule, both, or nothing.
    switch (action) {
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdJumpToMovieEnd:
    case kCmdJumpToMovieStart:
        if (!timeField)
            run(action);
        break;
    case kCmdClearAllMarkers:
    case kCmdKeepSelectedFragment:
    case kCmdInvertTimeLineFragments:
    case kCmdCutOutSelectedFragment:
    case kCmdAddBeginMarker:
    case kCmdAddEndMarker:
    case kCmdCutOutPreviousFragment:
    case kCmdSave:
    case kCmdSlicing:
        if (editItemEnabled(action))
            run(action);
        break;
    // Needs its menu rule and no focused time field, so that editing a time cannot take markers
    // away.
    case kCmdRemoveMarkers:
        if (editItemEnabled(action) && !timeField)
            run(action);
        break;
    case kCmdPlay: {
        // The test against -1 keeps a Player tab that does not exist from matching a selection of
        // -1.
        const bool playerTab = m_tabs.tabs().PlayerTabId() != -1 && m_controls.m_projectTabs &&
                               m_controls.m_projectTabs->GetCurSelId() == m_tabs.tabs().PlayerTabId();
        // With no source on an editing tab there is nothing to play: an empty library leads to
        // opening a file, a filled one to nothing. The Player tab skips this and plays without a
        // loaded source.
        if (!playerTab && !m_source.Source().loaded) {
            const bool libraryEmpty =
                m_library.GetControl() ? m_library.GetControl()->GetItemCount() == 0 : m_library.Items().size() == 0;
            if (libraryEmpty)
                run(kCmdOpenMediaFile);
            break;
        }
        const std::int32_t state = m_host.queryCurrentPlayerState();
        // One key does both jobs: player states 2 and 32 turn it into Pause, other states into
        // Play.
        run(state == 2 || state == 32 ? kCmdPause : kCmdPlay);
        break;
    }
    case kCmdNextKFrame:
    case kCmdPreviousKFrame:
        // The hotkey has already taken the key from the focused field, so it is sent there again
        // as a key-down and acts as if typed.
        if (timeField) {
            if (Window *focus = Window::FromWidget(QApplication::focusWidget()))
                focus->SendMessage(WM_KEYDOWN, virtualKey, 0);
        } else {
            run(action);
        }
        break;
    // These are sent without a rule or focus check here.
    case kCmdSaveMediaFileAs:
    case kCmdJumpTwentiethForward:
    case kCmdJumpTwentiethBackward:
    case kCmdAddTaskToBatchQueue:
    case kCmdLoadBatchList:
    case kCmdSaveBatchListAs:
    case kCmdSaveBatchList:
    case kCmdNextFrame:
    case kCmdPreviousFrame:
    case kCmdJumpTwoMinForward:
    case kCmdJumpTwoMinBackward:
    case kCmdMoveScaledAreaRight:
    case kCmdMoveScaledAreaLeft:
    case kCmdResetZoom:
    case kCmdMaximizeZoom:
    case kCmdSelectNextMarker:
    case kCmdSelectPreviousMarker:
    case kCmdSelectSliderCursor:
    case kCmdLoadProject:
    case kCmdSaveProjectAs:
    case kCmdSaveProject:
    case kCmdPreferences:
    case kCmdOpenMediaFile:
    case kCmdClose:
    case kCmdUndo:
    case kCmdRedo:
        run(action);
        break;
    default:
        break;
    }
    return 0;
}

// True means the message is used up. A left press never is, since the pressed widget still has to
// get it.
bool KeysPanel::routeMouse(Msg &msg)
{
    if (msg.message == WM_LBUTTONDOWN) {
        // Leaving a field commits it. The toolkit has already given the focus to a pressed edit:
        // it takes it back after the commit, as its own press handling gives it.
        if ((isTimeFieldFocused() || isSearchBoxFocused()) && m_host.timelineWidget()) {
            m_host.timelineWidget()->setFocus(Qt::MouseFocusReason);
            QWidget *pressed = msg.hwnd.widget();
            const bool field =
                isInside(m_controls.m_editPosition.get(), pressed) || isInside(m_controls.m_editBegin.get(), pressed) ||
                isInside(m_controls.m_editEnd.get(), pressed) || isInside(m_controls.m_searchBox.get(), pressed);
            // Just an enabled edit that takes focus by click gets it back. A press on another part
            // of a field leaves the focus on the timeline.
            if (field && isEditField(pressed) && pressed->isEnabled() && (pressed->focusPolicy() & Qt::ClickFocus))
                pressed->setFocus(Qt::MouseFocusReason);
        }
        return false;
    }
    // Wheel turns over a focused time or search field's window stay where they are, as does
    // everything while m_forwardingWheel is set.
    if (msg.message != WM_MOUSEWHEEL || m_forwardingWheel || isTimeFieldFocused() || isSearchBoxFocused())
        return false;
    if (msg.hwnd.widget() == m_window.GetWidget())
        return false; // the view's own procedure takes it
    // Wheel coordinates are relative to the screen by the Win32 convention, so they go to the view
    // unconverted. Returning true keeps the child under the mouse from scrolling as well.
    m_window.SendMessage(WM_MOUSEWHEEL, msg.wParam, msg.lParam);
    return true;
}

} // namespace shell
