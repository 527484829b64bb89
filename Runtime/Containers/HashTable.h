/*
 * Keeps elements inline in a single bucket array and finds them by comparing stored hash words
 * first and keys second. Lookups and inserts walk the same probe sequence until they meet the key
 * or a never-used bucket. Erasing leaves a tombstone, so m_FreeSlots counts how many never-used
 * buckets may still be consumed; at zero, the next new key makes emplace_key rebuild the array
 * through RehashTo. A table without an array points at the shared empty bucket, which lets lookups
 * run without a null check. A rebuild moves the elements, so iterators and element pointers do not
 * survive it.
 */
#pragma once
// The open-addressing table behind hash_set and hash_map: fixed-size buckets
// (a 32-bit hash word, then the element) probed with triangular steps.
//
// The mask is kept multiplied by the probing unit u (the largest power of two
// dividing the bucket size), so (hash & mask) * (bucketSize / u) is directly
// the byte offset of a bucket and a probe step adds k * u to the masked value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/HashSetSupport.h"

namespace core
{
template<typename T>
struct equal_to
{
    constexpr bool operator()(const T& a, const T& b) const { return a == b; }
};

namespace hash_set_support
{
// The storage is raw bytes: a Value lives there only while hash is below kDeletedHash. The table,
// not this struct, constructs and destroys it.
template<typename Value>
struct Bucket
{
    uint32_t hash;
    alignas(Value) unsigned char storage[sizeof(Value)];

    Value& value() { return *std::launder(reinterpret_cast<Value*>(storage)); }
    const Value& value() const { return *std::launder(reinterpret_cast<const Value*>(storage)); }
};

// Bucket layout shared by every instantiation with the same element type.
template<typename Value>
struct BucketLayout
{
    static constexpr size_t kSize = sizeof(Bucket<Value>);
    // Isolates the lowest set bit of the size. A 24-byte bucket has unit 8 and stride 3, so bucket
    // 2 has the masked position 16 and the byte offset 16 * 3 = 48.
    static constexpr uint32_t kUnit = static_cast<uint32_t>(kSize & (~kSize + 1));
    static constexpr size_t kStride = kSize / kUnit;
    static_assert(offsetof(Bucket<Value>, hash) == 0, "the hash word leads the bucket");
    // The mask is a multiple of the unit, so its two low bits are zero and the hash bits cleared
    // by kHashMask never influence a position.
    static_assert(kUnit >= 4, "the probing unit covers the two marker bits");
};

// Value is what a bucket stores, and KeyOf extracts the Key from it. The bucket count is a power
// of two, m_Mask is (count - 1) * kUnit, and at least one bucket keeps the empty marker; the probe
// loops have no other bound and would spin without it.
template<typename Value, typename Key, typename KeyOf, typename Hasher, typename Equal>
class HashTable
{
    using Layout = BucketLayout<Value>;
    using BucketType = Bucket<Value>;

public:
    // Walks the array by address and carries the end address so that it knows where to stop. It
    // has no link to the table and cannot notice a rebuild.
    template<bool kConst>
    class Iterator
    {
    public:
        using value_type = Value;
        using reference = std::conditional_t<kConst, const Value&, Value&>;
        using pointer = std::conditional_t<kConst, const Value*, Value*>;

        Iterator() = default;
        Iterator(unsigned char* bucket, unsigned char* end) : m_Bucket(bucket), m_End(end) {}
        // Allows iterator to const_iterator and rules out the reverse.
        template<bool kOther, typename = std::enable_if_t<kConst && !kOther>>
        Iterator(const Iterator<kOther>& other) : m_Bucket(other.m_Bucket), m_End(other.m_End) {}

        reference operator*() const { return Get()->value(); }
        pointer operator->() const { return &Get()->value(); }
        Iterator& operator++()
        {
            m_Bucket += Layout::kSize;
            SkipMarkers();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator previous = *this;
            ++*this;
            return previous;
        }
        bool operator==(const Iterator& other) const { return m_Bucket == other.m_Bucket; }

    private:
        friend class HashTable;
        template<bool>
        friend class Iterator;

        BucketType* Get() const { return reinterpret_cast<BucketType*>(m_Bucket); }
        void SkipMarkers()
        {
            // The end test comes first because no bucket may be read there. Both markers are the
            // two highest 32-bit values, so one comparison skips them.
            while (m_Bucket != m_End && Get()->hash >= kDeletedHash)
                m_Bucket += Layout::kSize;
        }

