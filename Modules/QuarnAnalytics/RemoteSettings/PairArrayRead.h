#pragma once
// The list form of the analytics maps, [{"first": name, "second": value}, ...],
// read from the reader's current node (internal to the remote-settings records).
#include <utility>
#include "Modules/JSONSerialize/Public/JSONRead.h"

// Null empties the map; an array gives one entry per element that is an
// object (a missing or null "first" is the empty name, a number its decimal
// text; the first of a repeated name is kept); any other kind is logged as
// "Unexpected node type." and changes nothing. readSecond(value) reads the
// element's "second" into a value that starts as the value type's default.
template <class Map, class ReadSecond>
void ReadPairArrayIntoMap(JSONRead& reader, Map& map, ReadSecond readSecond)
{
    size_t count = 0;
    const JSONRead::ArrayShape shape = reader.GetArrayShape(count);
    if (shape == JSONRead::ArrayShape::kOther)
        return;
    map.clear();
    if (shape != JSONRead::ArrayShape::kArray)
        return;
    const JSONValue* array = reader.GetCurrentNode();
    for (size_t i = 0; i < count; ++i)
    {
        reader.EnterElement(array, i, "pair");
        // An element that is no object names nothing.
        if (reader.GetCurrentNodeKind() != JSONRead::NodeKind::kObject)
            continue;
        typename Map::key_type name(map.get_allocator().GetLabel());
        reader.TransferString(name, "first");
        typename Map::mapped_type value = typename Map::mapped_type();
        readSecond(value);
        map.emplace(std::move(name), std::move(value));
    }
}
