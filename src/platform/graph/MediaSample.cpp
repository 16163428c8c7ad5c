/*
 * Pairs one heap buffer with its timing, flags and optional media type so that a filter can fill
 * it and pass it on. A sample from create or fromBytes owns its buffer outright, while a pooled
 * one returns it to its home on destruction. Capacity is fixed at construction; the valid length
 * starts at 0 and never exceeds it.
 */
#include "MediaSample.h"

#include <algorithm>
#include <cstring>

namespace platform::graph {

MediaSample::MediaSample(std::unique_ptr<std::uint8_t[]> buffer, std::size_t capacity, std::shared_ptr<SampleHome> home)
    : m_buffer(std::move(buffer)), m_capacity(capacity), m_home(std::move(home))
{}

MediaSample::~MediaSample()
{
    // Without a home the unique_ptr simply frees the buffer.
    if (m_home)
        m_home->giveBack(std::move(m_buffer));
}

ComPtr<MediaSample> MediaSample::create(std::size_t capacity)
{
    // Capped at the int32 maximum so that GetSize and the length casts cannot turn negative.
    capacity = std::min<std::size_t>(capacity, 0x7FFFFFFF);
    return ComPtr<MediaSample>::attach(
        new MediaSample(std::make_unique_for_overwrite<std::uint8_t[]>(capacity), capacity, nullptr));
}

ComPtr<MediaSample> MediaSample::fromBytes(std::span<const std::uint8_t> bytes)
{
    ComPtr<MediaSample> sample = create(bytes.size());
    // Copies m_capacity bytes, not bytes.size(), because create may have capped the request.
    if (!bytes.empty())
        std::memcpy(sample->m_buffer.get(), bytes.data(), sample->m_capacity);
    sample->m_length = static_cast<std::int32_t>(sample->m_capacity);
    return sample;
}

HRESULT MediaSample::QueryInterface(const IID &iid, void **object)
{
    return queryInterfaceTable(this, iid, object, {{IID_IMediaSample, static_cast<IMediaSample *>(this)}});
}

HRESULT MediaSample::GetPointer(std::uint8_t **buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = m_buffer.get();
    return S_OK;
}

std::int32_t MediaSample::GetSize()
{
    return static_cast<std::int32_t>(m_capacity);
}

HRESULT MediaSample::GetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!m_start)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = *m_start;
    // Still a success code: a start of 400000 with no stop reports 400001.
    if (!m_stop) {
        *stop = *m_start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *stop = *m_stop;
    return S_OK;
}

HRESULT MediaSample::SetTime(const REFERENCE_TIME *start, const REFERENCE_TIME *stop)
{
    m_start = start ? std::optional(*start) : std::nullopt;
    // A stop without a start is dropped, so m_stop implies m_start.
    m_stop = start && stop ? std::optional(*stop) : std::nullopt;
    return S_OK;
}

HRESULT MediaSample::SetSyncPoint(bool sync)
{
    m_sync = sync;
    return S_OK;
}

HRESULT MediaSample::SetPreroll(bool preroll)
{
    m_preroll = preroll;
    return S_OK;
}

HRESULT MediaSample::SetActualDataLength(std::int32_t length)
{
    // Keeps m_length within the buffer, which data() relies on.
    if (length < 0 || static_cast<std::size_t>(length) > m_capacity)
        return VFW_E_BUFFER_OVERFLOW;
    m_length = length;
    return S_OK;
}

HRESULT MediaSample::GetMediaType(AM_MEDIA_TYPE **type)
{
    if (!type)
        return E_POINTER;
    *type = nullptr;
    if (!m_type)
        return S_FALSE;
    *type = CreateMediaType(&*m_type);
    // The caller owns this deep copy and frees it with DeleteMediaType.
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT MediaSample::SetMediaType(const AM_MEDIA_TYPE *type)
{
    if (type)
        m_type.emplace(*type);
    else
        m_type.reset();
    return S_OK;
}

HRESULT MediaSample::SetDiscontinuity(bool discontinuity)
{
    m_discontinuity = discontinuity;
    return S_OK;
}

} // namespace platform::graph
