#pragma once

#include <QString>

// One undoable edit. Do applies it forwards (the first time and on every Redo), Undo backwards;
// GetName gives the localised name for the Edit menu and the history list. Owned by its creator
// until it is pushed onto a CUndoRedoManager, which deletes it. GUI thread.
class IActionBase
{
public:
    virtual ~IActionBase() = default;
    virtual void Do() = 0;
    virtual void Undo() = 0;
    virtual void GetName(QString &name) const = 0;

protected:
    IActionBase() = default;
    IActionBase(const IActionBase &) = delete;
    IActionBase &operator=(const IActionBase &) = delete;
};
