/*
 * Implements a small ordered map as a sorted array of key/value pairs, together with its transfer
 * to and from stored data. Set puts each new pair at its sorted place, so a map filled through it
 * needs no sorting before it is written. Data that has been read may come in any order and with
 * repeats, so Transfer ends a read by restoring the order and the unique keys.
 */
#include "Runtime/Shaders/SerializedMap.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
bool KeyLess(const core::string& a, const core::string& b)
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}
} // namespace

template <class Value>
template <class TransferFunction>
void SerializedMapEntry<Value>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

// Walks to the first key not less than the given one, then replaces there or inserts there. With
// keys "a" and "c", setting "b" stops at position 1 and puts the pair between them.
template <class Value>
void SerializedMap<Value>::Set(const char* key, const Value& value)
{
    size_t at = 0;
    while (at < entries.size() && std::strcmp(entries[at].first.c_str(), key) < 0)
        ++at;
    if (at < entries.size() && entries[at].first == key)
    {
        entries[at].second = value;
        return;
    }
    Entry entry;
    entry.first = key;
    entry.second = value;
    entries.insert(entries.begin() + at, entry);
}

template <class Value>
bool SerializedMap<Value>::Insert(const char* key, const Value& value)
{
    // An existing value is left alone, unlike in Set.
    if (Find(key))
        return false;
    Set(key, value);
    return true;
}

// The pointer leads into the array, so an insertion or another read can make it invalid.
template <class Value>
const Value* SerializedMap<Value>::Find(const char* key) const
{
    for (const Entry& entry : entries)
    {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

template <class Value>
void SerializedMap<Value>::KeepFirstOfEachKey()
{
    // Each key must be strictly less than the next, so equal neighbours count as disorder too.
    // Data already in order costs one pass and no sort.
    bool ordered = true;
    for (size_t i = 1; i < entries.size() && ordered; ++i)
        ordered = KeyLess(entries[i - 1].first, entries[i].first);
    if (ordered)
        return;
    // Stability makes the first pair read come first among equals, and unique keeps that one: b=1,
    // a=2, b=3 is sorted to a=2, b=1, b=3 and ends as a=2, b=1.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return KeyLess(a.first, b.first); });
    auto last = std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; });
    entries.resize(static_cast<size_t>(last - entries.begin()));
}

// A map carries no padding of its own: the strings inside it align themselves.
template <class Value>
template <class TransferFunction>
void SerializedMap<Value>::Transfer(TransferFunction& transfer)
{
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Each stored pair starts from an empty one; no stored array, no change.
        dynamic_array<Entry> stored(kMemShader);
        transfer.TransferSTLStyleArray(stored);
        // Returning before the swap is what preserves the present entries; the empty local array
        // is simply dropped.
        if (!transfer.DidReadLastField())
            return;
        entries.swap(stored);
    }
    else
    {
        transfer.TransferSTLStyleArray(entries);
    }
    if constexpr (TransferFunction::IsReading())
        KeepFirstOfEachKey();
}

// The template bodies are visible in this source file alone, so a map with another value type
// needs its own line below or its users will not link.
#define INSTANTIATE_SERIALIZED_MAP(Value)                                             \
    template struct SerializedMap<Value>;                                            \
    template void SerializedMapEntry<Value>::Transfer(BinaryWriteTransfer&);         \
    template void SerializedMapEntry<Value>::Transfer(BinaryReadTransfer&);          \
    template void SerializedMapEntry<Value>::Transfer(PPtrRemapTransfer&);           \
    template void SerializedMapEntry<Value>::Transfer(TypeTreeBuildTransfer&);       \
    template void SerializedMapEntry<Value>::Transfer(SafeBinaryRead&);              \
    template void SerializedMap<Value>::Transfer(BinaryWriteTransfer&);              \
    template void SerializedMap<Value>::Transfer(BinaryReadTransfer&);               \
    template void SerializedMap<Value>::Transfer(PPtrRemapTransfer&);                \
    template void SerializedMap<Value>::Transfer(TypeTreeBuildTransfer&);            \
    template void SerializedMap<Value>::Transfer(SafeBinaryRead&)

INSTANTIATE_SERIALIZED_MAP(int32_t);
INSTANTIATE_SERIALIZED_MAP(core::string);
INSTANTIATE_SERIALIZED_MAP(PPtr<Texture>);
