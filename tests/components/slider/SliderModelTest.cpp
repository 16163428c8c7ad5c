/*
 * Exercises SliderModel directly, without opening media: markers split a timeline into intervals
 * that are kept or cut, and the tests follow how edits, selection, zoom and playback read or
 * change that list. Interval i starts at marker i, so adding or moving a marker renumbers those
 * after it. SetLength comes first because it sets up the edge markers that later calls split. The
 * last test covers the mapping between timeline and source time, which depends on the order of the
 * play, playback text, position and pause calls.
 */
#include "components/slider/SliderModel.h"

#include "common/TimeUnits.h"

#include <gtest/gtest.h>

#include <vector>

using slider::SliderModel;

namespace {

using clipwright::test::kSecond;

// Reads the times in index order, so one comparison checks count, order and positions together.
std::vector<std::int64_t> markerTimes(const SliderModel &model)
{
    std::vector<std::int64_t> times;
    for (std::int32_t i = 0; i < model.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        EXPECT_EQ(model.GetMarker(i, info), S_OK);
        times.push_back(info.timelineTime);
    }
    return times;
}

// Entry i is 1 when interval i is kept and 0 when it is cut.
std::vector<int> keptStates(const SliderModel &model)
{
    std::vector<int> kept;
    for (std::int32_t i = 0; i < model.GetIntervalCount(); ++i) {
        SliderIntervalInfo interval;
        EXPECT_EQ(model.GetInterval(i, interval), S_OK);
        kept.push_back(interval.kept);
    }
    return kept;
}

// A 10-second timeline with markers at 2, 5 and 8 seconds; intervals kept, cut, kept, cut.
void makeFourIntervals(SliderModel &model)
{
    // The length must be set first, since a marker outside the timeline is refused. It also puts
    // markers at 0 and 10 s, so the three added here end up as numbers 1 to 3.
    model.SetLength(10 * kSecond);
    for (const std::int64_t t : {2 * kSecond, 5 * kSecond, 8 * kSecond})
        ASSERT_EQ(model.AddMarkerAt(t), t);
    // The intervals are 0-2, 2-5, 5-8 and 8-10 s and start out kept, so these two cuts leave 2 + 3
    // = 5 s.
    model.CutInterval(1);
    model.CutInterval(3);
}

} // namespace

TEST(SliderModelMarkers, NewAndClearedTimelinesAreOneIntervalOfTheMarkersType)
{
    SliderModel model;
    model.SetLength(10 * kSecond);
    EXPECT_EQ(markerTimes(model), (std::vector<std::int64_t>{0, 10 * kSecond}));
    EXPECT_EQ(keptStates(model), std::vector<int>{1});

    // With MarkersKeep a cleared timeline is one cut interval, the reverse of what a new model
    // starts with.
    model.SetMarkersType(slider::MarkersKeep);
    ASSERT_EQ(model.AddMarkerAt(3 * kSecond), 3 * kSecond);
    model.RemoveAllMarkers();
    EXPECT_EQ(markerTimes(model), (std::vector<std::int64_t>{0, 10 * kSecond}));
    EXPECT_EQ(keptStates(model), std::vector<int>{0});

    // Unlike RemoveAllMarkers, this takes the edge markers away as well.
    model.RemoveAllIntervals();
    EXPECT_EQ(model.GetMarkerCount(), 0);
    EXPECT_EQ(model.GetIntervalCount(), 0);
}

