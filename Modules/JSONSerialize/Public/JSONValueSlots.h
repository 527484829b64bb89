#pragma once
// Internal to JSONWrite.cpp: appends members and elements by building them
// straight in their slots. RapidJSON's AddMember and PushBack copy a value
// made on the stack into the slot, a wide load of what was just stored in
// narrow pieces, which stalls; and an object's first member takes room for
// sixteen. Every GenericValue is a friend of every other, so the
// specialisation below reaches a value's storage; the layout it leaves is
// RapidJSON's own, and RapidJSON's routines keep working on it.
#include <new>
#include "Modules/JSONSerialize/Public/JSONDocument.h"

struct JSONValueSlotsTag;

namespace rapidjson
{
template <>
class GenericValue<JSONValueSlotsTag, JSONValueSlotsTag>
{
public:
    // A new member of object, named by a copy of name, holding an empty
    // object; returns the member's value.
    static JSONValue& AppendMember(JSONValue& object, const char* name, SizeType length, JSONAllocator& allocator)
    {
        JSONValue::ObjectData& data = object.data_.o;
        if (data.size >= data.capacity)
        {
            const SizeType capacity = data.capacity == 0 ? kFirstObjectCapacity : data.capacity + (data.capacity + 1) / 2;
            void* members = allocator.Realloc(object.GetMembersPointer(), data.capacity * sizeof(JSONValue::Member), capacity * sizeof(JSONValue::Member));
            object.SetMembersPointer(static_cast<JSONValue::Member*>(members));
            data.capacity = capacity;
        }
        JSONValue::Member& member = object.GetMembersPointer()[data.size++];
        new (&member.name) JSONValue(name, length, allocator);
        return *new (&member.value) JSONValue(kObjectType);
    }

    // A new null element at the end of array.
    static JSONValue& AppendElement(JSONValue& array, JSONAllocator& allocator)
    {
        JSONValue::ArrayData& data = array.data_.a;
        if (data.size >= data.capacity)
            array.Reserve(data.capacity == 0 ? JSONValue::kDefaultArrayCapacity : data.capacity + (data.capacity + 1) / 2, allocator);
        return *new (array.GetElementsPointer() + data.size++) JSONValue();
    }

private:
    // Most objects of a document are small records; a larger one grows by
    // half, in place while its block is the pool's newest.
    static constexpr SizeType kFirstObjectCapacity = 8;
};
} // namespace rapidjson

using JSONValueSlots = rapidjson::GenericValue<JSONValueSlotsTag, JSONValueSlotsTag>;
