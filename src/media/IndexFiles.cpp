/*
 * Creates the editing engine through a replaceable factory, looks up the components key and tests
 * index paths for writing.
 */
#include "IndexFiles.h"

#include "core/FileSystemUtils.h"
#include "platform/registry/Registry.h"

namespace media {

platform::ServiceSlot<EditEngineFactory> &EditEngineFactorySlot()
{
    static platform::ServiceSlot<EditEngineFactory> slot;
    return slot;
}

HRESULT CreateEditEngine(platform::ComPtr<IEditEngineControl> *engine)
{
    if (!engine)
        return E_POINTER;
    const EditEngineFactory factory = EditEngineFactorySlot().get();
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    IEditEngineControl *made = nullptr;
    const HRESULT hr = factory(&made);
    *engine = platform::ComPtr<IEditEngineControl>::attach(made);
    // Success without an object becomes a failure, so callers that see success can use the engine.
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
    // The key is opened only to learn that it exists; its text is the result.
    closeKey(opened);
    return key;
}

bool TryCreateIndexFile(const QString &path)
{
    // 259 characters pass and 260 do not, as the zero needs a place. Refused names never reach the
    // file system.
    return !path.isEmpty() && path.size() < kMaxIndexPath && CanCreateFile(path);
}

} // namespace media
