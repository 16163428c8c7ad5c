/*
 * Forwards each call of the abstract interface to the thumbnail module, adding the instance handle
 * and converting strings and flags to the forms the module takes. The module's return codes are
 * discarded, so callers learn of failure only through HasInstance and a null ScreenShot.
 */
#include "medialib/ThumbnailLibrary.h"

#include "components/thumbnails/ThumbNailModule.h"

namespace medialib {

namespace {

class ModuleThumbnailLibrary final : public ThumbnailLibrary
{
public:
    // The instance is created from the module just loaded, which works because m_module is
    // declared before m_handle and so is initialised first. The destructor body releases the
    // instance while the module member still exists.
    explicit ModuleThumbnailLibrary(const QString &folder) : m_module(folder), m_handle(m_module.TNCreateNewInstance()) {}
    ~ModuleThumbnailLibrary() override
    {
        if (m_handle)
            (void)m_module.TNReleaseInstance(m_handle);
    }

    // The other calls pass the handle on unchecked, so a caller asks this first, as the thumbnail
    // worker does.
    bool HasInstance() const override { return m_handle != nullptr; }
    void SetSilentPathVars(const QString &profile, const std::uint32_t (&id)[4], int flag) override
    {
        (void)m_module.TNSetSilentPathVars(m_handle, reinterpret_cast<const char16_t *>(profile.utf16()), id[0], id[1],
                                           id[2], id[3], flag);
    }
    // The temporary UTF-8 bytes live until the end of the full call expression, so the pointer is
    // valid for just that long.
    void SetFileName(const QString &path, int fileType) override
    {
        (void)m_module.TNSetFileName(m_handle, path.toUtf8().constData(), fileType);
    }
    void SetActiveVStream(int stream) override { (void)m_module.TNSetActiveVStream(m_handle, stream); }
    void SetOpenWithShareWriteMode(bool on) override { (void)m_module.TNSetOpenWithShareWriteMode(m_handle, on ? 1 : 0); }
    void SetIndexFileName(const QString &path) override
    {
        (void)m_module.TNSetIndexFileName(m_handle, path.toUtf8().constData());
    }
    void UseInternalResize(bool on, int width, int height, bool keepAspect) override
    {
        (void)m_module.TNUseInternalResize(m_handle, on ? 1 : 0, width, height, keepAspect ? 1 : 0);
    }
    void RestoreScreenShootGraph() override { (void)m_module.TNRestoreScreenShootGraph(m_handle); }
    std::uint8_t *ScreenShot(std::int64_t time, BITMAPINFOHEADER *header) override
    {
        return m_module.TNScreenShot(m_handle, time, header, nullptr);
    }
    void FreeImageBuffer(std::uint8_t *buffer) override { (void)m_module.TNFreeImageBuffer(m_handle, buffer); }
    void DestroyScreenShootGraph() override { (void)m_module.TNDestroyScreenShootGraph(m_handle); }

private:
    ThumbNailModule m_module;
    TNHandle m_handle;
};

} // namespace

std::unique_ptr<ThumbnailLibrary> MakeThumbnailLibrary(const QString &moduleFolder)
{
    return std::make_unique<ModuleThumbnailLibrary>(moduleFolder);
}

} // namespace medialib
