/*
 * Gets an index reader from a factory kept in a shared slot and answers questions about the index
 * it has open. CreateIndexReader is the one way to a reader, so a slot empty at construction
 * leaves the object without one. From then on the reader pointer decides: when it is null, the
 * stream and path questions show a box.
 */
#include "CIndex.h"

#include "IndexUi.h"

namespace media {

platform::ServiceSlot<IndexReaderFactory> &IndexReaderFactorySlot()
{
    static platform::ServiceSlot<IndexReaderFactory> slot;
    return slot;
}

HRESULT CreateIndexReader(const QString &modulePath, platform::ComPtr<IMIxReader2> *reader)
{
    if (!reader)
        return E_POINTER;
    const IndexReaderFactory factory = IndexReaderFactorySlot().get();
    *reader = nullptr;
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    // The factory hands over a reference of its own, which attach takes without adding another.
    // Success with a null reader is passed on as it is; CIndexEx turns it into an error.
    IMIxReader2 *made = nullptr;
    const HRESULT hr = factory(modulePath, &made);
    *reader = platform::ComPtr<IMIxReader2>::attach(made);
    return hr;
}

} // namespace media

namespace {

void showNotOpened()
{
    media::GetIndexUi().MessageBox(QStringLiteral("Index file is not opened"), QStringLiteral("Error"), MB_OK);
}

} // namespace

CIndex::CIndex()
{
    if (FAILED(media::CreateIndexReader(QString(), &m_pReader)))
        m_pReader = nullptr;
}

CIndex::~CIndex() = default;

platform::ComPtr<IMIxStreamIndex> CIndex::GetStreamIndex(int number)
{
    if (!m_pReader) {
        showNotOpened();
        return {};
    }
    std::int32_t count = 0;
    if (FAILED(m_pReader->GetStreamIndexCount(&count)) || count <= 0)
        return {};
    platform::ComPtr<IMIxStreamIndex> index;
    if (count == 1) {
        (void)m_pReader->GetStreamIndex(0, index.put());
        return index;
    }
    int seen = 0;
    // With types video, audio, video at 0, 1, 2, number 0 gives entry 2 and number 1 gives entry
    // 0. An unreadable entry uses up no number.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        QString type;
        if (FAILED(m_pReader->GetStreamIndex(i, index.put())) || !index || FAILED(index->GetType(&type)))
            continue;
        if (type.compare(QStringView(mediaindex::kVideoIndexType), Qt::CaseInsensitive) != 0)
            continue;
        if (seen++ == number)
            return index;
    }
    return {};
}

QString CIndex::GetMediaPath()
{
    if (!m_pReader)
        showNotOpened();
    return m_strMediaPath;
}

CIndexEx::CIndexEx(const QString &modulePath, HRESULT *result)
{
    // The base constructor has already tried to create a reader with an empty module path; only
    // the given module's may remain.
    m_pReader = nullptr;
    HRESULT hr = media::CreateIndexReader(modulePath, &m_pReader);
    if (SUCCEEDED(hr) && !m_pReader)
        hr = REGDB_E_CLASSNOTREG;
    if (result)
        *result = hr;
}

CIndexEx::CIndexEx(const QString &modulePath, const QString &indexPath, HRESULT *result) : CIndexEx(modulePath, result)
{
    if (!m_pReader)
        return;
    HRESULT hr = m_pReader->Open(reinterpret_cast<const char16_t *>(indexPath.utf16()));
    if (SUCCEEDED(hr))
        hr = m_pReader->GetSourcePath(&m_strMediaPath);
    if (result)
        *result = hr;
}
