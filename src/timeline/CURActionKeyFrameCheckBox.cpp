/*
 * Do and Undo share apply, which finds the editing view behind the window and passes it this
 * action.
 */
#include "timeline/CURActionKeyFrameCheckBox.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

void CURActionKeyFrameCheckBox::apply(std::uint8_t direction)
{
    // Set before the call, because the view receives only this object and has no other argument
    // for the direction.
    m_direction = direction;
    if (IEditingView *view = undo::editingViewOf(m_pWnd))
        view->ApplyKeyFrameCheckBox(*this);
}

void CURActionKeyFrameCheckBox::Do()
{
    apply(0);
}

void CURActionKeyFrameCheckBox::Undo()
{
    apply(1);
}

void CURActionKeyFrameCheckBox::GetName(QString &name) const
{
    name.clear();
    if (m_commandId == 0)
        return;
    // Any other non-zero command gets the markers names. Command 32902 with previous state 1 gives
    // the uncheck name, string 191.
    if (m_commandId == kSliderKeyFramePositioning)
        name = m_previousState ? undo::nameFromStringTable("spl_act_slider_k_frame_positioning_uncheck", 191)
                               : undo::nameFromStringTable("spl_act_slider_k_frame_positioning_check", 190);
    else
        name = m_previousState ? undo::nameFromStringTable("spl_act_markers_k_frame_positioning_uncheck", 193)
                               : undo::nameFromStringTable("spl_act_markers_k_frame_positioning_check", 192);
}
