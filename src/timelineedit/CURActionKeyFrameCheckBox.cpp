/*
 * Works out the checked state and the step name for a key-frame positioning option. No control is
 * touched here: m_checked is the only result, and it is read after the step.
 */
#include "timelineedit/CURActionKeyFrameCheckBox.h"

#include "timelineedit/UndoActionSupport.h"

void CURActionKeyFrameCheckBox::Do()
{
    m_direction = 0;
    // A previous state of 0 gives true on Do and false on Undo.
    m_checked = m_previousState == 0;
}

void CURActionKeyFrameCheckBox::Undo()
{
    m_direction = 1;
    m_checked = m_previousState != 0;
}

void CURActionKeyFrameCheckBox::GetName(QString &name) const
{
    name.clear();
    if (m_commandId == 0)
        return;
    // Every other non-zero command gets the markers option's name.
    if (m_commandId == kSliderKeyFramePositioning)
        name = m_previousState ? undo::nameFromStringTable("spl_act_slider_k_frame_positioning_uncheck", 191)
                               : undo::nameFromStringTable("spl_act_slider_k_frame_positioning_check", 190);
    else
        name = m_previousState ? undo::nameFromStringTable("spl_act_markers_k_frame_positioning_uncheck", 193)
                               : undo::nameFromStringTable("spl_act_markers_k_frame_positioning_check", 192);
}
