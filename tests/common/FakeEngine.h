#pragma once

#include "common/FakeEngineBase.h"
#include "common/TestFiles.h"
#include "contracts/EditEngineApi.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clipwright::test {

// A scripted editing engine for the runs that drive one (joins, splits): it refuses its Start, runs
// until it is stopped, stops inside Start, or reports a full disk and stops on its own; as the real
// engine does, it reports no progress (-1) once it no longer runs, before its last stop. It records
// the job and the option bits it is given. The settings below are made before Start. Its callbacks
// come from threads of its own; its records are written on the caller's thread, under m_lock.
class FakeEngine final : public FakeEngineBase
{
public:
    enum class Mode { StartFails, StopsWhenAsked, StopsBeforeStartReturns, FailsThenStops };
    static constexpr std::int32_t kDiskFull = static_cast<std::int32_t>(0x80070070);

    explicit FakeEngine(Mode mode) : m_mode(mode) {}
    ~FakeEngine() override { joinWorker(); }

    HRESULT Start() override
    {
        ++starts;
        if (m_mode == Mode::StartFails)
            return E_ACCESSDENIED;
        if (!scrapOutput.isEmpty())
            writeFile(scrapOutput, "partial");
        running = m_mode != Mode::StopsBeforeStartReturns;
        if (m_mode == Mode::StopsBeforeStartReturns) {
            std::thread([this] { callback()->OnStopped(); }).join();
        } else if (m_mode == Mode::FailsThenStops) {
            m_worker = std::thread([this] {
                platform::ComPtr<IEditEngineControlCB> cb = callback();
                cb->OnStarted();
                cb->OnError(errorCode, errorText.c_str());
                running = false;
                cb->OnStopped();
            });
        }
        return S_OK;
    }
    // The stop comes from another thread: before Stop returns, or `stopDelay` after it.
    HRESULT Stop() override
    {
        ++stops;
        joinWorker();
        const auto stopped = [this] {
            running = false;
            if (platform::ComPtr<IEditEngineControlCB> cb = callback())
                cb->OnStopped();
        };
        if (stopDelay.count() == 0) {
            std::thread(stopped).join();
        } else {
            m_worker = std::thread([this, stopped] {
                std::this_thread::sleep_for(stopDelay);
                stopped();
            });
        }
        return S_OK;
    }
    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override
    {
        std::lock_guard lock(m_lock);
        if (*parameter == editengine::Param::JobText)
            jobText = value->toText();
        else if (*parameter == editengine::Param::JobFile)
            jobFile = value->toText();
        else if (*parameter == editengine::Param::FlagsSet)
            flagsSet.push_back(value->toUInt32());
        else if (*parameter == editengine::Param::FlagsClear)
            flagsCleared.push_back(value->toUInt32());
        return S_OK;
    }

    // Settings: a file Start writes a scrap of output to (none when empty), how long after Stop the
    // stop comes, and the error FailsThenStops reports.
    QString scrapOutput;
    std::chrono::milliseconds stopDelay{0};
    std::int32_t errorCode = kDiskFull;
    std::u16string errorText = u"disk full";

    std::atomic<int> starts{0};
    QString jobText;
    QString jobFile;
    std::vector<std::uint32_t> flagsSet;
    std::vector<std::uint32_t> flagsCleared;

private:
    const Mode m_mode;
};

} // namespace clipwright::test