TEST(SliderModelMarkers, AddingMovingFindingAndRemovingFollowTheirRules)
{
    SliderModel model;
    makeFourIntervals(model);
    ASSERT_EQ(keptStates(model), (std::vector<int>{1, 0, 1, 0}));

    // Outside the timeline or on a marker: -1; inside a cut interval both halves stay cut.
    struct AddRow
    {
        std::int64_t time;
        std::int64_t placed;
    };
    const AddRow adds[] = {{-1, -1}, {10 * kSecond + 1, -1}, {5 * kSecond, -1}, {0, -1}, {6 * kSecond, 6 * kSecond}};
    for (const AddRow &row : adds) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(model.AddMarkerAt(row.time), row.placed);
    }
    // The marker at 6 s splits the kept interval from 5 to 8 s, so one kept entry becomes two.
    EXPECT_EQ(keptStates(model), (std::vector<int>{1, 0, 1, 1, 0}));

    // Moving past neighbours renumbers the marker; moving onto another fails.
    std::int32_t marker = 1; // at 2 s
    // `marker` is updated in place: passing the markers at 5 and 6 s turns 1 into 3. When a move
    // fails it keeps its value.
    ASSERT_EQ(model.MoveMarker(marker, 7 * kSecond), S_OK);
    EXPECT_EQ(marker, 3);
    EXPECT_EQ(markerTimes(model), (std::vector<std::int64_t>{0, 5 * kSecond, 6 * kSecond, 7 * kSecond, 8 * kSecond,
                                                             10 * kSecond}));
    marker = 3;
    EXPECT_EQ(model.MoveMarker(marker, 8 * kSecond), E_INVALIDARG);
    EXPECT_EQ(marker, 3);

    EXPECT_EQ(model.FindMarker(6 * kSecond), 2);
    EXPECT_EQ(model.FindMarker(6 * kSecond + 1), -1);

    // An index out of range leaves the record as it was.
    SliderMarkerInfo untouched;
    // A recognisable value shows whether a failed call wrote to the record. There are six markers,
    // so 6 is the first index past the end.
    untouched.flags = 0xABCD;
    EXPECT_EQ(model.GetMarker(6, untouched), E_INVALIDARG);
    EXPECT_EQ(model.GetMarker(-1, untouched), E_INVALIDARG);
    EXPECT_EQ(untouched, [] {
        SliderMarkerInfo m;
        m.flags = 0xABCD;
        return m;
    }());

    // Null fields stay; the view's bits are stored and answered as given.
    const std::uint32_t flags = 0x20 | slider::MarkerBit::Kept | slider::MarkerBit::Collapsed;
    const std::int32_t state = 1;
    ASSERT_EQ(model.SetMarkerFields(2, nullptr, nullptr, nullptr, &state, &flags), S_OK);
    SliderMarkerInfo info;
    ASSERT_EQ(model.GetMarker(2, info), S_OK);
    EXPECT_EQ(info.timelineTime, 6 * kSecond);
    EXPECT_EQ(info.flags, flags);
    EXPECT_EQ(info.state, 1);
    SliderIntervalInfo interval;
    ASSERT_EQ(model.GetInterval(2, interval), S_OK);
    EXPECT_EQ(interval.flags, slider::IntervalBit::ReadOnly);
    EXPECT_TRUE(model.IsMarkerIntervalKept(2));
    EXPECT_FALSE(model.IsMarkerIntervalKept(3)); // the moved marker took its cut interval along

    // RemoveSelectedMarkers keeps the edges; RemoveMarker takes any marker at its exact time.
    model.SelectMarker(0, false);
    model.SelectMarker(2, true);
    model.SelectMarker(5, true);
    model.RemoveSelectedMarkers();
    EXPECT_EQ(markerTimes(model),
              (std::vector<std::int64_t>{0, 5 * kSecond, 7 * kSecond, 8 * kSecond, 10 * kSecond}));
    EXPECT_EQ(model.RemoveMarker(7 * kSecond + 1), E_INVALIDARG);
    EXPECT_EQ(model.RemoveMarker(0), S_OK);
    EXPECT_EQ(model.GetMarkerCount(), 4);
}

TEST(SliderModelMarkers, AddedRecordsArePlacedByTheirSourceTime)
{
    SliderModel model;
    model.SetLength(10 * kSecond);
    SliderMarkerInfo record;
    // One unit past the last marker lies outside the timeline, so this time cannot be used and the
    // source time of 4 s decides the place.
    record.timelineTime = model.GetLastMarkerTime() + 1; // what the project restore passes
    record.sourceTime = 4 * kSecond;
    record.kindFlag = 1;
    record.state = 1;
    record.flags = slider::MarkerBit::Kept | 0x20;
    record.extraTime = 77;
    ASSERT_EQ(model.AddMarkerRecord(record), S_OK);
    SliderMarkerInfo back;
    ASSERT_EQ(model.GetMarker(1, back), S_OK);
    // Only the timeline time is replaced; the other fields must come back as given.
    SliderMarkerInfo expected = record;
    expected.timelineTime = 4 * kSecond;
    EXPECT_EQ(back, expected);
    // 11 s is past the 10 s end, and the refused record leaves the markers at 0, 4 and 10 s.
    record.sourceTime = 11 * kSecond;
    EXPECT_EQ(model.AddMarkerRecord(record), E_INVALIDARG);
    EXPECT_EQ(model.GetMarkerCount(), 3);
}

