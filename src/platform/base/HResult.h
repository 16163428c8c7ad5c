/*
 * Defines the result codes as signed 32-bit numbers whose top bit marks failure, with the tests
 * and conversions that rely on that sign. Codes come in two kinds that must not be mixed: HRESULT
 * values, which can be passed to SUCCEEDED and FAILED, and plain Win32 error numbers, which must
 * first go through HRESULT_FROM_WIN32. The functions declared at the end produce HRESULTs from
 * errno and turn them into text. Everything above them is constexpr, so the codes can serve as
 * case labels and in compile-time tables.
 */
#pragma once

#include <QString>

#include <cstdint>

// Result codes with the Windows numbers: they appear in logs, in messages and in the files and
// parameters that peers exchange, so the values are fixed.
using HRESULT = std::int32_t;

// True for every code with the top bit clear, not just S_OK: S_FALSE and the VFW_S_ codes pass as
// well. A caller that needs the plain result must compare with S_OK.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
// The exact opposite of SUCCEEDED, so any code satisfies one of the two and never both.
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// Keeps the 32 bits and changes only how they are read: 0x80004005 becomes -2147467259. The cast
// is needed because a literal with the top bit set does not fit a signed 32-bit integer.
constexpr HRESULT makeHResult(std::uint32_t value)
{
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
// A success code that is not zero, so testing an HRESULT as a bool would take it for an error.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = makeHResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = makeHResult(0x80004002);
constexpr HRESULT E_POINTER = makeHResult(0x80004003);
// Not the code that a cancelled system call gives: hresultFromErrno(ECANCELED) answers 0x800703E3,
// from ERROR_OPERATION_ABORTED. Code that treats both as a cancel must test for both.
constexpr HRESULT E_ABORT = makeHResult(0x80004004);
constexpr HRESULT E_FAIL = makeHResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = makeHResult(0x8000FFFF);
// This and the next three are Win32 errors already in HRESULT form, with the error number in the
// low 16 bits: 5, 6, 14 and 87 (0x57). They equal what HRESULT_FROM_WIN32 gives for those numbers.
constexpr HRESULT E_ACCESSDENIED = makeHResult(0x80070005);
constexpr HRESULT E_HANDLE = makeHResult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = makeHResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = makeHResult(0x80070057);
// The 0x8004 range is shared with the VFW_E_ codes below; those start at 0x80040200, above the
// values used here, so the two groups do not collide.
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHResult(0x80040111);
constexpr HRESULT CLASS_E_NOAGGREGATION = makeHResult(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = makeHResult(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = makeHResult(0x800401F0);
constexpr HRESULT DISP_E_TYPEMISMATCH = makeHResult(0x80020005);
constexpr HRESULT DISP_E_BADINDEX = makeHResult(0x8002000B);

// Win32 error codes that the Parts test for, and their HRESULT forms.
constexpr std::uint32_t ERROR_SUCCESS = 0;
// These numbers are positive, so one used as an HRESULT without conversion would pass SUCCEEDED.
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
// Converts to 0x80070008, which is not E_OUTOFMEMORY; that one matches ERROR_OUTOFMEMORY (14).
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_INVALID_DATA = 13;
constexpr std::uint32_t ERROR_OUTOFMEMORY = 14;
constexpr std::uint32_t ERROR_WRITE_PROTECT = 19;
constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::uint32_t ERROR_HANDLE_EOF = 38;
constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_BROKEN_PIPE = 109;
constexpr std::uint32_t ERROR_DISK_FULL = 112;
constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr std::uint32_t ERROR_INVALID_NAME = 123;
constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
// Distinct from ERROR_FILE_EXISTS (80), which is the one hresultFromErrno uses for EEXIST.
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
constexpr std::uint32_t ERROR_MORE_DATA = 234;
constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
constexpr std::uint32_t ERROR_DIRECTORY = 267;
constexpr std::uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr std::uint32_t ERROR_BADKEY = 1010;
constexpr std::uint32_t ERROR_CANTOPEN = 1011;
constexpr std::uint32_t ERROR_CANTREAD = 1012;
constexpr std::uint32_t ERROR_CANTWRITE = 1013;
constexpr std::uint32_t ERROR_KEY_DELETED = 1018;
constexpr std::uint32_t ERROR_TIMEOUT = 1460;

// Puts the low 16 bits of the error under the prefix 0x8007: 2 becomes 0x80070002. Zero is handled
// apart, since the prefix alone would turn success into the failure 0x80070000. Pass only plain
// Win32 numbers: an HRESULT would lose its upper half, so 0x80004005 would come out as 0x80074005.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}

// Has to follow HRESULT_FROM_WIN32, which must be defined before a constant can be computed with
// it.
constexpr HRESULT E_DISK_FULL = HRESULT_FROM_WIN32(ERROR_DISK_FULL); // 0x80070070

// DirectShow codes used by the media layers.
constexpr HRESULT VFW_S_NO_MORE_ITEMS = makeHResult(0x00040103);
// A success code although some streams were left out: FAILED does not catch it, so a caller that
// needs every stream must compare with it.
constexpr HRESULT VFW_S_PARTIAL_RENDER = makeHResult(0x00040242);
// Success and failure codes share one run of numbers: 0x237 is used here and skipped between
// VFW_E_ADVISE_ALREADY_SET (0x236) and VFW_E_NO_MODEX_AVAILABLE (0x238).
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = makeHResult(0x00040237);
constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = makeHResult(0x00040258);
constexpr HRESULT VFW_S_VIDEO_NOT_RENDERED = makeHResult(0x00040257);
constexpr HRESULT VFW_S_CANT_CUE = makeHResult(0x00040268);
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = makeHResult(0x80040200);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = makeHResult(0x80040201);
constexpr HRESULT VFW_E_NEED_OWNER = makeHResult(0x80040202);
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = makeHResult(0x80040203);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = makeHResult(0x80040204);
constexpr HRESULT VFW_E_FILTER_ACTIVE = makeHResult(0x80040205);
constexpr HRESULT VFW_E_NO_TYPES = makeHResult(0x80040206);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = makeHResult(0x80040207);
constexpr HRESULT VFW_E_INVALID_DIRECTION = makeHResult(0x80040208);
constexpr HRESULT VFW_E_NOT_CONNECTED = makeHResult(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = makeHResult(0x8004020A);
constexpr HRESULT VFW_E_RUNTIME_ERROR = makeHResult(0x8004020B);
constexpr HRESULT VFW_E_BUFFER_NOTSET = makeHResult(0x8004020C);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = makeHResult(0x8004020D);
constexpr HRESULT VFW_E_BADALIGN = makeHResult(0x8004020E);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = makeHResult(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = makeHResult(0x80040210);
constexpr HRESULT VFW_E_NOT_COMMITTED = makeHResult(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = makeHResult(0x80040212);
constexpr HRESULT VFW_E_NO_CLOCK = makeHResult(0x80040213);
constexpr HRESULT VFW_E_NO_SINK = makeHResult(0x80040214);
// A different value from E_NOINTERFACE (0x80004002), so a test for one misses the other.
constexpr HRESULT VFW_E_NO_INTERFACE = makeHResult(0x80040215);
constexpr HRESULT VFW_E_NOT_FOUND = makeHResult(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = makeHResult(0x80040217);
constexpr HRESULT VFW_E_CANNOT_RENDER = makeHResult(0x80040218);
constexpr HRESULT VFW_E_CHANGING_FORMAT = makeHResult(0x80040219);
constexpr HRESULT VFW_E_NO_COLOR_KEY_SET = makeHResult(0x8004021A);
constexpr HRESULT VFW_E_NOT_OVERLAY_CONNECTION = makeHResult(0x8004021B);
constexpr HRESULT VFW_E_NOT_SAMPLE_CONNECTION = makeHResult(0x8004021C);
constexpr HRESULT VFW_E_PALETTE_SET = makeHResult(0x8004021D);
constexpr HRESULT VFW_E_COLOR_KEY_SET = makeHResult(0x8004021E);
constexpr HRESULT VFW_E_NO_COLOR_KEY_FOUND = makeHResult(0x8004021F);
constexpr HRESULT VFW_E_NO_PALETTE_AVAILABLE = makeHResult(0x80040220);
constexpr HRESULT VFW_E_NO_DISPLAY_PALETTE = makeHResult(0x80040221);
constexpr HRESULT VFW_E_TOO_MANY_COLORS = makeHResult(0x80040222);
constexpr HRESULT VFW_E_STATE_CHANGED = makeHResult(0x80040223);
constexpr HRESULT VFW_E_NOT_STOPPED = makeHResult(0x80040224);
constexpr HRESULT VFW_E_NOT_PAUSED = makeHResult(0x80040225);
constexpr HRESULT VFW_E_NOT_RUNNING = makeHResult(0x80040226);
constexpr HRESULT VFW_E_WRONG_STATE = makeHResult(0x80040227);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = makeHResult(0x80040228);
constexpr HRESULT VFW_E_INVALID_RECT = makeHResult(0x80040229);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = makeHResult(0x8004022A);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = makeHResult(0x8004022B);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = makeHResult(0x8004022C);
constexpr HRESULT VFW_E_DUPLICATE_NAME = makeHResult(0x8004022D);
// Not what hresultFromErrno(ETIMEDOUT) gives; that is 0x800705B4, from ERROR_TIMEOUT (1460).
constexpr HRESULT VFW_E_TIMEOUT = makeHResult(0x8004022E);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = makeHResult(0x8004022F);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = makeHResult(0x80040230);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = makeHResult(0x80040231);
constexpr HRESULT VFW_E_NOT_ALLOWED_TO_SAVE = makeHResult(0x80040232);
constexpr HRESULT VFW_E_TIME_ALREADY_PASSED = makeHResult(0x80040233);
constexpr HRESULT VFW_E_ALREADY_CANCELLED = makeHResult(0x80040234);
constexpr HRESULT VFW_E_CORRUPT_GRAPH_FILE = makeHResult(0x80040235);
constexpr HRESULT VFW_E_ADVISE_ALREADY_SET = makeHResult(0x80040236);
constexpr HRESULT VFW_E_NO_MODEX_AVAILABLE = makeHResult(0x80040238);
constexpr HRESULT VFW_E_NO_ADVISE_SET = makeHResult(0x80040239);
constexpr HRESULT VFW_E_NO_FULLSCREEN = makeHResult(0x8004023A);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = makeHResult(0x80040240);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = makeHResult(0x80040241);
constexpr HRESULT VFW_E_FILE_TOO_SHORT = makeHResult(0x80040243);
constexpr HRESULT VFW_E_INVALID_FILE_VERSION = makeHResult(0x80040244);
constexpr HRESULT VFW_E_INVALID_CLSID = makeHResult(0x80040245);
// Easily confused with VFW_E_INVALIDMEDIATYPE (0x80040200), which is a separate code and the only
// one of the two that has a text in hresultText.
constexpr HRESULT VFW_E_INVALID_MEDIA_TYPE = makeHResult(0x80040246);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = makeHResult(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = makeHResult(0x80040251);
constexpr HRESULT VFW_E_NO_TIME_FORMAT_SET = makeHResult(0x80040252);
constexpr HRESULT VFW_E_MONO_AUDIO_HW = makeHResult(0x80040253);
constexpr HRESULT VFW_E_NO_DECOMPRESSOR = makeHResult(0x80040255);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = makeHResult(0x80040256);
constexpr HRESULT VFW_E_RPZA = makeHResult(0x80040259);
constexpr HRESULT VFW_E_PROCESSOR_NOT_SUITABLE = makeHResult(0x8004025B);
// This code and the next have no text of their own, unlike VFW_E_UNSUPPORTED_STREAM, so
// hresultText shows them by number.
constexpr HRESULT VFW_E_UNSUPPORTED_AUDIO = makeHResult(0x8004025C);
constexpr HRESULT VFW_E_UNSUPPORTED_VIDEO = makeHResult(0x8004025D);
constexpr HRESULT VFW_E_MPEG_NOT_CONSTRAINED = makeHResult(0x8004025E);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = makeHResult(0x8004025F);
constexpr HRESULT VFW_E_NO_TIME_FORMAT = makeHResult(0x80040261);
constexpr HRESULT VFW_E_READ_ONLY = makeHResult(0x80040262);
constexpr HRESULT VFW_E_BUFFER_UNDERFLOW = makeHResult(0x80040264);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = makeHResult(0x80040265);
constexpr HRESULT VFW_E_NO_TRANSPORT = makeHResult(0x80040266);
constexpr HRESULT VFW_E_BAD_VIDEOCD = makeHResult(0x80040269);
constexpr HRESULT VFW_E_OUT_OF_VIDEO_MEMORY = makeHResult(0x80040271);
constexpr HRESULT VFW_E_VP_NEGOTIATION_FAILED = makeHResult(0x80040272);
constexpr HRESULT VFW_E_DDRAW_CAPS_NOT_SUITABLE = makeHResult(0x80040273);
constexpr HRESULT VFW_E_NO_VP_HARDWARE = makeHResult(0x80040274);
constexpr HRESULT VFW_E_NO_CAPTURE_HARDWARE = makeHResult(0x80040275);
constexpr HRESULT VFW_E_DVD_OPERATION_INHIBITED = makeHResult(0x80040276);
constexpr HRESULT VFW_E_TIME_EXPIRED = makeHResult(0x8004027D);
// Its low half, 0x3F2, is 1010, the same number as ERROR_BADKEY, but the prefix is 0x8004, so it
// does not equal HRESULT_FROM_WIN32(ERROR_BADKEY).
constexpr HRESULT VFW_E_BAD_KEY = makeHResult(0x800403F2);

namespace platform {

// HRESULT for an errno value (ENOSPC -> 0x80070070, ENOENT -> 0x80070002, EACCES -> 0x80070005...).
HRESULT hresultFromErrno(int error);

// A short English text for a code, from our own table; unknown codes read "Unknown error 0x%08X".
QString hresultText(HRESULT hr);

// The code as the logs write it: "0x80004005".
QString hresultHex(HRESULT hr);

} // namespace platform
