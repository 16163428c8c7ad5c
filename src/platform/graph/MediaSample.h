#pragma once

#include "Interfaces.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform::graph {

class SampleShelf;

// Where a pooled sample's buffer goes back once the sample is freed. Any thread.
class SampleHome
{
public:
    virtual void giveBack(std::unique_ptr<std::uint8_t[]> buffer) = 0;

protected:
    ~SampleHome() = default;
};

// A media sample with its own buffer: sources fill one per delivery and hand it downstream.
// Receivers may keep a reference; the buffer lives as long as the sample (a pooled one's then goes
// back to its pool). Any thread, one at a time.
class MediaSample final : public RefCounted<IMediaSample>
{
public:
    // The buffer is not cleared: its maker fills what it hands on.
    static ComPtr<MediaSample> create(std::size_t capacity);
    static ComPtr<MediaSample> fromBytes(std::span<const std::uint8_t> bytes);

    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT GetPointer(std::uint8_t **buffer) override;
    std::int32_t GetSize() override;
    HRESULT GetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop) override;
    HRESULT SetTime(const REFERENCE_TIME *start, const REFERENCE_TIME *stop) override;
    HRESULT IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(bool sync) override;
    HRESULT IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    HRESULT SetPreroll(bool preroll) override;
    std::int32_t GetActualDataLength() override { return m_length; }
    HRESULT SetActualDataLength(std::int32_t length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE **type) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE *type) override;
    HRESULT IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(bool discontinuity) override;

    std::span<const std::uint8_t> data() const { return {m_buffer.get(), static_cast<std::size_t>(m_length)}; }

private:
    friend class SampleShelf;
    MediaSample(std::unique_ptr<std::uint8_t[]> buffer, std::size_t capacity, std::shared_ptr<SampleHome> home);
    ~MediaSample() override;

    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_capacity = 0;
    std::shared_ptr<SampleHome> m_home; // the pool the buffer goes back to; null for a buffer of its own
    std::int32_t m_length = 0;
    std::optional<REFERENCE_TIME> m_start;
    std::optional<REFERENCE_TIME> m_stop;
    bool m_sync = false;
    bool m_preroll = false;
    bool m_discontinuity = false;
    std::optional<MediaType> m_type;
};

} // namespace platform::graph
