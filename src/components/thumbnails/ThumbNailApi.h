#pragma once

#include "platform/base/HResult.h"
#include "platform/graph/Formats.h"

#include <cstdint>

// The thumbnail library's calls, exported by name from the module KVN_ThumbNail.so. Every call
// takes the instance handle first; a null or released handle is refused with E_INVALIDARG (null
// pointer results). An instance serves one thread at a time; separate instances run in parallel.

struct TNInstance;
using TNHandle = TNInstance *; // null: no instance

inline constexpr char kThumbNailModuleName[] = "KVN_ThumbNail.so";

// TNSetMode: what TNScreenShot returns.
inline constexpr std::int32_t kTNModeBitmap = 0; // 32-bit BGRA pixels, top-down rows
inline constexpr std::int32_t kTNModeJpeg = 2;   // the bytes of a JPEG file

extern "C" {
// A new instance; null when none can be made.
using TNCreateNewInstanceFn = TNHandle (*)();
// Frees the instance and every picture buffer it still holds out.
using TNReleaseInstanceFn = HRESULT (*)(TNHandle);
// The component profile text, the components' class id as four words and a flag: kept, without
// effect here.
using TNSetSilentPathVarsFn = HRESULT (*)(TNHandle, const char16_t *profile, std::uint32_t id0, std::uint32_t id1,
                                          std::uint32_t id2, std::uint32_t id3, std::int32_t flag);
// The media file (UTF-8 path) and its media file type code; 20 is a timelines project.
using TNSetFileNameFn = HRESULT (*)(TNHandle, const char *path, std::int32_t fileType);
// The video stream to shoot, counted from 0 among the video streams; -1 or too high: the first.
using TNSetActiveVStreamFn = HRESULT (*)(TNHandle, std::int32_t stream);
// Kept without effect: files are always opened read-only and shared.
using TNSetOpenWithShareWriteModeFn = HRESULT (*)(TNHandle, std::int32_t on);
// The index file of the media (UTF-8 path, empty or null: none).
using TNSetIndexFileNameFn = HRESULT (*)(TNHandle, const char *path);
// On: every picture is exactly width x height (letterboxed in black when keepAspect); off: the
// picture's display size.
using TNUseInternalResizeFn = HRESULT (*)(TNHandle, std::int32_t on, std::int32_t width, std::int32_t height,
                                          std::int32_t keepAspect);
// Opens the media for shots; a failure when it cannot be read.
using TNRestoreScreenShootGraphFn = HRESULT (*)(TNHandle);
// Closes the media; the next shot opens it again.
using TNDestroyScreenShootGraphFn = HRESULT (*)(TNHandle);
// kTNModeBitmap or kTNModeJpeg.
using TNSetModeFn = HRESULT (*)(TNHandle, std::int32_t mode);
// Whether H.264 coded as fields is navigated by field; kept for the instance.
using TNSetNavigateToInterlacedFieldsAVCFn = HRESULT (*)(TNHandle, std::int32_t on);
// The picture shown at `time` (100-ns units; before 0 the first, past the end the last): a buffer
// the caller returns with TNFreeImageBuffer, `header` filled as a 32-bit bitmap of the picture's
// size and `size` (may be null) the buffer's byte count; null when there is no picture.
using TNScreenShotFn = std::uint8_t *(*)(TNHandle, std::int64_t time, BITMAPINFOHEADER *header, std::uint32_t *size);
// Returns a buffer of TNScreenShot; a pointer the instance did not hand out is ignored.
using TNFreeImageBufferFn = HRESULT (*)(TNHandle, std::uint8_t *buffer);
}
