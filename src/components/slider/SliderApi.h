#pragma once

#include "mediaindex/MediaFileInfo.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"
#include "platform/graph/Formats.h"
#include "platform/graph/Interfaces.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::ui {
class Menu;
}

// The timeline control's contract: the calls the main view makes by number, with typed arguments,
// the records they pass and the events the control raises. Times are 100-ns units in timeline time
// unless a name says source time (ToSourceTime / ToTimelineTime convert). GUI thread only.

inline const CLSID CLSID_KVNSlider = GUID::fromString("{A086E273-774B-4C18-91DE-80ABA50F446E}");

static_assert(sizeof(SliderMarkerInfo) == 48);
static_assert(offsetof(SliderMarkerInfo, timelineTime) == 0);
static_assert(offsetof(SliderMarkerInfo, sourceTime) == 8);
static_assert(offsetof(SliderMarkerInfo, previousTime) == 16);
static_assert(offsetof(SliderMarkerInfo, extraTime) == 24);
static_assert(offsetof(SliderMarkerInfo, selected) == 32);
static_assert(offsetof(SliderMarkerInfo, kindFlag) == 33);
static_assert(offsetof(SliderMarkerInfo, state) == 36);
static_assert(offsetof(SliderMarkerInfo, flags) == 40);
static_assert(offsetof(SliderMarkerInfo, reserved) == 44);

namespace slider {

// Marker flag bits. The document's bits give the state of the interval that starts at the marker;
// the view's bits are stored and answered, never interpreted.
namespace MarkerBit {
constexpr std::uint32_t Silence = 0x1;      // the interval's sound is silenced
constexpr std::uint32_t Kept = 0x2;         // the interval is kept
constexpr std::uint32_t Collapsed = 0x10;   // the interval is shown collapsed
constexpr std::uint32_t ViewFlag = 0x20;    // the view's
constexpr std::uint32_t Document = Silence | Kept | Collapsed;
} // namespace MarkerBit

// Interval record flags.
namespace IntervalBit {
constexpr std::uint32_t Silence = 0x1;
constexpr std::uint32_t ReadOnly = 0x10; // a collapsed interval: both selection fields read-only
} // namespace IntervalBit

// GetSelection's state.
enum SelectionState : std::int32_t { SelectionNone = 0, SelectionMarkers = 1, SelectionInterval = 2 };

// SetMarkersType: what new marker pairs mark.
enum MarkersType : std::int32_t { MarkersCut = 0, MarkersKeep = 1 };

// Event 7: the element under the pointer.
enum PointerElement : std::int32_t {
    ElementOutside = -1,
    ElementCursor = 0,
    ElementMarker = 1,
    ElementInterval = 2,
    ElementOther = 3
};

} // namespace slider

// One interval (31 GetInterval, 23 GetSelectedInterval): interval i lies between markers i and i+1.
struct SliderIntervalInfo
{
    std::int64_t start = 0;
    std::int64_t end = 0; // -1 when the selection has one marker only
    std::uint8_t kept = 0; // 1 kept, 0 cut out
    std::int32_t number = 0;
    std::uint32_t flags = 0; // slider::IntervalBit
    std::uint32_t reserved = 0;
};
static_assert(sizeof(SliderIntervalInfo) == 32);
static_assert(offsetof(SliderIntervalInfo, kept) == 16);
static_assert(offsetof(SliderIntervalInfo, number) == 20);
static_assert(offsetof(SliderIntervalInfo, flags) == 24);

// The control's view state (46 read, 47 write).
struct SliderViewState
{
    double zoom = 1.0;          // 1 shows the whole length
    double visibleStart = 0.0;  // 100-ns units
    double visibleEnd = 0.0;    // 100-ns units; the caller may move it by a length difference
    std::int64_t position = 0;  // the cursor
    std::int32_t zoomStep = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(SliderViewState) == 40);
static_assert(offsetof(SliderViewState, visibleEnd) == 16);

