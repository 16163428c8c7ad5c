/*
 * Turns opaque handles into live instances and forwards each library call to the instance found.
 * One process-wide table owns the instances through shared pointers; a call takes its own
 * reference under the table's lock, drops the lock and then works on the instance. The table lock
 * is therefore held only for lookups and table changes, while the instance's own lock orders the
 * work on the media.
 */
#include "ThumbNailCalls.h"

#include "ThumbNailInstance.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace thumbnails {

namespace {

// The live instances by handle. Never destroyed: a caller releasing its instance during static
// destruction still finds it.
struct Registry
{
    std::mutex lock; // guards instances
    std::map<TNHandle, std::shared_ptr<ThumbNailInstance>> instances;
};

// The function-local static is created on first use, and the language makes that first use happen
// once even when several threads arrive together.
Registry &registry()
{
    static auto *r = new Registry;
    return *r;
}

// Returns a counted reference rather than a bare pointer, so the instance outlives a release made
// by another thread while the caller is still using it.
std::shared_ptr<ThumbNailInstance> find(TNHandle handle)
{
    if (!handle)
        return nullptr;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    const auto it = r.instances.find(handle);
    return it != r.instances.end() ? it->second : nullptr;
}

QString pathText(const char *path)
{
    return path ? QString::fromUtf8(path) : QString();
}

} // namespace

TNHandle createNewInstance()
{
    auto instance = std::make_shared<ThumbNailInstance>();
    // The handle is the instance's address, used here only as a table key and not dereferenced as
    // a TNInstance. It must be taken before the pointer is moved into the table.
    auto handle = reinterpret_cast<TNHandle>(instance.get());
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.instances.emplace(handle, std::move(instance));
    return handle;
}

HRESULT releaseInstance(TNHandle handle)
{
    // Declared outside the locked block so that the instance's destructor, which closes media and
    // frees pictures, runs after the table lock is dropped and does not hold up other handles.
    std::shared_ptr<ThumbNailInstance> instance;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.lock);
        const auto it = r.instances.find(handle);
        if (it == r.instances.end())
            return E_INVALIDARG;
        instance = std::move(it->second);
        r.instances.erase(it);
    }
    // A call still running on another thread holds its own reference; the last one frees.
    return S_OK;
}

HRESULT setSilentPathVars(TNHandle handle, const char16_t *profile, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::int32_t flag)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setSilentPathVars(profile ? QString::fromUtf16(profile) : QString(), static_cast<std::uint32_t>(flag));
    return S_OK;
}

HRESULT setFileName(TNHandle handle, const char *path, std::int32_t fileType)
{
    // A null path is stored as an empty one and still answers S_OK; the failure shows when the
    // media is opened.
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setFileName(pathText(path), fileType);
    return S_OK;
}

HRESULT setActiveVStream(TNHandle handle, std::int32_t stream)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setActiveVideoStream(stream);
    return S_OK;
}

HRESULT setOpenWithShareWriteMode(TNHandle handle, std::int32_t on)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setOpenWithShareWriteMode(on != 0);
    return S_OK;
}

HRESULT setIndexFileName(TNHandle handle, const char *path)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setIndexFileName(pathText(path));
    return S_OK;
}

HRESULT useInternalResize(TNHandle handle, std::int32_t on, std::int32_t width, std::int32_t height,
                          std::int32_t keepAspect)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    // The box is checked only when resizing is switched on, so switching it off with 0 x 0 is
    // accepted.
    if (on && (width <= 0 || height <= 0))
        return E_INVALIDARG;
    instance->useInternalResize(on != 0, width, height, keepAspect != 0);
    return S_OK;
}

HRESULT restoreScreenShootGraph(TNHandle handle)
{
    const auto instance = find(handle);
    return instance ? instance->restoreGraph() : E_INVALIDARG;
}

HRESULT destroyScreenShootGraph(TNHandle handle)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->destroyGraph();
    return S_OK;
}

HRESULT setMode(TNHandle handle, std::int32_t mode)
{
    const auto instance = find(handle);
    return instance ? instance->setMode(mode) : E_INVALIDARG;
}

HRESULT setNavigateToInterlacedFieldsAVC(TNHandle handle, std::int32_t on)
{
    const auto instance = find(handle);
    if (!instance)
        return E_INVALIDARG;
    instance->setNavigateToInterlacedFields(on != 0);
    return S_OK;
}

std::uint8_t *screenShot(TNHandle handle, std::int64_t time, BITMAPINFOHEADER *header, std::uint32_t *size)
{
    // Cleared before the lookup, so a refused handle also leaves a byte count of 0.
    if (size)
        *size = 0;
    const auto instance = find(handle);
    return instance ? instance->screenShot(time, header, size) : nullptr;
}

HRESULT freeImageBuffer(TNHandle handle, std::uint8_t *buffer)
{
    const auto instance = find(handle);
    return instance ? instance->freeImage(buffer) : E_INVALIDARG;
}

} // namespace thumbnails
