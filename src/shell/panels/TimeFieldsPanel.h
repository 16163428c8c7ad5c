#pragma once

#include "timeline/SliderMarkerInfo.h"

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace shell {

class ITimeFieldsPanelHost;

// The position, begin and end fields: frame and key-frame lookups through the timeline control's
// configuration interface, the fields' frame numbers, typed times applied to the position and the
// markers, and the marker glyphs.
class TimeFieldsPanel
{
public:
    static constexpr std::size_t kFrameCountCacheSize = 1000;

    explicit TimeFieldsPanel(ITimeFieldsPanelHost &host);

    // Another source or configuration: the fields' frame counts are forgotten.
    void ForgetFrameCounts() { m_frameCountCache.clear(); }
    std::size_t FrameCountCacheSize() const { return m_frameCountCache.size(); }

    // Timeline positions and source times through the control; unchanged without it.
    std::int64_t PositionToTime(std::int64_t position) const;
    std::int64_t TimeToPosition(std::int64_t time) const;
    // Key frames around a position; without an answer the position comes back.
    std::int64_t NextKeyFramePosition(std::int64_t position) const;
    std::int64_t PrevKeyFramePosition(std::int64_t position) const;
    std::int64_t NearestKeyFramePosition(std::int64_t position) const;
    // 0 without the configuration interface.
    std::int64_t MovieDurationPosition() const;
    std::int64_t LastKeyFramePosition() const;
    // The fields count frames in seconds that start where the first picture of the file holding
    // the time stands within a second (the time just before that picture, showing it, belongs to
    // its second): each file's seconds begin with a picture of its own, and the field's number is
    // the picture's. The second holding a time, by its clock time on the fields (a whole number of
    // seconds).
    std::int64_t FieldSecond(std::int64_t time) const;
    // The frame shown at position, the last at or before it (looked for from the second before):
    // position moves to it, index is its number in its own second.
    HRESULT FrameInSecond(std::int64_t &position, int &index) const;
    // The fields' frame number of a time within its second (cached), and the time of a frame
    // counted from the second at a clock time (frame < 0: the last frame of the nearest earlier
    // second with frames).
    HRESULT FrameCountInSecond(std::int64_t time, int *frame);
    HRESULT FrameTime(std::int64_t time, int frame, std::int64_t *result) const;
    // Snaps time to the editing player's frame grid (0 without a player or at the movie's end);
    // with roundTo10ms a time between hundredths goes up to the next one (1).
    int CorrectTime(std::int64_t &time, bool roundTo10ms) const;
    std::vector<SliderMarkerInfo> Markers(bool onlySelected) const;
    int MarkerBitmapId(std::int32_t index, bool selected) const;
    static int MarkerBitmapId(int kind, bool edge, bool selected);
    // The time typed in the position, begin or end field applied; see the view's methods.
    void ApplyPositionField(int snap);
    void ApplyBeginField(int snap);
    void ApplyEndField(int snap);

private:
    bool queryFrameTimes(std::int64_t start, std::int64_t end, std::vector<std::int64_t> &times) const;
    std::int64_t keyFramePosition(const GUID &parameter, std::int64_t position) const;
    std::int64_t configTime(const GUID &parameter) const;
    // The first picture of the file holding a time (a time before it belongs to that file); none
    // without the configuration's answer.
    std::optional<std::int64_t> filePicture(std::int64_t time) const;
    // The time where the second at a clock time begins in the file holding `time`.
    std::int64_t secondBegins(std::int64_t clock, std::int64_t time) const;
    // The same for a clock time alone: in the file that runs at that second's end when the second
    // is one of its own, else in the file that runs at its start.
    std::int64_t secondBegins(std::int64_t clock) const;
    // Where a typed position lands: the nearest key frame, or the end when typed past it.
    std::int64_t typedTarget(std::int64_t typed) const;
    // An undo action for a marker moved through a time field, on the active tab's history.
    void pushMarkerMove(std::int64_t from, std::int64_t to);

    ITimeFieldsPanelHost &m_host;
    // GUI thread: frame counts by time with where their second began (a count made while a file's
    // first picture was not yet known is not kept beyond it), forgotten with the source.
    std::map<std::int64_t, std::pair<std::int64_t, int>> m_frameCountCache;
};

} // namespace shell
