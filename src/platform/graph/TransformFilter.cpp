/*
 * Links one input pin to one output pin and leaves the conversion to a derived class. A sample
 * arriving at the input goes through receiveInput and transform to the output's deliver, all in
 * the caller's thread, and the result travels back the same way. Segments, flushes and the end of
 * the stream take the same route. The output's types are worked out from the input's connection
 * type, so the input must be connected first.
 */
#include "TransformFilter.h"

namespace platform::graph {

TransformInputPin::TransformInputPin(TransformFilter &filter, const QString &name)
    : BaseInputPin(filter, name), m_transform(filter)
{}

HRESULT TransformInputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return m_transform.checkInputType(type);
}

HRESULT TransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    BaseInputPin::NewSegment(start, stop, rate);
    return m_transform.outputPin().isConnected() ? m_transform.outputPin().deliverNewSegment(start, stop, rate) : S_OK;
}

HRESULT TransformInputPin::receive(IMediaSample *sample)
{
    // With nothing connected downstream, samples are accepted and dropped, so the upstream filter
    // keeps running.
    if (!m_transform.outputPin().isConnected())
        return S_OK;
    return m_transform.receiveInput(sample);
}

HRESULT TransformInputPin::endOfStream()
{
    if (!m_transform.outputPin().isConnected())
        return S_OK;
    // Held samples must go out before the end of stream, after which the receiver expects none.
    m_transform.drain();
    return m_transform.outputPin().deliverEndOfStream();
}

HRESULT TransformInputPin::beginFlush()
{
    return m_transform.outputPin().isConnected() ? m_transform.outputPin().deliverBeginFlush() : S_OK;
}

HRESULT TransformInputPin::endFlush()
{
    // Old data is dropped before the end of the flush passes on, while no new sample can arrive to
    // mix with it.
    m_transform.flush();
    return m_transform.outputPin().isConnected() ? m_transform.outputPin().deliverEndFlush() : S_OK;
}

HRESULT TransformInputPin::completeConnect(IPin *peer)
{
    const HRESULT hr = BaseInputPin::completeConnect(peer);
    // The derived class sees the type only after the base has accepted the connection.
    return FAILED(hr) ? hr : m_transform.inputConnected(connectionType());
}

void TransformInputPin::breakConnect()
{
    m_transform.inputDisconnected();
    BaseInputPin::breakConnect();
}

TransformOutputPin::TransformOutputPin(TransformFilter &filter, const QString &name)
    : BaseOutputPin(filter, name), m_transform(filter)
{}

HRESULT TransformOutputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    if (!m_transform.inputPin().isConnected())
        return VFW_E_NOT_CONNECTED;
    MediaType offered;
    // Stops at the first type that is not offered, or after 256 if the derived class never ends
    // its list.
    for (int i = 0; i < 256 && m_transform.outputTypeAt(m_transform.inputPin().connectionType(), i, offered) == S_OK;
         ++i) {
        // The major type has to be equal, so a proposal that leaves it open is refused even if the
        // rest matches.
        if (matchesPartialType(type, offered) && type.majortype == offered.majortype)
            return S_OK;
    }
    return S_FALSE;
}

HRESULT TransformOutputPin::mediaTypeAt(int index, MediaType &type)
{
    if (!m_transform.inputPin().isConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_transform.outputTypeAt(m_transform.inputPin().connectionType(), index, type);
}

HRESULT TransformOutputPin::queryPinInterface(const IID &iid, void **object)
{
    if (iid == IID_IMediaSeeking) {
        const ComPtr<IPin> upstream = m_transform.inputPin().peer();
        if (upstream)
            return upstream->QueryInterface(iid, object);
    }
    return BaseOutputPin::queryPinInterface(iid, object);
}

HRESULT TransformFilter::receiveInput(IMediaSample *input)
{
    ComPtr<IMediaSample> out;
    const HRESULT hr = transform(input, out);
    // A dropped input, whether by S_FALSE or by an empty output, is reported as S_OK: passing
    // S_FALSE upstream would say that no more samples are wanted.
    if (hr != S_OK || !out)
        return SUCCEEDED(hr) ? S_OK : hr;
    return m_output->deliver(out.get());
}

HRESULT TransformFilter::deliverOutput(IMediaSample *output)
{
    return m_output->isConnected() ? m_output->deliver(output) : S_OK;
}

TransformFilter::TransformFilter(const CLSID &classId, const QString &inputName, const QString &outputName)
    : BaseFilter(classId), m_input(std::make_unique<TransformInputPin>(*this, inputName)),
      m_output(std::make_unique<TransformOutputPin>(*this, outputName))
{}

BasePin *TransformFilter::pin(int index)
{
    if (index == 0)
        return m_input.get();
    if (index == 1)
        return m_output.get();
    return nullptr;
}

} // namespace platform::graph
