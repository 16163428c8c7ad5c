/*
 * Serves an opened file as a byte stream that the downstream side pulls from, so the filter itself
 * sends no samples. Load opens the file and stores path, bytes and type together under the filter
 * lock; the pin then offers and accepts stream types based on them, and hands the bytes out
 * through IByteStreamSource. Load has to come before a connection, because the pin refuses every
 * type until there are bytes.
 */
#include "AsyncFileSource.h"

#include <cstring>

namespace filters {

using namespace platform::graph;

AsyncFileSourcePin::AsyncFileSourcePin(AsyncFileSource &source)
    : BaseOutputPin(source, QStringLiteral("Output")), m_source(source)
{}

HRESULT AsyncFileSourcePin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    platform::ScopedLock lock(m_source.filterLock());
    if (!m_source.m_bytes || type.majortype != MEDIATYPE_Stream)
        return S_FALSE;
    // A null subtype on either side matches anything, so a file loaded without a type accepts
    // every stream subtype; two non-null subtypes must be equal.
    return type.subtype.isNull() || m_source.m_type.subtype.isNull() || type.subtype == m_source.m_type.subtype
               ? S_OK
               : S_FALSE;
}

HRESULT AsyncFileSourcePin::mediaTypeAt(int index, MediaType &type)
{
    platform::ScopedLock lock(m_source.filterLock());
    if (index != 0 || !m_source.m_bytes)
        return VFW_S_NO_MORE_ITEMS;
    type = MediaType(MEDIATYPE_Stream, m_source.m_type.subtype);
    return S_OK;
}

std::shared_ptr<ByteStream> AsyncFileSourcePin::byteStream()
{
    platform::ScopedLock lock(m_source.filterLock());
    // The shared pointer is copied under the lock, so a reader keeps its stream alive even if a
    // later Load replaces m_bytes.
    return m_source.m_bytes;
}

HRESULT AsyncFileSourcePin::queryPinInterface(const IID &iid, void **object)
{
    if (iid == IID_IByteStreamSource) {
        *object = static_cast<IByteStreamSource *>(this);
        AddRef();
        return S_OK;
    }
    return BaseOutputPin::queryPinInterface(iid, object);
}

AsyncFileSource::AsyncFileSource(const CLSID &classId) : BaseFilter(classId), m_pin(*this) {}

BasePin *AsyncFileSource::pin(int index)
{
    return index == 0 ? &m_pin : nullptr;
}

HRESULT AsyncFileSource::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IFileSourceFilter) {
        *object = static_cast<IFileSourceFilter *>(this);
        AddRef();
        return S_OK;
    }
    return BaseFilter::queryFilterInterface(iid, object);
}

HRESULT AsyncFileSource::Load(const char16_t *file, const AM_MEDIA_TYPE *type)
{
    if (!file)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    // A connected reader relies on the current bytes and type, so a new file is taken only while
    // the pin is unconnected.
    if (m_pin.isConnected())
        return VFW_E_ALREADY_CONNECTED;
    const QString path = QString::fromUtf16(file);
    HRESULT hr = E_FAIL;
    auto bytes = FileByteStream::open(path, hr);
    if (!bytes)
        return hr;
    // The members change only once the open has succeeded; a failed Load leaves the earlier file
    // in place.
    m_path = path;
    m_bytes = std::move(bytes);
    m_type = type ? MediaType(*type) : MediaType(MEDIATYPE_Stream, GUID_NULL);
    return S_OK;
}

HRESULT AsyncFileSource::GetCurFile(char16_t **file, AM_MEDIA_TYPE *type)
{
    platform::ScopedLock lock(filterLock());
    return currentFileAnswer(m_bytes ? m_path : QString(), &m_type, file, type);
}

HRESULT currentFileAnswer(const QString &path, const AM_MEDIA_TYPE *loadedType, char16_t **file, AM_MEDIA_TYPE *type)
{
    if (!file)
        return E_POINTER;
    *file = nullptr;
    if (path.isEmpty())
        return E_FAIL;
    // The extra unit is the terminator, which utf16() supplies: a path of 5 units takes (5 + 1) *
    // 2 = 12 bytes.
    const std::size_t bytes = (static_cast<std::size_t>(path.size()) + 1) * sizeof(char16_t);
    *file = static_cast<char16_t *>(taskMemAlloc(bytes));
    if (!*file)
        return E_OUTOFMEMORY;
    std::memcpy(*file, path.utf16(), bytes);
    if (!type)
        return S_OK;
    if (!loadedType) {
        *type = AM_MEDIA_TYPE{};
        return S_OK;
    }
    return CopyMediaType(type, loadedType);
}

} // namespace filters
