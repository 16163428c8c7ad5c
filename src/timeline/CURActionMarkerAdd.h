#pragma once

#include "timeline/IActionBase.h"
#include "timeline/TimelineState.h"

#include <cstdint>
#include <memory>

class IEditingView;

// A begin or end marker added. The view stores the identifier the timeline control gives the
// marker at the first application and reuses it on every Redo, so that later actions naming the
// marker stay valid. GUI thread.
class CURActionMarkerAdd : public IActionBase
{
public:
    // time: 100-ns units; markersMode: the view's markers mode (0 Cut, 1 Keep); endFlag: non-zero
    // for an end marker.
    CURActionMarkerAdd(IEditingView *view, std::int64_t time, std::int32_t markersMode, std::int32_t endFlag);

    // Saves the before-state, then applies.
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    IEditingView *m_pView;
    std::int64_t m_markerId = -1; // -1 until the first application
    std::int64_t m_time;
    std::int32_t m_endFlag;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_markersMode;
};
