// The operations of BasicHashTable and its Iterator; included by HashTable.h.

namespace velora::common {

template <class K, class V>
bool Iterator<K, V>::next()
{
    if (entry_ == nullptr)
        return false;
    if (!isValid()) {
        onConcurrentModificationException();
        entry_ = nullptr;
    } else if (nextBucket_ == kOneKey) {
        entry_ = nullptr;
    } else {
        entry_ = entry_->next;
        skipEmptyBuckets_();
    }
    return entry_ != nullptr;
}

template <class K, class V>
void Iterator<K, V>::skipEmptyBuckets_()
{
    while (entry_ == nullptr && nextBucket_ < table_->hashSize_)
        entry_ = table_->buckets_[nextBucket_++];
}

template <class K, class V>
BasicHashTable<K, V>::~BasicHashTable()
{
    for (int bucket = 0; bucket < hashSize_; ++bucket) {
        for (Node* entry = buckets_[bucket]; entry != nullptr;)
            delete std::exchange(entry, entry->next);
    }
    internVantrel_PAL_free(buckets_);
}

template <class K, class V>
void BasicHashTable<K, V>::insert(K const& key, V const& value, bool* ok)
{
    if (!isUsable_()) {
        reportFailure(ok);
    } else if (Node* const present = find_(key)) {
        present->value = value;
    } else if (addEntry_(key, value) != RC_OK) {
        valid_ = false;
        reportFailure(ok);
    }
}

template <class K, class V>
void BasicHashTable<K, V>::erase(Iterator& position)
{
    if (!isUsable_() || position.table_ != this)
        return;
    Node* const erased = position.isValid() ? position.entry_ : nullptr;
    position.next();
    if (erased == nullptr)
        return;
    position.stamp_ = ++stamp_;

    Node** link = &bucketOf_(erased->key);
    while (*link != erased)
        link = &(*link)->next;
    *link = erased->next;
    --count_;
    delete erased;
}

template <class K, class V>
Iterator<K, V> BasicHashTable<K, V>::getIterator() const
{
    Iterator first(*this, nullptr, 0);
    if (isUsable_())
        first.skipEmptyBuckets_();
    return first;
}

template <class K, class V>
K const& BasicHashTable<K, V>::KeyNotFound()
{
    if constexpr (std::is_same_v<K, String>) {
        return String::sharedInvalid();
    } else {
        static Immortal<K> none;
        return *none;
    }
}

template <class K, class V>
V const& BasicHashTable<K, V>::ValueNotFound()
{
    static Immortal<V> none;
    return *none;
}

template <class K, class V>
Entry<K, V>* BasicHashTable<K, V>::find_(K const& key) const
{
    Node* entry = isUsable_() ? bucketOf_(key) : nullptr;
    while (entry != nullptr && !(entry->key == key))
        entry = entry->next;
    return entry;
}

template <class K, class V>
ResultCode BasicHashTable<K, V>::addEntry_(K const& key, V const& value)
{
    int const newCount = count_ + 1;
    if (newCount + newCount / 2 > hashSize_ && !rehash_(HashTableFactory::getHashSize(hashSize_ + 1)))
        return RC_OUT_OF_MEMORY;

    auto* const entry = new (std::nothrow) Node{key, value, nullptr};
    if (entry == nullptr)
        return RC_OUT_OF_MEMORY;
    insertEntry_(entry);
    count_ = newCount;
    return RC_OK;
}

template <class K, class V>
bool BasicHashTable<K, V>::rehash_(int hashSize)
{
    if (hashSize == hashSize_)
        return true;
    void* const block = internVantrel_PAL_calloc(hashSize, sizeof(void*));
    if (block == nullptr)
        return false;

    Node** const oldBuckets = std::exchange(buckets_, static_cast<Node**>(block));
    int const oldSize = std::exchange(hashSize_, hashSize);
    for (int bucket = 0; bucket < oldSize; ++bucket) {
        for (Node* entry = oldBuckets[bucket]; entry != nullptr;)
            insertEntry_(std::exchange(entry, entry->next));
    }
    internVantrel_PAL_free(oldBuckets);
    return true;
}

} // namespace velora::common
