#include "timeline/CURActionAddFileToSlider.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

CURActionAddFileToSlider::CURActionAddFileToSlider(IEditingView *view, std::int32_t deleteFlag)
    : m_pView(view), m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>()),
      m_deleteFlag(deleteFlag)
{}

void CURActionAddFileToSlider::Do()
{
    m_direction = 0;
    if (!m_pView)
        return;
    m_pView->SaveTimelineState(m_pBefore.get());
    m_pView->ApplyAddFileToSlider(*this);
}

void CURActionAddFileToSlider::Undo()
{
    m_direction = 1;
    if (m_pView)
        m_pView->ApplyAddFileToSlider(*this);
}

void CURActionAddFileToSlider::GetName(QString &name) const
{
    name = m_deleteFlag ? undo::nameWithDefault("spl_delete_file_from_timeline", "Delete Current Video")
                        : undo::nameWithDefault("spl_add_media_files", "Add Media File(s)");
}
