#include "timeline/CURActionClearAllMarkers.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

CURActionClearAllMarkers::CURActionClearAllMarkers(platform::ui::Window *window, std::vector<SliderMarkerInfo> markers)
    : m_pWnd(window), m_markers(std::move(markers))
{}

void CURActionClearAllMarkers::apply(std::uint8_t direction)
{
    m_direction = direction;
    if (IEditingView *view = undo::editingViewOf(m_pWnd))
        view->ApplyClearAllMarkers(*this);
}

void CURActionClearAllMarkers::Do()
{
    apply(0);
}

void CURActionClearAllMarkers::Undo()
{
    apply(1);
}

void CURActionClearAllMarkers::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_clear_all_markers", 141);
}
