#pragma once

#include "BasePin.h"

#include <memory>

namespace platform::graph {

class TransformFilter;

class TransformInputPin final : public BaseInputPin
{
public:
    TransformInputPin(TransformFilter &filter, const QString &name);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    HRESULT receive(IMediaSample *sample) override;
    HRESULT endOfStream() override;
    HRESULT beginFlush() override;
    HRESULT endFlush() override;

private:
    TransformFilter &m_transform;
};

class TransformOutputPin final : public BaseOutputPin
{
public:
    TransformOutputPin(TransformFilter &filter, const QString &name);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT mediaTypeAt(int index, MediaType &type) override;

protected:
    // IMediaSeeking is answered by the upstream pin of the filter's input.
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    TransformFilter &m_transform;
};

// One input, one output: each input sample becomes zero or one output sample, delivered on the
// upstream streaming thread. The output connects only after the input; stream control passes on.
class TransformFilter : public BaseFilter
{
public:
    TransformFilter(const CLSID &classId, const QString &inputName = QStringLiteral("In"),
                    const QString &outputName = QStringLiteral("Out"));

    int pinCount() override { return 2; }
    BasePin *pin(int index) override;
    TransformInputPin &inputPin() { return *m_input; }
    TransformOutputPin &outputPin() { return *m_output; }

protected:
    friend class TransformInputPin;
    friend class TransformOutputPin;

    virtual HRESULT checkInputType(const AM_MEDIA_TYPE &type) = 0;
    // The output types for the connected input type: S_OK or VFW_S_NO_MORE_ITEMS.
    virtual HRESULT outputTypeAt(const AM_MEDIA_TYPE &input, int index, MediaType &type) = 0;
    // Makes the output sample (times and flags included); S_FALSE drops the input sample.
    virtual HRESULT transform(IMediaSample *input, ComPtr<IMediaSample> &output) = 0;

private:
    std::unique_ptr<TransformInputPin> m_input;
    std::unique_ptr<TransformOutputPin> m_output;
};

} // namespace platform::graph
