#pragma once

#include "common/Immortal.h"
#include "common/ResultCode.h"
#include "common/containers/Hash.h"
#include "platform/core/Memory.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace velora::common {

template <class K, class V>
class BasicHashTable;

template <class K, class V>
struct Entry
{
    K const key;
    V value;
    Entry* next; ///< in the same bucket
};

/// Stands on one entry of a table, or on none. It turns stale when another iterator erases an entry. Inserting does
/// not make it stale, but if the table grows, the rest of a walk may repeat or miss entries.
template <class K, class V>
class Iterator
{
    using Table = BasicHashTable<K, V>;

public:
    Iterator() = default;

    /// True while it stands on an entry and is not stale.
    bool isValid() const { return entry_ != nullptr && stamp_ == table_->stamp_; }

    K const& getKey() const { return isValid() ? entry_->key : Table::KeyNotFound(); }
    V const& getValue() const { return isValid() ? entry_->value : Table::ValueNotFound(); }

    /// True when it then stands on an entry. A stale iterator reports the misuse, once, and is at the end.
    bool next();

private:
    friend Table;

    /// In place of a bucket index: the iterator covers one key, which has one entry.
    static constexpr int kOneKey = -1;

    Iterator(Table const& table, Entry<K, V>* entry, int nextBucket)
        : table_(&table), entry_(entry), nextBucket_(nextBucket), stamp_(table.stamp_)
    {}

    void skipEmptyBuckets_();

    Table const* table_ = nullptr;
    Entry<K, V>* entry_ = nullptr;
    int nextBucket_ = kOneKey;
    std::uint32_t stamp_ = 0;
};

/// A chained hash table that keeps copies of its keys and values, and never owns what they point to. Not synchronised.
///
/// When memory runs out the table keeps its entries but turns invalid: it finds nothing and refuses changes until
/// `setValid()`.
template <class K, class V>
class BasicHashTable
{
public:
    using Iterator = common::Iterator<K, V>;

    BasicHashTable(BasicHashTable const&) = delete;
    BasicHashTable& operator=(BasicHashTable const&) = delete;

    bool isValid() const { return valid_; }
    void setValid() { valid_ = true; }
    int count() const { return count_; }

    /// Adds an entry, or replaces the value of a key that is present. `ok` is only ever cleared.
    void insert(K const& key, V const& value, bool* ok = nullptr);

    /// Removes the entry that `position` stands on and moves it to the following one.
    void erase(Iterator& position);

    /// An iterator over the entry of `key`, which stands on none when the key is missing.
    Iterator getFirst(K const& key) const { return Iterator(*this, find_(key), Iterator::kOneKey); }
    bool contains(K const& key) const { return find_(key) != nullptr; }

    /// An iterator over the whole table, in no particular order.
    Iterator getIterator() const;

    /// What an iterator yields that stands on no entry: null for a pointer, an invalid `String` for a text key.
    static K const& KeyNotFound();
    static V const& ValueNotFound();

protected:
    explicit BasicHashTable(int hashSize) { valid_ = rehash_(hashSize); }
    ~BasicHashTable();

private:
    friend Iterator;
    using Node = Entry<K, V>;

    bool isUsable_() const { return valid_ && buckets_ != nullptr; }
    Node*& bucketOf_(K const& key) const { return buckets_[hash<K>(key) % static_cast<std::uint32_t>(hashSize_)]; }
    Node* find_(K const& key) const;

    ResultCode addEntry_(K const& key, V const& value);
    void insertEntry_(Node* entry) { entry->next = std::exchange(bucketOf_(entry->key), entry); }

    /// Moves the entries into `hashSize` buckets; false, changing nothing, when there is no memory.
    bool rehash_(int hashSize);

    int hashSize_ = 0;
    int count_ = 0;
    bool valid_ = false;
    Node** buckets_ = nullptr;
    std::uint32_t stamp_ = 0; ///< changes with every erase
};

template <class K, class V>
class HashTable : public BasicHashTable<K, V>
{
public:
    HashTable() : BasicHashTable<K, V>(HashTableFactory::getHashSize(0)) {}
};

} // namespace velora::common

#include "common/containers/HashTable.inl"
