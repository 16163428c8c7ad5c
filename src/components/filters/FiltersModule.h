#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Guid.h"

#include <vector>

namespace filters {

// Creates one of this module's filters by class id for the interface asked;
// CLASS_E_CLASSNOTAVAILABLE for a class the module does not hold.
[[nodiscard]] HRESULT createFilter(const CLSID &clsid, const IID &iid, void **object);

// The class ids this module creates.
std::vector<CLSID> filterClasses();

// Registers every filter of the library in-process with the graph's filter registry (names,
// merits and the input types intelligent connect matches). Idempotent; any thread.
void registerFilters();

// Registers in-process only the system's own filters (file source, AVI splitter, WAVE parser,
// DV splitter, MPEG-1 splitter, ASF reader, sample grabber, null renderer); the other filters are
// created from their component modules. Idempotent; any thread.
void registerSystemFilters();

} // namespace filters
