#pragma once

#include "contracts/EditEngineApi.h"

#include "platform/base/HResult.h"
#include "platform/base/ServiceSlot.h"
#include "platform/base/Unknown.h"

#include <QString>

#include <cstdint>
#include <functional>

// What the index files of MPEG media share: the limit on index names and the editing engine that
// writes them, created through the factory of its service slot (its indexing parameters are the
// engine's own, editengine::Param). The index folder is mediaindex::GetIndexFolder. Any thread.
namespace media {

// Index names are kept in buffers of this many characters, the terminating zero included; a longer
// name is refused, never cut.
constexpr int kMaxIndexPath = 260;

// Creates an editing engine with one reference for the caller.
using EditEngineFactory = std::function<HRESULT(IEditEngineControl **engine)>;
// The program installs the component loader's creation at start-up, tests a fake. Empty until then.
platform::ServiceSlot<EditEngineFactory> &EditEngineFactorySlot();
// Through the slot's factory; REGDB_E_CLASSNOTREG while the slot is empty.
HRESULT CreateEditEngine(platform::ComPtr<IEditEngineControl> *engine);

// The components location handed to the engine: the key text "CLSID\{application id}\Components"
// when that key exists under HKEY_CLASSES_ROOT, else empty.
QString GetComponentsLocation();

// Whether a file can be written at the path without touching what is there: an existing file is
// opened for writing and left as it was, a missing one is created and removed again. False for
// names of kMaxIndexPath characters or more.
bool TryCreateIndexFile(const QString &path);

} // namespace media
