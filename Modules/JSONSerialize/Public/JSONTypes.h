#pragma once
// Forward names of the JSON value type, for headers that must not include
// RapidJSON.
namespace rapidjson
{
template <typename CharType>
struct UTF8;
template <typename Encoding, typename Allocator>
class GenericValue;
} // namespace rapidjson

class JSONAllocator;
using JSONValue = rapidjson::GenericValue<rapidjson::UTF8<char>, JSONAllocator>;
