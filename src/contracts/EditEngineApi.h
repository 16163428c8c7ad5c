#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/ModuleEntry.h"
#include "platform/base/Unknown.h"
#include "platform/base/Variant.h"
#include "platform/graph/Interfaces.h"

#include <QString>

#include <cstdint>

// The editing engine's contract, shared by the engine module and every caller: the class and
// interface identifiers, the parameter identifiers with the Variant shapes they take, and the
// records exchanged through by-reference blocks. Plain declarations; any thread.

inline const CLSID CLSID_EditEngineControl = GUID::fromString("{B61C3708-CAA8-48CA-9D9C-682D0A5A3852}");
inline const IID IID_IEditEngineControl = GUID::fromString("{9D9BF96C-8E7A-41FC-ABB1-CCC9CEF493E9}");
inline const IID IID_IEditEngineControlCB = GUID::fromString("{33968711-8887-46D4-A71B-9B1B061EEDCA}");

// The owner's callback object. The engine calls it from its worker thread only, never inside Start
// or SetValue and never while holding an engine lock; each method answers S_OK.
class IEditEngineControlCB : public platform::IUnknown
{
public:
    // Once per Start, before the first task runs.
    virtual HRESULT OnStarted() = 0;
    // Once per task: the task finished, failed or was stopped.
    virtual HRESULT OnStopped() = 0;
    // Not sent by this engine; owners ignore it.
    virtual HRESULT OnNotify() = 0;
    // A task failed; comes before that task's OnStopped. `text` is valid during the call only.
    virtual HRESULT OnError(std::int32_t code, const char16_t *text) = 0;
};

// The engine's options (SetValue, GetValue, CommitChanges, which answers exactly 0 when it accepts)
// are the components' common configuration interface.
using platform::graph::IID_IModuleConfig;
using platform::graph::IModuleConfig;

// The engine: runs the job set through IModuleConfig on a worker thread of its own.
class IEditEngineControl : public platform::IUnknown
{
public:
    // Starts the job; counts are valid when it returns. Fails only when no job is set, a job is
    // running or the worker cannot start; every later refusal arrives as OnError + OnStopped.
    virtual HRESULT Start() = 0;
    // Ends the running job (the remaining tasks do not run) with exactly one more OnStopped; S_OK
    // with no callback when idle. Never waits for a callback in progress.
    virtual HRESULT Stop() = 0;
    // Overall percent of the running job, -1 when there is none.
    virtual HRESULT GetProgress(std::int32_t *percent) = 0;
    // Attaches the owner's callback object; null detaches. Once a detach returns no callback arrives.
    virtual HRESULT SetCallback(IEditEngineControlCB *callback) = 0;
};

