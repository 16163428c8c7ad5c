/*
 * Names the undo steps and reads and rewrites the timeline control's markers for them. A marker is
 * changed by reading its record by number, removing it by its time and adding the altered record
 * back, since the steps here have no call that edits one in place. The two functions that put back
 * many markers hold a RedrawLock until they return. Most results of removing and adding are
 * dropped, so one refused marker does not stop the rest.
 */
#include "timelineedit/UndoActionSupport.h"

#include "timelineedit/IActionBase.h"

#include "core/InterfaceLanguage.h"
#include "core/ResourceStrings.h"

#include <algorithm>

namespace undo {

namespace {

constexpr std::uint32_t kViewFlag = slider::MarkerBit::ViewFlag;

} // namespace

QString nameFromStringTable(const char *key, std::uint32_t stringId)
{
    return GetLocalizedString(QLatin1String(key), LoadResourceString(stringId));
}

QString nameWithDefault(const char *key, const char *defaultText)
{
    return GetLocalizedString(QLatin1String(key), QLatin1String(defaultText));
}

bool readMarker(const ISliderControl &control, std::int32_t number, SliderMarkerInfo &info)
{
    info = SliderMarkerInfo{};
    return number >= 0 && SUCCEEDED(control.GetMarker(number, info));
}

std::int32_t markerState(const ISliderControl &control, std::int32_t number)
{
    SliderMarkerInfo info;
    readMarker(control, number, info);
    return info.state;
}

void setMarkerState(ISliderControl &control, std::int32_t number, std::int32_t state, int viewFlag)
{
    SliderMarkerInfo info;
    if (!readMarker(control, number, info))
        return;
    (void)control.RemoveMarker(info.timelineTime);
    // The record was read in full before the removal, so everything but the state word and the
    // view bit goes back as it was.
    info.state = state;
    if (viewFlag == 1)
        info.flags |= kViewFlag;
    else if (viewFlag == 0)
        info.flags &= ~kViewFlag;
    (void)control.AddMarkerRecord(info);
}

void setMarkerViewFlag(ISliderControl &control, std::int32_t number, bool on)
{
    SliderMarkerInfo info;
    if (readMarker(control, number, info))
        setMarkerState(control, number, info.state, on ? 1 : 0);
}

std::vector<SliderMarkerInfo> readMarkers(const ISliderControl &control, bool onlySelected)
{
    std::vector<SliderMarkerInfo> markers;
    // A negative count is raised to 0 first, as its conversion to size_t would ask for an enormous
    // reserve and throw.
    markers.reserve(static_cast<std::size_t>(std::max(control.GetMarkerCount(), 0)));
    for (std::int32_t i = 0; i < control.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (FAILED(control.GetMarker(i, info)))
            continue;
        if (!onlySelected || info.selected == 1)
            markers.push_back(info);
    }
    return markers;
}

void saveTimelineState(const ISliderControl &control, TimelineState &state, const QStringList &clips)
{
    state.Clear();
    state.markers = readMarkers(control, false);
    state.clips = clips;
    state.position = control.GetPosition();
}

void restoreSnapshotMarkers(ISliderControl &control, const TimelineState &state)
{
    RedrawLock lock(control);
    for (const SliderMarkerInfo &info : state.markers) {
        (void)control.RemoveMarker(info.timelineTime);
        (void)control.AddMarkerRecord(info);
    }
}

void replaceAllMarkers(ISliderControl &control, const std::vector<SliderMarkerInfo> &markers)
{
    RedrawLock lock(control);
    // Removes from the end until the control is empty. A marker that cannot be read or removed
    // ends the loop, which would otherwise never finish; the new list is added even then.
    while (control.GetMarkerCount() > 0) {
        SliderMarkerInfo last;
        if (!readMarker(control, control.GetMarkerCount() - 1, last) || FAILED(control.RemoveMarker(last.timelineTime)))
            break;
    }
    for (const SliderMarkerInfo &info : markers)
        (void)control.AddMarkerRecord(info);
}

void runInnerStep(MarkerEditContext &context, IActionBase &inner)
{
    if (context.follower)
        context.follower->OnInnerStepStarting(inner);
    inner.Do();
    // Tested again, because the follower can be cleared in the shared context while the inner step
    // runs.
    if (context.follower)
        context.follower->OnInnerStepDone(inner);
}

} // namespace undo
