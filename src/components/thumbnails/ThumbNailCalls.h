#pragma once

#include "ThumbNailApi.h"

// The library's calls behind the module's exports (see ThumbNailApi.h for each). Handles are
// looked up in a table of live instances, so a released or foreign handle is refused instead of
// used. Any thread.
namespace thumbnails {

TNHandle createNewInstance();
HRESULT releaseInstance(TNHandle handle);
HRESULT setSilentPathVars(TNHandle handle, const char16_t *profile, std::uint32_t id0, std::uint32_t id1,
                          std::uint32_t id2, std::uint32_t id3, std::int32_t flag);
HRESULT setFileName(TNHandle handle, const char *path, std::int32_t fileType);
HRESULT setActiveVStream(TNHandle handle, std::int32_t stream);
HRESULT setOpenWithShareWriteMode(TNHandle handle, std::int32_t on);
HRESULT setIndexFileName(TNHandle handle, const char *path);
HRESULT useInternalResize(TNHandle handle, std::int32_t on, std::int32_t width, std::int32_t height,
                          std::int32_t keepAspect);
HRESULT restoreScreenShootGraph(TNHandle handle);
HRESULT destroyScreenShootGraph(TNHandle handle);
HRESULT setMode(TNHandle handle, std::int32_t mode);
HRESULT setNavigateToInterlacedFieldsAVC(TNHandle handle, std::int32_t on);
std::uint8_t *screenShot(TNHandle handle, std::int64_t time, BITMAPINFOHEADER *header, std::uint32_t *size);
HRESULT freeImageBuffer(TNHandle handle, std::uint8_t *buffer);

} // namespace thumbnails
