#pragma once
// A map of the stored shader: key/value pairs stored as a "map" ("Array" of
// "pair"), held in byte-wise key order. Reading keeps the first pair of a
// repeated key; the tolerant reader leaves the map as it is when the stored
// data has no array. Transfers are instantiated for the values int32_t,
// core::string and PPtr<Texture>.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/dynamic_array.h"

template <class Value>
struct SerializedMapEntry
{
    static const char* GetTypeString() { return "pair"; }
    core::string first{kMemShader};
    Value second{};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Arrays of pairs move bytewise: no pair holds a pointer into itself.
template <class Value>
struct IsTriviallyRelocatable<SerializedMapEntry<Value>> : std::true_type
{
};

template <class Value>
struct SerializedMap
{
    using Entry = SerializedMapEntry<Value>;
    static const char* GetTypeString() { return "map"; }
    static constexpr uint64_t kMinimumSerializedSize = 4;
    dynamic_array<Entry> entries{kMemShader};

    // Replaces the value of an existing key.
    void Set(const char* key, const Value& value);
    // Adds the pair unless the key is present; true when it was added.
    bool Insert(const char* key, const Value& value);
    // Null when the key is absent.
    const Value* Find(const char* key) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // After a read: key order, the first pair of each key.
    void KeepFirstOfEachKey();
};
