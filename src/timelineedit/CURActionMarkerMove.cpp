/*
 * Moves one marker between its old and new time. Do and Undo share apply, which finds the marker,
 * moves it and selects it. m_moved tells the caller whether that worked.
 */
#include "timelineedit/CURActionMarkerMove.h"

#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

CURActionMarkerMove::CURActionMarkerMove(ISliderControl *control, std::int64_t markerId, std::int64_t oldTime,
                                         std::int64_t newTime)
    : m_pControl(control), m_markerId(markerId), m_newTime(newTime), m_oldTime(oldTime)
{}

void CURActionMarkerMove::Do()
{
    m_direction = 0;
    apply(false);
}

void CURActionMarkerMove::Undo()
{
    m_direction = 1;
    apply(true);
}

void CURActionMarkerMove::apply(bool undo)
{
    m_moved = false;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    // The marker sits where the other direction left it; the recorded time is the fallback.
    std::int32_t n = control.FindMarker(undo ? m_newTime : m_oldTime);
    // Fallback by identifier, for when no marker is found at the time the other direction should
    // have left it.
    if (n < 0)
        n = control.FindMarker(m_markerId);
    if (n < 0)
        return;
    // A refused move leaves the selection untouched and m_moved false.
    if (FAILED(control.MoveMarker(n, undo ? m_oldTime : m_newTime)))
        return;
    // Only the selected field is passed; the null arguments stand for the fields not being set.
    const std::int32_t selected = 1;
    (void)control.SetMarkerFields(n, nullptr, nullptr, &selected, nullptr, nullptr);
    m_moved = true;
}

void CURActionMarkerMove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_move_marker", 194);
}
