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
    HRESULT completeConnect(IPin *peer) override;
    void breakConnect() override;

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

// One input, one output: each input sample becomes zero or one output sample (or, for filters
// that override receiveInput, zero to many, such as a decoder), delivered on the upstream
// streaming thread. The output connects only after the input; stream control passes on, after
// drain() at the end of the stream and with flush() between a flush's begin and end.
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
    // Takes one input sample; the default makes one output with transform() and delivers it.
    // Filters that make several outputs per input deliver each with deliverOutput.
    virtual HRESULT receiveInput(IMediaSample *input);
    // At the end of the stream, before it passes on: deliver what is still held.
    virtual HRESULT drain() { return S_OK; }
    // Between a flush's begin and end (no sample arrives meanwhile): drop what is held.
    virtual void flush() {}
    // The input was connected with this type (filter lock held); a failure refuses the connection.
    virtual HRESULT inputConnected(const AM_MEDIA_TYPE &) { return S_OK; }
    virtual void inputDisconnected() {}
    // Delivers one output sample downstream; S_OK when the output is not connected.
    HRESULT deliverOutput(IMediaSample *output);

private:
    std::unique_ptr<TransformInputPin> m_input;
    std::unique_ptr<TransformOutputPin> m_output;
};

} // namespace platform::graph
