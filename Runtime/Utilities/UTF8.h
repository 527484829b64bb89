#pragma once
// Conversion between UTF-8 text and UTF-16 units.
//
// Every routine is lenient: it never fails and never reads at or past the
// end of its input. Malformed UTF-8 (a stray continuation byte, an invalid
// lead byte, a truncated or overlong sequence, an encoded surrogate, a value
// above U+10FFFF) yields U+FFFD for its first byte and decoding goes on with
// the next byte; a UTF-16 surrogate that is not part of a proper pair yields
// U+FFFD as well, so the output is always well formed.
//
// Room for output: a UTF-16 buffer holds one unit per input byte, a UTF-8
// buffer three bytes per input unit.
#include <cstdint>

constexpr uint32_t kUnicodeReplacementCharacter = 0xFFFD;

// Decodes the sequence at *cursor (which must be before end) and moves the
// cursor past it: one byte for a malformed sequence, which gives U+FFFD.
uint32_t DecodeUTF8Sequence(const char** cursor, const char* end);
// Writes 1 to 4 bytes for any value, without a range check (each byte keeps
// the low eight bits of its expression); returns the position after them.
char* EncodeUTF8Sequence(uint32_t codePoint, char* out);

// Buffer forms: they allocate nothing and write no terminator.
char16_t* UTF8RangeToUTF16Units(const char* begin, const char* end, char16_t* out);
// Negative counts convert nothing. Always true.
bool UTF8BytesToUTF16Units(const char* bytes, int32_t count, char16_t* out, int32_t* outCount);
char* UTF16RangeToUTF8Bytes(const char16_t* begin, const char16_t* end, char* out);
bool UTF16UnitsToUTF8Bytes(const char16_t* units, int32_t count, char* out, int32_t* outCount);

// Converts `length` bytes of UTF-8 into `out`, which must hold at least
// `length` units. Returns the number of units written, which is also
// stored in outLength.
int32_t ConvertUTF8toUTF16(const char* text, int32_t length, char16_t* out, int32_t& outLength);
