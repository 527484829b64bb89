#pragma once
// The UTF-8 / UTF-16 conversions of UTF8.h with engine strings and arrays as
// their output. Each reserves once for the worst case (one unit per byte,
// three bytes per unit) before appending.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Appends the 1 to 4 bytes of any value (no range check, as EncodeUTF8Sequence).
core::string& AppendUTF8Sequence(uint32_t codePoint, core::string& text);
dynamic_array<char16_t>& AppendUTF8RangeToUTF16Array(const char* begin, const char* end, dynamic_array<char16_t>& out);
// Drops the array's contents (keeping its storage), then appends. Always true.
bool StringToUTF16Array(const core::string& text, dynamic_array<char16_t>& out);
core::string& AppendUTF16RangeToString(const char16_t* begin, const char16_t* end, core::string& text);
// Empties the string and releases its heap block, reserves four bytes per unit
// when the inline buffer is too small, then appends. Always true.
bool UTF16UnitsToString(const char16_t* units, int32_t count, core::string& text);
