#pragma once
// The operating system's random source, and identifiers made from it.
#include <cstddef>

struct GUID;

// Fills the buffer from the kernel's random source (getrandom), else from
// "/dev/urandom", else "/dev/random" (non-blocking) in one read; false unless
// exactly `size` bytes came.
bool ReadRandomBytes(void* buffer, size_t size);
// A new random identifier: 16 bytes shaped as a version 4 UUID, kept in the
// words in byte order. The all-zero GUID when no random source answers.
GUID CreateGUID();
