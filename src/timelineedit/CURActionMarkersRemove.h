#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineState.h"

#include <cstdint>
#include <memory>
#include <vector>

class ISliderControl;
struct MarkerEditContext;

// Remove Marker(s): removes the selected markers of the timeline control and keeps them; the
// creating command fills the after-state after the first application. GUI thread.
class CURActionMarkersRemove : public IActionBase
{
public:
    // A null control makes Do and Undo do nothing; the context gives the kind of the markers added
    // back by Undo (Cut without one) and who follows the step's parts.
    CURActionMarkersRemove(ISliderControl *control, std::shared_ptr<MarkerEditContext> context,
                           std::vector<SliderMarkerInfo> markers);

    // Saves the before-state, then applies.
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::shared_ptr<MarkerEditContext> m_pContext;
    std::vector<SliderMarkerInfo> m_markers;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_hasAfterState = 0;
    std::unique_ptr<TimelineState> m_pAfter;
};
