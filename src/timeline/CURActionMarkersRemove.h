#pragma once

#include "timeline/IActionBase.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineState.h"

#include <cstdint>
#include <memory>
#include <vector>

class IEditingView;

// Remove Marker(s): keeps the removed markers; the creating command fills the after-state after
// the first application. GUI thread.
class CURActionMarkersRemove : public IActionBase
{
public:
    CURActionMarkersRemove(IEditingView *view, std::vector<SliderMarkerInfo> markers);

    // Saves the before-state, then applies.
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    IEditingView *m_pView;
    std::vector<SliderMarkerInfo> m_markers;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_hasAfterState = 0;
    std::unique_ptr<TimelineState> m_pAfter;
};
