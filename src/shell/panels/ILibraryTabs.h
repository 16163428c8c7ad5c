#pragma once

#include "shell/EditingTabs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CUndoRedoManager;

namespace shell {

// What the library's commands and drops ask of the editing tabs: which tab holds which item, the
// tabs a drop makes, switches to and stores timelines in, their histories, and the temporary
// project an edited timeline loads through. GUI thread.
class ILibraryTabs
{
public:
    virtual const EditingTabs &tabs() const = 0;
    // The Player tab, made when missing.
    virtual void ensurePlayerTab() = 0;
    virtual void switchTab(int tab) = 0;
    // The tab holds these library items too, each once (its entry made even when none is new).
    virtual void addTabItems(int tab, const std::vector<std::int32_t> &ids) = 0;
    // No tab holds the library item any more.
    virtual void forgetLibraryItem(std::int32_t id) = 0;
    virtual void SetTabTimelineText(int tab, const QString &text) = 0;
    // A tab's history (-1: the active tab's), made on first use; and every history made.
    virtual CUndoRedoManager &undoManager(int tab) = 0;
    virtual void forEachUndoManager(const std::function<void(CUndoRedoManager &)> &visit) = 0;
    // The temporary project (empty until a tab first needs it), and a timeline text written to it.
    virtual const QString &tempProjectPath() const = 0;
    virtual bool writeTempProject(const QString &timelineText) = 0;

protected:
    ~ILibraryTabs() = default;
};

} // namespace shell
