/*
 * Lets graph tests run a whole media chain in memory. By default the source offers the raw subtype
 * and the sink takes only the cooked one, so the two connect only through the transform, which
 * accepts raw and offers cooked. The start time stamped by the source is carried over by the
 * transform and ends up in one of the sink's two lists. Tests steer the stream through the
 * source's gate and read the lists as copies taken under a lock.
 */
#pragma once

#include "platform/graph/BaseRenderer.h"
#include "platform/graph/MediaSample.h"
#include "platform/graph/SourceFilter.h"
#include "platform/graph/TransformFilter.h"

#include <condition_variable>
#include <mutex>

// In-memory filters for the graph tests: a source of timed samples, a transform that changes the
// subtype, and a sink that records what it was given.
namespace graphtest {

using namespace platform::graph;
using platform::ComPtr;

inline const GUID kRawSubtype = GUID::fromFourCC("RAW1");
inline const GUID kCookedSubtype = GUID::fromFourCC("COOK");
inline const CLSID kSourceClsid = GUID::fromString("{11111111-0000-0000-0000-000000000001}");
inline const CLSID kTransformClsid = GUID::fromString("{11111111-0000-0000-0000-000000000002}");
inline const CLSID kSinkClsid = GUID::fromString("{11111111-0000-0000-0000-000000000003}");

inline MediaType videoOf(const GUID &subtype)
{
    // The subtype's code is written into the bitmap header as well, so the subtype has to be a
    // four-character one. The frame time of 400000 units is 40 ms, the same step as
    // FakeSource::kFrameTime.
    VIDEOINFOHEADER vih;
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader = makeBitmapInfoHeader(16, 16, subtype.fourCC(), 24);
    return makeVideoInfo(subtype, vih);
}

// Emits one sample every frameTime until duration, on each of `pins` pins in turn. A closed gate
// holds the streaming thread before the first sample. Samples are `sampleBytes` long; their first
// byte is the frame number.
class FakeSource : public SourceFilter
{
public:
    // The defaults give 20,000,000 / 400,000 = 50 samples on each pin. sampleBytes must be at
    // least 1, because readSample writes the first byte of every sample.
    explicit FakeSource(int pins = 1, REFERENCE_TIME duration = 2 * platform::kUnitsPerSecond,
                        const GUID &subtype = kRawSubtype, std::size_t sampleBytes = 1)
        : SourceFilter(kSourceClsid), m_duration(duration), m_sampleBytes(sampleBytes)
    {
        for (int i = 0; i < pins; ++i)
            addOutputPin(QStringLiteral("Out%1").arg(i), {videoOf(subtype)});
    }

    void closeGate()
    {
        // The gate starts open, so a test that wants to hold back the first sample has to close it
        // before streaming begins.
        std::lock_guard lock(m_gateMutex);
        m_gateOpen = false;
    }
    void openGate()
    {
        // Changing the flag under the mutex keeps the wake-up from falling between the waiting
        // thread's check and its sleep.
        std::lock_guard lock(m_gateMutex);
        m_gateOpen = true;
        m_gate.notify_all();
    }

