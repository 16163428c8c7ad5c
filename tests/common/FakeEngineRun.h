#pragma once

#include "common/FakeEngine.h"

#include <QObject>
#include <QWidget>

namespace clipwright::test {

// A run of a job (a join's or a split's run type, over its host type) on a FakeEngine in the given
// mode, followed to its end: `finished` turns true with the run's finished signal. GUI thread.
template <class Run, class Host>
struct FakeEngineRun
{
    explicit FakeEngineRun(FakeEngine::Mode mode)
        : engine(platform::ComPtr<FakeEngine>::attach(new FakeEngine(mode))),
          run(host, &owner, [made = engine](platform::ComPtr<IEditEngineControl> &out) {
              out = platform::ComPtr<IEditEngineControl>(static_cast<IEditEngineControl *>(made.get()));
              return S_OK;
          })
    {
        QObject::connect(&run, &Run::finished, [this] { finished = true; });
    }

    const platform::ComPtr<FakeEngine> engine;
    Host host;
    QWidget owner;
    Run run;
    bool finished = false;
};

} // namespace clipwright::test