        unsigned char* m_Bucket = nullptr;
        unsigned char* m_End = nullptr;
    };

    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    explicit HashTable(MemLabelId label = kMemHashMap) : m_Label(label) {}
    HashTable(const HashTable& other) : m_Label(other.m_Label), m_Hasher(other.m_Hasher), m_Equal(other.m_Equal) { CopyFrom(other); }
    // Takes over the array itself, so the elements stay at their addresses. The source goes back
    // to the shared bucket and its destructor frees nothing.
    HashTable(HashTable&& other) noexcept
        : m_Buckets(other.m_Buckets), m_Mask(other.m_Mask), m_Count(other.m_Count), m_FreeSlots(other.m_FreeSlots),
          m_Label(other.m_Label), m_Hasher(std::move(other.m_Hasher)), m_Equal(std::move(other.m_Equal))
    {
        other.ResetToEmpty();
    }
    HashTable& operator=(const HashTable& other)
    {
        if (this != &other)
        {
            // Must come before CopyFrom, which overwrites m_Buckets and m_Label without freeing;
            // the old array has to be freed under the old label.
            Release();
            m_Hasher = other.m_Hasher;
            m_Equal = other.m_Equal;
            CopyFrom(other);
        }
        return *this;
    }
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Buckets = other.m_Buckets;
            m_Mask = other.m_Mask;
            m_Count = other.m_Count;
            m_FreeSlots = other.m_FreeSlots;
            m_Label = other.m_Label;
            m_Hasher = std::move(other.m_Hasher);
            m_Equal = std::move(other.m_Equal);
            other.ResetToEmpty();
        }
        return *this;
    }
    ~HashTable() { Release(); }

    iterator begin() { return MakeBegin<false>(); }
    iterator end() { return iterator(EndBucket(), EndBucket()); }
    const_iterator begin() const { return const_cast<HashTable*>(this)->template MakeBegin<true>(); }
    const_iterator end() const { return const_iterator(EndBucket(), EndBucket()); }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // For 64 buckets of unit 8 the mask is 504, and 504 / 8 + 1 = 64. A table on the shared bucket
    // reports 1.
    uint32_t bucket_count() const { return m_Mask / Layout::kUnit + 1; }
    uint32_t free_slots() const { return m_FreeSlots; }
    MemLabelId get_memory_label() const { return m_Label; }
    // True while the table has never allocated (it points at the shared empty bucket).
    bool uses_shared_empty_bucket() const { return m_Buckets == GetEmptyBucket(); }

    iterator find(const Key& key) { return iterator(FindBucket(key), EndBucket()); }
    // The const_cast only reaches the shared lookup, which writes nothing.
    const_iterator find(const Key& key) const { return const_iterator(const_cast<HashTable*>(this)->FindBucket(key), EndBucket()); }
    bool contains(const Key& key) const { return const_cast<HashTable*>(this)->FindBucket(key) != EndBucket(); }

    // Inserts the element built from args unless its key is present; an existing
    // element is returned untouched with the flag clear. A new element that finds
    // no free slot left rebuilds the table first. Returns (end, false) only when it could not grow.
    template<typename... Args>
    std::pair<iterator, bool> emplace_key(const Key& key, Args&&... args)
    {
        // With a slot in hand, one probe both looks for the key and picks the place for it.
        if (m_FreeSlots != 0)
            return FindOrConstruct(key, std::forward<Args>(args)...);

        // Looked up before anything else so that a key already present does not cause a rebuild.
        unsigned char* const existing = FindBucket(key);
        if (existing != EndBucket())
            return {iterator(existing, EndBucket()), false};
        // The key or the arguments may refer into the array the rehash frees, so
        // the element is built before the table moves.
        Value staged(std::forward<Args>(args)...);
        // Say 42 inserts used up the slots of 64 buckets and 30 elements were then erased: 12
        // remain, the count stays 64, and the rebuild gives back 42 - 12 = 30 slots.
        const uint32_t grown = ComputeGrowBucketCount(bucket_count(), m_Count, uses_shared_empty_bucket());
        if (grown == 0 || !RehashTo(grown))
            return {end(), false};
        // The caller's key may have been freed with the old array, so it is read from the staged
        // element. FindOrConstruct is done with the key before it moves that element.
        const Key& stagedKey = KeyOf()(staged);
        return FindOrConstruct(stagedKey, std::move(staged));
    }

    // The position must be the end or a live element. No other element moves, so other iterators
    // stay usable, and the erased one can still be advanced.
    void erase(iterator position)
    {
        if (position.m_Bucket == EndBucket())
            return;
        BucketType* bucket = position.Get();
        bucket->value().~Value();
        // An empty marker here would cut short the probes of keys stored further along the
        // sequence. The free slot is not given back until a rehash or clear.
        bucket->hash = kDeletedHash;
        --m_Count;
    }

    size_t erase(const Key& key)
    {
        const iterator position = find(key);
        if (position == end())
            return 0;
        erase(position);
        return 1;
    }

