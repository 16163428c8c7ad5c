#pragma once

#include "ByteStream.h"

#include "platform/graph/BasePin.h"

#include <memory>

namespace filters {

// Our interface on a byte-stream output pin: the demultiplexer behind it reads the file through it.
inline const IID IID_IByteStreamSource = GUID::fromString("{2C8E4F61-7B3A-4D95-A1E0-5F6C7D8E9A0B}");
class IByteStreamSource : public platform::IUnknown
{
public:
    // The loaded file's bytes; null before a file is loaded.
    virtual std::shared_ptr<ByteStream> byteStream() = 0;
};

class AsyncFileSource;

// IFileSourceFilter::GetCurFile's answer for a loaded path: a task-allocated copy of it and, when
// asked, a copy of the type it was loaded with (all zero without one). E_FAIL when nothing is loaded.
[[nodiscard]] HRESULT currentFileAnswer(const QString &path, const AM_MEDIA_TYPE *loadedType, char16_t **file,
                                        AM_MEDIA_TYPE *type);

class AsyncFileSourcePin final : public platform::graph::BaseOutputPin, public IByteStreamSource
{
public:
    explicit AsyncFileSourcePin(AsyncFileSource &source);

    HRESULT QueryInterface(const IID &iid, void **object) override { return BasePin::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BasePin::AddRef(); }
    std::uint32_t Release() override { return BasePin::Release(); }

    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT mediaTypeAt(int index, platform::graph::MediaType &type) override;
    std::shared_ptr<ByteStream> byteStream() override;

protected:
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    AsyncFileSource &m_source;
};

// A file source with one byte-stream output pin ("File Source (Async.)" and the maker's
// asynchronous source): nothing is pushed; the demultiplexer downstream reads the bytes. Load and
// connections on the graph's thread; the bytes may be read from any thread.
class AsyncFileSource final : public platform::graph::BaseFilter, public platform::graph::IFileSourceFilter
{
public:
    explicit AsyncFileSource(const CLSID &classId);

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseFilter::AddRef(); }
    std::uint32_t Release() override { return BaseFilter::Release(); }

    HRESULT Load(const char16_t *file, const AM_MEDIA_TYPE *type) override;
    HRESULT GetCurFile(char16_t **file, AM_MEDIA_TYPE *type) override;

    int pinCount() override { return 1; }
    platform::graph::BasePin *pin(int index) override;

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override;

private:
    friend class AsyncFileSourcePin;

    AsyncFileSourcePin m_pin;
    // Filter lock: the loaded file, its bytes and the type given with it.
    QString m_path;
    std::shared_ptr<ByteStream> m_bytes;
    platform::graph::MediaType m_type;
};

} // namespace filters
