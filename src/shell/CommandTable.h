#pragma once

#include "platform/ui/Messages.h"

#include <functional>
#include <optional>
#include <span>

class CSheartailAppView;
namespace platform::ui {
class Menu;
}

namespace shell {

// The state the menu rules read: the view and its panels fill it as things happen, and the menus
// are computed from it whole (ApplyCommandStates). The options and the logger are read into it at
// each refresh; the rest holds what was last reported. GUI thread.
struct CommandContext
{
    // The source, as of the last load or close; nothing before the first (the items stay as built).
    std::optional<bool> sourceLoaded;
    bool hasVideo = false;
    bool hasAudio = false;
    // Key frames can be found in the source, or the steps go by time (sound alone).
    bool keyFrameSteps = false;
    // The timeline control offers its key-frame interface.
    bool keyFrameInterface = true;
    // A Windows Media file is under the editor (the source, or the edited timeline's one file).
    bool windowsMedia = false;

    // The options the check marks show, read at each refresh.
    bool logging = false;
    bool panelInputOutput = false;
    bool panelMap = false;
    bool panelSensors = false;
    int mapProvider = 0; // the map page's bitmap id: 444 or 445, 0 none
    bool ignoreTrimmingErrors = false;
    bool sliderKeyFrames = false;
    bool markersKeyFrames = false;
    bool timeSwitchWarnings = false;
    bool frameThumbnails = false;
    bool audioWaveform = false;
    bool autoOutputName = false;
    // The current editing tab's history, read at each refresh; while it has none, Undo and Redo
    // are as the first update left them (greyed).
    std::optional<bool> canUndo, canRedo;
    std::optional<bool> undoWithoutHistory;

    // Options of the session that only the menus show.
    bool obeySampleTimes = false;
    // Frame accuracy: offered for the source, and on.
    bool frameAccuracyAvailable = true;
    bool frameAccuracyOn = false;

    // The File menu's saves: of the project and the library (Save Project, Save Project As, Close)
    // and of the fragments; greyed when everything closes with an empty library.
    std::optional<bool> projectSaves, fragmentSaves;
    // Save Selected Fragment has a fragment to save: the one the selection fields show, or the one
    // a lone selected marker ends.
    bool selectedFragment = false;
    // The recent files: the list holds an entry, as of the last rebuild of its submenu; nothing
    // before the first.
    std::optional<bool> recentFiles;
    // No update check the user asked for is running, as of the last time a menu showed the item;
    // nothing before the first.
    std::optional<bool> updateCheckIdle;
    // What the view and its panels last reported.
    int timeMode = -1; // the time fields' mode: 1 time and frames, 0 time, else neither item checked
    bool timeFormatItems = true;
    bool zoomIn = true;
    bool zoomOut = true;
    bool markersRemovable = true;
    bool streamSelection = false;
    bool indexMpegFromPlaylist = true;
    bool inputFolderKnown = true;
    bool outputFolderKnown = true;
    bool calculatorShown = false;
    bool joinBarShown = false;
    // The list windows' commands; nothing before their first report.
    std::optional<bool> batchLoad, batchSave, batchAdd, batchUpdate, batchStart;
    std::optional<bool> joinLoad, joinSave;
    // While indexing blocks the window, the menu bar's menus are greyed.
    bool menusBlocked = false;

    // The view's own popups, filled as one shows. The kind of new markers (0 cut, else keep).
    int markerKind = 0;
    // The media library's: a selected item, any item, the first selected one indexable.
    bool librarySelected = false;
    bool libraryHasItems = false;
    bool libraryIndexable = false;
    // The timeline's: a marker list beyond the two ends, an interval selected, the timeline kept
    // in step with the library, sound in the editing player.
    bool timelineMarkers = false;
    bool intervalSelected = false;
    bool timelineFollowsLibrary = false;
    bool playerHasAudio = false;
};

// A change of the context; the menus follow it at once.
using CommandStateChange = std::function<void(CommandContext &)>;

// An item's enabled or checked state in a context; nothing leaves the item as it is (the state it
// was built with, or the one a list window has not reported yet).
using CommandRule = std::optional<bool> (*)(const CommandContext &);
// What a command does in the view.
using CommandHandler = void (*)(CSheartailAppView &view, UINT id);

// One command: its localisation key and default text (with the key name after a tab) for the menus
// that show it, the view's handler (mapped when the view is made), its state rules, and its
// handler when another window relays it to the view.
struct CommandRow
{
    UINT id;
    const char16_t *key;  // null: the item keeps its text in every language
    const char16_t *text; // null: not an item of the frame's menu bar
    CommandHandler handler = nullptr;
    CommandRule enabledWhen = nullptr;
    CommandRule checkedWhen = nullptr;
    CommandHandler relayed = nullptr;
    // The rules reach the item only in this menu of the bar (by position); -1 in every menu.
    int onlyIn = -1;
};

// Every command of the view's menus, by id: the frame's menu bar, the keyed commands, the view's
// drop-down menus and the commands other windows send. Immutable; any thread.
std::span<const CommandRow> CommandTable();
// The row of id, or null.
const CommandRow *FindCommand(UINT id);
// Whether the command is enabled in context, by its row's rule; nothing for an id without a rule or
// while the rule leaves the item as it is.
std::optional<bool> CommandEnabled(UINT id, const CommandContext &context);
// The default text of a menu-bar item; empty for an id without one.
const char16_t *CommandText(UINT id);
// The one writer of menu state: every item of menu (and of its popups) that has a row takes the
// row's enabled and checked state in context; with a menu bar, its menus are greyed while
// context.menusBlocked. GUI thread.
void ApplyCommandStates(platform::ui::Menu &menu, const CommandContext &context, bool menuBar);

} // namespace shell
