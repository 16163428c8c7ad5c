/*
 * Hands out lists of interface pointers or media types through the COM enumerator protocol. Each
 * object owns its own copy of the list and a position m_pos, which Next and Skip advance, Reset
 * returns to zero and Clone carries over. m_pos stays within the list's size, which keeps the
 * subtraction in Skip from wrapping. Nothing here locks, so one enumerator should not be shared
 * between threads.
 */
#pragma once

#include "Interfaces.h"

#include <vector>

namespace platform::graph {

// Enumerators over a snapshot taken when they are made: later changes of the source are not seen.
template <class Interface, class Item>
class SnapshotEnum final : public RefCounted<Interface>
{
public:
    SnapshotEnum(const IID &iid, std::vector<ComPtr<Item>> items) : m_iid(iid), m_items(std::move(items)) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return queryInterfaceTable(this, iid, object, {{m_iid, static_cast<Interface *>(this)}});
    }
    HRESULT Next(std::uint32_t count, Item **out, std::uint32_t *fetched) override
    {
        if (!out)
            return E_POINTER;
        std::uint32_t n = 0;
        // The temporary ComPtr adds a reference and detach passes it to the caller, who must
        // release each item. With 3 items left and a count of 5, three are handed out and the
        // result is S_FALSE.
        while (n < count && m_pos < m_items.size())
            out[n++] = ComPtr<Item>(m_items[m_pos++]).detach();
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(std::uint32_t count) override
    {
        // Skipping past the end stops at the end: with 2 items left, Skip(5) moves by 2 and
        // returns S_FALSE.
        const std::size_t left = m_items.size() - m_pos;
        m_pos += std::min<std::size_t>(left, count);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(Interface **clone) override
    {
        if (!clone)
            return E_POINTER;
        auto *copy = new SnapshotEnum(m_iid, m_items);
        // The clone goes on from the current position, not from the start.
        copy->m_pos = m_pos;
        *clone = copy;
        return S_OK;
    }

private:
    const IID m_iid;
    std::vector<ComPtr<Item>> m_items;
    std::size_t m_pos = 0;
};

class MediaTypeEnum final : public RefCounted<IEnumMediaTypes>
{
public:
    explicit MediaTypeEnum(std::vector<MediaType> types) : m_types(std::move(types)) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return queryInterfaceTable(this, iid, object, {{IID_IEnumMediaTypes, static_cast<IEnumMediaTypes *>(this)}});
    }
    HRESULT Next(std::uint32_t count, AM_MEDIA_TYPE **out, std::uint32_t *fetched) override
    {
        if (!out)
            return E_POINTER;
        std::uint32_t n = 0;
        while (n < count && m_pos < m_types.size()) {
            // Each type is a separate allocation that the caller has to free with DeleteMediaType.
            // A failed allocation ends the loop, so fetched counts only valid entries.
            out[n] = CreateMediaType(&m_types[m_pos++]);
            if (!out[n])
                break;
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(std::uint32_t count) override
    {
        const std::size_t left = m_types.size() - m_pos;
        m_pos += std::min<std::size_t>(left, count);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMediaTypes **clone) override
    {
        if (!clone)
            return E_POINTER;
        auto *copy = new MediaTypeEnum(m_types);
        copy->m_pos = m_pos;
        *clone = copy;
        return S_OK;
    }

private:
    std::vector<MediaType> m_types;
    std::size_t m_pos = 0;
};

} // namespace platform::graph
