#pragma once
// Internal to the module's .cpp files: the RapidJSON document and value types
// over JSONAllocator. Nothing outside Modules/JSONSerialize includes RapidJSON
// through the module.
#include "Modules/JSONSerialize/Public/JSONAllocator.h"
#include "Modules/JSONSerialize/Public/JSONTypes.h"
#include <type_traits>
#include <rapidjson/document.h>

using JSONDocument = rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONAllocator, JSONAllocator>;
static_assert(std::is_same_v<JSONDocument::ValueType, JSONValue>, "the forward name must match the document's value type");

// The parse stack every document starts with.
inline constexpr size_t kJSONParseStackCapacity = 1024;
