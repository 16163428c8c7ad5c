#pragma once

#include "contracts/EditEngineApi.h"

#include <atomic>
#include <functional>

// What the split and join runs share around the editing engine.
namespace tasks {

// Makes the engine for a run: through `factory` when one is given (tests), else the component
// loader's; `config` is its settings interface. The failure's HRESULT.
using EditEngineFactory = std::function<HRESULT(platform::ComPtr<IEditEngineControl> &)>;
HRESULT CreateEditEngine(const EditEngineFactory &factory, platform::ComPtr<IEditEngineControl> &engine,
                         platform::ComPtr<IModuleConfig> &config);

// What the progress window's Cancel holds instead of the engine: it marks the run cancelled before
// the engine's Stop, so that the stop callback Stop causes is known for what it is whenever it
// comes (the progress window marks itself cancelled only after Stop returns).
class EngineCancelWatch final : public platform::RefCounted<IEditEngineControl>
{
public:
    // `cancelled` is the run's and outlives this object's use by the progress window.
    EngineCancelWatch(IEditEngineControl *engine, std::atomic<bool> &cancelled);

    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT Start() override { return m_engine->Start(); }
    HRESULT Stop() override;
    HRESULT GetProgress(std::int32_t *percent) override { return m_engine->GetProgress(percent); }
    HRESULT SetCallback(IEditEngineControlCB *callback) override { return m_engine->SetCallback(callback); }

private:
    platform::ComPtr<IEditEngineControl> m_engine;
    std::atomic<bool> &m_cancelled;
};

} // namespace tasks
