#pragma once

#include "platform/ui/Messages.h"

#include <optional>
#include <span>

class CSheartailAppView;

namespace shell {

// What the menu state is derived from, gathered from the view once per update. GUI thread.
struct CommandContext
{
    bool sourceLoaded = false;
    bool hasVideo = false;
    bool hasAudio = false;
    // Key frames can be found in the source, or the steps go by time (sound alone).
    bool keyFrameSteps = false;
    // The timeline control offers its key-frame interface.
    bool keyFrameInterface = false;
    bool libraryEmpty = true;
    // A Windows Media file is under the editor (the source, or the edited timeline's one file).
    bool windowsMedia = false;
    bool logging = false;
    bool panelInputOutput = false;
    bool panelMap = false;
    bool panelSensors = false;
};

// An item's enabled or checked state in a context; nothing when the update leaves the item as it
// is (other parts of the view set it as things happen: a selection, the history, a list).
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
};

// Every command of the view's menus, by id: the frame's menu bar, the keyed commands, the view's
// drop-down menus and the commands other windows send. Immutable; any thread.
std::span<const CommandRow> CommandTable();
// The row of id, or null.
const CommandRow *FindCommand(UINT id);
// The default text of a menu-bar item; empty for an id without one.
const char16_t *CommandText(UINT id);

} // namespace shell
