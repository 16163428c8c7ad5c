/*
 * Serves a media index file through COM-style interfaces. Open reads the file and puts the result
 * in place as a shared, read-only index; GetStreamIndex then hands out objects that each cover one
 * of its streams. The reader's lock guards only the pointer to the index, and until an Open has
 * succeeded the getters return E_UNEXPECTED.
 */
#include "mediaindex/CMIxReader.h"

namespace {

// Shares ownership of the index, so it stays valid and keeps its answers after the reader opens
// another file or goes away. It needs no lock because the index is const and its own fields never
// change.
class StreamIndexObject : public platform::RefCounted<IMIxStreamIndex>
{
public:
    StreamIndexObject(std::shared_ptr<const mediaindex::MediaIndexFile> index, int stream)
        : m_index(std::move(index)), m_stream(stream)
    {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(static_cast<IMIxStreamIndex *>(this), iid, object,
                                             {{IID_IMIxStreamIndex, static_cast<IMIxStreamIndex *>(this)}});
    }
    HRESULT GetType(QString *type) override
    {
        if (!type)
            return E_POINTER;
        *type = stream().type;
        return S_OK;
    }
    HRESULT GetStreamId(std::int32_t *id) override
    {
        if (!id)
            return E_POINTER;
        *id = stream().id;
        return S_OK;
    }
    HRESULT GetEntryCount(std::int32_t *count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<std::int32_t>(stream().entries.size());
        return S_OK;
    }
    HRESULT GetEntry(std::int32_t number, mediaindex::SeekEntry *entry) override
    {
        if (!entry)
            return E_POINTER;
        if (number < 0 || number >= static_cast<std::int32_t>(stream().entries.size()))
            return E_INVALIDARG;
        *entry = stream().entries[number];
        return S_OK;
    }
    HRESULT FindKeyEntry(std::int64_t time, mediaindex::SeekEntry *entry) override
    {
        if (!entry)
            return E_POINTER;
        const mediaindex::SeekEntry *found = m_index->keyAtOrBefore(m_stream, time);
        // S_FALSE is a success code, so callers must compare with S_OK before using the entry,
        // which is left untouched here.
        if (!found)
            return S_FALSE;
        *entry = *found;
        return S_OK;
    }

private:
    // Does not check the stream number; GetStreamIndex does that before it creates the object.
    const mediaindex::StreamIndex &stream() const { return m_index->streams[m_stream]; }

    const std::shared_ptr<const mediaindex::MediaIndexFile> m_index;
    const int m_stream;
};

} // namespace

HRESULT CMIxReader::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(static_cast<IMIxReader2 *>(this), iid, object,
                                         {{IID_IMIxReader2, static_cast<IMIxReader2 *>(this)}});
}

HRESULT CMIxReader::Open(const char16_t *path)
{
    if (!path)
        return E_POINTER;
    // Reads into a new index outside the lock, so a failed read keeps the previous index and a
    // slow one does not hold up other calls.
    auto index = std::make_shared<mediaindex::MediaIndexFile>();
    const HRESULT hr = mediaindex::read(QString::fromUtf16(path), *index);
    if (FAILED(hr))
        return hr;
    std::lock_guard lock(m_lock);
    m_index = std::move(index);
    return S_OK;
}

HRESULT CMIxReader::GetSourcePath(QString *path)
{
    if (!path)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (!m_index)
        return E_UNEXPECTED;
    *path = m_index->media.path;
    return S_OK;
}

HRESULT CMIxReader::GetStreamIndexCount(std::int32_t *count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (!m_index)
        return E_UNEXPECTED;
    *count = static_cast<std::int32_t>(m_index->streams.size());
    return S_OK;
}

HRESULT CMIxReader::GetStreamIndex(std::int32_t number, IMIxStreamIndex **index)
{
    if (!index)
        return E_POINTER;
    *index = nullptr;
    std::lock_guard lock(m_lock);
    if (!m_index)
        return E_UNEXPECTED;
    if (number < 0 || number >= static_cast<std::int32_t>(m_index->streams.size()))
        return E_INVALIDARG;
    // The new object takes its own share of the index. detach passes the reference on to the
    // caller, who must release it.
    auto object = platform::makeCom<StreamIndexObject>(m_index, number);
    *index = object.detach();
    return S_OK;
}
