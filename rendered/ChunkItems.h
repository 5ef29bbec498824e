#pragma once

#include "storage/NoteItem.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>

#include <compare>
#include <iterator>

namespace tessaly {

// The items of one chunk of the rendered pane, read where the build found
// them instead of copied: a long note's pane holds a few bytes per item on
// top of the note's own list of items.
//
// Every section a build makes has one Source: the build's list of the
// note's items (shared with the caller's, no item copied), where the
// section's items are in it, and the items of the section's chunks laid out
// one chunk after the other, so that a chunk is the stretch [first,
// first + count) of that layout whatever groups its items went to. A Source
// is not changed once chunks read it. A section a later build takes over
// gets a new Source over that build's list (rebound()): no section keeps an
// older build's list alive.
//
// The read side is that of a const QList<NoteItem>; toList() makes a list
// for what needs one.
class ChunkItems {
public:
    struct Source : QSharedData {
        QList<NoteItem> items;
        // The section's index of an item -> its index in items; empty when
        // they are the same.
        QList<qint32> positions;
        // The section's indices of the chunks' items, chunk after chunk;
        // empty when they are the section's own order.
        QList<qint32> order;

        // The item at the section's index `index`.
        const NoteItem &item(qsizetype index) const
        {
            return items.at(positions.isEmpty() ? index : positions.at(index));
        }
        // The item at `place` of the chunks' layout.
        const NoteItem &placed(qsizetype place) const { return item(order.isEmpty() ? place : order.at(place)); }
    };
    using SourcePointer = QExplicitlySharedDataPointer<const Source>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NoteItem;
        using difference_type = qsizetype;
        using pointer = const NoteItem *;
        using reference = const NoteItem &;

        const_iterator() = default;
        const_iterator(const Source *source, qsizetype place)
            : m_source(source)
            , m_place(place)
        {
        }

        reference operator*() const { return m_source->placed(m_place); }
        pointer operator->() const { return &m_source->placed(m_place); }
        reference operator[](difference_type n) const { return m_source->placed(m_place + n); }
        const_iterator &operator++()
        {
            ++m_place;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_place;
            return was;
        }
        const_iterator &operator--()
        {
            --m_place;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --m_place;
            return was;
        }
        const_iterator &operator+=(difference_type n)
        {
            m_place += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n)
        {
            m_place -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_place - b.m_place;
        }
        bool operator==(const const_iterator &other) const { return m_place == other.m_place; }
        auto operator<=>(const const_iterator &other) const { return m_place <=> other.m_place; }

    private:
        const Source *m_source = nullptr;
        qsizetype m_place = 0;
    };
    using iterator = const_iterator;
    using value_type = NoteItem;
    using size_type = qsizetype;

    ChunkItems() = default;
    // Items of their own: all of the list, in its order.
    ChunkItems(QList<NoteItem> items);
    // The stretch [first, first + count) of the source's layout.
    ChunkItems(SourcePointer source, qsizetype first, qsizetype count);

    qsizetype size() const { return m_count; }
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    const NoteItem &at(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_source->placed(m_first + i);
    }
    const NoteItem &operator[](qsizetype i) const { return at(i); }
    const NoteItem &first() const { return at(0); }
    const NoteItem &last() const { return at(m_count - 1); }
    // The item at i, a default item past the ends.
    NoteItem value(qsizetype i) const { return i >= 0 && i < m_count ? at(i) : NoteItem(); }
    // The `length` items from `position` (all from there when negative),
    // from the same source.
    ChunkItems mid(qsizetype position, qsizetype length = -1) const;

    const_iterator begin() const { return const_iterator(m_source.data(), m_first); }
    const_iterator end() const { return const_iterator(m_source.data(), m_first + m_count); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // The items as a list of their own (the source's list itself when they
    // are all of it, in order).
    QList<NoteItem> toList() const;

    // What they are read from.
    const Source *source() const { return m_source.data(); }
    // The same stretch of another source's layout.
    ChunkItems rebound(SourcePointer source) const { return ChunkItems(std::move(source), m_first, m_count); }

    // By value: the same items in the same order.
    bool operator==(const ChunkItems &other) const;

private:
    SourcePointer m_source;
    qint32 m_first = 0;
    qint32 m_count = 0;
};

} // namespace tessaly
