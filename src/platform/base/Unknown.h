#pragma once

#include "Guid.h"
#include "HResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace platform {

inline const IID IID_IUnknown = Guid::fromString("{00000000-0000-0000-C000-000000000046}");

// The reference-counted interface base that every component interface derives from.
// AddRef/Release are thread-safe; QueryInterface hands out an added reference.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Reference counting for one object; Release deletes it at zero. Derived classes implement
// QueryInterface, usually through queryInterfaceFor<>.
template <class... Interfaces>
class RefCounted : public Interfaces...
{
public:
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    std::atomic<std::uint32_t> m_refs{1};
};

// Smart pointer holding one reference. Attach/detach say who owns the reference.
template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes an added reference of its own.
    explicit ComPtr(T *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr &other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U> &other) : ComPtr(static_cast<T *>(other.get()))
    {}
    ~ComPtr() { reset(); }

    ComPtr &operator=(const ComPtr &other)
    {
        if (this != &other)
            ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ComPtr &operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Takes over a reference the caller already owns (a new object, an out-parameter).
    static ComPtr attach(T *p)
    {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    // Gives up the reference without releasing it; the caller now owns it.
    T *detach() { return std::exchange(m_p, nullptr); }

    void reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(ComPtr &other) noexcept { std::swap(m_p, other.m_p); }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out-parameters: releases what is held and returns the slot.
    T **put()
    {
        reset();
        return &m_p;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }

    // Asks the held object for another interface; an empty pointer when it has none.
    template <class U>
    ComPtr<U> as(const IID &iid) const
    {
        ComPtr<U> out;
        if (m_p)
            (void)m_p->QueryInterface(iid, out.putVoid());
        return out;
    }

    friend bool operator==(const ComPtr &a, const ComPtr &b) { return a.m_p == b.m_p; }
    friend bool operator==(const ComPtr &a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    T *m_p = nullptr;
};

// Creates an object with its first reference owned by the returned pointer.
template <class T, class... Args>
ComPtr<T> makeCom(Args &&...args)
{
    return ComPtr<T>::attach(new T(std::forward<Args>(args)...));
}

// Helper for QueryInterface: answers IUnknown with `unknown` and each listed interface with its
// pointer (pass static_cast<IFoo *>(this) so the address is that of the interface).
inline HRESULT queryInterfaceTable(IUnknown *unknown, const IID &iid, void **object,
                                   std::initializer_list<std::pair<IID, void *>> table)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = unknown;
    } else {
        for (const auto &[id, p] : table) {
            if (id == iid) {
                *object = p;
                break;
            }
        }
    }
    if (!*object)
        return E_NOINTERFACE;
    unknown->AddRef();
    return S_OK;
}

} // namespace platform
