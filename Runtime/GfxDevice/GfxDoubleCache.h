#pragma once
// A hash map for caches that are read far more often than written: lookups
// take no lock, inserts take the cache's mutex.
//
// The current table is reached through an atomic pointer. An insert that fits
// stores into the current table in place; one that would make it more than
// half full builds a larger copy, stores into the copy, publishes it, and
// hands the old table to the end-of-frame queue, so that a reader still
// probing it finishes safely. Clearing swaps in an empty table the same way.
//
// In-place stores are safe for readers because an entry's key is written
// last, with release order, and read with acquire order: a reader that sees
// the key also sees the value. Keys and values must be plain data. A lookup
// probes the bucket array itself and reads only what a table never changes
// once published (its bucket array and count) besides the keys: the table's
// element counts, which in-place inserts and erases rewrite, stay the
// writers' alone.
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>
#include <sparsehash/internal/densehashtable.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxGenericHash.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Threads/Mutex.h"

namespace GfxDoubleCacheConcurrencyPolicy
{
// Find reads without locking; Insert and the rest lock.
struct LocklessGet
{
};
}

// The reserved keys: all bytes 0xFE for empty buckets, all 0xFF for deleted ones.
template <class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key GetEmptyKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    static Key GetDeletedKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        return key;
    }
};

// Queues a retired table (or anything readers may still hold) for
// destruction at the end of the frame (EndOfFrameCallback).
void GfxDoubleCacheDeleteAtEndOfFrame(void* table, void (*destroy)(void* table));

// A bucket. Keys that fit a lock-free atomic are published by storing the key
// last (release) and read with acquire. Larger keys (vertex layouts) are
// published through a state word instead: the key's bytes are written while
// the state still says empty, then the state is stored (release); a reader
// loads the state first (acquire) and reads the bytes only of a filled
// bucket. A bucket once filled is never refilled in place (its value could
// be read at that moment): the cache copies its table before an insert could
// reuse an erased bucket.
template <class Key, class Value, class KeyGenerator>
struct GfxDoubleCacheEntry
{
    static_assert(std::is_trivially_copyable_v<Key>);
    static_assert(std::is_trivially_copyable_v<Value> && std::is_trivially_destructible_v<Value>);
    static constexpr bool kAtomicKey = std::atomic_ref<Key>::is_always_lock_free;

    GfxDoubleCacheEntry() : value(), key(), state() {}
    GfxDoubleCacheEntry(const Key& k, const Value& v) : value(v), key(), state() { StoreKey(k); }
    // The table fills a bucket by constructing a copy in it: the key (and the
    // state word) are left as the bucket holds them, still empty to readers,
    // until the value is in place.
    GfxDoubleCacheEntry(const GfxDoubleCacheEntry& other) : value(other.value) { StoreKey(other.LoadKey()); }
    GfxDoubleCacheEntry& operator=(const GfxDoubleCacheEntry& other)
    {
        value = other.value;
        StoreKey(other.LoadKey());
        return *this;
    }

    Key LoadKey() const
    {
        if constexpr (kAtomicKey)
            return std::atomic_ref<Key>(const_cast<Key&>(key)).load(std::memory_order_acquire);
        else
        {
            switch (LoadState())
            {
                case kFilled: return key;
                case kDeleted: return KeyGenerator::GetDeletedKey();
                default: return KeyGenerator::GetEmptyKey();
            }
        }
    }
    void StoreKey(const Key& k)
    {
        if constexpr (kAtomicKey)
            std::atomic_ref<Key>(key).store(k, std::memory_order_release);
        else
        {
            const Key empty = KeyGenerator::GetEmptyKey();
            const Key deleted = KeyGenerator::GetDeletedKey();
            if (std::memcmp(&k, &empty, sizeof(Key)) == 0)
                StoreState(kEmpty);
            else if (std::memcmp(&k, &deleted, sizeof(Key)) == 0)
                StoreState(kDeleted);
            else
            {
                key = k;
                StoreState(kFilled);
            }
        }
    }

    // Large keys only: the bucket's state, published with release order.
    uint32_t LoadState() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(state)).load(std::memory_order_acquire);
    }
    void StoreState(uint32_t s) { std::atomic_ref<uint32_t>(state).store(s, std::memory_order_release); }

    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kFilled = 1;
    static constexpr uint32_t kDeleted = 2;

    struct NoState
    {
    };
    // A plain word reached through atomic_ref: a bucket's copy construction
    // must leave it untouched, which a std::atomic member would not.
    using State = std::conditional_t<kAtomicKey, NoState, uint32_t>;

    Value value;
    Key key;
    // Large keys only.
    [[no_unique_address]] State state;
};

