#pragma once

#include "platform/base/Sync.h"

#include <QString>

#include <memory>

namespace SdkUtils {

// An event handle: auto-reset or manual-reset, optionally named. Copies made with Assign share the
// same event (a duplicated handle). Set/Reset/Wait from any thread.
class CW32Event
{
public:
    // The program's events are unnamed, auto-reset and not signalled.
    explicit CW32Event(bool manualReset = false, bool initiallySet = false, const QString &name = {});
    CW32Event(const CW32Event &) = delete;
    CW32Event &operator=(const CW32Event &) = delete;
    virtual ~CW32Event() = default;

    // Shares the other event's handle, name and flag; nothing for self-assignment.
    virtual void Assign(const CW32Event &other);

    void Set() { m_event->set(); }
    void Reset() { m_event->reset(); }
    bool IsSet() const { return m_event->isSet(); }
    // True when signalled within the time-out (milliseconds).
    bool Wait(std::uint32_t timeoutMs) { return m_event->wait(timeoutMs); }
    platform::Event *GetHandle() const { return m_event.get(); }
    const QString &GetName() const { return m_name; }
    bool GetFlag() const { return m_flag; }

private:
    std::shared_ptr<platform::Event> m_event;
    bool m_flag; // manual reset
    QString m_name;
};

// A re-entrant critical section.
class CW32CritSec
{
public:
    CW32CritSec() = default;
    CW32CritSec(const CW32CritSec &) = delete;
    CW32CritSec &operator=(const CW32CritSec &) = delete;
    virtual ~CW32CritSec() = default;

    void Lock() { m_section.lock(); }
    void Unlock() { m_section.unlock(); }

private:
    platform::CriticalSection m_section;
};

// Holds a CW32CritSec for its own lifetime.
class CW32AutoLock
{
public:
    explicit CW32AutoLock(CW32CritSec &section) : m_section(section) { m_section.Lock(); }
    ~CW32AutoLock() { m_section.Unlock(); }
    CW32AutoLock(const CW32AutoLock &) = delete;
    CW32AutoLock &operator=(const CW32AutoLock &) = delete;

private:
    CW32CritSec &m_section;
};

} // namespace SdkUtils
