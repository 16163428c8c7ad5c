#pragma once

#include "contracts/EditEngineApi.h"

// What an indexing run needs of the shared progress window: it holds the engine so that its Cancel
// button can stop it, shows the percentage, and tells whether the user cancelled. Called from the
// indexer's worker thread, so an implementation forwards to its window thread-safely.
class IIndexProgress
{
public:
    virtual ~IIndexProgress() = default;
    // Keeps a reference to the engine (null lets it go); the same engine again is ignored.
    virtual void SetEditEngineControl(IEditEngineControl *engine) = 0;
    // Within one operation a value lower than the one shown is ignored.
    virtual void SetPercent(int percent) = 0;
    // Set when the user pressed Cancel.
    virtual bool IsStopped() = 0;
};
