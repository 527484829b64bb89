#pragma once
// The operating system's random source, and identifiers made from it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

struct GUID;

// Fills the buffer from the kernel's random source (getrandom), else from
// "/dev/urandom", else "/dev/random" (non-blocking) in one read; false unless
// exactly `size` bytes came.
bool ReadRandomBytes(void* buffer, size_t size);
// A new random identifier: 16 bytes shaped as a version 4 UUID, kept in the
// words in byte order. The all-zero GUID when no random source answers.
GUID CreateGUID();
// A new random UUID: 16 bytes from ReadRandomBytes with the version 4 and
// variant bits set, in byte order. All zero when no random source answers.
void GenerateUuid(uint8_t (&uuid)[16]);
// 32 lower-case hexadecimal digits, each byte in order with its low nibble
// first (0x12 gives "21"). Not the GUID text form nor Hash128ToString.
core::string UuidToHexString(const uint8_t (&uuid)[16]);
