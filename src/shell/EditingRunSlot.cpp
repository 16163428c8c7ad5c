#include "shell/EditingRunSlot.h"

namespace shell {

editing::EditingRun &EditingRunSlot::Run()
{
    // A new engine gets a new run; the old one detaches (never while it runs).
    if (!m_run || (m_runEngine != m_engine.get() && !m_run->IsRunning())) {
        m_run.reset();
        m_run = std::make_unique<editing::EditingRun>(m_host, m_engine.get(), m_config.get());
        m_runEngine = m_engine.get();
    }
    return *m_run;
}

} // namespace shell
