#pragma once

#include "timeline/IActionBase.h"
#include "timeline/TimelineState.h"

#include <QString>

#include <cstdint>
#include <memory>

class IEditingView;

// Media files added to a timeline, or the current video deleted from it. The creating command
// makes the change itself and then fills the after-state (or, on a tab that is not active, the
// timelines texts before and after). GUI thread.
class CURActionAddFileToSlider : public IActionBase
{
public:
    // deleteFlag: 0 = files were added, non-zero = the current video was deleted.
    CURActionAddFileToSlider(IEditingView *view, std::int32_t deleteFlag);

    // Saves the before-state, then applies the after-state (or the text after).
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0; // 0 while Do runs, 1 while Undo runs
    IEditingView *m_pView;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_hasAfterState = 0;
    std::unique_ptr<TimelineState> m_pAfter;
    std::int32_t m_deleteFlag;
    QString m_textBefore; // the tab's stored timelines text before and after the edit
    QString m_textAfter;
};
