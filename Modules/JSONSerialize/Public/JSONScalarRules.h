#pragma once
// Internal to the module: how a JSON value becomes a number, a truth value
// or a text, whatever its JSON type.
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONDocument.h"

// A field of up to 32 bits, as its 32-bit pattern. Numbers that the field's
// range does not hold exactly are truncated toward zero and saturated to
// 0..4294967295 (NaN gives 0); text is decimal, or "true"/"false" when
// textAsBool; JSON booleans give 1/0 only when boolAsNumber; anything else 0.
uint32_t JSONToInteger32Bits(const JSONValue& value, bool isSigned, bool textAsBool, bool boolAsNumber);
// A 64-bit field; false leaves the field as it was (booleans, null,
// objects, arrays). hexText: only a string of exactly 16 hexadecimal digits,
// the value's bytes in memory order, is taken.
bool JSONToInteger64Bits(const JSONValue& value, bool isSigned, bool hexText, uint64_t& bits);
float JSONToFloat(const JSONValue& value);
double JSONToDouble(const JSONValue& value);
bool JSONToBool(const JSONValue& value);