    static constexpr REFERENCE_TIME kFrameTime = 400000;

protected:
    HRESULT seekTo(REFERENCE_TIME position) override
    {
        // Rounds down to the start of a frame: 1,000,000 / 400,000 is 2, so reading resumes at
        // 800,000.
        m_next = position / kFrameTime * kFrameTime;
        // Starts again at the first pin, so that each pin gets the frame at the new position.
        m_pin = 0;
        return S_OK;
    }
    HRESULT readSample(int *pinIndex, ComPtr<IMediaSample> &sample) override
    {
        {
            std::unique_lock lock(m_gateMutex);
            // The wait gives up after five seconds and the sample is then delivered even with the
            // gate closed, so a test cannot hold the stream longer than that.
            m_gate.wait_for(lock, std::chrono::seconds(5), [this] { return m_gateOpen; });
        }
        // The end is reported before anything is written, so pinIndex and sample stay as the
        // caller left them.
        if (m_next >= m_duration)
            return S_FALSE;
        auto s = MediaSample::create(m_sampleBytes);
        std::uint8_t *data = nullptr;
        s->GetPointer(&data);
        // One byte holds the number modulo 256, so frame 256 shows as 0 again; the default
        // duration ends at frame 49.
        data[0] = static_cast<std::uint8_t>(m_next / kFrameTime);
        s->SetActualDataLength(static_cast<std::int32_t>(m_sampleBytes));
        REFERENCE_TIME start = m_next, stop = m_next + kFrameTime;
        s->SetTime(&start, &stop);
        s->SetSyncPoint(true);
        sample = s;
        *pinIndex = m_pin;
        // Time moves on only after the last pin was served. With two pins the order is pin 0 at 0,
        // pin 1 at 0, then pin 0 at 400,000.
        if (++m_pin >= pinCount()) {
            m_pin = 0;
            m_next += kFrameTime;
        }
        return S_OK;
    }
    REFERENCE_TIME mediaDuration() override { return m_duration; }

private:
    const REFERENCE_TIME m_duration;
    const std::size_t m_sampleBytes;
    REFERENCE_TIME m_next = 0;
    int m_pin = 0;
    // Guards m_gateOpen only; the read position and the pin index are used without it.
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_gateOpen = true;
};

// A FakeSource that opens "files": Load remembers the path and takes any name but "missing".
class FakeFileSource final : public FakeSource, public IFileSourceFilter
{
public:
    // IFileSourceFilter declares these three methods too. Forwarding them to FakeSource gives both
    // sides one lookup and one reference count.
    HRESULT QueryInterface(const IID &iid, void **object) override { return FakeSource::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return FakeSource::AddRef(); }
    std::uint32_t Release() override { return FakeSource::Release(); }
    HRESULT Load(const char16_t *file, const AM_MEDIA_TYPE *) override
    {
        // The path is stored before it is judged, so a refused one is remembered too. The test
        // looks for "missing" anywhere in the path, folder names included.
        m_file = QString::fromUtf16(file);
        return m_file.contains(QStringLiteral("missing")) ? VFW_E_NOT_FOUND : S_OK;
    }
    HRESULT GetCurFile(char16_t **, AM_MEDIA_TYPE *) override { return E_NOTIMPL; }

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override
    {
        // The cast yields the address of the IFileSourceFilter part, which differs from that of
        // the source. The caller gets its own reference, hence the AddRef.
        if (iid == IID_IFileSourceFilter) {
            *object = static_cast<IFileSourceFilter *>(this);
            AddRef();
            return S_OK;
        }
        return FakeSource::queryFilterInterface(iid, object);
    }

private:
    QString m_file;
};

class FakeTransform final : public TransformFilter
{
public:
    FakeTransform() : TransformFilter(kTransformClsid) {}

protected:
    HRESULT checkInputType(const AM_MEDIA_TYPE &type) override
    {
        // S_FALSE means refused here, yet it passes SUCCEEDED, so a caller has to compare with
        // S_OK.
        return type.majortype == MEDIATYPE_Video && type.subtype == kRawSubtype ? S_OK : S_FALSE;
    }
    HRESULT outputTypeAt(const AM_MEDIA_TYPE &, int index, MediaType &type) override
    {
        // There is a single output type, at index 0, and it does not depend on the input type.
        if (index != 0)
            return VFW_S_NO_MORE_ITEMS;
        type = videoOf(kCookedSubtype);
        return S_OK;
    }
    HRESULT transform(IMediaSample *input, ComPtr<IMediaSample> &output) override
    {
        std::uint8_t *data = nullptr;
        input->GetPointer(&data);
        // Takes only the bytes in use, not the whole buffer. The content stays as it was, so the
        // frame number in the first byte can still be read behind the transform.
        auto out = MediaSample::fromBytes(std::span(data, static_cast<std::size_t>(input->GetActualDataLength())));
        REFERENCE_TIME start = 0, stop = 0;
        // A sample without times is passed on without times instead of being stamped with zeros.
        if (SUCCEEDED(input->GetTime(&start, &stop)))
            out->SetTime(&start, &stop);
        output = out;
        return S_OK;
    }
};

class FakeSink final : public BaseRenderer
{
public:
    explicit FakeSink(const GUID &subtype = kCookedSubtype) : BaseRenderer(kSinkClsid), m_subtype(subtype) {}

    std::vector<REFERENCE_TIME> times()
    {
        // Returns a copy made under the lock, so a test can look at it while further samples are
        // being recorded.
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    // The samples taken as the still of a pause.
    std::vector<REFERENCE_TIME> prerolls()
    {
        std::lock_guard lock(m_mutex);
        return m_prerolls;
    }

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override
    {
        return type.majortype == MEDIATYPE_Video && type.subtype == m_subtype ? S_OK : S_FALSE;
    }
    void onPrerollSample(IMediaSample *sample) override
    {
        // The result of GetTime is not checked; start begins at zero, and that is recorded if the
        // call writes nothing.
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        std::lock_guard lock(m_mutex);
        m_prerolls.push_back(start);
    }
    HRESULT renderSample(IMediaSample *sample) override
    {
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        // Taken only for the append, after the sample has been queried. The same mutex guards both
        // lists.
        std::lock_guard lock(m_mutex);
        m_times.push_back(start);
        return S_OK;
    }

private:
    const GUID m_subtype;
    std::mutex m_mutex;
    std::vector<REFERENCE_TIME> m_times;
    std::vector<REFERENCE_TIME> m_prerolls;
};

} // namespace graphtest
