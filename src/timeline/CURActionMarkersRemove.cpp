#include "timeline/CURActionMarkersRemove.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

CURActionMarkersRemove::CURActionMarkersRemove(IEditingView *view, std::vector<SliderMarkerInfo> markers)
    : m_pView(view), m_markers(std::move(markers)), m_pBefore(std::make_unique<TimelineState>()),
      m_pAfter(std::make_unique<TimelineState>())
{}

void CURActionMarkersRemove::Do()
{
    m_direction = 0;
    if (!m_pView)
        return;
    m_pView->SaveTimelineState(m_pBefore.get());
    m_pView->ApplyMarkersRemove(*this);
}

void CURActionMarkersRemove::Undo()
{
    m_direction = 1;
    if (m_pView)
        m_pView->ApplyMarkersRemove(*this);
}

void CURActionMarkersRemove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_delete_marker", 138);
}
