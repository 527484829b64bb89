#pragma once
// Collections of the base class library: the interfaces, the untyped
// ArrayList and Hashtable, and the generic List`1 and Dictionary`2.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"

namespace System::Collections
{
struct IEnumerator : KavexObject {};
struct IList : KavexObject {};
struct IDictionary : KavexObject {};

struct ArrayList : KavexObject
{
    KavexArrayOf<KavexObject*>* m_Items;
    int32_t m_Size;
    int32_t m_Version;
};

struct Hashtable : KavexObject
{
    KavexArrayOf<KavexObject*>* m_Keys;
    KavexArrayOf<KavexObject*>* m_Values;
    int32_t m_Count;
    int32_t m_Version;
};
} // namespace System::Collections

namespace System::Collections::Generic
{
template <class T>
KavexClass* ElementClassOf()
{
    return KavexTypeGetClass(&KavexTypeOf<T>::kType);
}

// Items at +16, then the size and the version.
template <class T>
struct List : KavexObject
{
    KavexArrayOf<T>* m_Items;
    int32_t m_Size;
    int32_t m_Version;

    void ctor() {}
    int32_t get_Count() { return m_Size; }
    void Add(T item)
    {
        if (!m_Items || uintptr_t(m_Size) == m_Items->Length())
            Grow();
        KavexGCWriteBarrierValue(&(*m_Items)[m_Size], item);
        ++m_Size;
        ++m_Version;
    }
    T get_Item(int32_t index)
    {
        CheckIndex(index);
        return (*m_Items)[index];
    }
    void set_Item(int32_t index, T item)
    {
        CheckIndex(index);
        KavexGCWriteBarrierValue(&(*m_Items)[index], item);
        ++m_Version;
    }
    void Clear()
    {
        for (int32_t i = 0; i < m_Size; ++i)
            (*m_Items)[i] = T();
        m_Size = 0;
        ++m_Version;
    }
    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        for (int32_t i = index + 1; i < m_Size; ++i)
            KavexGCWriteBarrierValue(&(*m_Items)[i - 1], (*m_Items)[i]);
        --m_Size;
        (*m_Items)[m_Size] = T();
        ++m_Version;
    }

private:
    void CheckIndex(int32_t index)
    {
        if (index < 0 || index >= m_Size)
            CorlibRaise("ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    void Grow()
    {
        // Storage filled by the engine may be an empty array: it grows like none.
        const uintptr_t length = m_Items ? m_Items->Length() : 0;
        const uintptr_t capacity = length > 0 ? length * 2 : 4;
        auto* items = static_cast<KavexArrayOf<T>*>(KavexArrayNew(ElementClassOf<T>(), capacity));
        if (!items)
            CorlibRaise("InvalidOperationException", "Out of memory growing a list");
        for (int32_t i = 0; i < m_Size; ++i)
            (*items)[i] = (*m_Items)[i];
        KavexGCWriteBarrier(&m_Items, items);
    }
    static void KavexGCWriteBarrierValue(T* slot, const T& value)
    {
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<KavexObject, std::remove_pointer_t<T>>)
            KavexGCWriteBarrier(slot, value);
        else
            *slot = value;
    }
};

// The parameter the open definitions are registered with, so that the closed
// List`1 of Object stays a class of its own. Code that needs List`1 over a
// type of its own registers List<T> as a closed instance of ListOpenDefinition
// (KavexClassBuilder::InflatedFrom) in the base class library's image.
struct GenericParameter : KavexObject {};
using ListOpenDefinition = List<GenericParameter*>;

// The hash of a string's text; 0 for null.
uint32_t DictionaryStringHash(const KavexString* text);

inline uint32_t DictionaryMixHash(uint64_t bits)
{
    // Fibonacci hashing: the high bits of the product depend on every input bit.
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
}

// Keys and values in parallel arrays, in the order they were added, with a
// removed entry's place taken by the last entry; an open-addressing table of
// entry indices finds a key. Keys compare by value (references by identity,
// strings by their text); the collector does not move objects, so an
// address is a stable hash.
template <class K, class V>
struct Dictionary : KavexObject
{
    KavexArrayOf<K>* m_Keys;
    KavexArrayOf<V>* m_Values;
    int32_t m_Count;
    int32_t m_Version;
    // Twice as many slots as entries fit, each an entry's index + 1, or 0 when empty.
    KavexArrayOf<int32_t>* m_Buckets;

