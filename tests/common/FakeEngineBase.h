#pragma once

#include "contracts/EditEngineApi.h"
#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace clipwright::test {

// What the tests' fake editing engines share: the two interfaces a run asks for, the callback
// (attached, read and detached under a lock; a detach waits for the fake's worker, so no call comes
// after it), one worker thread, progress 50 while running and -1 after, no values to read and nothing
// to commit. A fake adds its Start, Stop and the values it records; its destructor joins the worker
// before its own members go.
class FakeEngineBase : public platform::RefCounted<IEditEngineControl, IModuleConfig>
{
public:
    ~FakeEngineBase() override { joinWorker(); }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (iid == platform::IID_IUnknown || iid == IID_IEditEngineControl) {
            *object = static_cast<IEditEngineControl *>(this);
        } else if (iid == IID_IModuleConfig) {
            *object = static_cast<IModuleConfig *>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    HRESULT GetProgress(std::int32_t *percent) override
    {
        *percent = running ? 50 : -1;
        return S_OK;
    }
    HRESULT SetCallback(IEditEngineControlCB *cb) override
    {
        if (!cb)
            joinWorker();
        std::lock_guard lock(m_lock);
        m_callback = platform::ComPtr<IEditEngineControlCB>(cb);
        return S_OK;
    }
    HRESULT SetValue(const GUID *, const platform::Variant *) override { return S_OK; }
    HRESULT GetValue(const GUID *, platform::Variant *) override { return E_NOTIMPL; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }

    // The job is written: the engine ends on its own, its stop coming from another thread.
    void finishJob()
    {
        running = false;
        std::thread([this] { callback()->OnStopped(); }).join();
    }

    std::atomic<bool> running{false};
    std::atomic<int> stops{0};

protected:
    platform::ComPtr<IEditEngineControlCB> callback()
    {
        std::lock_guard lock(m_lock);
        return m_callback;
    }
    void joinWorker()
    {
        if (m_worker.joinable())
            m_worker.join();
    }

    std::mutex m_lock; // guards m_callback, and what a fake records under it
    std::thread m_worker;

private:
    platform::ComPtr<IEditEngineControlCB> m_callback;
};

} // namespace clipwright::test
