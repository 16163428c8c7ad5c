#pragma once

#include "mediaindex/MediaIndexApi.h"

#include <QString>

#include <functional>

// How the index code reaches the index reader component (declared with the component): through a
// replaceable factory, so the program creates it through the component loader and tests install
// doubles. Any thread.
namespace media {

// Creates a reader, from the given module file or (empty path) from the program's own components,
// with one reference for the caller. Installed at start-up; without a factory: REGDB_E_CLASSNOTREG.
using IndexReaderFactory = std::function<HRESULT(const QString &modulePath, IMIxReader2 **reader)>;
void SetIndexReaderFactory(IndexReaderFactory factory);
HRESULT CreateIndexReader(const QString &modulePath, platform::ComPtr<IMIxReader2> *reader);

} // namespace media
