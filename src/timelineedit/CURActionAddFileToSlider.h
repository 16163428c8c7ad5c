#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/TimelineState.h"

#include <QString>

#include <cstdint>
#include <memory>

// What a removal from the media library took out with the files, given back by Undo and taken
// again by Redo; the shell knows what it holds.
class IRemovedLibraryItems
{
public:
    virtual ~IRemovedLibraryItems() = default;
};

// Media files added to a timeline, or the current video deleted from it. The creating command
// makes the change itself and then fills the after-state (or, on a tab that is not active, the
// timelines texts before and after). The files are the editing tab's and the player's, not the
// timeline control's: Do and Undo set the direction, and the history's owner saves the
// before-state ahead of each Do and loads the timeline for the direction after each step.
// GUI thread.
class CURActionAddFileToSlider : public IActionBase
{
public:
    // deleteFlag: 0 = files were added, non-zero = the current video was deleted.
    explicit CURActionAddFileToSlider(std::int32_t deleteFlag);

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0; // 0 after Do, 1 after Undo
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_hasAfterState = 0;
    std::unique_ptr<TimelineState> m_pAfter;
    std::int32_t m_deleteFlag;
    QString m_textBefore; // the tab's stored timelines text before and after the edit
    QString m_textAfter;
    // Set when the files went with their library items.
    std::shared_ptr<IRemovedLibraryItems> m_libraryItems;
};
