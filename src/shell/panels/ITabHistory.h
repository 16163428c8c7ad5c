#pragma once

class CUndoRedoManager;

namespace shell {

// What the history list asks of the editing tabs: a tab's undo history (-1: the active tab's), made
// on first use and bound to the frame's Edit menu. GUI thread.
class ITabHistory
{
public:
    virtual CUndoRedoManager &undoManager(int tab) = 0;

protected:
    ~ITabHistory() = default;
};

} // namespace shell