    void ctor() {}
    int32_t get_Count() { return m_Count; }
    void Add(K key, V value)
    {
        if (Find(key) >= 0)
            CorlibRaise("ArgumentException", "An item with the same key has already been added.");
        Set(key, value);
    }
    void set_Item(K key, V value) { Set(key, value); }
    V get_Item(K key)
    {
        const int32_t index = Find(key);
        if (index < 0)
            CorlibRaise("ArgumentException", "The given key was not present in the dictionary.");
        return (*m_Values)[index];
    }
    bool ContainsKey(K key) { return Find(key) >= 0; }
    bool TryGetValue(K key, KavexOut<V> value)
    {
        const int32_t index = Find(key);
        value.Set(index >= 0 ? (*m_Values)[index] : V());
        return index >= 0;
    }
    bool Remove(K key)
    {
        const int32_t slot = FindSlot(key);
        if (slot < 0)
            return false;
        const int32_t index = (*m_Buckets)[slot] - 1;
        EraseSlot(slot);
        const int32_t last = --m_Count;
        if (index != last)
        {
            (*m_Buckets)[SlotOfEntry(last)] = index + 1;
            Store(&(*m_Keys)[index], (*m_Keys)[last]);
            Store(&(*m_Values)[index], (*m_Values)[last]);
        }
        (*m_Keys)[last] = K();
        (*m_Values)[last] = V();
        ++m_Version;
        return true;
    }
    void Clear()
    {
        for (int32_t i = 0; i < m_Count; ++i)
        {
            (*m_Keys)[i] = K();
            (*m_Values)[i] = V();
        }
        if (m_Buckets)
        {
            for (uintptr_t i = 0; i < m_Buckets->Length(); ++i)
                (*m_Buckets)[i] = 0;
        }
        m_Count = 0;
        ++m_Version;
    }

private:
    static uint32_t Hash(const K& key)
    {
        if constexpr (std::is_same_v<K, KavexString*>)
            return DictionaryMixHash(DictionaryStringHash(key));
        else if constexpr (std::is_pointer_v<K>)
            return DictionaryMixHash(reinterpret_cast<uintptr_t>(key) >> 4);
        else
        {
            static_assert(std::is_integral_v<K>, "keys are references, strings or integers");
            return DictionaryMixHash(static_cast<uint64_t>(key));
        }
    }
    static bool KeysEqual(const K& a, const K& b)
    {
        if constexpr (std::is_same_v<K, KavexString*>)
        {
            if (a == b)
                return true;
            if (!a || !b || a->m_Length != b->m_Length)
                return false;
            for (int32_t i = 0; i < a->m_Length; ++i)
            {
                if (a->m_Chars[i] != b->m_Chars[i])
                    return false;
            }
            return true;
        }
        else
            return a == b;
    }
    int32_t Mask() const { return static_cast<int32_t>(m_Buckets->Length()) - 1; }
    // The slot holding the key, or -1.
    int32_t FindSlot(const K& key) const
    {
        if (!m_Buckets)
            return -1;
        const int32_t mask = Mask();
        for (int32_t slot = static_cast<int32_t>(Hash(key)) & mask;; slot = (slot + 1) & mask)
        {
            const int32_t entry = (*m_Buckets)[slot];
            if (entry == 0)
                return -1;
            if (KeysEqual((*m_Keys)[entry - 1], key))
                return slot;
        }
    }
    int32_t Find(const K& key) const
    {
        const int32_t slot = FindSlot(key);
        return slot >= 0 ? (*m_Buckets)[slot] - 1 : -1;
    }
    // The slot holding the entry (which is present).
    int32_t SlotOfEntry(int32_t index) const
    {
        const int32_t mask = Mask();
        int32_t slot = static_cast<int32_t>(Hash((*m_Keys)[index])) & mask;
        while ((*m_Buckets)[slot] != index + 1)
            slot = (slot + 1) & mask;
        return slot;
    }
    void PlaceEntry(int32_t index)
    {
        const int32_t mask = Mask();
        int32_t slot = static_cast<int32_t>(Hash((*m_Keys)[index])) & mask;
        while ((*m_Buckets)[slot] != 0)
            slot = (slot + 1) & mask;
        (*m_Buckets)[slot] = index + 1;
    }
    // Empties the slot, moving later entries of its probe run back so that
    // every lookup still reaches them (no tombstones).
    void EraseSlot(int32_t slot)
    {
        const int32_t mask = Mask();
        int32_t hole = slot;
        for (int32_t next = (hole + 1) & mask; (*m_Buckets)[next] != 0; next = (next + 1) & mask)
        {
            const int32_t home = static_cast<int32_t>(Hash((*m_Keys)[(*m_Buckets)[next] - 1])) & mask;
            // The entry may fill the hole when its home does not lie in (hole, next].
            const bool homeBetween = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (!homeBetween)
            {
                (*m_Buckets)[hole] = (*m_Buckets)[next];
                hole = next;
            }
        }
        (*m_Buckets)[hole] = 0;
    }
    void Set(K key, V value)
    {
        int32_t index = Find(key);
        if (index < 0)
        {
            if (!m_Keys || uintptr_t(m_Count) == m_Keys->Length())
                Grow();
            index = m_Count++;
            Store(&(*m_Keys)[index], key);
            PlaceEntry(index);
        }
        Store(&(*m_Values)[index], value);
        ++m_Version;
    }
    void Grow()
    {
        const uintptr_t capacity = m_Keys ? m_Keys->Length() * 2 : 4;
        auto* keys = static_cast<KavexArrayOf<K>*>(KavexArrayNew(ElementClassOf<K>(), capacity));
        auto* values = static_cast<KavexArrayOf<V>*>(KavexArrayNew(ElementClassOf<V>(), capacity));
        auto* buckets = static_cast<KavexArrayOf<int32_t>*>(KavexArrayNew(ElementClassOf<int32_t>(), capacity * 2));
        if (!keys || !values || !buckets)
            CorlibRaise("InvalidOperationException", "Out of memory growing a dictionary");
        for (int32_t i = 0; i < m_Count; ++i)
        {
            Store(&(*keys)[i], (*m_Keys)[i]);
            Store(&(*values)[i], (*m_Values)[i]);
        }
        KavexGCWriteBarrier(&m_Keys, keys);
        KavexGCWriteBarrier(&m_Values, values);
        KavexGCWriteBarrier(&m_Buckets, buckets);
        for (int32_t i = 0; i < m_Count; ++i)
            PlaceEntry(i);
    }
    template <class E>
    static void Store(E* slot, const E& value)
    {
        if constexpr (std::is_pointer_v<E> && std::is_base_of_v<KavexObject, std::remove_pointer_t<E>>)
            KavexGCWriteBarrier(slot, value);
        else
            *slot = value;
    }
};
} // namespace System::Collections::Generic