    // Rebuilds the table with at least bucketCount buckets (a power of two that
    // keeps the elements below two thirds); clears the tombstones.
    bool rehash(uint32_t bucketCount)
    {
        // Can also shrink the table: 0 wanted buckets with 10 elements gives 64, whatever the
        // present size. The unit is passed because the scaled mask has to fit 32 bits.
        const uint32_t n = ComputeRehashBucketCount(bucketCount, m_Count, Layout::kUnit);
        return n != 0 && RehashTo(n);
    }

    // Pre-sizing: grows to bucketCount buckets when the table has fewer.
    bool reserve_buckets(uint32_t bucketCount)
    {
        // The argument counts buckets, not elements: 64 buckets accept 42 elements before a
        // rebuild. The shared bucket is excluded because its reported count of 1 would satisfy a
        // request for one bucket with no array behind it.
        if (!uses_shared_empty_bucket() && bucket_count() >= bucketCount)
            return true;
        return rehash(bucketCount);
    }

    // Destroys every element; the bucket array is kept.
    void clear()
    {
        // The shared bucket is read-only, so the marking loop below must not run on it.
        if (uses_shared_empty_bucket())
            return;
        // Finds the live elements by their hash words, so it has to run before those are
        // overwritten.
        DestroyElements();
        for (unsigned char* bucket = m_Buckets; bucket != EndBucket(); bucket += Layout::kSize)
            AsBucket(bucket)->hash = kEmptyHash;
        m_Count = 0;
        m_FreeSlots = ComputeFreeSlots(bucket_count(), 0);
    }

    // The hasher and label go along with the array: the stored positions depend on the one, and
    // freeing the array on the other.
    void swap(HashTable& other) noexcept
    {
        std::swap(m_Buckets, other.m_Buckets);
        std::swap(m_Mask, other.m_Mask);
        std::swap(m_Count, other.m_Count);
        std::swap(m_FreeSlots, other.m_FreeSlots);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Hasher, other.m_Hasher);
        std::swap(m_Equal, other.m_Equal);
    }