template <class Key, class Value, class Hash = GfxGenericHash<Key>, class Equal = std::equal_to<Key>,
          class Concurrency = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
          class KeyGenerator = GfxDoubleCacheDefaultEmptyDeletedGenerator<Key>, int32_t kLabelId = kMemGfxDeviceId>
class GfxDoubleCache
{
public:
    static constexpr uint64_t kInitialBuckets = 32;
    static constexpr MemLabelId kLabel{kLabelId};

    GfxDoubleCache() : m_Table(nullptr) {}
    ~GfxDoubleCache() { Release(); }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // Creates and publishes an empty table of 32 buckets.
    void Init()
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Table.load(std::memory_order_relaxed))
            return;
        m_Table.store(CreateEmptyTable(), std::memory_order_release);
    }

    // Any thread, no lock: the stored value, or notFound.
    Value Find(const Key& key, const Value& notFound) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        if (!table)
            return notFound;
        const Entry* found = Probe(*table, key);
        return found ? found->value : notFound;
    }

    // The value stored under the key: an existing key keeps its value.
    Value Insert(const Key& key, const Value& value)
    {
        Mutex::AutoLock lock(m_Mutex);
        return InsertLocked(key, [&value](const Key&) { return value; });
    }

    // Any thread: the value stored under the key; a key not seen yet (or seen
    // with a null value by the lock-free look-up) takes the mutex, and a key
    // still absent then gets creator(key), stored even when null. The creator
    // runs under the mutex, so it must not call Get on the same cache.
    template <class Creator>
    Value Get(const Key& key, Creator&& creator)
    {
        if (const Table* table = m_Table.load(std::memory_order_acquire))
        {
            const Entry* found = Probe(*table, key);
            if (found && found->value != Value())
                return found->value;
        }
        Mutex::AutoLock lock(m_Mutex);
        return InsertLocked(key, creator);
    }

    // Overwrites the key's bucket with the deleted key in place; readers of
    // the table then miss it. The next insert may shrink the table by a copy.
    bool Erase(const Key& key)
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        if (!table || table->erase(key) == 0)
            return false;
        ++m_ErasedInTable;
        m_ShrinkPending = true;
        return true;
    }

    // Visits every stored entry under the mutex: function(key, value).
    template <class Function>
    void ForEach(Function&& function) const
    {
        Mutex::AutoLock lock(m_Mutex);
        const Table* table = m_Table.load(std::memory_order_relaxed);
        if (!table)
            return;
        for (const Entry& entry : *table)
            function(entry.LoadKey(), entry.value);
    }

    // Publishes an empty table; the old one goes to the end-of-frame queue.
    void Clear()
    {
        ForEachAndClear([](const Key&, const Value&) {});
    }
    // Visits every entry and clears, under one lock: no entry stored in
    // between escapes the visit.
    template <class Function>
    void ForEachAndClear(Function&& function)
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        // An empty table stays: nothing to clear, nothing to retire.
        if (!table || table->empty())
            return;
        for (const Entry& entry : *table)
            function(entry.LoadKey(), entry.value);
        Publish(CreateEmptyTable(), table);
    }

    // Frees the table at once; no reader may be probing it.
    void Release()
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.exchange(nullptr, std::memory_order_acq_rel);
        if (table)
            DestroyTable(table);
        m_ErasedInTable = 0;
        m_ShrinkPending = false;
    }

    uint64_t GetSize() const
    {
        Mutex::AutoLock lock(m_Mutex);
        const Table* table = m_Table.load(std::memory_order_relaxed);
        return table ? table->size() : 0;
    }
    uint64_t GetBucketCount() const
    {
        Mutex::AutoLock lock(m_Mutex);
        const Table* table = m_Table.load(std::memory_order_relaxed);
        return table ? table->bucket_count() : 0;
    }

