#pragma once
// Decoding of standard Base64 text (outside data: every character is checked).
#include <cstddef>

// NUL, tab, LF, VT, FF, CR and space are skipped; "=" ends the current group;
// any other character outside the alphabet makes the result 0.
// - text null: an upper bound for the decoded size, length * 3 / 4 + 3;
// - out null or outSize 0: the exact decoded size;
// - outSize below the exact size: 0, nothing written;
// - otherwise decodes and returns the number of bytes written.
// A group of k significant characters gives k - 1 bytes.
size_t Base64Decode(const char* text, size_t length, void* out, size_t outSize);

// Standard Base64 with "=" padding: writes 4 characters per started group of
// 3 bytes (no terminator) and returns their number, (size + 2) / 3 * 4; with
// out null, only the number.
size_t Base64Encode(const void* data, size_t size, char* out);
