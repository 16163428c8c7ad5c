#pragma once

#include "ThumbNailApi.h"

#include <QString>

#include <mutex>

// The callers' side of the thumbnail library: loads KVN_ThumbNail.so beside the program (or from a
// given folder) and takes its calls by name. Without the module, or without one of its calls,
// TNCreateNewInstance answers null, TNScreenShot null and the other calls E_FAIL. The module is
// loaded by the first question or call, not by the constructor, so that an owner made at start-up
// costs nothing until it is used. Any thread.
class ThumbNailModule
{
public:
    // Loads from the program's folder; `folder` (with a trailing "/") replaces it when not empty.
    explicit ThumbNailModule(const QString &folder = QString());
    ThumbNailModule(const ThumbNailModule &) = delete;
    ThumbNailModule &operator=(const ThumbNailModule &) = delete;

    bool IsLoaded() const;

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
    // Takes the module's calls; runs once, on the first thread that needs them.
    void load() const;
    void ensureLoaded() const;

    QString m_folder;
    mutable std::once_flag m_loadOnce;
    // Written once under m_loadOnce, read-only afterwards.
    mutable TNCreateNewInstanceFn m_create = nullptr;
    mutable TNReleaseInstanceFn m_release = nullptr;
    mutable TNSetSilentPathVarsFn m_silentPathVars = nullptr;
    mutable TNSetFileNameFn m_fileName = nullptr;
    mutable TNSetActiveVStreamFn m_activeVStream = nullptr;
    mutable TNSetOpenWithShareWriteModeFn m_shareWrite = nullptr;
    mutable TNSetIndexFileNameFn m_indexFileName = nullptr;
    mutable TNUseInternalResizeFn m_resize = nullptr;
    mutable TNRestoreScreenShootGraphFn m_restore = nullptr;
    mutable TNDestroyScreenShootGraphFn m_destroy = nullptr;
    mutable TNSetModeFn m_mode = nullptr;
    mutable TNSetNavigateToInterlacedFieldsAVCFn m_fields = nullptr;
    mutable TNScreenShotFn m_shot = nullptr;
    mutable TNFreeImageBufferFn m_free = nullptr;
};
