#pragma once
// Numbers to text and back, hex digits, and the text forms of Hash128 and GUID.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct Hash128;
struct GUID;

core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UnsignedInt64ToString(uint64_t value);
core::string FloatToString(float value);

// Leading whitespace, one optional sign, decimal digits up to the first
// non-digit. No overflow test: the value wraps. Empty or blank text gives 0;
// the unsigned forms give 0 for text that starts with "-".
int32_t StringToInt(TextSpan text);
uint32_t StringToUInt(TextSpan text);
int64_t StringToSInt64(TextSpan text);
uint64_t StringToUInt64(TextSpan text);

// Optional sign, digits, optionally "." and more digits; no exponent.
// outUsed receives the number of characters up to the last digit read.
float SimpleStringToFloat(const char* text, uint64_t* outUsed = nullptr);

// Two characters per byte, high nibble first, not validated. Stops early at
// a NUL of the text; returns the number of bytes written.
size_t HexStringToBytes(const char* text, size_t byteCount, void* out);
// Writes 2 * byteCount lower-case digits to out (no NUL).
void BytesToHexString(const void* data, size_t byteCount, char* out);

// 32 lower-case hex digits, one byte after the other.
core::string Hash128ToString(const Hash128& hash);
// Four words of eight lower-case hex digits, least significant nibble first.
core::string GUIDToString(const GUID& guid);
