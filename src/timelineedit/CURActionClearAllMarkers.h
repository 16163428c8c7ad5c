#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/SliderMarkerInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class ISliderControl;
struct MarkerEditContext;

// Clear All Markers of the timeline control: keeps every marker that was there before. GUI thread.
class CURActionClearAllMarkers : public IActionBase
{
public:
    // A null control makes Do and Undo do nothing; the context gives the kind of the markers added
    // back by Undo (Cut without one) and who follows the step's parts.
    CURActionClearAllMarkers(ISliderControl *control, std::shared_ptr<MarkerEditContext> context,
                             std::vector<SliderMarkerInfo> markers);

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::shared_ptr<MarkerEditContext> m_pContext;
    std::vector<SliderMarkerInfo> m_markers;
};
