#pragma once

#include "platform/graph/Formats.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace medialib {

// The thumbnail library's calls the media library makes, one instance per object. The program's
// is the KVN_ThumbNail module beside it (MakeThumbnailLibrary); tests record the calls. Used by
// one thread at a time, created and destroyed by the owner's thread.
class ThumbnailLibrary
{
public:
    virtual ~ThumbnailLibrary() = default;
    // False when the library or its instance could not be had: no picture is ever taken.
    virtual bool HasInstance() const = 0;
    virtual void SetSilentPathVars(const QString &profile, const std::uint32_t (&componentId)[4], int flag) = 0;
    virtual void SetFileName(const QString &path, int fileType) = 0;
    virtual void SetActiveVStream(int stream) = 0;
    virtual void SetOpenWithShareWriteMode(bool on) = 0;
    virtual void SetIndexFileName(const QString &path) = 0;
    virtual void UseInternalResize(bool on, int width, int height, bool keepAspect) = 0;
    virtual void RestoreScreenShootGraph() = 0;
    // A 32-bit picture and its header, or null; the buffer goes back through FreeImageBuffer.
    virtual std::uint8_t *ScreenShot(std::int64_t time, BITMAPINFOHEADER *header) = 0;
    virtual void FreeImageBuffer(std::uint8_t *buffer) = 0;
    virtual void DestroyScreenShootGraph() = 0;
};

// Loads the module beside the program (or from moduleFolder) and creates one instance.
std::unique_ptr<ThumbnailLibrary> MakeThumbnailLibrary(const QString &moduleFolder = QString());

} // namespace medialib