private:
    using Entry = GfxDoubleCacheEntry<Key, Value, KeyGenerator>;
    struct ExtractKey
    {
        using result_type = Key;
        Key operator()(const Entry& entry) const { return entry.LoadKey(); }
    };
    struct SetKey
    {
        void operator()(Entry* entry, const Key& key) const { entry->StoreKey(key); }
    };
    using Table = google::dense_hashtable<Entry, Key, Hash, ExtractKey, SetKey, Equal, LabelledAllocator<Entry>>;

    // The lock-free lookup: the table's own probe sequence (the hash masked
    // to the bucket count, then steps of 1, 2, 3, ...), reading each bucket's
    // key with acquire order and stopping at an empty one. Deleted buckets
    // never equal a key and are passed over.
    static const Entry* Probe(const Table& table, const Key& key)
    {
        const uint64_t bucketCount = table.bucket_count();
        // end() points one past the bucket array without reading any bucket.
        const Entry* buckets = table.end().pos - bucketCount;
        const uint64_t mask = bucketCount - 1;
        uint64_t hash = table.hash_funct()(key);
        // The table divides pointer hashes by the pointer size (their low bits are 0).
        if constexpr (std::is_pointer_v<Key>)
            hash /= sizeof(void*);
        const Equal equal;
        uint64_t bucket = hash & mask;
        for (uint64_t probes = 1; probes <= bucketCount; ++probes)
        {
            const Entry& entry = buckets[bucket];
            if constexpr (Entry::kAtomicKey)
            {
                const Key stored = entry.LoadKey();
                if (equal(stored, key))
                    return &entry;
                if (IsEmptyKey(stored))
                    return nullptr;
            }
            else
            {
                const uint32_t state = entry.LoadState();
                if (state == Entry::kEmpty)
                    return nullptr;
                if (state == Entry::kFilled && equal(entry.key, key))
                    return &entry;
            }
            bucket = (bucket + probes) & mask;
        }
        return nullptr;
    }
    static bool IsEmptyKey(const Key& key)
    {
        static const Key kEmptyKey = KeyGenerator::GetEmptyKey();
        return std::memcmp(&key, &kEmptyKey, sizeof(Key)) == 0;
    }

    static void* Allocate()
    {
        void* memory = AllocateMemory(sizeof(Table), alignof(Table), kLabel, kAllocateOptionNone,
                                      "Runtime/GfxDevice/GfxDoubleCache", __LINE__);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }

    static Table* CreateEmptyTable()
    {
        // No expected count: the table starts at its default of 32 buckets.
        Table* table = new (Allocate()) Table(0, Hash(), Equal(), ExtractKey(), SetKey(),
                                              LabelledAllocator<Entry>(kLabel));
        // Grows past half full, shrinks below a fifth.
        table->set_resizing_parameters(0.2f, 0.5f);
        table->set_empty_key(Entry(KeyGenerator::GetEmptyKey(), Value()));
        table->set_deleted_key(KeyGenerator::GetDeletedKey());
        return table;
    }
    static_assert(Table::HT_DEFAULT_STARTING_BUCKETS == kInitialBuckets);

    static void DestroyTable(void* table)
    {
        static_cast<Table*>(table)->~Table();
        FreeMemory(table, kLabel);
    }

    // With the mutex held: the existing value, or creator(key) stored. An
    // insert that fits goes into the table in place (the key is written last,
    // so a reader that sees it sees the value); one that needs another size
    // copies the live entries into a new table and retires the old one.
    template <class Creator>
    Value InsertLocked(const Key& key, Creator&& creator)
    {
        Table* table = m_Table.load(std::memory_order_relaxed);
        if (!table)
        {
            table = CreateEmptyTable();
            m_Table.store(table, std::memory_order_release);
        }
        const auto found = table->find(key);
        if (found != table->end())
            return found->value;

        const Entry entry(key, creator(key));
        const uint64_t buckets = BucketsForInsert(*table);
        if (buckets == 0)
        {
            table->insert(entry);
            return entry.value;
        }
        // Sized for the entry, so the insert into the copy never resizes it.
        Table* copy = new (Allocate()) Table(*table, buckets);
        copy->insert(entry);
        Publish(copy, table);
        return entry.value;
    }

    // The bucket count of the copy one more entry needs; 0 while the entry
    // fits in place (erased buckets count as used) and no shrink is due; grown
    // to the smallest power of two at least 32 whose half holds the live
    // entries and the new one; after erases, halved while the live entries
    // stay below a fifth, never below 32.
    uint64_t BucketsForInsert(const Table& table) const
    {
        const uint64_t live = table.size();
        uint64_t buckets = table.bucket_count();
        if (m_ShrinkPending)
        {
            while (buckets > kInitialBuckets && live * 5 < buckets)
                buckets /= 2;
        }
        // An erased bucket is reused only in a fresh copy.
        const bool reusesErased = m_ErasedInTable != 0;
        if (buckets == table.bucket_count() && live + m_ErasedInTable + 1 <= buckets / 2 && !reusesErased)
            return 0;
        uint64_t needed = kInitialBuckets;
        while (needed / 2 < live + 1)
            needed *= 2;
        return needed > buckets ? needed : buckets;
    }

    // Makes the table current; readers may still probe the old one, which
    // the end-of-frame queue frees.
    void Publish(Table* table, Table* old)
    {
        m_Table.store(table, std::memory_order_release);
        m_ErasedInTable = 0;
        m_ShrinkPending = false;
        GfxDoubleCacheDeleteAtEndOfFrame(old, &DestroyTable);
    }

    std::atomic<Table*> m_Table;
    mutable Mutex m_Mutex;
    // Erased buckets of the current table, and whether the next insert
    // checks for a smaller table (writers only, under the mutex).
    uint64_t m_ErasedInTable = 0;
    bool m_ShrinkPending = false;
};