namespace editengine {

// Parameter identifiers. Texts are accepted as a Text Variant or as a ByteRef block of UTF-16 code
// units (a terminating NUL ends the text early).
namespace Param {
// Set-up (texts): kept and read back; the engine needs none of them to run.
inline const GUID ComponentProfile = GUID::fromString("{17B25796-46AB-44A6-BBF4-9A3A160E63FB}");
inline const GUID ComponentsKey = GUID::fromString("{2E83B26B-65B3-4609-95B5-E918A96AE151}");
inline const GUID LogFolder = GUID::fromString("{1F02279E-ECBF-4B22-9D9B-D595DEB6B463}");
inline const GUID LanguageFile = GUID::fromString("{1A0F918C-DD59-43E4-81AA-4B33C39EE9CF}");
// Interface Variant holding an IEditEngineControlCB (or an object that answers it); Empty detaches.
inline const GUID Callback = GUID::fromString("{DA1ED33F-9EF4-4C98-BCA5-66FF917FFCBE}");
// The job: a timelines document as text (taken by SetValue, no commit needed), or the path of a
// timelines file (read by CommitChanges).
inline const GUID JobText = GUID::fromString("{DF8E5A0D-6F85-42F6-A777-CB8C21A459F4}");
inline const GUID JobFile = GUID::fromString("{909605C1-F9CE-4360-9AFA-0BAE16E95784}");
// Option flag word (UInt32): SetValue of FlagsSet turns the given bits on, of FlagsClear off;
// GetValue of FlagsSet gives the word.
inline const GUID FlagsSet = GUID::fromString("{AAF40DFF-0698-4424-87DC-3B1E2D60CDD8}");
inline const GUID FlagsClear = GUID::fromString("{19F90CB9-A5EA-4821-A8BA-AD6FB9422B9C}");
// Source and output paths: set as texts; read back as the ones being processed during a run.
// Setting a source the engine cannot open fails.
inline const GUID Source = GUID::fromString("{04890910-6B0B-465D-B507-2568710565FD}");
inline const GUID Output = GUID::fromString("{B45C2624-07E5-4905-A1A5-23DDD26EFC13}");
// Index file of the source (text), and "no index" (any value).
inline const GUID IndexFile = GUID::fromString("{5287793F-76DB-436A-B3CE-72AAA839FB73}");
inline const GUID NoIndex = GUID::fromString("{BEC5B08F-4CD9-4607-8E75-4D3B323AB7DF}");
// Length of the source set last, in seconds (Double).
inline const GUID SourceLength = GUID::fromString("{D206760E-C900-4A94-BB3D-4C1998BBE120}");
// Run status (Int32 unless said): counts, 0-based indexes, percents (-1 none).
inline const GUID InputCount = GUID::fromString("{CE02AE68-CEDD-4BE1-B8A5-2A93A2C7C6C4}");
inline const GUID InputIndex = GUID::fromString("{74FCE414-DA1E-45EE-91EB-7B67A0094727}");
inline const GUID OutputCount = GUID::fromString("{F25DD72B-3DE6-4AB8-AFF8-979F7E9CB309}");
inline const GUID OutputIndex = GUID::fromString("{D32AD1B7-FBAD-4C26-A727-8A56238E8099}");
inline const GUID InputPercent = GUID::fromString("{64706061-A223-4AE4-95F3-AD25C2124B81}");
inline const GUID OutputPercent = GUID::fromString("{B530088F-A335-4E0C-AD12-DC65B0EFD5D7}");
inline const GUID OverallPercent = GUID::fromString("{AE82DE01-D84B-4EE5-90AA-052B108C4380}");
// Index of the task (timeline) being run; during the OnStopped of task k it reads k + 1.
inline const GUID CurrentTask = GUID::fromString("{7AF7B8FE-FA2F-44F2-915E-D668EE32E8A6}");
// Output-size tracking (flag bit OptionFlag::TrackOutputSize): state (Int32 holding a 16-bit
// value, 1 once the size is final, which it is before OnStopped) and the size so far (Int64 bytes).
inline const GUID OutputState = GUID::fromString("{17AC07CD-1EB2-48CF-8042-29C7AF699FE2}");
inline const GUID OutputSize = GUID::fromString("{12258211-7D2F-4373-84C7-B755A8A40DD9}");
// The outputs of the task last run that were written shorter than asked because a source's data
// ends early (a job that ignores trimming errors): one line each (text), empty when none. Read
// during the task's OnStopped; cleared when the next task starts.
inline const GUID ShortOutputs = GUID::fromString("{6C1F3E52-8B7D-4A0E-9F25-3D84B1C7A960}");
// Component list, two-phase GetValue: with an Empty Variant the answer is the entry count
// (Int32); with a ByteRef to an EditEngineComponentList the caller's entries are filled.
inline const GUID ComponentList = GUID::fromString("{DB90789E-8C00-4D40-B542-428C8DC20169}");
// GIF settings: ByteRef to an EditEngineGifSettings (copied inside SetValue).
inline const GUID GifSettings = GUID::fromString("{326A2C29-72F9-44D3-A6F1-E122A41EBB8B}");
// Media type of a GPS or sensor data stream: ByteRef block (copied inside SetValue; may be empty).
inline const GUID DataStreamType = GUID::fromString("{3437FB9B-E9BE-4979-97D0-47EAD262C572}");
// Smart-mode encoder texts, kept for frame-accurate jobs.
inline const GUID SmartCodecMode1 = GUID::fromString("{E2224107-EDAD-4575-B638-C51924586225}");
inline const GUID SmartCodecMode0 = GUID::fromString("{542757E3-3B52-4761-AA94-3AECE3A743A7}");
// Split results, two-phase GetValue: Empty gives the count (Int32); a ByteRef to an
// EditEngineSplitResults has its paths filled.
inline const GUID SplitResults = GUID::fromString("{D35C0D3C-0F74-406B-8A5D-CE8EFDE123E3}");
// Indexing the source without a job: the index file to write (text), the start (Bool true starts,
// with callbacks only after SetValue returns; false stops and returns once the index file is
// closed) and the progress (Double, percent).
inline const GUID IndexOutput = GUID::fromString("{58AF3A87-E04C-48FE-BF15-358BEB24146D}");
inline const GUID StartIndexing = GUID::fromString("{1524A3BE-1DCC-4270-9209-F854AF568DDC}");
inline const GUID IndexProgress = GUID::fromString("{BFBEFA88-33E7-4311-8A5D-34E3B245348B}");
} // namespace Param

// Bits of the option flag word.
namespace OptionFlag {
// Set by the engine for a job whose tracks ask for the output size (track flag 0x20); such a job
// measures its outputs without writing them. The owner clears the bit after the stop.
constexpr std::uint32_t TrackOutputSize = 0x20;
} // namespace OptionFlag

// Output state values.
namespace OutputState {
constexpr std::int32_t Pending = 0;
constexpr std::int32_t Final = 1;
} // namespace OutputState

} // namespace editengine

// The GIF export settings block: four 32-bit values and 800 reserved zero bytes (816 bytes).
struct EditEngineGifSettings
{
    std::int32_t exportMode = 2; // 0 equidistant frames, 1 override fps, 2 keep the original rate
    std::int32_t fps = 10;
    std::int32_t maxFrames = 200;
    std::int32_t delay = 100; // hundredths of a second
    std::uint8_t reserved[800] = {};
};
static_assert(sizeof(EditEngineGifSettings) == 816);

// One entry of the component list (2848 bytes): UTF-16 texts, NUL-terminated.
struct EditEngineComponentEntry
{
    char16_t name[100];
    char16_t version[100]; // empty when the component is not installed
    char16_t path[1224];
};
static_assert(sizeof(EditEngineComponentEntry) == 2848);

// The component list record: the caller allocates `count` entries and passes the record.
struct EditEngineComponentList
{
    std::int32_t count = 0;
    EditEngineComponentEntry *entries = nullptr;
};

// The split results record: the caller allocates `count` texts (empty) and passes the record; the
// engine fills them with the full paths of the parts written by the last job, in order.
struct EditEngineSplitResults
{
    std::int32_t count = 0;
    QString *paths = nullptr;
};
