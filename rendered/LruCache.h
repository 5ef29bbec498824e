#pragma once

#include <QHash>
#include <QList>

#include <functional>
#include <list>
#include <optional>

namespace tessaly {

// A bounded map that forgets the least recently used entry first. Keys are
// found by a 64-bit hash, but an entry is only ever answered for a key equal
// to its own: two keys that share a hash are kept side by side.
//
// Bounded by the number of entries and, given a cost per key, by their total
// cost as well; the newest entry stays even when it alone costs more.
//
// The hash is given so that tests can make every key collide.
template<typename Key, typename Value>
class LruCache {
public:
    using Hash = std::function<quint64(const Key &)>;
    using Cost = std::function<qsizetype(const Key &)>;

    LruCache(qsizetype capacity, Hash hash, qsizetype maxCost = 0, Cost cost = {})
        : m_capacity(capacity), m_maxCost(maxCost), m_hash(std::move(hash)), m_cost(std::move(cost))
    {
    }

    // Marks the entry as the most recently used.
    std::optional<Value> find(const Key &key)
    {
        const auto node = locate(key, m_hash(key));
        if (!node)
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, *node);
        return (*node)->value;
    }

    // Replaces an entry with the same key; the oldest goes when full.
    void insert(const Key &key, Value value)
    {
        const quint64 hash = m_hash(key);
        if (const auto node = locate(key, hash)) {
            (*node)->value = std::move(value);
            m_order.splice(m_order.begin(), m_order, *node);
            return;
        }
        const qsizetype cost = m_cost ? m_cost(key) : 0;
        m_order.push_front({key, std::move(value), hash, cost});
        m_buckets[hash].push_back(m_order.begin());
        m_totalCost += cost;
        while (qsizetype(m_order.size()) > m_capacity
               || (m_cost && m_totalCost > m_maxCost && m_order.size() > 1))
            evictOldest();
    }

    bool contains(const Key &key) const
    {
        const auto bucket = m_buckets.constFind(m_hash(key));
        if (bucket == m_buckets.cend())
            return false;
        for (const auto &node : *bucket) {
            if (node->key == key)
                return true;
        }
        return false;
    }

    qsizetype size() const { return qsizetype(m_order.size()); }
    qsizetype capacity() const { return m_capacity; }
    qsizetype totalCost() const { return m_totalCost; }
    void clear()
    {
        m_order.clear();
        m_buckets.clear();
        m_totalCost = 0;
    }

private:
    struct Node {
        Key key;
        Value value;
        quint64 hash;
        qsizetype cost;
    };
    using Iterator = typename std::list<Node>::iterator;

    std::optional<Iterator> locate(const Key &key, quint64 hash)
    {
        const auto bucket = m_buckets.find(hash);
        if (bucket == m_buckets.end())
            return std::nullopt;
        for (const Iterator &node : *bucket) {
            if (node->key == key)
                return node;
        }
        return std::nullopt;
    }

    void evictOldest()
    {
        const Iterator oldest = std::prev(m_order.end());
        const auto bucket = m_buckets.find(oldest->hash);
        bucket->removeIf([&](const Iterator &node) { return node == oldest; });
        if (bucket->isEmpty())
            m_buckets.erase(bucket);
        m_totalCost -= oldest->cost;
        m_order.erase(oldest);
    }

    qsizetype m_capacity;
    qsizetype m_maxCost;
    Hash m_hash;
    Cost m_cost;
    qsizetype m_totalCost = 0;
    std::list<Node> m_order; // most recently used first
    QHash<quint64, QList<Iterator>> m_buckets;
};

} // namespace tessaly
