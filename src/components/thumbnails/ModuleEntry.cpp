// The exports of KVN_ThumbNail.so: the library's calls by their names.
#include "ThumbNailCalls.h"

// C linkage keeps the names unmangled, so a caller can look each one up by its plain text, and
// default visibility keeps the symbol exported even when the module is built with hidden symbols.
#define TN_EXPORT extern "C" __attribute__((visibility("default")))

TN_EXPORT TNHandle TNCreateNewInstance()
{
    return thumbnails::createNewInstance();
}

TN_EXPORT HRESULT TNReleaseInstance(TNHandle h)
{
    return thumbnails::releaseInstance(h);
}

TN_EXPORT HRESULT TNSetSilentPathVars(TNHandle h, const char16_t *profile, std::uint32_t id0, std::uint32_t id1,
                                      std::uint32_t id2, std::uint32_t id3, std::int32_t flag)
{
    return thumbnails::setSilentPathVars(h, profile, id0, id1, id2, id3, flag);
}

TN_EXPORT HRESULT TNSetFileName(TNHandle h, const char *path, std::int32_t fileType)
{
    return thumbnails::setFileName(h, path, fileType);
}

TN_EXPORT HRESULT TNSetActiveVStream(TNHandle h, std::int32_t stream)
{
    return thumbnails::setActiveVStream(h, stream);
}

TN_EXPORT HRESULT TNSetOpenWithShareWriteMode(TNHandle h, std::int32_t on)
{
    return thumbnails::setOpenWithShareWriteMode(h, on);
}

TN_EXPORT HRESULT TNSetIndexFileName(TNHandle h, const char *path)
{
    return thumbnails::setIndexFileName(h, path);
}

// The two switches travel as 32-bit integers; the call behind turns them into bool, any nonzero
// value meaning on.
TN_EXPORT HRESULT TNUseInternalResize(TNHandle h, std::int32_t on, std::int32_t width, std::int32_t height,
                                      std::int32_t keepAspect)
{
    return thumbnails::useInternalResize(h, on, width, height, keepAspect);
}

TN_EXPORT HRESULT TNRestoreScreenShootGraph(TNHandle h)
{
    return thumbnails::restoreScreenShootGraph(h);
}

TN_EXPORT HRESULT TNDestroyScreenShootGraph(TNHandle h)
{
    return thumbnails::destroyScreenShootGraph(h);
}

TN_EXPORT HRESULT TNSetMode(TNHandle h, std::int32_t mode)
{
    return thumbnails::setMode(h, mode);
}

TN_EXPORT HRESULT TNSetNavigateToInterlacedFieldsAVC(TNHandle h, std::int32_t on)
{
    return thumbnails::setNavigateToInterlacedFieldsAVC(h, on);
}

// The pointer passes through untouched, so the memory still belongs to the instance behind h: it
// goes back through TNFreeImageBuffer with the same handle, or is freed when that instance goes.
TN_EXPORT std::uint8_t *TNScreenShot(TNHandle h, std::int64_t time, BITMAPINFOHEADER *header, std::uint32_t *size)
{
    return thumbnails::screenShot(h, time, header, size);
}

// The buffer is looked up among those h has handed out, so one obtained under another handle gets
// E_INVALIDARG and stays allocated.
TN_EXPORT HRESULT TNFreeImageBuffer(TNHandle h, std::uint8_t *buffer)
{
    return thumbnails::freeImageBuffer(h, buffer);
}
