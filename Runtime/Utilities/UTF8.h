#pragma once
// Conversion between UTF-8 text and UTF-16 units.
#include <cstdint>

// Converts `length` bytes of UTF-8 into `out`, which must hold at least
// `length` units (UTF-16 never needs more units than UTF-8 has bytes).
// Code points above U+FFFF become surrogate pairs. Each malformed byte
// (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value above U+10FFFF) becomes U+FFFD; nothing past
// text + length is read. Returns the number of units written, which is also
// stored in outLength.
int32_t ConvertUTF8toUTF16(const char* text, int32_t length, char16_t* out, int32_t& outLength);
