#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

namespace platform {

// The one place through which a library reaches a replaceable service (a factory, an interface of
// the desktop): the program installs the real one at start, or the slot is made holding it, and
// tests put a double in through the same door with ScopedService. Any thread: the value is read and
// replaced under the slot's lock, and a reader gets a copy of it. Where the value owns the service
// (a std::function, a shared_ptr), a replacement never pulls it from under a call in progress;
// where it is a raw pointer, only the pointer is copied, and the object installed must outlive
// every call made through it.
template <class Service>
class ServiceSlot
{
public:
    ServiceSlot() = default;
    explicit ServiceSlot(Service initial) : m_service(std::move(initial)) {}
    ServiceSlot(const ServiceSlot &) = delete;
    ServiceSlot &operator=(const ServiceSlot &) = delete;

    Service get() const
    {
        std::lock_guard lock(m_mutex);
        return m_service;
    }
    void set(Service service) { (void)exchange(std::move(service)); }
    // Installs the service and answers the one it replaced.
    [[nodiscard]] Service exchange(Service service)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_service, service);
        return service;
    }

private:
    mutable std::mutex m_mutex;
    Service m_service; // guarded by m_mutex
};

// Installs a service in a slot for its own lifetime and puts back the one it replaced at its end;
// scopes nest, last in first out. The thread that made it ends it.
template <class Service>
class ScopedService
{
public:
    ScopedService(ServiceSlot<Service> &slot, std::type_identity_t<Service> service)
        : m_slot(slot), m_previous(slot.exchange(std::move(service)))
    {}
    ~ScopedService() { m_slot.set(std::move(m_previous)); }
    ScopedService(const ScopedService &) = delete;
    ScopedService &operator=(const ScopedService &) = delete;

private:
    ServiceSlot<Service> &m_slot;
    Service m_previous;
};

} // namespace platform