TEST(SliderModelSelection, SelectionStatesPairsAndIntervals)
{
    SliderModel model;
    makeFourIntervals(model);
    std::int32_t marker = 0;
    std::int32_t state = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    SliderIntervalInfo interval;

    // With nothing selected the position decides: 6 s lies between marker 2 at 5 s and marker 3 at
    // 8 s.
    model.SetPosition(6 * kSecond);
    model.GetSelection(marker, state);
    EXPECT_EQ(state, slider::SelectionNone);
    model.GetCurrentMarkers(first, second);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    model.GetSelectedInterval(interval);
    EXPECT_EQ(interval.start, 5 * kSecond);
    EXPECT_EQ(interval.end, 8 * kSecond);
    EXPECT_EQ(interval.number, 2);
    EXPECT_EQ(interval.kept, 1);

    // A single selected marker takes precedence over the position and has no partner, so -1 stands
    // for the second marker and for the interval's end.
    model.SelectMarker(1, false);
    model.GetSelection(marker, state);
    EXPECT_EQ(state, slider::SelectionMarkers);
    EXPECT_EQ(marker, 1);
    model.GetCurrentMarkers(first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);
    model.GetSelectedInterval(interval);
    EXPECT_EQ(interval.start, 2 * kSecond);
    EXPECT_EQ(interval.end, -1);

    // An interval is named by the marker that opens it, so interval 3 gives the pair 3 and 4.
    model.SelectInterval(3);
    model.GetSelection(marker, state);
    EXPECT_EQ(state, slider::SelectionInterval);
    EXPECT_EQ(marker, 3);
    model.GetCurrentMarkers(first, second);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);

    // At the very end the cursor's pair is the last interval's.
    model.ClearSelection();
    model.SetPosition(10 * kSecond);
    model.GetCurrentMarkers(first, second);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
}

TEST(SliderModelIntervals, KeepCutInvertSilenceAndRanges)
{
    SliderModel model;
    makeFourIntervals(model);
    model.InvertIntervals();
    EXPECT_EQ(keptStates(model), (std::vector<int>{0, 1, 0, 1}));
    // Each call changes just the interval it names: 0, 1, 0, 1 becomes 1, 0, 0, 1.
    model.KeepInterval(0);
    model.CutInterval(1);
    model.KeepInterval(9); // out of range: nothing
    EXPECT_EQ(keptStates(model), (std::vector<int>{1, 0, 0, 1}));
    ASSERT_EQ(model.SetIntervalAudioSilence(3, true), S_OK);
    EXPECT_EQ(model.SetIntervalAudioSilence(4, true), E_INVALIDARG);
    SliderIntervalInfo interval;
    ASSERT_EQ(model.GetInterval(3, interval), S_OK);
    EXPECT_EQ(interval.flags, slider::IntervalBit::Silence);
    EXPECT_EQ(model.GetInterval(4, interval), E_INVALIDARG);

    SliderTimeRange range;
    range.start = 2 * kSecond;
    range.end = 8 * kSecond;
    // Both ends count here, so the marker at exactly 8 s is listed.
    ASSERT_EQ(model.GetMarkersInRange(range), S_OK);
    EXPECT_EQ(range.times, (std::vector<std::int64_t>{2 * kSecond, 5 * kSecond, 8 * kSecond}));
}

TEST(SliderModelView, ViewStateCarriesTheVisibleRangeAndZoomSteps)
{
    SliderModel model;
    model.SetLength(100 * kSecond);
    EXPECT_DOUBLE_EQ(model.GetMaxZoom(), 100.0);
    // The next doubling, 128, would exceed the maximum of 100, so the steps stop at 64.
    EXPECT_EQ(model.GetZoomStepCount(), 7); // 1, 2, 4 ... 64
    model.SetPosition(50 * kSecond);
    // Step 2 is zoom 4, which shows a quarter of the 100 s.
    model.SetZoomStep(2);
    EXPECT_DOUBLE_EQ(model.GetZoom(), 4.0);
    SliderViewState state;
    model.GetViewState(state);
    EXPECT_DOUBLE_EQ(state.visibleEnd - state.visibleStart, 25.0 * kSecond);

    // The view widens the visible end by the added length after loading a longer timeline.
    model.SetLength(120 * kSecond);
    state.visibleEnd += 20.0 * kSecond;
    // The visible range decides the zoom, not the 4.0 still held in `state`: 25 + 20 = 45 s out of
    // 120 s gives about 2.67.
    model.SetViewState(state);
    SliderViewState after;
    model.GetViewState(after);
    EXPECT_DOUBLE_EQ(after.visibleStart, state.visibleStart);
    EXPECT_DOUBLE_EQ(after.visibleEnd, state.visibleEnd);
    EXPECT_DOUBLE_EQ(after.zoom, 120.0 / 45.0);
}

