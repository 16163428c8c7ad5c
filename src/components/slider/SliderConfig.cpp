/*
 * Translates parameter ids and Variant values into calls on a shared frame index. SetValue
 * switches the index's snapping and field-step options, GetValue runs its time queries, and both
 * turn bad input into error codes. The index can be retired from outside this class, so that state
 * is tested before a request reaches it.
 */
#include "SliderConfig.h"

#include "FrameIndexSet.h"
#include "SliderApi.h"

namespace slider {

using platform::Variant;

SliderConfig::SliderConfig(std::shared_ptr<FrameIndexSet> frames) : m_frames(std::move(frames)) {}

HRESULT SliderConfig::QueryInterface(const IID &iid, void **object)
{
    return platform::queryInterfaceTable(this, iid, object, {{platform::graph::IID_IModuleConfig, static_cast<platform::graph::IModuleConfig *>(this)}});
}

HRESULT SliderConfig::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    if (m_frames->retired())
        return E_UNEXPECTED;
    bool ok = false;
    // Converted before the parameter is looked at, so a value that is no number is refused for
    // known and unknown parameters alike.
    const std::int32_t on = value->toInt32(&ok);
    if (!ok)
        return E_INVALIDARG;
    if (*parameter == Config::KeyFrameSnapping) {
        m_frames->setSnapping(on != 0);
        return S_OK;
    }
    if (*parameter == Config::InterlacedFieldSteps) {
        m_frames->setFieldSteps(on != 0);
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT SliderConfig::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    if (m_frames->retired())
        return E_UNEXPECTED;
    const GUID &p = *parameter;
    std::int64_t result = 0;
    HRESULT hr = E_INVALIDARG;
    // value works both ways here: it brings in the time to search from and, on success, is
    // overwritten with the time found.
    if (p == Config::NextKeyFrame || p == Config::PreviousKeyFrame || p == Config::NearestKeyFrame) {
        bool ok = false;
        const std::int64_t time = value->toInt64(&ok);
        if (!ok)
            return E_INVALIDARG;
        const FrameIndexSet::Query query = p == Config::NextKeyFrame       ? FrameIndexSet::Query::NextKey
                                           : p == Config::PreviousKeyFrame ? FrameIndexSet::Query::PreviousKey
                                                                           : FrameIndexSet::Query::NearestKey;
        hr = m_frames->find(query, time, result);
    } else if (p == Config::Duration) {
        hr = m_frames->duration(result);
    } else if (p == Config::LastKeyFrame) {
        hr = m_frames->lastKeyFrame(result);
    } else if (p == Config::FirstFrame) {
        bool ok = false;
        const std::int64_t time = value->toInt64(&ok);
        if (!ok)
            return E_INVALIDARG;
        hr = m_frames->firstFrameOfFile(time, result);
    } else if (p == Config::FrameStarts) {
        // The caller's range record, by reference; a block of another size is not one.
        const platform::ByteRef ref = value->toBytes();
        if (value->type() != Variant::Type::Bytes || !ref.data || ref.size != sizeof(SliderTimeRange))
            return E_INVALIDARG;
        // The bytes are the caller's own record, so the result goes straight into it and value
        // stays as it is. The times are collected aside first, so a failed query leaves the
        // record's list alone.
        auto *range = static_cast<SliderTimeRange *>(const_cast<void *>(ref.data));
        std::vector<std::int64_t> times;
        hr = m_frames->frameStarts(range->start, range->end, times);
        if (SUCCEEDED(hr))
            range->times = std::move(times);
        return hr;
    } else {
        return E_INVALIDARG;
    }
    if (SUCCEEDED(hr))
        *value = Variant(result);
    return hr;
}

// SetValue has already applied its changes, so there is nothing to commit beyond reporting a
// retired index.
HRESULT SliderConfig::CommitChanges(Variant *)
{
    return m_frames->retired() ? E_UNEXPECTED : S_OK;
}

} // namespace slider
