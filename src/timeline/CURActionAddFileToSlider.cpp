/*
 * Do and Undo both hand this action to the view's ApplyAddFileToSlider, with direction 0 or 1.
 */
#include "timeline/CURActionAddFileToSlider.h"

#include "timeline/UndoActionSupport.h"

// Both state objects exist from the start while m_hasAfterState is 0, so a non-null m_pAfter does
// not mean that it was filled.
CURActionAddFileToSlider::CURActionAddFileToSlider(IEditingView *view, std::int32_t deleteFlag)
    : m_pView(view), m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>()),
      m_deleteFlag(deleteFlag)
{}

void CURActionAddFileToSlider::Do()
{
    undo::applyThroughView(*this, 0, &IEditingView::ApplyAddFileToSlider, true);
}

void CURActionAddFileToSlider::Undo()
{
    undo::applyThroughView(*this, 1, &IEditingView::ApplyAddFileToSlider, false);
}

void CURActionAddFileToSlider::GetName(QString &name) const
{
    name = m_deleteFlag ? undo::nameWithDefault("spl_delete_file_from_timeline", "Delete Current Video")
                        : undo::nameWithDefault("spl_add_media_files", "Add Media File(s)");
}
