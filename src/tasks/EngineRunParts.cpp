/*
 * Creates the editing engine with its settings interface, and wraps an engine so that a Cancel is
 * recorded. A run gets its engine from CreateEditEngine and hands the progress window an
 * EngineCancelWatch around it. The watch shares one atomic flag with the run and changes it only
 * in Stop.
 */
#include "tasks/EngineRunParts.h"

#include "core/ComponentLoader.h"
#include "core/Globals.h"

namespace tasks {

HRESULT CreateEditEngine(const EditEngineFactory &factory, platform::ComPtr<IEditEngineControl> &engine,
                         platform::ComPtr<IModuleConfig> &config)
{
    platform::ComPtr<IEditEngineControl> made;
    HRESULT hr = E_FAIL;
    if (factory) {
        hr = factory(made);
    } else {
        ComponentLoadResult result(made.putVoid());
        hr = CreateComponentInstance(ComponentRequest(g_ApplicationId, CLSID_EditEngineControl, IID_IEditEngineControl),
                                     result);
    }
    // A success code with a null pointer also counts as a failure and becomes E_NOINTERFACE; a
    // failing code is passed on as it is.
    if (FAILED(hr) || !made)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    platform::ComPtr<IModuleConfig> settings;
    if (FAILED(made->QueryInterface(IID_IModuleConfig, settings.putVoid())) || !settings)
        return E_NOINTERFACE;
    // The caller's pointers are set only when both interfaces are in hand, so a failure leaves
    // them unchanged.
    engine = made;
    config = settings;
    return S_OK;
}

EngineCancelWatch::EngineCancelWatch(IEditEngineControl *engine, std::atomic<bool> &cancelled)
    : m_engine(engine), m_cancelled(cancelled)
{}

HRESULT EngineCancelWatch::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_IEditEngineControl) {
        *object = static_cast<IEditEngineControl *>(this);
        AddRef();
        return S_OK;
    }
    // Any other interface comes from the engine itself, so calls made through it do not pass this
    // wrapper.
    return m_engine->QueryInterface(iid, object);
}

HRESULT EngineCancelWatch::Stop()
{
    m_cancelled = true;
    const HRESULT hr = m_engine->Stop();
    // The run goes on: the callbacks must not take it as cancelled.
    if (FAILED(hr))
        m_cancelled = false;
    return hr;
}

} // namespace tasks
