/*
 * Holds each item in its own heap allocation behind a vector of unique_ptr, so growth, insertion
 * and reordering shift pointers and leave the items where they are. The iterators and accessors
 * dereference once more than a vector's, so callers and standard algorithms see items instead of
 * pointers. Items enter as copies through push_back and insert and are destroyed by erase and
 * clear, which ends the life of every raw pointer to them. The container takes no lock itself.
 */
#pragma once

#include "medialib/MediaLibraryItemInfo.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace medialib {

// The view's media-file list: items in library order whose addresses never change while they
// are in the list, since tiles, workers and partners point at them. Reads like a vector of items.
// GUI thread, except that the adding worker appends while the GUI thread waits for it.
class MediaFileList
{
    using Store = std::vector<std::unique_ptr<MediaLibraryItemInfo>>;

    // Value is the item type, const or not, and Base the matching vector iterator. Constness has
    // to come through Value, because a const unique_ptr still gives access to a mutable item.
    template <class Value, class Base>
    class Iter
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MediaLibraryItemInfo;
        using difference_type = std::ptrdiff_t;
        using pointer = Value *;
        using reference = Value &;

        Iter() = default;
        explicit Iter(Base base) : m_base(base) {}
        // Lets an iterator be passed where a const_iterator is expected, as in erase and insert.
        // The opposite direction does not compile, since the underlying vector iterators do not
        // convert that way.
        template <class V, class B>
        Iter(const Iter<V, B> &other) : m_base(other.base()) {}
        reference operator*() const { return **m_base; }
        pointer operator->() const { return m_base->get(); }
        reference operator[](difference_type n) const { return *m_base[n]; }
        Iter &operator++() { ++m_base; return *this; }
        Iter operator++(int) { Iter old = *this; ++m_base; return old; }
        Iter &operator--() { --m_base; return *this; }
        Iter operator--(int) { Iter old = *this; --m_base; return old; }
        Iter &operator+=(difference_type n) { m_base += n; return *this; }
        Iter &operator-=(difference_type n) { m_base -= n; return *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter &a, const Iter &b) { return a.m_base - b.m_base; }
        friend bool operator==(const Iter &a, const Iter &b) { return a.m_base == b.m_base; }
        friend auto operator<=>(const Iter &a, const Iter &b) { return a.m_base <=> b.m_base; }
        Base base() const { return m_base; }

    private:
        Base m_base{};
    };

public:
    using value_type = MediaLibraryItemInfo;
    using iterator = Iter<MediaLibraryItemInfo, Store::iterator>;
    using const_iterator = Iter<const MediaLibraryItemInfo, Store::const_iterator>;

    iterator begin() { return iterator(m_items.begin()); }
    iterator end() { return iterator(m_items.end()); }
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    MediaLibraryItemInfo &operator[](std::size_t i) { return *m_items[i]; }
    const MediaLibraryItemInfo &operator[](std::size_t i) const { return *m_items[i]; }
    MediaLibraryItemInfo &front() { return *m_items.front(); }
    MediaLibraryItemInfo &back() { return *m_items.back(); }
    const MediaLibraryItemInfo &front() const { return *m_items.front(); }
    const MediaLibraryItemInfo &back() const { return *m_items.back(); }
    // Addresses are stable whatever the capacity: kept for callers that reserved a vector.
    void reserve(std::size_t n) { m_items.reserve(n); }
    void clear() { m_items.clear(); }
    MediaLibraryItemInfo &push_back(const MediaLibraryItemInfo &item)
    {
        // The copy is finished before the vector grows, so item may itself be an element of this
        // list.
        m_items.push_back(std::make_unique<MediaLibraryItemInfo>(item));
        return *m_items.back();
    }
    // Destroys the item, so tiles and partner pointers that refer to it must be let go first. As
    // with a vector, iterators from this position on become invalid.
    iterator erase(const_iterator at) { return iterator(m_items.erase(at.base())); }
    iterator insert(const_iterator at, const MediaLibraryItemInfo &item)
    {
        return iterator(m_items.insert(at.base(), std::make_unique<MediaLibraryItemInfo>(item)));
    }
    // Moves one item to another place; its address stays.
    void move(std::size_t from, std::size_t to)
    {
        // from must be a valid index; only to is clamped. Taking the pointer out first leaves an
        // empty slot, so the erase below destroys no item.
        auto item = std::move(m_items[from]);
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(from));
        // to counts positions after the removal: with A B C D, move(0, 2) leaves B C D and inserts
        // at 2, giving B C A D. A to of 9 is cut to 3, the end.
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(to, m_items.size())), std::move(item));
    }
    // The item of the file at path, the case of its letters aside; null when none is.
    MediaLibraryItemInfo *findByPath(const QString &path) { return find<MediaLibraryItemInfo>(*this, path); }
    const MediaLibraryItemInfo *findByPath(const QString &path) const
    {
        return find<const MediaLibraryItemInfo>(*this, path);
    }

private:
    // One body serves both findByPath overloads, with Item carrying the constness of the result.
    // The search is linear, and among paths differing only in case the first in list order wins.
    template <class Item, class List>
    static Item *find(List &list, const QString &path)
    {
        const auto at = std::find_if(list.begin(), list.end(), [&path](const MediaLibraryItemInfo &item) {
            return item.m_path.compare(path, Qt::CaseInsensitive) == 0;
        });
        return at != list.end() ? &*at : nullptr;
    }

    Store m_items;
};

} // namespace medialib
