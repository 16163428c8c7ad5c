#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"

#include <QString>

#include <cstdint>
#include <functional>

// The index reader component as the index code uses it: it opens an ".mlmix" index, names the
// media file the index was made for and lists its stream indexes, each with a type text. The
// reader's inner working and the file format belong to the component. Any thread, one caller at a
// time per object.

inline const CLSID CLSID_MediaIndexReader = GUID::fromString("{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}");
inline const IID IID_IMIxReader2 = GUID::fromString("{77902765-A6AC-42E1-ABDC-8A13FB849BC6}");
inline const IID IID_IMIxStreamIndex = GUID::fromString("{5D3B8E21-47A6-4F0C-9C1E-6B2A0F7D4E93}");

// The type text of the stream indexes of video streams.
inline constexpr char16_t kVideoStreamIndexType[] = u"{E6EC4B79-3952-4bb5-8BE9-826D48A025C8}";

class IMIxStreamIndex : public platform::IUnknown
{
public:
    virtual HRESULT GetType(QString *type) = 0;
};

class IMIxReader2 : public platform::IUnknown
{
public:
    virtual HRESULT OpenIndexFile(const QString &path) = 0;
    // The media path as the index stores it (possibly relative).
    virtual HRESULT GetSourceFilePath(QString *path) = 0;
    virtual HRESULT GetStreamIndexCount(std::int32_t *count) = 0;
    virtual HRESULT GetStreamIndex(std::int32_t number, IMIxStreamIndex **index) = 0;
};

namespace media {

// Creates a reader, from the given module file or (empty path) from the program's own components,
// with one reference for the caller. Installed at start-up by whoever provides the component;
// without a factory: REGDB_E_CLASSNOTREG.
using IndexReaderFactory = std::function<HRESULT(const QString &modulePath, IMIxReader2 **reader)>;
void SetIndexReaderFactory(IndexReaderFactory factory);
HRESULT CreateIndexReader(const QString &modulePath, platform::ComPtr<IMIxReader2> *reader);

} // namespace media
