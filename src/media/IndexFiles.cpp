#include "IndexFiles.h"

#include "core/FileSystemUtils.h"
#include "platform/registry/Registry.h"

#include <mutex>

namespace media {

namespace {

std::mutex g_factoryMutex;
EditEngineFactory g_factory; // guarded by g_factoryMutex

} // namespace

void SetEditEngineFactory(EditEngineFactory factory)
{
    std::lock_guard lock(g_factoryMutex);
    g_factory = std::move(factory);
}

HRESULT CreateEditEngine(platform::ComPtr<IEditEngineControl> *engine)
{
    if (!engine)
        return E_POINTER;
    EditEngineFactory factory;
    {
        std::lock_guard lock(g_factoryMutex);
        factory = g_factory;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    IEditEngineControl *made = nullptr;
    const HRESULT hr = factory(&made);
    *engine = platform::ComPtr<IEditEngineControl>::attach(made);
    if (SUCCEEDED(hr) && !made)
        return REGDB_E_CLASSNOTREG;
    return hr;
}

QString GetComponentsLocation()
{
    using namespace platform::registry;
    const QString key = QStringLiteral("CLSID\\{1110034E-9D23-4EB6-B637-022140478491}\\Components");
    HKEY opened = kNullKey;
    if (openKey(HKEY_CLASSES_ROOT, key, &opened) != 0)
        return {};
    closeKey(opened);
    return key;
}

bool TryCreateIndexFile(const QString &path)
{
    return !path.isEmpty() && path.size() < kMaxIndexPath && CanCreateFile(path);
}

} // namespace media
