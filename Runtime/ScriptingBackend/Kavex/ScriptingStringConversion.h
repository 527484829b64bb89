#pragma once
// UTF-16 code units to UTF-8 bytes; a lone surrogate becomes U+FFFD.
#include <cstddef>
#include <cstdint>

// Every code unit produces at most this many bytes.
constexpr int32_t kUTF8BytesPerUnit = 4;

// Writes into `out`, which holds at least kUTF8BytesPerUnit * count bytes;
// returns the bytes written (no terminating NUL).
size_t ConvertUTF16ToUTF8(const char16_t* units, int32_t count, char* out);
