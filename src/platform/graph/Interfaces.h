#pragma once

#include "MediaType.h"

#include "platform/base/Time.h"
#include "platform/base/Unknown.h"
#include "platform/base/Variant.h"

#include <QString>

#include <cstdint>

// The filter graph's interfaces with the members and numbers the media code calls. Every method
// returns an HRESULT unless said; out-parameters that are interfaces carry an added reference.

namespace platform::graph {

using REFERENCE_TIME = platform::RefTime;
using LONG_PTR = std::intptr_t;

class IFilterGraph;
class IPin;
class IEnumPins;
class IEnumMediaTypes;
class IReferenceClock;

enum PIN_DIRECTION : std::int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE : std::int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = std::int32_t;

constexpr int kMaxFilterName = 128; // characters, the terminating zero included

// Names are cut to 127 characters; pGraph carries a reference that the caller releases.
struct FILTER_INFO
{
    char16_t achName[kMaxFilterName] = {};
    IFilterGraph *pGraph = nullptr;
};

// pFilter carries a reference that the caller releases.
struct PIN_INFO
{
    class IBaseFilter *pFilter = nullptr;
    PIN_DIRECTION dir = PINDIR_INPUT;
    char16_t achName[kMaxFilterName] = {};
};

// Copies a text into a fixed name buffer, cut to fit with its terminating zero.
void copyName(char16_t (&target)[kMaxFilterName], QStringView name);
inline QString nameText(const char16_t (&name)[kMaxFilterName])
{
    return QString::fromUtf16(name);
}

inline const IID IID_IPersist = Guid::fromString("{0000010C-0000-0000-C000-000000000046}");
inline const IID IID_IMediaFilter = Guid::fromString("{56A86899-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IBaseFilter = Guid::fromString("{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IPin = Guid::fromString("{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IEnumPins = Guid::fromString("{56A86892-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IEnumFilters = Guid::fromString("{56A86893-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IEnumMediaTypes = Guid::fromString("{89C31040-846B-11CE-97D3-00AA0055595A}");
inline const IID IID_IMemInputPin = Guid::fromString("{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaSample = Guid::fromString("{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IReferenceClock = Guid::fromString("{56A86897-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IFilterGraph = Guid::fromString("{56A8689F-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IGraphBuilder = Guid::fromString("{56A868A9-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaControl = Guid::fromString("{56A868B1-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaEvent = Guid::fromString("{56A868B6-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaEventEx = Guid::fromString("{56A868C0-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaEventSink = Guid::fromString("{56A868A2-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IMediaSeeking = Guid::fromString("{36B73880-C2C8-11CF-8B46-00805F6CEF60}");
inline const IID IID_IMediaPosition = Guid::fromString("{56A868B2-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IVideoWindow = Guid::fromString("{56A868B4-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IBasicAudio = Guid::fromString("{56A868B3-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IGraphConfig = Guid::fromString("{03A1EB8E-32BF-4245-8502-114D08A9CB88}");
inline const IID IID_IFileSourceFilter = Guid::fromString("{56A868A6-0AD4-11CE-B03A-0020AF0BA770}");
inline const IID IID_IObjectWithSite = Guid::fromString("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
inline const IID IID_IAMGraphBuilderCallback = Guid::fromString("{4995F511-9DDB-4F12-BD3B-F04611807B79}");
inline const IID IID_IMoniker = Guid::fromString("{0000000F-0000-0000-C000-000000000046}");
inline const IID IID_IPropertyBag = Guid::fromString("{55272A00-42CB-11CE-8135-00AA004BB851}");
inline const IID IID_ISpecifyPropertyPages = Guid::fromString("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
inline const IID IID_IModuleConfig = Guid::fromString("{486F726E-4D43-49B9-8A0C-C22A2B0524E8}");

inline const CLSID CLSID_FilterGraph = Guid::fromString("{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
inline const CLSID CLSID_AsyncReader = Guid::fromString("{E436EBB5-524F-11CE-9F53-0020AF0BA770}");
inline const CLSID CLSID_SystemClock = Guid::fromString("{E436EBB1-524F-11CE-9F53-0020AF0BA770}");
inline const CLSID CLSID_NullRenderer = Guid::fromString("{C1F400A4-3F08-11D3-9F0B-006008039E37}");
inline const CLSID CLSID_SampleGrabber = Guid::fromString("{C1F400A0-3F08-11D3-9F0B-006008039E37}");
inline const CLSID CLSID_LegacyAmFilterCategory = Guid::fromString("{083863F1-70DE-11D0-BD40-00A0C911CE86}");
inline const CLSID DMOCATEGORY_VIDEO_DECODER = Guid::fromString("{4A69B442-28BE-4991-969C-B500ADF5D8A8}");

// Event codes of the graph's event queue.
constexpr std::int32_t EC_COMPLETE = 0x01;
constexpr std::int32_t EC_USERABORT = 0x02;
constexpr std::int32_t EC_ERRORABORT = 0x03;
constexpr std::int32_t EC_STREAM_ERROR_STOPPED = 0x06;
constexpr std::int32_t EC_PAUSED = 0x0E;
constexpr std::int32_t EC_FULLSCREEN_LOST = 0x12;

// Flags of IMediaSeeking::SetPositions.
constexpr std::uint32_t AM_SEEKING_NoPositioning = 0x0;
constexpr std::uint32_t AM_SEEKING_AbsolutePositioning = 0x1;
constexpr std::uint32_t AM_SEEKING_RelativePositioning = 0x2;
constexpr std::uint32_t AM_SEEKING_PositioningBitsMask = 0x3;

// Bits of IMediaSeeking::GetCapabilities.
constexpr std::uint32_t AM_SEEKING_CanSeekAbsolute = 0x1;
constexpr std::uint32_t AM_SEEKING_CanSeekForwards = 0x2;
constexpr std::uint32_t AM_SEEKING_CanSeekBackwards = 0x4;
constexpr std::uint32_t AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr std::uint32_t AM_SEEKING_CanGetStopPos = 0x10;
constexpr std::uint32_t AM_SEEKING_CanGetDuration = 0x20;

constexpr std::int32_t OATRUE = -1;
constexpr std::int32_t OAFALSE = 0;

// Merits of registered filters; higher is tried first by intelligent connect.
constexpr std::uint32_t MERIT_PREFERRED = 0x800000;
constexpr std::uint32_t MERIT_NORMAL = 0x600000;
constexpr std::uint32_t MERIT_UNLIKELY = 0x400000;
constexpr std::uint32_t MERIT_DO_NOT_USE = 0x200000;

class IPersist : public IUnknown
{
public:
    virtual HRESULT GetClassID(CLSID *classId) = 0;
};

class IReferenceClock : public IUnknown
{
public:
    // The clock's time in 100-ns units; monotonic.
    virtual HRESULT GetTime(REFERENCE_TIME *time) = 0;
};

class IMediaFilter : public IPersist
{
public:
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    // tStart: the reference time at which stream time 0 is due.
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    // VFW_S_STATE_INTERMEDIATE while a paused filter has not prerolled within the time-out.
    virtual HRESULT GetState(std::uint32_t timeoutMs, FILTER_STATE *state) = 0;
    // Null: no clock, samples are rendered as fast as they come.
    virtual HRESULT SetSyncSource(IReferenceClock *clock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock **clock) = 0;
};

class IBaseFilter : public IMediaFilter
{
public:
    virtual HRESULT EnumPins(IEnumPins **pins) = 0;
    virtual HRESULT FindPin(const char16_t *id, IPin **pin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO *info) = 0;
    // The graph calls this on AddFilter (graph, name) and RemoveFilter (null, null). The filter
    // keeps no reference on the graph.
    virtual HRESULT JoinFilterGraph(IFilterGraph *graph, const char16_t *name) = 0;
    virtual HRESULT QueryVendorInfo(char16_t **vendorInfo) = 0;
};

class IMediaSample : public IUnknown
{
public:
    virtual HRESULT GetPointer(std::uint8_t **buffer) = 0;
    virtual std::int32_t GetSize() = 0;
    // S_OK with both times, VFW_S_NO_STOP_TIME with only the start, VFW_E_SAMPLE_TIME_NOT_SET.
    virtual HRESULT GetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop) = 0;
    virtual HRESULT SetTime(const REFERENCE_TIME *start, const REFERENCE_TIME *stop) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(bool sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(bool preroll) = 0;
    virtual std::int32_t GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(std::int32_t length) = 0;
    // S_FALSE and null when the type did not change with this sample; else a new record to delete.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE **type) = 0;
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(bool discontinuity) = 0;
};

class IPin : public IUnknown
{
public:
    // Output pins: connect to `receivePin`, with the given type or by trying the types of both.
    virtual HRESULT Connect(IPin *receivePin, const AM_MEDIA_TYPE *type) = 0;
    // Input pins: accept or refuse a connection from `connector` with the type.
    virtual HRESULT ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type) = 0;
    // Breaks this side only; the graph disconnects both sides.
    virtual HRESULT Disconnect() = 0;
    // VFW_E_NOT_CONNECTED and null when not connected.
    virtual HRESULT ConnectedTo(IPin **pin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO *info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION *direction) = 0;
    virtual HRESULT QueryId(char16_t **id) = 0;
    // S_OK when the pin would accept the type now, S_FALSE otherwise.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes **types) = 0;
    virtual HRESULT QueryInternalConnections(IPin **pins, std::uint32_t *count) = 0;
    // Stream control, downstream on the streaming thread.
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

class IMemInputPin : public IUnknown
{
public:
    // S_OK: go on; S_FALSE: deliver no more until the next flush or stop; a failure stops the stream.
    virtual HRESULT Receive(IMediaSample *sample) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;
    virtual HRESULT GetAllocatorRequirements(std::int32_t *size, std::int32_t *count) = 0;
};

// Enumerators: Next fills up to `count` slots (each with a reference, or a new record for media
// types that the caller deletes with DeleteMediaType) and returns S_FALSE when fewer were left.
class IEnumPins : public IUnknown
{
public:
    virtual HRESULT Next(std::uint32_t count, IPin **pins, std::uint32_t *fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins **clone) = 0;
};

class IEnumMediaTypes : public IUnknown
{
public:
    virtual HRESULT Next(std::uint32_t count, AM_MEDIA_TYPE **types, std::uint32_t *fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes **clone) = 0;
};

class IEnumFilters : public IUnknown
{
public:
    virtual HRESULT Next(std::uint32_t count, IBaseFilter **filters, std::uint32_t *fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters **clone) = 0;
};

class IFilterGraph : public IUnknown
{
public:
    // Names must be unique in a graph: a duplicate gets " 0001"-style suffixes and
    // VFW_S_DUPLICATE_NAME. Null or empty names become the filter's class name or "Filter".
    virtual HRESULT AddFilter(IBaseFilter *filter, const char16_t *name) = 0;
    // Disconnects every pin of the filter (both sides) first.
    virtual HRESULT RemoveFilter(IBaseFilter *filter) = 0;
    // Filters in the order they were added.
    virtual HRESULT EnumFilters(IEnumFilters **filters) = 0;
    virtual HRESULT FindFilterByName(const char16_t *name, IBaseFilter **filter) = 0;
    // Connects the two pins without intermediate filters; null type tries the pins' types.
    virtual HRESULT ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT Reconnect(IPin *pin) = 0;
    virtual HRESULT Disconnect(IPin *pin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

class IGraphBuilder : public IFilterGraph
{
public:
    // Intelligent connect: direct first, then through filters already in the graph, then through
    // registered filters by merit; the site's builder callback may veto candidates.
    virtual HRESULT Connect(IPin *output, IPin *input) = 0;
    // Connects the output pin on to renderers.
    virtual HRESULT Render(IPin *output) = 0;
    virtual HRESULT RenderFile(const char16_t *file, const char16_t *playList) = 0;
    virtual HRESULT AddSourceFilter(const char16_t *file, const char16_t *name, IBaseFilter **filter) = 0;
    virtual HRESULT SetLogFile(std::uintptr_t file) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;
};

class IMediaControl : public IUnknown
{
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT StopWhenReady() = 0;
    // VFW_S_STATE_INTERMEDIATE while a renderer has not prerolled within the time-out.
    virtual HRESULT GetState(std::int32_t timeoutMs, OAFilterState *state) = 0;
    virtual HRESULT RenderFile(const QString &file) = 0;
};

class IMediaEvent : public IUnknown
{
public:
    // Waits at most the time-out (bounded: kInfinite is treated as the longest wait the graph
    // allows); E_ABORT when no event came.
    virtual HRESULT GetEvent(std::int32_t *code, LONG_PTR *param1, LONG_PTR *param2, std::int32_t timeoutMs) = 0;
    virtual HRESULT WaitForCompletion(std::int32_t timeoutMs, std::int32_t *code) = 0;
    virtual HRESULT CancelDefaultHandling(std::int32_t code) = 0;
    virtual HRESULT RestoreDefaultHandling(std::int32_t code) = 0;
    virtual HRESULT FreeEventParams(std::int32_t code, LONG_PTR param1, LONG_PTR param2) = 0;
};

class IMediaEventEx : public IMediaEvent
{
public:
    // Kept for callers that switch notification off; events are read by polling GetEvent.
    virtual HRESULT SetNotifyFlags(std::int32_t noNotify) = 0;
    virtual HRESULT GetNotifyFlags(std::int32_t *noNotify) = 0;
};

// Filters report events to the graph through this interface of the graph.
class IMediaEventSink : public IUnknown
{
public:
    virtual HRESULT Notify(std::int32_t code, LONG_PTR param1, LONG_PTR param2) = 0;
};

class IMediaSeeking : public IUnknown
{
public:
    virtual HRESULT GetCapabilities(std::uint32_t *capabilities) = 0;
    virtual HRESULT GetDuration(REFERENCE_TIME *duration) = 0;
    virtual HRESULT GetStopPosition(REFERENCE_TIME *stop) = 0;
    virtual HRESULT GetCurrentPosition(REFERENCE_TIME *current) = 0;
    virtual HRESULT SetPositions(REFERENCE_TIME *current, std::uint32_t currentFlags, REFERENCE_TIME *stop,
                                 std::uint32_t stopFlags) = 0;
    virtual HRESULT GetPositions(REFERENCE_TIME *current, REFERENCE_TIME *stop) = 0;
    virtual HRESULT GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double *rate) = 0;
};

// Video window of a renderer (and of the graph, which forwards to its renderers). Owner and
// message drain are platform::ui::WindowHandle values, never widget addresses; 0 detaches.
// Called on the GUI thread.
class IVideoWindow : public IUnknown
{
public:
    virtual HRESULT put_Visible(std::int32_t visible) = 0;
    virtual HRESULT get_Visible(std::int32_t *visible) = 0;
    virtual HRESULT put_AutoShow(std::int32_t autoShow) = 0;
    virtual HRESULT put_WindowState(std::int32_t state) = 0;
    virtual HRESULT put_WindowStyle(std::int32_t style) = 0;
    virtual HRESULT put_Owner(std::uintptr_t owner) = 0;
    virtual HRESULT put_MessageDrain(std::uintptr_t drain) = 0;
    virtual HRESULT put_Left(std::int32_t left) = 0;
    virtual HRESULT put_Top(std::int32_t top) = 0;
    virtual HRESULT put_Width(std::int32_t width) = 0;
    virtual HRESULT put_Height(std::int32_t height) = 0;
    virtual HRESULT get_Height(std::int32_t *height) = 0;
    virtual HRESULT get_Width(std::int32_t *width) = 0;
    virtual HRESULT SetWindowPosition(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
    virtual HRESULT put_FullScreenMode(std::int32_t fullScreen) = 0;
    virtual HRESULT get_FullScreenMode(std::int32_t *fullScreen) = 0;
};

inline const IID IID_IVMRAspectRatioControl = Guid::fromString("{EDE80B5C-BAD6-4623-B537-65586C9F8DFD}");
inline const IID IID_IVMRAspectRatioControl9 = Guid::fromString("{00D96C29-BBDE-4EFC-9901-BB5036392146}");
inline const IID IID_IMFGetService = Guid::fromString("{FA993888-4383-415A-A930-DD472A8CF6F7}");
inline const IID IID_IMFVideoDisplayControl = Guid::fromString("{A490B1E4-AB84-4D31-A1B2-181E03B1077A}");
inline const GUID MR_VIDEO_RENDER_SERVICE = Guid::fromString("{1092A86C-AB1A-459A-A336-831FBC4D11FF}");

constexpr std::uint32_t VMR_ARMODE_NONE = 0;
constexpr std::uint32_t VMR_ARMODE_LETTER_BOX = 1;

// Whether a video renderer keeps the picture's aspect (letterbox) or stretches it to the window.
// Both the VMR-7 and the VMR-9 interface ids answer this one interface.
class IVMRAspectRatioControl : public IUnknown
{
public:
    virtual HRESULT GetAspectRatioMode(std::uint32_t *mode) = 0;
    virtual HRESULT SetAspectRatioMode(std::uint32_t mode) = 0;
};

class IMFGetService : public IUnknown
{
public:
    virtual HRESULT GetService(const GUID &service, const IID &iid, void **object) = 0;
};

// Normalised source rectangle (0..1 on each axis).
struct MFVideoNormalizedRect
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
};

// The window-less renderer's display control. The window is a platform::ui::WindowHandle value.
// GUI thread.
class IMFVideoDisplayControl : public IUnknown
{
public:
    virtual HRESULT SetVideoWindow(std::uintptr_t window) = 0;
    virtual HRESULT GetVideoWindow(std::uintptr_t *window) = 0;
    // A null source means the whole picture; the destination is in the window's coordinates.
    virtual HRESULT SetVideoPosition(const MFVideoNormalizedRect *source, const RECT *destination) = 0;
    virtual HRESULT GetVideoPosition(MFVideoNormalizedRect *source, RECT *destination) = 0;
    virtual HRESULT RepaintVideo() = 0;
};

// Volume in hundredths of a decibel (0 full, -10000 silent); balance -10000 to 10000.
class IBasicAudio : public IUnknown
{
public:
    virtual HRESULT put_Volume(std::int32_t volume) = 0;
    virtual HRESULT get_Volume(std::int32_t *volume) = 0;
    virtual HRESULT put_Balance(std::int32_t balance) = 0;
    virtual HRESULT get_Balance(std::int32_t *balance) = 0;
};

// Offered by the graph; the graph works without it, callers only test for it.
class IGraphConfig : public IUnknown
{};

class IFileSourceFilter : public IUnknown
{
public:
    virtual HRESULT Load(const char16_t *file, const AM_MEDIA_TYPE *type) = 0;
    // The path as a new task-allocated text (freed with taskMemFree) and the type, when asked.
    virtual HRESULT GetCurFile(char16_t **file, AM_MEDIA_TYPE *type) = 0;
};

class IObjectWithSite : public IUnknown
{
public:
    virtual HRESULT SetSite(IUnknown *site) = 0;
    virtual HRESULT GetSite(const IID &iid, void **site) = 0;
};

class IPropertyBag : public IUnknown
{
public:
    // E_INVALIDARG when the bag has no such property.
    virtual HRESULT Read(const char16_t *name, Variant *value) = 0;
};

// A registered filter as a name: its property bag ("FriendlyName", "CLSID") and its object.
class IMoniker : public IUnknown
{
public:
    virtual HRESULT GetDisplayName(QString *name) = 0;
    virtual HRESULT BindToStorage(const IID &iid, void **object) = 0;
    virtual HRESULT BindToObject(const IID &iid, void **object) = 0;
};

// Set as the graph's site (IObjectWithSite): intelligent connect asks it before it creates a
// registered candidate; a failure skips the candidate.
class IAMGraphBuilderCallback : public IUnknown
{
public:
    virtual HRESULT SelectedFilter(IMoniker *moniker) = 0;
    virtual HRESULT CreatedFilter(IBaseFilter *filter) = 0;
};

class ISpecifyPropertyPages : public IUnknown
{
public:
    // The pages' class ids; `count` 0 when there are none.
    virtual HRESULT GetPages(std::uint32_t *count, CLSID **pages) = 0;
};

// Options of a component, set and read by parameter id; CommitChanges applies what was set.
class IModuleConfig : public IUnknown
{
public:
    virtual HRESULT SetValue(const GUID *parameter, const Variant *value) = 0;
    virtual HRESULT GetValue(const GUID *parameter, Variant *value) = 0;
    virtual HRESULT CommitChanges(Variant *reason) = 0;
};

} // namespace platform::graph

constexpr HRESULT VFW_S_NO_STOP_TIME = makeHResult(0x00040270);
constexpr HRESULT VFW_S_DUPLICATE_NAME = makeHResult(0x0004022D);