// The source handed to the control (50); null clears it. The texts are copied; the media records
// stay the caller's and are read only during the call.
struct SliderSourceDescription
{
    QString sourcePath;
    std::int32_t fileType = 0;  // the editing player's probe
    std::int32_t mediaType = 0; // for a project (20), the type of its files; else 0
    std::int32_t thumbnailWidth = 110;
    std::int32_t thumbnailHeight = 80;
    QString componentProfile;
    QString indexPath;
    QString componentsKey;
    std::int32_t previewVideoStream = -1;
    std::int32_t previewAudioStream = -1;
    QString audioPeaksFolder;
    std::int32_t audioCurveDetached = 0; // 1: the audio curve does not follow the cursor
    std::int32_t reserved = 0;
    std::uint8_t hasAllIndexes = 1;      // for a project, whether every clip has its index file
    std::vector<const tagMEDIAFILEINFO *> mediaInfo; // one per project clip with a media-library item
};

// The range record of the configuration's frame query {4DD67723} and of the marker query (84),
// passed by ByteRef: start and end in, the times out (the callee sizes the vector).
struct SliderTimeRange
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<std::int64_t> times;
};

namespace slider {

// Parameters of the configuration interface (52). Values are 64-bit source times unless stated.
namespace Config {
// Set, VT_I4: key-frame snapping on (non-zero) or off.
inline const GUID KeyFrameSnapping = GUID::fromString("{8C3F8D06-0DBE-47F3-BF50-513521017937}");
// Get with a source time: the next / previous / nearest key frame (snapping off: the next or
// previous frame, the frame holding the time). A time before a file's first frame shows that
// frame: the next frame is the one after it.
inline const GUID NextKeyFrame = GUID::fromString("{119A7513-28DC-47DB-A675-6964FBCBC8B6}");
inline const GUID PreviousKeyFrame = GUID::fromString("{1D2F10CB-1A6D-4832-B740-4C98364D8CF1}");
inline const GUID NearestKeyFrame = GUID::fromString("{76C303B9-2FEF-44A9-AF37-235BB1008B62}");
// Get: the duration of the video.
inline const GUID Duration = GUID::fromString("{BA7534AE-DFEE-41B0-92CF-8C4CC85F065A}");
// Get: the time of the last key frame.
inline const GUID LastKeyFrame = GUID::fromString("{F9324BE8-01E2-4E93-A661-743FE50FD06D}");
// Get with a time: the start time of the first frame of the file that holds that time.
inline const GUID FirstFrame = GUID::fromString("{45ACB634-A19E-4F7B-876C-D04D1A22A209}");
// Get with a ByteRef to a SliderTimeRange: the start times of the frames in [start, end).
inline const GUID FrameStarts = GUID::fromString("{4DD67723-B9F9-484D-B9AA-E61B5A9B4C7D}");
// Set, VT_I4: H.264 coded as fields steps by field when on.
inline const GUID InterlacedFieldSteps = GUID::fromString("{AF1E8B72-19D6-4872-A774-A28725BF75D0}");
} // namespace Config

} // namespace slider

// The events the control raises (numbers in comments); the main view implements them.
class ISliderEvents
{
public:
    virtual ~ISliderEvents() = default;
    virtual void OnMarkerClicked(std::int32_t marker) = 0;                              // 1
    virtual void OnCursorPressed() = 0;                                                 // 2
    virtual void OnMarkerDragging(std::int32_t marker) = 0;                             // 3
    virtual void OnCursorMoving() = 0;                                                  // 4
    virtual void OnMarkerMoved(std::int32_t marker) = 0;                                // 5
    virtual void OnCursorReleased() = 0;                                                // 6
    virtual void OnElementUnderPointer(std::int32_t element) = 0;                       // 7
    virtual void OnZoomChanged(double zoom) = 0;                                        // 8
    virtual void OnVisibleRangeChanged(std::int64_t start, std::int64_t end) = 0;       // 9
    virtual void OnLayoutChanged() = 0;                                                 // 10
    virtual void OnTextRequest(QString &text) = 0;                                      // 11: key in, answer out
    virtual void OnMenuCommand(std::int32_t command) = 0;                               // 12
    virtual void OnMenuInit() = 0;                                                      // 13
    virtual void OnTimeModeSwitch(std::uint32_t mode, bool ask, bool &accepted) = 0;    // 18
    virtual void OnMarkerDoubleClicked(std::int32_t marker) = 0;                        // 19
    virtual void OnZoomStepsChanged() = 0;                                              // 20
};

