#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/TimelineState.h"

#include <cstdint>
#include <memory>
#include <vector>

class ISliderControl;
struct MarkerEditContext;

// A begin or end marker added to the timeline control, with the state words and kept intervals
// around it set by the markers mode. Stores the identifier the control gives the marker at the
// first application and reuses it on every Redo, so that later actions naming the marker stay
// valid. GUI thread.
class CURActionMarkerAdd : public IActionBase
{
public:
    // time: 100-ns units; markersMode: the view's markers mode (0 Cut, 1 Keep); endFlag: non-zero
    // for an end marker. A null control makes Do and Undo do nothing; without a context the
    // collapse option counts as off.
    CURActionMarkerAdd(ISliderControl *control, std::shared_ptr<MarkerEditContext> context, std::int64_t time,
                       std::int32_t markersMode, std::int32_t endFlag);

    // Saves the before-state, then adds the marker.
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0; // 0 after Do, 1 after Undo
    ISliderControl *m_pControl;
    std::shared_ptr<MarkerEditContext> m_pContext;
    std::int64_t m_markerId = -1; // -1 until the first application
    std::int64_t m_time;
    std::int32_t m_endFlag;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_markersMode;

private:
    // The state words and intervals around the new marker.
    void applyTable(MarkerEditContext &context);
    void runInnerKeepCut(MarkerEditContext &context, std::int32_t interval, bool keep, std::uint32_t flags);
};

namespace undo {

// Adds back, each as an inner marker addition of the context's kind, the saved markers the
// control no longer holds.
void addBackMissingMarkers(ISliderControl &control, const std::shared_ptr<MarkerEditContext> &context,
                           const std::vector<SliderMarkerInfo> &saved);

} // namespace undo
