#pragma once

#include "contracts/EditEngineApi.h"
#include "editing/EditingRun.h"

#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"

#include <memory>

namespace shell {

// The run of the view's edit engine, which the view and the saving panel start and follow: made when
// first asked for, and made anew for a new engine once the old run has ended. The view owns the slot
// for its whole life. GUI thread.
class EditingRunSlot
{
public:
    // engine and config are the view's, which outlive the slot.
    EditingRunSlot(editing::IRunHost &host, const platform::ComPtr<IEditEngineControl> &engine,
                   const platform::ComPtr<platform::graph::IModuleConfig> &config)
        : m_host(host), m_engine(engine), m_config(config)
    {}
    EditingRunSlot(const EditingRunSlot &) = delete;
    EditingRunSlot &operator=(const EditingRunSlot &) = delete;

    editing::EditingRun &Run();
    // The run made last, without making one; null before the first.
    editing::EditingRun *Current() const { return m_run.get(); }
    bool IsRunning() const { return m_run && m_run->IsRunning(); }
    // The engine is being replaced or released: its run goes first (its callback detaches).
    void Drop() { m_run.reset(); }
    // The engine's configuration; null without an engine.
    platform::graph::IModuleConfig *EngineConfig() const { return m_config.get(); }

private:
    editing::IRunHost &m_host;
    const platform::ComPtr<IEditEngineControl> &m_engine;
    const platform::ComPtr<platform::graph::IModuleConfig> &m_config;
    std::unique_ptr<editing::EditingRun> m_run;
    // The engine m_run was made for; compared only, never called.
    IEditEngineControl *m_runEngine = nullptr;
};

} // namespace shell