// The control's calls. The window-less ones are answered by SliderModel.
class ISliderControl
{
public:
    virtual ~ISliderControl() = default;

    virtual std::int64_t GetPosition() const = 0;                                       // 1
    virtual void SetPosition(std::int64_t time) = 0;                                    // 2
    virtual void InvertIntervals() = 0;                                                 // 3
    virtual void KeepInterval(std::int32_t interval) = 0;                               // 4
    virtual void CutInterval(std::int32_t interval) = 0;                                // 5
    virtual void SetLength(std::int64_t length) = 0;                                    // 6
    virtual double GetZoom() const = 0;                                                 // 7
    virtual void SetZoom(double zoom) = 0;                                              // 8
    virtual std::int64_t AddMarkerAt(std::int64_t time) = 0;                            // 9: placed time or -1
    virtual std::int32_t GetMarkerCount() const = 0;                                    // 10
    virtual void RemoveAllMarkers() = 0;                                                // 11
    virtual HRESULT MoveMarker(std::int32_t &marker, std::int64_t time) = 0;            // 12: renumbered
    virtual void GetCurrentMarkers(std::int32_t &first, std::int32_t &second) const = 0; // 13
    virtual void GetSelection(std::int32_t &marker, std::int32_t &state) const = 0;     // 14
    virtual HRESULT GetMarker(std::int32_t marker, SliderMarkerInfo &info) const = 0;   // 15
    virtual bool IsBusy() const = 0;                                                    // 16
    virtual std::int32_t FindMarker(std::int64_t time) const = 0;                       // 17
    virtual std::int64_t GetLength() const = 0;                                         // 18
    virtual HRESULT RemoveMarker(std::int64_t time) = 0;                                // 20
    virtual HRESULT SetMarkerFields(std::int32_t marker, const std::int64_t *time, const std::int64_t *sourceTime,
                                    const std::int32_t *selected, const std::int32_t *state,
                                    const std::uint32_t *flags) = 0;                    // 21
    virtual double GetMaxZoom() const = 0;                                              // 22
    virtual void GetSelectedInterval(SliderIntervalInfo &interval) const = 0;           // 23
    virtual void GoToMarker(bool next) = 0;                                             // 25
    virtual void RemoveSelectedMarkers() = 0;                                           // 27
    virtual std::int64_t GetClipStartTime(std::int32_t clip) const = 0;                 // 29
    virtual std::int32_t GetIntervalCount() const = 0;                                  // 30
    virtual HRESULT GetInterval(std::int32_t interval, SliderIntervalInfo &info) const = 0; // 31
    virtual void SetContextMenu(platform::ui::Menu *menu) = 0;                          // 40: its first popup
    virtual void ScrollView(bool right) = 0;                                            // 41: half a span
    virtual void Zoom(bool in) = 0;                                                     // 42
    virtual void ResetZoom(bool redraw) = 0;                                            // 43
    virtual void SetPlaying(bool playing) = 0;                                          // 44
    virtual void GetViewState(SliderViewState &state) const = 0;                        // 46
    virtual void SetViewState(const SliderViewState &state) = 0;                        // 47
    virtual HRESULT SetSourceDescription(const SliderSourceDescription *source) = 0;    // 50
    virtual void MakeActive(bool active) = 0;                                           // 51
    virtual platform::ComPtr<platform::graph::IModuleConfig> GetConfig() = 0;                            // 52
    virtual HRESULT SetVideoStream(std::int32_t stream) = 0;                            // 56
    virtual HRESULT SetAudioStream(std::int32_t stream) = 0;                            // 57
    virtual HRESULT GetMarkerList(KVN_TimeLineView &view) const = 0;                    // 59
    virtual HRESULT SetMarkerList(const KVN_TimeLineView &view) = 0;                    // 60
    virtual HRESULT SetIntervalAudioSilence(std::int32_t interval, bool silence) = 0;   // 63
    virtual void RemoveAllIntervals() = 0;                                              // 64
    virtual HRESULT AddMarkerRecord(const SliderMarkerInfo &info) = 0;                  // 65
    virtual void SetLogFolder(const QString &folder) = 0;                               // 66
    virtual void ReloadTexts() = 0;                                                     // 67
    virtual HRESULT GetEditedTimeline(KVN_TimeLine &timeline) const = 0;                // 69: kept clips and view
    virtual std::int64_t GetLastMarkerTime() const = 0;                                 // 71
    virtual void SetQuietPositioning(bool quiet) = 0;                                   // 73
    virtual void EnableEditing(bool enable) = 0;                                        // 74
    virtual void SetMarkersType(std::int32_t type) = 0;                                 // 75
    virtual void SetAnchorPoint(std::int32_t x, std::int32_t y) = 0;                    // 76: screen point
    virtual std::int32_t GetZoomStepCount() const = 0;                                  // 77
    virtual std::int32_t GetZoomStep() const = 0;                                       // 78
    virtual void SetZoomStep(std::int32_t step) = 0;                                    // 79
    virtual QString GetTimelineXml() = 0;                                               // 80
    virtual HRESULT LoadTimelineXml(const QString &text, bool keepMarkers) = 0;         // 81
    virtual HRESULT GetMarkersInRange(SliderTimeRange &range) const = 0;                // 84: source times
    virtual QString GetPlaybackTimelineXml() = 0;                                       // 85
    virtual void Refresh() = 0;                                                         // 88
    virtual std::int64_t ToSourceTime(std::int64_t time) const = 0;                     // 89
    virtual std::int64_t ToTimelineTime(std::int64_t time) const = 0;                   // 90
    virtual void LockRedraw(bool lock) = 0;                                             // 91
    virtual bool IsMarkerIntervalKept(std::int32_t marker) const = 0;                   // 93
    virtual void GetScreenRect(RECT &rect) const = 0;                                   // 94
    virtual std::int64_t GetTimeAtPoint(std::int32_t x, std::int32_t y) const = 0;      // time under a client point
    // 80, 81 and 85 as records, without the text between.
    virtual HRESULT GetTimeline(KVN_TimeLine &timeline) = 0;                         // as 80
    virtual HRESULT SetTimeline(const KVN_TimeLine &timeline, bool keepMarkers) = 0; // as 81
    virtual HRESULT GetPlaybackTimeline(KVN_TimeLine &timeline) = 0;                 // as 85: S_FALSE when empty

    // Properties.
    virtual bool GetFrameStripShown() const = 0;                                        // 33
    virtual void SetFrameStripShown(bool shown) = 0;
    virtual void SetFrameStripEnabled(bool enabled) = 0;                                // 39
    virtual std::int32_t GetTimeMode() const = 0;                                       // 45
    virtual void SetWaveformEnabled(bool enabled) = 0;                                  // 53
    virtual bool GetWaveformShown() const = 0;                                          // 54
    virtual void SetWaveformShown(bool shown) = 0;
    virtual void SetBackColor(std::uint32_t colorRef) = 0;                              // stock back colour
    virtual void SetReservedFlag(bool on) = 0;                                          // 26: kept, no effect
    virtual std::int32_t GetControlHeight() const = 0;                                  // 38
    virtual void SetTimeMode(std::int32_t mode) = 0;                                    // 45: 0 time, 1 frames
    virtual void SetScrollPosition(std::int32_t pixels) = 0;                            // horizontal scroll
    virtual std::int32_t GetScrollPosition() const = 0;
    virtual void SetEvents(ISliderEvents *events) = 0;                                  // the view's sink
};
