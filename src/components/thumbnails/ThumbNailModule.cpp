/*
 * Forwards each thumbnail call to a function pointer taken by name from a module loaded at run
 * time. Every public method first goes through ensureLoaded, which runs load once per object, and
 * then tests its own slot: a filled slot gets the arguments unchanged, a null one gives the
 * fallback answer. The slots are written only in load, so after that step they are read without a
 * lock.
 */
#include "ThumbNailModule.h"

#include "core/ComponentLoader.h"
#include "core/ComponentModule.h"

namespace {

// The cast checks nothing: the slot's function type must match the signature the module exports
// under that name.
template<typename Fn>
void take(const ComponentModule &module, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(module.GetProc(name));
}

} // namespace

ThumbNailModule::ThumbNailModule(const QString &folder) : m_folder(folder) {}

void ThumbNailModule::load() const
{
    ComponentModule module; // stays loaded for the rest of the run
    // The folder and the module name are joined as they are, so a folder of "/opt/x" without its
    // final slash would give "/opt/x" run together with the file name.
    const QString base = m_folder.isEmpty() ? GetComponentFolder() : m_folder;
    // Leaving here keeps every slot null, which is what the callers' fallbacks test for.
    if (FAILED(module.Load(base + QLatin1String(kThumbNailModuleName))))
        return;
    take(module, "TNReleaseInstance", m_release);
    take(module, "TNSetSilentPathVars", m_silentPathVars);
    take(module, "TNSetFileName", m_fileName);
    take(module, "TNSetActiveVStream", m_activeVStream);
    take(module, "TNSetOpenWithShareWriteMode", m_shareWrite);
    take(module, "TNSetIndexFileName", m_indexFileName);
    take(module, "TNUseInternalResize", m_resize);
    take(module, "TNRestoreScreenShootGraph", m_restore);
    take(module, "TNDestroyScreenShootGraph", m_destroy);
    take(module, "TNSetMode", m_mode);
    take(module, "TNSetNavigateToInterlacedFieldsAVC", m_fields);
    take(module, "TNScreenShot", m_shot);
    take(module, "TNFreeImageBuffer", m_free);
    // Instances are made only when they can be released again.
    if (m_release)
        take(module, "TNCreateNewInstance", m_create);
}

// Threads arriving during the first load wait in call_once until the slots are written. A failed
// load also counts as done, so this object does not try again.
void ThumbNailModule::ensureLoaded() const
{
    std::call_once(m_loadOnce, [this] { load(); });
}

// True means that both the create and release calls were found, since load takes the first only
// after the second. The others may still be absent: without TNScreenShot this stays true and a
// shot answers null.
bool ThumbNailModule::IsLoaded() const
{
    ensureLoaded();
    return m_create != nullptr;
}

TNHandle ThumbNailModule::TNCreateNewInstance() const
{
    ensureLoaded();
    return m_create ? m_create() : nullptr;
}

// E_FAIL can come from an empty slot or from the module itself; the caller cannot tell which.
HRESULT ThumbNailModule::TNReleaseInstance(TNHandle h) const
{
    ensureLoaded();
    return m_release ? m_release(h) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetSilentPathVars(TNHandle h, const char16_t *profile, std::uint32_t id0, std::uint32_t id1,
                                             std::uint32_t id2, std::uint32_t id3, std::int32_t flag) const
{
    ensureLoaded();
    return m_silentPathVars ? m_silentPathVars(h, profile, id0, id1, id2, id3, flag) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetFileName(TNHandle h, const char *path, std::int32_t fileType) const
{
    ensureLoaded();
    return m_fileName ? m_fileName(h, path, fileType) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetActiveVStream(TNHandle h, std::int32_t stream) const
{
    ensureLoaded();
    return m_activeVStream ? m_activeVStream(h, stream) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetOpenWithShareWriteMode(TNHandle h, std::int32_t on) const
{
    ensureLoaded();
    return m_shareWrite ? m_shareWrite(h, on) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetIndexFileName(TNHandle h, const char *path) const
{
    ensureLoaded();
    return m_indexFileName ? m_indexFileName(h, path) : E_FAIL;
}

HRESULT ThumbNailModule::TNUseInternalResize(TNHandle h, std::int32_t on, std::int32_t width, std::int32_t height,
                                             std::int32_t keepAspect) const
{
    ensureLoaded();
    return m_resize ? m_resize(h, on, width, height, keepAspect) : E_FAIL;
}

HRESULT ThumbNailModule::TNRestoreScreenShootGraph(TNHandle h) const
{
    ensureLoaded();
    return m_restore ? m_restore(h) : E_FAIL;
}

HRESULT ThumbNailModule::TNDestroyScreenShootGraph(TNHandle h) const
{
    ensureLoaded();
    return m_destroy ? m_destroy(h) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetMode(TNHandle h, std::int32_t mode) const
{
    ensureLoaded();
    return m_mode ? m_mode(h, mode) : E_FAIL;
}

HRESULT ThumbNailModule::TNSetNavigateToInterlacedFieldsAVC(TNHandle h, std::int32_t on) const
{
    ensureLoaded();
    return m_fields ? m_fields(h, on) : E_FAIL;
}

// With an empty slot, `header` and `size` are left as the caller set them, so test the returned
// pointer before reading either.
std::uint8_t *ThumbNailModule::TNScreenShot(TNHandle h, std::int64_t time, BITMAPINFOHEADER *header,
                                            std::uint32_t *size) const
{
    ensureLoaded();
    return m_shot ? m_shot(h, time, header, size) : nullptr;
}

HRESULT ThumbNailModule::TNFreeImageBuffer(TNHandle h, std::uint8_t *buffer) const
{
    ensureLoaded();
    return m_free ? m_free(h, buffer) : E_FAIL;
}
