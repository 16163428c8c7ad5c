#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

namespace clipwright::test {

// The engine-error store of a run's host (a join's or a split's host interface) as the tests keep
// it: the engine's threads clear and store the code, the GUI thread reads it.
template <class HostInterface>
class EngineErrorHost : public HostInterface
{
public:
    void ClearEngineError() override { error = 0; }
    void StoreEngineError(std::int32_t code, const QString &) override { error = code; }
    std::int32_t GetLastEngineError() override { return error; }

    std::atomic<std::int32_t> error{0};
};

} // namespace clipwright::test
