#pragma once

#include "ThumbNailApi.h"

#include <QString>

// The callers' side of the thumbnail library: loads KVN_ThumbNail.so beside the program (or from a
// given folder) and takes its calls by name. Without the module, or without one of its calls,
// TNCreateNewInstance answers null, TNScreenShot null and the other calls E_FAIL. The object is
// read-only once loaded: any thread.
class ThumbNailModule
{
public:
    // Loads from the program's folder; `folder` (with a trailing "/") replaces it when not empty.
    explicit ThumbNailModule(const QString &folder = QString());

    bool IsLoaded() const { return m_create != nullptr; }

    TNHandle TNCreateNewInstance() const;
    HRESULT TNReleaseInstance(TNHandle h) const;
    HRESULT TNSetSilentPathVars(TNHandle h, const char16_t *profile, std::uint32_t id0, std::uint32_t id1,
                                std::uint32_t id2, std::uint32_t id3, std::int32_t flag) const;
    HRESULT TNSetFileName(TNHandle h, const char *path, std::int32_t fileType) const;
    HRESULT TNSetActiveVStream(TNHandle h, std::int32_t stream) const;
    HRESULT TNSetOpenWithShareWriteMode(TNHandle h, std::int32_t on) const;
    HRESULT TNSetIndexFileName(TNHandle h, const char *path) const;
    HRESULT TNUseInternalResize(TNHandle h, std::int32_t on, std::int32_t width, std::int32_t height,
                                std::int32_t keepAspect) const;
    HRESULT TNRestoreScreenShootGraph(TNHandle h) const;
    HRESULT TNDestroyScreenShootGraph(TNHandle h) const;
    HRESULT TNSetMode(TNHandle h, std::int32_t mode) const;
    HRESULT TNSetNavigateToInterlacedFieldsAVC(TNHandle h, std::int32_t on) const;
    std::uint8_t *TNScreenShot(TNHandle h, std::int64_t time, BITMAPINFOHEADER *header, std::uint32_t *size) const;
    HRESULT TNFreeImageBuffer(TNHandle h, std::uint8_t *buffer) const;

private:
    TNCreateNewInstanceFn m_create = nullptr;
    TNReleaseInstanceFn m_release = nullptr;
    TNSetSilentPathVarsFn m_silentPathVars = nullptr;
    TNSetFileNameFn m_fileName = nullptr;
    TNSetActiveVStreamFn m_activeVStream = nullptr;
    TNSetOpenWithShareWriteModeFn m_shareWrite = nullptr;
    TNSetIndexFileNameFn m_indexFileName = nullptr;
    TNUseInternalResizeFn m_resize = nullptr;
    TNRestoreScreenShootGraphFn m_restore = nullptr;
    TNDestroyScreenShootGraphFn m_destroy = nullptr;
    TNSetModeFn m_mode = nullptr;
    TNSetNavigateToInterlacedFieldsAVCFn m_fields = nullptr;
    TNScreenShotFn m_shot = nullptr;
    TNFreeImageBufferFn m_free = nullptr;
};