TEST(SliderModelTimeMap, PlayAndPauseWithAndWithoutThePlaybackTimeline)
{
    SliderModel model;
    SliderSourceDescription source;
    source.sourcePath = QStringLiteral("/media/source.mp4");
    ASSERT_EQ(model.SetSourceDescription(&source), S_OK);
    makeFourIntervals(model); // kept [0,2) and [5,8): 5 seconds played
    const std::int64_t end = 10 * kSecond;
    // Looks for an active map at the end of the timeline, which lies after both cuts: with the map
    // 10 s gives 5 s, without it the time comes back unchanged.
    auto remapped = [&] {
        SliderIntervalInfo last;
        EXPECT_EQ(model.GetInterval(model.GetIntervalCount() - 1, last), S_OK);
        return model.ToSourceTime(last.end) != last.end;
    };
    EXPECT_FALSE(remapped());

    // Play arms the map: the remap test sees the cut-outs; a position set before 85 disarms it.
    model.SetPlaying(true);
    EXPECT_TRUE(remapped());
    model.SetPosition(kSecond);
    EXPECT_FALSE(remapped());
    model.SetPlaying(false);

    // Play, 85, positions during playback, Pause: the map stays in use until 80 is asked.
    model.SetPlaying(true);
    // Asking for the playback text after Play is what lets the map outlast the SetPosition and the
    // pause below; without it, SetPosition dropped the map above.
    ASSERT_FALSE(model.GetPlaybackTimelineXml().isEmpty());
    struct Row
    {
        std::int64_t timeline;
        std::int64_t source;
    };
    // A time inside a cut maps to the source time at which the cut begins, so 3 s gives 2 s. 6 s
    // gives 2 + (6 - 5) = 3 s, and from 8 s on the answer stays at 5 s.
    const Row rows[] = {{0, 0}, {kSecond, kSecond}, {3 * kSecond, 2 * kSecond}, {6 * kSecond, 3 * kSecond},
                        {9 * kSecond, 5 * kSecond}, {end, 5 * kSecond}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.timeline);
        EXPECT_EQ(model.ToSourceTime(row.timeline), row.source);
    }
    // Source time 2 s is both the end of the first kept interval and the start of the second, and
    // resolves to the later one at 5 s. 4 s gives 5 + (4 - 2) = 7 s, and 5 s gives 8 s, the end of
    // the last kept interval, not the end of the timeline.
    EXPECT_EQ(model.ToTimelineTime(2 * kSecond), 5 * kSecond);
    EXPECT_EQ(model.ToTimelineTime(4 * kSecond), 7 * kSecond);
    EXPECT_EQ(model.ToTimelineTime(5 * kSecond), 8 * kSecond);
    model.SetPosition(6 * kSecond);
    SliderMarkerInfo info;
    // While the map is in use, a marker's source time goes through it as well.
    ASSERT_EQ(model.GetMarker(2, info), S_OK);
    EXPECT_EQ(info.timelineTime, 5 * kSecond);
    EXPECT_EQ(info.sourceTime, 2 * kSecond);
    // Pausing does not drop the map here; the GetTimelineXml call does, and times then map to
    // themselves.
    model.SetPlaying(false);
    EXPECT_TRUE(remapped());
    (void)model.GetTimelineXml();
    EXPECT_FALSE(remapped());
    EXPECT_EQ(model.ToSourceTime(6 * kSecond), 6 * kSecond);

    // Nothing kept: no playback timeline, and the map stays armed only.
    model.InvertIntervals();
    model.InvertIntervals();
    // Inverting twice restored the states, so cutting each interval in turn is what leaves nothing
    // to play.
    for (std::int32_t i = 0; i < model.GetIntervalCount(); ++i)
        model.CutInterval(i);
    model.SetPlaying(true);
    EXPECT_TRUE(model.GetPlaybackTimelineXml().isEmpty());
    // Without a playback timeline, pausing is enough to drop the map, so 6 s maps to itself.
    model.SetPlaying(false);
    EXPECT_EQ(model.ToSourceTime(6 * kSecond), 6 * kSecond);
}
