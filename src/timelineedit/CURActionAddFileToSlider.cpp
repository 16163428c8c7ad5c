/*
 * Do and Undo change no timeline themselves; they record the direction, which is read after the
 * step.
 */
#include "timelineedit/CURActionAddFileToSlider.h"

#include "timelineedit/UndoActionSupport.h"

// Both snapshots exist from construction on, so they can be filled in place.
CURActionAddFileToSlider::CURActionAddFileToSlider(std::int32_t deleteFlag)
    : m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>()),
      m_deleteFlag(deleteFlag)
{}

void CURActionAddFileToSlider::Do()
{
    m_direction = 0;
}

void CURActionAddFileToSlider::Undo()
{
    m_direction = 1;
}

void CURActionAddFileToSlider::GetName(QString &name) const
{
    name = m_deleteFlag ? undo::nameWithDefault("spl_delete_file_from_timeline", "Delete Current Video")
                        : undo::nameWithDefault("spl_add_media_files", "Add Media File(s)");
}
