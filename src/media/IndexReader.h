#pragma once

#include "mediaindex/MediaIndexApi.h"

#include "platform/base/ServiceSlot.h"

#include <QString>

#include <functional>

// How the index code reaches the index reader component (declared with the component): through the
// factory of a service slot, so the program creates it through the component loader and tests
// install doubles. Any thread.
namespace media {

// Creates a reader, from the given module file or (empty path) from the program's own components,
// with one reference for the caller.
using IndexReaderFactory = std::function<HRESULT(const QString &modulePath, IMIxReader2 **reader)>;
// Installed at start-up; empty until then.
platform::ServiceSlot<IndexReaderFactory> &IndexReaderFactorySlot();
// Through the slot's factory; REGDB_E_CLASSNOTREG while the slot is empty.
HRESULT CreateIndexReader(const QString &modulePath, platform::ComPtr<IMIxReader2> *reader);

} // namespace media