private:
    static BucketType* AsBucket(unsigned char* bucket) { return reinterpret_cast<BucketType*>(bucket); }
    static uint32_t HashWord(const unsigned char* bucket)
    {
        uint32_t word;
        std::memcpy(&word, bucket, sizeof(word));
        return word;
    }

    // A hasher result of 0xFFFFFFFF is stored as 0xFFFFFFFC, below both markers. Results that
    // differ only in the two low bits share a word, and m_Equal tells their keys apart.
    uint32_t StoredHash(const Key& key) const { return static_cast<uint32_t>(m_Hasher(key)) & kHashMask; }
    unsigned char* BucketAt(uint32_t position) const { return m_Buckets + static_cast<size_t>(position) * Layout::kStride; }
    unsigned char* EndBucket() const { return m_Buckets + (static_cast<size_t>(m_Mask / Layout::kUnit) + 1) * Layout::kSize; }

    template<bool kConst>
    Iterator<kConst> MakeBegin()
    {
        Iterator<kConst> it(m_Buckets, EndBucket());
        it.SkipMarkers();
        return it;
    }

    // Probes for key; builds the element from args in the first tombstone met
    // or else in the empty bucket that ends the probe. Needs a free slot.
    template<typename... Args>
    std::pair<iterator, bool> FindOrConstruct(const Key& key, Args&&... args)
    {
        const uint32_t hash = StoredHash(key);
        uint32_t position = hash & m_Mask;
        unsigned char* tombstone = nullptr;
        unsigned char* bucket;
        // The steps grow by one unit each time, so from bucket 0 the probe visits 1, 3, 6, 10 and
        // so on. With a power-of-two count this reaches every bucket before repeating.
        for (uint32_t step = Layout::kUnit;; step += Layout::kUnit)
        {
            bucket = BucketAt(position);
            const uint32_t word = HashWord(bucket);
            // A stored hash never equals a marker, so value() is called only on a bucket that
            // holds an element.
            if (word == hash && m_Equal(KeyOf()(AsBucket(bucket)->value()), key))
                return {iterator(bucket, EndBucket()), false};
            if (word == kEmptyHash)
                break;
            // The key may still sit beyond a tombstone, so the place is only remembered and the
            // probe goes on to an empty bucket.
            if (word == kDeletedHash && tombstone == nullptr)
                tombstone = bucket;
            position = (position + step) & m_Mask;
        }

        // A tombstone was charged to m_FreeSlots when its bucket was first filled; only a
        // never-used bucket costs a slot.
        if (tombstone != nullptr)
            bucket = tombstone;
        else
            --m_FreeSlots;
        ::new (static_cast<void*>(AsBucket(bucket)->storage)) Value(std::forward<Args>(args)...);
        // Set after construction, so that a constructor that throws leaves a marker and not a hash
        // for an element that does not exist.
        AsBucket(bucket)->hash = hash;
        ++m_Count;
        return {iterator(bucket, EndBucket()), true};
    }

    // Passes over tombstones, which match neither test, and returns the end address for an absent
    // key. On the shared bucket the mask is 0 and the first word read is the empty marker, so the
    // search ends at once.
    unsigned char* FindBucket(const Key& key)
    {
        const uint32_t hash = StoredHash(key);
        uint32_t position = hash & m_Mask;
        for (uint32_t step = Layout::kUnit;; step += Layout::kUnit)
        {
            unsigned char* bucket = BucketAt(position);
            const uint32_t word = HashWord(bucket);
            if (word == hash && m_Equal(KeyOf()(AsBucket(bucket)->value()), key))
                return bucket;
            if (word == kEmptyHash)
                return EndBucket();
            position = (position + step) & m_Mask;
        }
    }

    // Needs a power-of-two count with room for all live elements. The allocation comes first, so a
    // failure leaves the table as it was.
    bool RehashTo(uint32_t bucketCount)
    {
        unsigned char* const buckets = AllocateBuckets(bucketCount, Layout::kSize, m_Label);
        if (buckets == nullptr)
            return false;
        const uint32_t mask = (bucketCount - 1) * Layout::kUnit;
        if (!uses_shared_empty_bucket())
        {
            for (unsigned char* old = m_Buckets; old != EndBucket(); old += Layout::kSize)
            {
                // The stored word is reused and the hasher is not called again. Tombstones are
                // dropped here, which is how their slots come back.
                const uint32_t hash = HashWord(old);
                if (hash >= kDeletedHash)
                    continue;
                // Every live key is distinct, so the first empty bucket of its probe sequence is its place.
                uint32_t position = hash & mask;
                unsigned char* target = buckets + static_cast<size_t>(position) * Layout::kStride;
                for (uint32_t step = Layout::kUnit; HashWord(target) != kEmptyHash; step += Layout::kUnit)
                {
                    position = (position + step) & mask;
                    target = buckets + static_cast<size_t>(position) * Layout::kStride;
                }
                // Moved and destroyed one by one, so the old array is raw memory when it is freed.
                // In hash_map the key is const, so this move copies the key and moves only the
                // mapped value.
                Value& value = AsBucket(old)->value();
                ::new (static_cast<void*>(AsBucket(target)->storage)) Value(std::move(value));
                value.~Value();
                AsBucket(target)->hash = hash;
            }
            FreeBuckets(m_Buckets, m_Label);
        }
        // Assigned only now because EndBucket in the loop above still needs the old array and
        // mask.
        m_Buckets = buckets;
        m_Mask = mask;
        m_FreeSlots = ComputeFreeSlots(bucketCount, m_Count);
        return true;
    }

    // Expects a table that owns no array, since the reset frees nothing. The elements are inserted
    // anew, so tombstones are not copied; the equal bucket count has slots for all of them. If the
    // allocation fails the table stays empty.
    void CopyFrom(const HashTable& other)
    {
        ResetToEmpty();
        m_Label = other.m_Label;
        if (other.m_Count == 0 || !RehashTo(other.bucket_count()))
            return;
        for (const Value& value : other)
            emplace_key(KeyOf()(value), value);
    }

    // Leaves the hash words and m_Count untouched; the caller must re-mark or free the buckets
    // next, or the elements would be destroyed twice.
    void DestroyElements()
    {
        if constexpr (!std::is_trivially_destructible_v<Value>)
        {
            for (unsigned char* bucket = m_Buckets; bucket != EndBucket(); bucket += Layout::kSize)
            {
                if (HashWord(bucket) < kDeletedHash)
                    AsBucket(bucket)->value().~Value();
            }
        }
    }

    void Release()
    {
        if (uses_shared_empty_bucket())
            return;
        DestroyElements();
        FreeBuckets(m_Buckets, m_Label);
        ResetToEmpty();
    }

    // Only forgets the array; freeing it or handing it over is up to the caller. Zero free slots
    // send the first insert down the rebuild path, so the shared bucket is never written.
    void ResetToEmpty()
    {
        m_Buckets = GetEmptyBucket();
        m_Mask = 0;
        m_Count = 0;
        m_FreeSlots = 0;
    }

    unsigned char* m_Buckets = GetEmptyBucket();
    uint32_t m_Mask = 0;
    uint32_t m_Count = 0;
    uint32_t m_FreeSlots = 0;
    MemLabelId m_Label;
    // Lets a hasher or comparer without state take up no space in the table.
    [[no_unique_address]] Hasher m_Hasher{};
    [[no_unique_address]] Equal m_Equal{};
};
}
}
